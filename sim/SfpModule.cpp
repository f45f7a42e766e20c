#include "sim/SfpModule.h"

#include "sim/MonitorFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sim {

namespace {
constexpr unsigned ddmTypeByte = 92;
constexpr std::uint8_t ddmImplemented = 0x40;
constexpr std::uint8_t externallyCalibrated = 0x10;
constexpr std::uint8_t internallyCalibrated = 0x20;
constexpr unsigned enhancedOptionsByte = 93;
constexpr std::uint8_t softSignalBits = 0x78;  // soft TX_DISABLE, TX_FAULT, RX_LOS, RATE_SELECT
constexpr std::uint8_t monitorsFirst = 96;
constexpr std::uint8_t monitorsLast = 105;
constexpr std::uint8_t temperatureMsb = 96;
constexpr std::uint8_t biasMsb = 100;
constexpr std::uint8_t txPowerMsb = 102;
constexpr std::uint8_t rxPowerMsb = 104;
constexpr std::uint8_t alarmFlagsByte = 112;  // 112-113
constexpr std::uint8_t warnFlagsByte = 116;   // 116-117
constexpr std::uint8_t channelMsb = 144;

// Thresholds of the default page: high alarm, low alarm, high warning, low
// warning of temperature (1/256 degree C), Vcc (100 uV), TX bias (2 uA), TX
// and RX power (0.1 uW).
constexpr std::uint16_t defaultThresholds[ 20 ] = {
   75 * 256, static_cast< std::uint16_t >( -5 * 256 ), 70 * 256, 0,  // temperature
   36000, 30000, 35000, 31000,                                       // Vcc
   7500, 1000, 7000, 1500,                                           // TX bias
   15000, 1000, 12000, 1500,                                         // TX power
   15000, 100, 12000, 200,                                           // RX power
};
constexpr std::uint16_t defaultMonitors[ 5 ] = { 30 * 256, 33000, 3000, 5000, 4000 };
} // namespace

SfpModule::SfpModule( ModuleImage const & image ) : PagedModule( image, Map::sff8472 ) {
   std::uint8_t const ddm = image.byte( ddmTypeByte );
   bool const softSignals = image.byte( enhancedOptionsByte ) & softSignalBits;
   a2Present_ = image.a2() || ( ddm & ddmImplemented ) || softSignals;
   if ( a2Present_ && !image.a2() ) {
      defaultA2_ = true;
      fillDefaultA2( ( ddm & externallyCalibrated ) && !( ddm & internallyCalibrated ) );
   }
   if ( a2Present_ ) {
      selects110_ = peek( deviceA2, 0, 0, statusControlByte ) & ( softTxDisableSelect | softRs0Select );
      selects118_ = peek( deviceA2, 0, 0, extControlByte ) & ( softRs1Select | powerLevelSelect );
   }
   baseTemperature_ = word( temperatureMsb );
   baseRxPower_ = word( rxPowerMsb );
   baseBias_ = word( biasMsb );
   baseTxPower_ = word( txPowerMsb );
}

void SfpModule::word( std::uint8_t offset, std::uint16_t v ) {
   poke( deviceA2, 0, 0, offset, static_cast< std::uint8_t >( v >> 8 ) );
   poke( deviceA2, 0, 0, static_cast< std::uint8_t >( offset + 1 ), static_cast< std::uint8_t >( v ) );
}

std::uint16_t SfpModule::word( std::uint8_t offset ) const {
   return static_cast< std::uint16_t >( peek( deviceA2, 0, 0, offset ) << 8 |
                                        peek( deviceA2, 0, 0, static_cast< std::uint8_t >( offset + 1 ) ) );
}

void SfpModule::fillDefaultA2( bool external ) {
   for ( unsigned i = 0; i < 20; ++i ) word( static_cast< std::uint8_t >( 2 * i ), defaultThresholds[ i ] );
   if ( external ) {
      // RX power polynomial: Rx_PWR(1) = 1.0, the others 0; slopes 1.0 (8.8
      // fixed point), offsets 0.
      float one = 1.0f;
      std::uint32_t u;
      std::memcpy( &u, &one, sizeof u );
      word( 68, static_cast< std::uint16_t >( u >> 16 ) );
      word( 70, static_cast< std::uint16_t >( u ) );
      for ( std::uint8_t slope : { 76, 80, 84, 88 } ) word( slope, 0x0100 );
   }
   for ( unsigned i = 0; i < 5; ++i ) word( static_cast< std::uint8_t >( monitorsFirst + 2 * i ), defaultMonitors[ i ] );
   // An empty upper page 00h, so that page select 0 reads zeros.
   poke( deviceA2, 0, 0, 128, 0 );
}

bool SfpModule::acknowledges( std::uint8_t device ) const {
   if ( reset() ) return false;
   if ( device == deviceA0 ) return true;
   return device == deviceA2 && a2Present_;
}

bool SfpModule::writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                          std::uint8_t offset ) const {
   if ( device != deviceA2 ) return false;
   if ( offset == pageSelect || offset == statusControlByte || offset == extControlByte ) return true;
   return offset >= 128 && page == tuningPage && hasPage( deviceA2, bank, page );
}

void SfpModule::onWrite( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                         std::uint8_t offset, std::uint8_t value ) {
   if ( device != deviceA2 || offset >= 128 ) return;
   if ( offset == statusControlByte ) {
      selects110_ = value & ( softTxDisableSelect | softRs0Select );
      refreshStatus();
   } else if ( offset == extControlByte ) {
      selects118_ = value & ( softRs1Select | powerLevelSelect );
      refreshStatus();
   }
}

