#include "sim/QsfpModule.h"

#include "sim/MonitorFlags.h"

#include <algorithm>
#include <cmath>

namespace Sim {

namespace {

constexpr std::uint8_t idQsfp = 0x0c;
constexpr std::uint8_t idQsfpPlus = 0x0d;
constexpr std::uint8_t idQsfp28 = 0x11;

// Each of flag bytes 3-7 has its mask byte this far after it.
constexpr unsigned maskOffset = QsfpModule::firstMaskByte - QsfpModule::firstFlagByte;
constexpr std::uint8_t lastMaskedFlagByte = 7;

// Upper pages a paged module may hold.
constexpr std::uint8_t userPage = 0x02;
constexpr std::uint8_t thresholdPage = 0x03;
constexpr std::uint8_t firstPage3Control = 226;

// Monitors: temperature (signed), supply voltage, then per lane receive
// power, transmit bias and transmit power (unsigned), 16 bits each, MSB first.
constexpr std::uint8_t vccMsb = 26;
constexpr std::uint8_t rxPowerMsb = 34;
constexpr std::uint8_t biasMsb = 42;
constexpr std::uint8_t txPowerMsb = 50;
constexpr std::uint8_t firstLaneMonitor = 34;
constexpr std::uint8_t lastLaneMonitor = 57;

// The DOM walk: each step moves every monitor by pattern * its unit.
constexpr int walk[] = { 0, 1, 2, 1, 0, -1, -2, -1 };
constexpr int temperatureUnit = 32;  // 1/8 degree C
constexpr int vccUnit = 10;          // 1 mV
constexpr int laneUnit = 20;         // 2 uW, 40 uA

// A line-system amplifier, and the data-path state codes of its stages.
constexpr unsigned lsComplianceByte = 131;
constexpr std::uint8_t lsExtendedBit = 0x80;
constexpr unsigned lsExtendedComplianceByte = 192;
constexpr std::uint8_t lsExtendedCode = 0x80;
constexpr std::uint8_t dataPathActivated = 4, dataPathDeactivated = 1;

// Flags of the monitors: temperature (byte 6) and Vcc (byte 7) in bits 7-4;
// per lane receive power (9-10), transmit bias (11-12) and transmit power
// (13-14), lane 1 in bits 7-4 of the first byte, lane 2 in bits 3-0, lanes
// 3 and 4 likewise in the second; each nibble high alarm, low alarm, high
// warning, low warning from bit 3 down. Thresholds: upper page 03h.
constexpr std::uint8_t temperatureFlagsByte = 6;
constexpr std::uint8_t vccFlagsByte = 7;
constexpr std::uint8_t rxPowerFlagsByte = 9;
constexpr std::uint8_t biasFlagsByte = 11;
constexpr std::uint8_t txPowerFlagsByte = 13;
constexpr std::uint8_t temperatureThresholds = 128;
constexpr std::uint8_t vccThresholds = 144;
constexpr std::uint8_t rxPowerThresholds = 176;
constexpr std::uint8_t biasThresholds = 184;
constexpr std::uint8_t txPowerThresholds = 192;

std::uint8_t nibble( std::uint8_t f ) {
   return static_cast< std::uint8_t >( ( f & MonitorFlags::highAlarm ? 8 : 0 ) | ( f & MonitorFlags::lowAlarm ? 4 : 0 ) |
                                       ( f & MonitorFlags::highWarn ? 2 : 0 ) | ( f & MonitorFlags::lowWarn ? 1 : 0 ) );
}

// Power class 1 (upper page 00h byte 129 bits 7-6 and 1-0 all 0) runs in
// full within the low-power limit.
constexpr unsigned powerClassByte = 129;

std::uint16_t word( ModuleImage::Page const & p, unsigned off ) {
   return static_cast< std::uint16_t >( ( p[ off ] << 8 ) | p[ off + 1 ] );
}

} // namespace

std::string_view QsfpModule::name( Phase p ) {
   switch ( p ) {
    case Phase::held: return "held";
    case Phase::initialising: return "initialising";
    case Phase::ready: return "ready";
   }
   return "unknown";
}

bool QsfpModule::isQsfpIdentifier( std::uint8_t id ) {
   return id == idQsfp || id == idQsfpPlus || id == idQsfp28;
}

QsfpModule::QsfpModule( ModuleImage const & image )
      : PagedModule( image, Map::paged ), image_( image ) {
   flat_ = image.byte( statusByte ) & flatMemoryBit;
   lineSystem_ = !flat_ && ( image.byte( lsComplianceByte ) & lsExtendedBit ) &&
                 image.byte( lsExtendedComplianceByte ) == lsExtendedCode;
   restoreDefaults();
   startInit();  // power on
}

QsfpModule::~QsfpModule() { disarm(); }

bool QsfpModule::lowPowerMode() const {
   std::uint8_t pc = peek( deviceA0, 0, 0, powerControlByte );
   if ( pc & powerOverrideBit ) return pc & powerSetBit;
   return lowPower();
}

void QsfpModule::restoreDefaults() {
   auto const & lower = image_.lower();
   for ( unsigned off = txDisableByte; off <= lastMaskByte; ++off ) {
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off ), lower[ off ] );
   }
   for ( unsigned off = firstFlagByte; off <= lastFlagByte; ++off ) {
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off ), conditions_[ off ] );
   }
   poke( deviceA0, 0, 0, pageSelect, 0 );
   domStep_ = 0;
   updateDataPathStates();
}