bool SfpModule::softTxDisabled() const { return selects110_ & softTxDisableSelect; }
bool SfpModule::transmitterDisabled() const { return txDisable() || softTxDisabled(); }
bool SfpModule::highPowerSelected() const { return selects118_ & powerLevelSelect; }

std::uint16_t SfpModule::channel() const {
   return static_cast< std::uint16_t >( peek( deviceA2, 0, tuningPage, channelMsb ) << 8 |
                                        peek( deviceA2, 0, tuningPage, channelMsb + 1 ) );
}

void SfpModule::flagsIs( std::uint8_t b112, std::uint8_t b113, std::uint8_t b116, std::uint8_t b117 ) {
   forcedFlags_ = { b112, b113, b116, b117 };
   refreshFlags();
}

// The flags of the monitors as they read now (SFP flags are not latched: a
// flag reads set while its monitor is beyond its threshold), with those a
// test raised. Bit pairs (high, low): 112 temperature 7-6, Vcc 5-4, TX bias
// 3-2, TX power 1-0; 113 RX power 7-6; 116-117 the same for the warnings.
// Thresholds and monitors compare raw, as the module does (an externally
// calibrated module's thresholds are in its raw units too). A transmitter
// that is off raises no TX bias or TX power flag.
void SfpModule::refreshFlags() {
   if ( !a2Present_ ) return;
   std::uint16_t alarms = 0, warns = 0;
   auto const monitor = [ & ]( std::uint8_t thresholdsAt, std::uint8_t valueAt, bool isSigned, unsigned bit ) {
      auto const t = MonitorFlags::thresholds( *this, deviceA2, 0, 0, thresholdsAt, isSigned );
      auto const f = MonitorFlags::of( MonitorFlags::word( *this, deviceA2, 0, 0, valueAt, isSigned ), t );
      if ( f & MonitorFlags::highAlarm ) alarms |= static_cast< std::uint16_t >( 1u << bit );
      if ( f & MonitorFlags::lowAlarm ) alarms |= static_cast< std::uint16_t >( 1u << ( bit - 1 ) );
      if ( f & MonitorFlags::highWarn ) warns |= static_cast< std::uint16_t >( 1u << bit );
      if ( f & MonitorFlags::lowWarn ) warns |= static_cast< std::uint16_t >( 1u << ( bit - 1 ) );
   };
   monitor( 0, temperatureMsb, true, 15 );
   monitor( 8, 98, false, 13 );
   if ( !transmitterDisabled() ) {
      monitor( 16, biasMsb, false, 11 );
      monitor( 24, txPowerMsb, false, 9 );
   }
   monitor( 32, rxPowerMsb, false, 7 );
   poke( deviceA2, 0, 0, alarmFlagsByte, static_cast< std::uint8_t >( ( alarms >> 8 ) | forcedFlags_[ 0 ] ) );
   poke( deviceA2, 0, 0, alarmFlagsByte + 1, static_cast< std::uint8_t >( alarms | forcedFlags_[ 1 ] ) );
   poke( deviceA2, 0, 0, warnFlagsByte, static_cast< std::uint8_t >( ( warns >> 8 ) | forcedFlags_[ 2 ] ) );
   poke( deviceA2, 0, 0, warnFlagsByte + 1, static_cast< std::uint8_t >( warns | forcedFlags_[ 3 ] ) );
}

// No light while the transmitter is off: TX bias and TX power read 0.
void SfpModule::refreshTransmitter() {
   bool const off = transmitterDisabled();
   word( biasMsb, off ? 0 : baseBias_ );
   word( txPowerMsb, off ? 0 : baseTxPower_ );
}

void SfpModule::rxLosIs( bool on ) {
   rxLos_ = on;
   rxLosOutIs( on );
   refreshStatus();
}

void SfpModule::txFaultIs( bool on ) {
   txFault_ = on;
   txFaultOutIs( on );
   refreshStatus();
}

// Bytes 110 and 118 as the module reports them now.
void SfpModule::refreshStatus() {
   if ( !a2Present_ ) return;
   std::uint8_t b = selects110_;
   if ( transmitterDisabled() ) b |= 0x80;
   if ( selects110_ & softRs0Select ) b |= 0x10;
   if ( txFault_ ) b |= 0x04;
   if ( rxLos_ ) b |= 0x02;
   poke( deviceA2, 0, 0, statusControlByte, b );
   std::uint8_t e = selects118_;
   if ( selects118_ & powerLevelSelect ) e |= 0x02;
   poke( deviceA2, 0, 0, extControlByte, e );
}

void SfpModule::temperatureIs( double celsius ) {
   long const v = std::clamp( std::lround( celsius * 256.0 ), -0x8000L, 0x7fffL );
   baseTemperature_ = static_cast< std::uint16_t >( static_cast< std::int16_t >( v ) );
   word( temperatureMsb, baseTemperature_ );
}

void SfpModule::stepDom() {
   static constexpr int steps[] = { 0, 16, 32, 16, 0, -16, -32, -16 };
   int d = steps[ domStep_++ % 8 ];
   word( temperatureMsb, static_cast< std::uint16_t >( baseTemperature_ + d ) );
   if ( baseRxPower_ > 64 ) word( rxPowerMsb, static_cast< std::uint16_t >( baseRxPower_ + d ) );
}

bool SfpModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out, std::size_t len ) {
   if ( device == deviceA2 && a2Present_ && selected( deviceA2 ).page == 0 ) {
      unsigned const first = offset, last = offset + len - 1;
      if ( len && first <= monitorsLast && last >= monitorsFirst ) stepDom();
      refreshTransmitter();
      refreshStatus();
      refreshFlags();
   }
   return PagedModule::read( device, offset, out, len );
}

} // namespace Sim