void QsfpModule::dataPathStatesHold( std::uint8_t value ) {
   dataPathHeld_ = true;
   poke( deviceA0, 0, 0, lsDataPathByte, value );
}

void QsfpModule::updateDataPathStates() {
   if ( !lineSystem_ || dataPathHeld_ ) return;
   std::uint8_t const tx = peek( deviceA0, 0, 0, txDisableByte );
   auto code = []( bool off ) { return off ? dataPathDeactivated : dataPathActivated; };
   poke( deviceA0, 0, 0, lsDataPathByte,
         static_cast< std::uint8_t >( ( code( tx & 0x01 ) << 4 ) | code( tx & 0x02 ) ) );
}

void QsfpModule::startInit() {
   disarm();
   phase_ = Phase::initialising;
   std::uint8_t st = peek( deviceA0, 0, 0, statusByte );
   if ( !sfpBehindAdapter() ) poke( deviceA0, 0, 0, statusByte, static_cast< std::uint8_t >( st | dataNotReadyBit ) );
   updateInterrupt();
   loop_ = Vyr::EventLoop::current();
   if ( !loop_ ) {
      finishInit();
      return;
   }
   timer_ = loop_->schedule( loop_->now() + initTime, [ this ] {
      timer_ = 0;
      finishInit();
   } );
}

void QsfpModule::finishInit() {
   phase_ = Phase::ready;
   if ( notReadyInits_ ) {
      --notReadyInits_;
      return;  // Data_Not_Ready stays set until the next reset
   }
   std::uint8_t st = peek( deviceA0, 0, 0, statusByte );
   if ( !sfpBehindAdapter() ) poke( deviceA0, 0, 0, statusByte, static_cast< std::uint8_t >( st & ~dataNotReadyBit ) );
   if ( noInitCompleteInits_ ) {
      --noInitCompleteInits_;
      return;  // ready, but Initialization Complete never latches
   }
   latch( initFlagByte, initCompleteBit );
}

void QsfpModule::disarm() {
   if ( timer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( timer_ );
   timer_ = 0;
}

void QsfpModule::handleReset() {
   if ( reset() ) {
      disarm();
      phase_ = Phase::held;
      restoreDefaults();
      updateInterrupt();
      return;
   }
   startInit();
}

// A QSFP-to-SFP adapter (identifier 0x03 or 0x0B in byte 0) answers its
// identification even while held in reset: the adapter's memory is passive.
bool QsfpModule::sfpBehindAdapter() const {
   std::uint8_t const id = peek( deviceA0, 0, 0, 0 );
   return id == 0x03 || id == 0x0B;
}

bool QsfpModule::acknowledges( std::uint8_t device ) const {
   if ( device != deviceA0 ) return false;
   if ( sfpBehindAdapter() ) return true;
   return phase_ != Phase::held && !reset();
}

bool QsfpModule::writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                           std::uint8_t offset ) const {
   if ( device != deviceA0 ) return false;
   if ( offset < 128 ) {
      if ( offset == pageSelect ) return !flat_;
      return offset >= txDisableByte && offset <= lastMaskByte;
   }
   if ( flat_ ) return false;
   if ( page == userPage ) return true;
   return page == thresholdPage && offset >= firstPage3Control;
}

PagedModule::PageRef QsfpModule::selected( std::uint8_t device ) const {
   if ( flat_ ) return {};
   return PagedModule::selected( device );
}

bool QsfpModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
                       std::size_t len ) {
   if ( !acknowledges( device ) ) return false;
   // Monitors are read, or a transmitter went on or off since they were
   // last made: they are made afresh, so the flags see them as they are.
   bool stale = false;
   std::uint8_t const dark = darkLanes();
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      for ( unsigned at : { biasMsb + 2 * lane, txPowerMsb + 2 * lane } ) {
         bool const zero = !peek( deviceA0, 0, 0, static_cast< std::uint8_t >( at ) ) &&
                           !peek( deviceA0, 0, 0, static_cast< std::uint8_t >( at + 1 ) );
         stale = stale || ( ( dark >> lane & 1 ) ? !zero : zero && word( image_.lower(), at ) );
      }
   }
   if ( offset <= lastLaneMonitor && offset + len > temperatureMsb ) {
      stepDom();
   } else if ( stale ) {
      // The same step of the walk again: only the transmitters' change shows.
      domStep_ = static_cast< unsigned >( ( domStep_ + std::size( walk ) - 1 ) % std::size( walk ) );
      stepDom();
   }
   raiseMonitorFlags();
   if ( !PagedModule::read( device, offset, out, len ) ) return false;
   if ( reset() ) {
      for ( std::size_t i = 0; i < len && offset + i < inResetId_.size(); ++i ) out[ i ] = inResetId_[ offset + i ];
   }
   return true;
}

bool QsfpModule::write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
                        std::size_t len ) {
   // The page a write to the upper half lands in, before the write itself
   // may change the page select.
   std::uint8_t const page = selected( device ).page;
   if ( !PagedModule::write( device, offset, data, len ) ) return false;
   Vyr::Seconds const at = loop_ ? loop_->now() : 0.0;
   for ( std::size_t i = 0; i < len; ++i ) {
      unsigned const o = offset + i;
      if ( o > 255 ) break;
      writes_.push_back( { at, o >= 128 ? page : std::uint8_t( 0 ), static_cast< std::uint8_t >( o ), data[ i ],
                           len } );
   }
   updateInterrupt();  // a mask may have changed
   if ( offset <= txDisableByte && offset + len > txDisableByte ) updateDataPathStates();
   return true;
}

void QsfpModule::onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                         std::uint8_t offset ) {
   if ( offset < firstFlagByte || offset > lastFlagByte ) return;
   std::uint8_t now = peek( deviceA0, 0, 0, offset );
   if ( now == conditions_[ offset ] ) return;
   poke( deviceA0, 0, 0, offset, conditions_[ offset ] );
   updateInterrupt();
}

void QsfpModule::conditionIs( std::uint8_t flagByte, std::uint8_t bits, bool on ) {
   if ( flagByte < firstFlagByte || flagByte > lastFlagByte ) return;
   if ( on ) {
      conditions_[ flagByte ] |= bits;
      latch( flagByte, bits );
   } else {
      conditions_[ flagByte ] &= static_cast< std::uint8_t >( ~bits );
   }
}

void QsfpModule::latch( std::uint8_t flagByte, std::uint8_t bits ) {
   if ( flagByte < firstFlagByte || flagByte > lastFlagByte ) return;
   std::uint8_t now = peek( deviceA0, 0, 0, flagByte );
   poke( deviceA0, 0, 0, flagByte, static_cast< std::uint8_t >( now | bits ) );
   updateInterrupt();
}

void QsfpModule::updateInterrupt() {
   bool on = false;
   for ( unsigned off = firstFlagByte; off <= lastFlagByte; ++off ) {
      std::uint8_t flags = peek( deviceA0, 0, 0, static_cast< std::uint8_t >( off ) );
      std::uint8_t mask = 0;
      if ( off <= lastMaskedFlagByte ) {
         mask = peek( deviceA0, 0, 0, static_cast< std::uint8_t >( off + maskOffset ) );
      }
      if ( off == initFlagByte ) mask &= static_cast< std::uint8_t >( ~initCompleteBit );
      if ( flags & ~mask ) on = true;
   }
   std::uint8_t st = peek( deviceA0, 0, 0, statusByte );
   if ( !sfpBehindAdapter() ) {
      poke( deviceA0, 0, 0, statusByte, static_cast< std::uint8_t >( on ? ( st & ~intLBit ) : ( st | intLBit ) ) );
   }
   interruptIs( on );
}

void QsfpModule::stepDom() {
   domStep_ = ( domStep_ + 1 ) % std::size( walk );
   int k = walk[ domStep_ ];
   auto const & lower = image_.lower();
   auto put = [ this ]( unsigned off, std::uint16_t v ) {
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off ), static_cast< std::uint8_t >( v >> 8 ) );
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off + 1 ), static_cast< std::uint8_t >( v ) );
   };
   auto unsignedStep = [ & ]( unsigned off, int unit ) {
      int base = word( lower, off );
      if ( base == 0 ) return;  // not monitored
      put( off, static_cast< std::uint16_t >( std::clamp( base + k * unit, 0, 0xffff ) ) );
   };
   int temp = static_cast< std::int16_t >( word( lower, temperatureMsb ) );
   if ( temperatureSet_ ) {
      putTemperature( *temperatureSet_ );
   } else if ( temp != 0 ) {
      put( temperatureMsb, static_cast< std::uint16_t >(
                              std::clamp( temp + k * temperatureUnit, -0x8000, 0x7fff ) ) );
   }
   unsignedStep( vccMsb, vccUnit );
   for ( unsigned off = firstLaneMonitor; off < lastLaneMonitor; off += 2 ) {
      unsignedStep( off, laneUnit );
   }
   // No light from a lane whose transmitter is off: its bias and transmit
   // power read 0.
   std::uint8_t const dark = darkLanes();
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      if ( !( dark >> lane & 1 ) ) continue;
      put( biasMsb + 2 * lane, 0 );
      put( txPowerMsb + 2 * lane, 0 );
   }
}

std::uint8_t QsfpModule::darkLanes() const {
   if ( sfpBehindAdapter() ) return 0;
   std::uint8_t dark = txDisabled() & 0x0f;
   if ( lowPowerMode() && ( peek( deviceA0, 0, 0, powerClassByte ) & 0xc3 ) ) dark = 0x0f;
   return dark;
}

// Latches the flag of every monitor beyond its threshold now; the read that
// clears a flag is preceded by this, so a flag whose monitor stays beyond
// reads set again. Monitors the module does not have (0 in the image), a
// lane whose transmitter is off (transmit bias and power), a module without
// page 03h or not yet ready raise nothing.
void QsfpModule::raiseMonitorFlags() {
   if ( flat_ || phase_ != Phase::ready || sfpBehindAdapter() || !hasPage( deviceA0, 0, thresholdPage ) ) return;
   auto const & lower = image_.lower();
   std::array< std::uint8_t, lastFlagByte + 1 > raise{};
   auto const flags = [ & ]( std::uint8_t thresholdsAt, std::uint8_t valueAt, bool isSigned ) -> std::uint8_t {
      if ( !word( lower, valueAt ) ) return 0;
      auto const t = MonitorFlags::thresholds( *this, deviceA0, 0, thresholdPage, thresholdsAt, isSigned );
      return nibble( MonitorFlags::of( MonitorFlags::word( *this, deviceA0, 0, 0, valueAt, isSigned ), t ) );
   };
   raise[ temperatureFlagsByte ] = static_cast< std::uint8_t >( flags( temperatureThresholds, temperatureMsb, true ) << 4 );
   raise[ vccFlagsByte ] = static_cast< std::uint8_t >( flags( vccThresholds, vccMsb, false ) << 4 );
   std::uint8_t const dark = darkLanes();
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      unsigned const at = lane / 2, shift = lane % 2 ? 0 : 4;
      auto const put = [ & ]( std::uint8_t byte, std::uint8_t n ) {
         raise[ byte + at ] = static_cast< std::uint8_t >( raise[ byte + at ] | n << shift );
      };
      auto const mon = static_cast< std::uint8_t >( 2 * lane );
      put( rxPowerFlagsByte, flags( rxPowerThresholds, static_cast< std::uint8_t >( rxPowerMsb + mon ), false ) );
      if ( dark >> lane & 1 ) continue;
      put( biasFlagsByte, flags( biasThresholds, static_cast< std::uint8_t >( biasMsb + mon ), false ) );
      put( txPowerFlagsByte, flags( txPowerThresholds, static_cast< std::uint8_t >( txPowerMsb + mon ), false ) );
   }
   for ( unsigned off = temperatureFlagsByte; off <= lastFlagByte; ++off ) {
      auto const b = static_cast< std::uint8_t >( off );
      if ( raise[ off ] & ~peek( deviceA0, 0, 0, b ) ) latch( b, raise[ off ] );
   }
}

void QsfpModule::temperatureIs( double celsius ) {
   temperatureSet_ = celsius;
   putTemperature( celsius );
   raiseMonitorFlags();
}

void QsfpModule::putTemperature( double celsius ) {
   long const v = std::clamp( std::lround( celsius * 256.0 ), -0x8000L, 0x7fffL );
   auto const u = static_cast< std::uint16_t >( static_cast< std::int16_t >( v ) );
   poke( deviceA0, 0, 0, temperatureMsb, static_cast< std::uint8_t >( u >> 8 ) );
   poke( deviceA0, 0, 0, temperatureMsb + 1, static_cast< std::uint8_t >( u ) );
}

} // namespace Sim
