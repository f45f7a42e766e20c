#include "sim/CmisModule.h"

#include "sim/MonitorFlags.h"

#include <algorithm>
#include <cmath>

namespace Sim {

namespace {

constexpr std::uint8_t idQsfpDd = 0x18;
constexpr std::uint8_t idOsfp = 0x19;
constexpr std::uint8_t idSfpDd = 0x1a;
constexpr std::uint8_t idDsfp = 0x1b;
constexpr std::uint8_t idQsfpCmis = 0x1e;
// Revision 4.0 (byte 1, major in the upper nibble) brought LowPwrAllowRequestHW.
constexpr std::uint8_t revision40 = 0x40;
// Revision 5.0 brought the module fault cause (byte 41).
constexpr std::uint8_t revision50 = 0x50;

// Each module flag byte has its mask byte this far after it.
constexpr unsigned maskOffset = CmisModule::firstMaskByte - CmisModule::firstFlagByte;

// The CMIS MaxDuration encoding: upper end of each code's range.
constexpr Vyr::Seconds upperBounds[] = {
   0.001, 0.005, 0.01, 0.05, 0.1, 0.5, 1.0, 5.0, 10.0, 60.0, 300.0, 600.0, 3000.0,
};
constexpr std::uint8_t openEndedCode = 13;
// Where the open-ended code's range starts: what the model takes for it.
constexpr Vyr::Seconds openEndedStart = 3000.0;

constexpr unsigned powerUpShift = 0;    // byte 167 bits 3-0
constexpr unsigned powerDownShift = 4;  // byte 167 bits 7-4

struct DefaultPage {
   std::uint8_t page;
   int checksumFrom;  // first byte the checksum at 255 covers; -1: none
};
constexpr DefaultPage defaultPages[] = {
   { 0x01, 130 },
   { 0x02, 128 },
   { 0x10, -1 },
   { 0x11, -1 },
};

} // namespace

std::string_view CmisModule::name( ModuleState s ) {
   switch ( s ) {
    case ModuleState::lowPwr: return "ModuleLowPwr";
    case ModuleState::pwrUp: return "ModulePwrUp";
    case ModuleState::ready: return "ModuleReady";
    case ModuleState::pwrDn: return "ModulePwrDn";
    case ModuleState::fault: return "ModuleFault";
   }
   return "unknown";
}

std::string_view CmisModule::name( Phase p ) {
   switch ( p ) {
    case Phase::held: return "held";
    case Phase::booting: return "booting";
    case Phase::running: return "running";
   }
   return "unknown";
}

bool CmisModule::isCmisIdentifier( std::uint8_t id ) {
   return id == idQsfpDd || id == idOsfp || id == idSfpDd || id == idDsfp || id == idQsfpCmis;
}

Vyr::Seconds CmisModule::maxDurationUpperBound( std::uint8_t code ) {
   if ( code < openEndedCode ) return upperBounds[ code ];
   if ( code == openEndedCode ) return Vyr::never;
   return 0.0;
}

CmisModule::CmisModule( ModuleImage const & image )
      : PagedModule( image, Map::paged ), image_( image ) {
   flat_ = image.byte( characteristicsByte ) & flatMemoryBit;
   addDefaultPages();
   restoreDefaults();
   boot();  // power on
}

CmisModule::~CmisModule() {
   disarm();
   if ( freezeTimer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( freezeTimer_ );
   dataPath_.stop();
}

void CmisModule::addDefaultPages() {
   for ( auto const & d : defaultPages ) {
      if ( hasPage( deviceA0, 0, d.page ) ) continue;
      auto & p = image_.pageMutable( 0, d.page );
      p.fill( 0 );
      if ( d.checksumFrom >= 0 ) {
         unsigned sum = 0;
         for ( unsigned off = static_cast< unsigned >( d.checksumFrom ); off < 255; ++off ) {
            sum += p[ off - 128 ];
         }
         p[ 255 - 128 ] = static_cast< std::uint8_t >( sum & 0xff );
      }
      // The made-up page is part of the module from now on, for resets too.
      for ( unsigned i = 0; i < 128; ++i ) {
         poke( deviceA0, 0, d.page, static_cast< std::uint8_t >( 128 + i ), p[ i ] );
      }
   }
}

// What a reset returns to: the image's controls and selects, no flags.
void CmisModule::restoreDefaults() {
   auto const & lower = image_.lower();
   poke( deviceA0, 0, 0, globalControlsByte,
         static_cast< std::uint8_t >( lower[ globalControlsByte ] & ~softwareReset ) );
   for ( unsigned off = firstMaskByte; off <= lastMaskByte; ++off ) {
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off ), lower[ off ] );
   }
   for ( unsigned off = firstFlagByte; off <= lastFlagByte; ++off ) {
      poke( deviceA0, 0, 0, static_cast< std::uint8_t >( off ), 0 );
   }
   poke( deviceA0, 0, 0, moduleFaultCauseByte, lower[ moduleFaultCauseByte ] );
   poke( deviceA0, 0, 0, bankSelect, 0 );
   poke( deviceA0, 0, 0, pageSelect, 0 );
   for ( auto const & [ key, page ] : image_.pages() ) {
      if ( key.second != controlPage ) continue;
      for ( unsigned i = 0; i < 128; ++i ) {
         poke( deviceA0, key.first, controlPage, static_cast< std::uint8_t >( 128 + i ), page[ i ] );
      }
   }
   dataPath_.restoreDefaults();
   diagnostics_.restoreDefaults();
   features_.reset();
   // Latched lane flags go; what still holds them up raises them again.
   if ( hasPage( deviceA0, 0, statusPage ) ) {
      for ( unsigned off = firstLaneFlagByte; off <= lastLaneFlagByte; ++off ) {
         poke( deviceA0, 0, statusPage, static_cast< std::uint8_t >( off ),
               laneCondition_[ off - firstLaneFlagByte ] );
      }
      refreshOutputStatus();
   }
   frozen_ = false;
   if ( freezeTimer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( freezeTimer_ );
   freezeTimer_ = 0;
   if ( hasPage( deviceA0, 0, vdmAdvertisementPage ) ) {
      poke( deviceA0, 0, vdmAdvertisementPage, vdmFreezeControlByte,
            image_.byte( vdmFreezeControlByte, 0, vdmAdvertisementPage ) );
      poke( deviceA0, 0, vdmAdvertisementPage, vdmFreezeStatusByte,
            image_.byte( vdmFreezeStatusByte, 0, vdmAdvertisementPage ) );
   }
   updateInterrupt();
}

bool CmisModule::lowPowerRequested() const {
   std::uint8_t const gc = peek( deviceA0, 0, 0, globalControlsByte );
   bool const sw = gc & lowPwrRequestSw;
   if ( image_.byte( revisionByte ) >= revision40 ) {
      return sw || ( ( gc & lowPwrAllowRequestHw ) && lowPower() );
   }
   if ( image_.byte( 0 ) == idQsfpDd ) return sw;
   return sw || lowPower();
}

Vyr::Seconds CmisModule::advertised( unsigned shift ) const {
   if ( flat_ ) return flatMemoryTransitionTime;
   std::uint8_t code = ( peek( deviceA0, 0, 0x01, moduleDurationsByte ) >> shift ) & 0x0f;
   Vyr::Seconds bound = maxDurationUpperBound( code );
   // A reserved code advertises nothing: take the short time of a module
   // that does not advertise.
   return bound > 0 ? bound : flatMemoryTransitionTime;
}

Vyr::Seconds CmisModule::transitionTime( unsigned shift ) const {
   Vyr::Seconds const bound = advertised( shift );
   // The open-ended code says "at least": take where its range starts.
   if ( bound == Vyr::never ) return slow_ > 0 ? slow_ * openEndedStart : openEndedStart;
   return slow_ > 0 ? slow_ * bound : bound / 2;
}

Vyr::Seconds CmisModule::advertisedPowerUpTime() const { return advertised( powerUpShift ); }
Vyr::Seconds CmisModule::advertisedPowerDownTime() const { return advertised( powerDownShift ); }
Vyr::Seconds CmisModule::powerUpTime() const { return transitionTime( powerUpShift ); }
Vyr::Seconds CmisModule::powerDownTime() const { return transitionTime( powerDownShift ); }

void CmisModule::slowTransitions( double factor ) {
   slow_ = ( std::isfinite( factor ) && factor > 0 ) ? factor : 0;
}

void CmisModule::enterFault( std::uint8_t cause ) {
   if ( phase_ != Phase::running ) return;
   disarm();
   if ( image_.byte( revisionByte ) >= revision50 ) poke( deviceA0, 0, 0, moduleFaultCauseByte, cause );
   enter( ModuleState::fault );
}

void CmisModule::lastingFaultIs( std::optional< std::uint8_t > cause ) {
   lastingFault_ = cause;
   if ( cause ) enterFault( *cause );
}

// ---------------------------------------------------------------- state machine

void CmisModule::hold() {
   disarm();
   phase_ = Phase::held;
   restoreDefaults();
}

void CmisModule::boot() {
   disarm();
   phase_ = Phase::booting;
   arm( bootTime, Next::bootDone );
}

void CmisModule::enter( ModuleState s ) {
   state_ = s;
   std::uint8_t b3 = static_cast< std::uint8_t >(
      ( image_.byte( moduleStateByte ) & 0xf0 ) | ( static_cast< unsigned >( s ) << 1 ) |
      ( peek( deviceA0, 0, 0, moduleStateByte ) & 0x01 ) );
   poke( deviceA0, 0, 0, moduleStateByte, b3 );
   switch ( s ) {
    case ModuleState::pwrUp: arm( powerUpTime(), Next::powerUpDone ); break;
    case ModuleState::pwrDn: arm( powerDownTime(), Next::powerDownDone ); break;
    case ModuleState::lowPwr:
    case ModuleState::ready:
    case ModuleState::fault: latch( firstFlagByte, moduleStateChangedBit ); break;
   }
   dataPath_.moduleStateChanged();
   notify( "moduleState" );
   if ( s == ModuleState::lowPwr || s == ModuleState::ready ) evaluate();
}

// Reacts to the low-power request as it stands in the steady and the
// interruptible states; ModulePwrDn finishes first.
void CmisModule::evaluate() {
   if ( phase_ != Phase::running || next_ == Next::softwareReset ) return;
   bool const lp = lowPowerRequested();
   switch ( state_ ) {
    case ModuleState::lowPwr:
      if ( !lp ) enter( ModuleState::pwrUp );
      break;
    case ModuleState::pwrUp:
    case ModuleState::ready:
      if ( lp ) {
         disarm();
         enter( ModuleState::pwrDn );
      }
      break;
    case ModuleState::pwrDn:
    case ModuleState::fault: break;
   }
}

void CmisModule::arm( Vyr::Seconds delay, Next next ) {
   disarm();
   next_ = next;
   loop_ = Vyr::EventLoop::current();
   if ( !loop_ ) {
      onTimer();
      return;
   }
   timer_ = loop_->schedule( loop_->now() + delay, [ this ] {
      timer_ = 0;
      onTimer();
   } );
}

void CmisModule::disarm() {
   if ( timer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( timer_ );
   timer_ = 0;
   next_ = Next::none;
}

void CmisModule::onTimer() {
   Next n = next_;
   next_ = Next::none;
   switch ( n ) {
    case Next::none: break;
    case Next::bootDone:
      phase_ = Phase::running;
      if ( lastingFault_ ) enterFault( *lastingFault_ );
      else enter( ModuleState::lowPwr );
      break;
    case Next::powerUpDone: enter( ModuleState::ready ); break;
    case Next::powerDownDone: enter( ModuleState::lowPwr ); break;
    case Next::softwareReset:
      hold();
      boot();
      break;
   }
}

// ---------------------------------------------------------------- flags

void CmisModule::latch( std::uint8_t byte, std::uint8_t bits ) {
   poke( deviceA0, 0, 0, byte, static_cast< std::uint8_t >( peek( deviceA0, 0, 0, byte ) | bits ) );
   updateInterrupt();
}

void CmisModule::updateInterrupt() {
   bool on = false;
   for ( unsigned off = firstFlagByte; off <= lastFlagByte; ++off ) {
      std::uint8_t flags = peek( deviceA0, 0, 0, static_cast< std::uint8_t >( off ) );
      std::uint8_t mask = peek( deviceA0, 0, 0, static_cast< std::uint8_t >( off + maskOffset ) );
      if ( flags & ~mask ) on = true;
   }
   std::uint8_t b3 = peek( deviceA0, 0, 0, moduleStateByte );
   poke( deviceA0, 0, 0, moduleStateByte,
         static_cast< std::uint8_t >( on ? ( b3 & ~0x01 ) : ( b3 | 0x01 ) ) );
   interruptIs( on );
}

// ---------------------------------------------------------------- bus hooks

bool CmisModule::acknowledges( std::uint8_t device ) const {
   return phase_ == Phase::running && device == deviceA0;
}

bool CmisModule::writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                           std::uint8_t offset ) const {
   if ( device != deviceA0 ) return false;
   if ( offset < 128 ) {
      return offset == globalControlsByte || ( offset >= firstMaskByte && offset <= lastMaskByte ) ||
             offset == bankSelect || offset == pageSelect || features_.writable( bank, page, offset );
   }
   if ( page == vdmAdvertisementPage && offset == vdmFreezeControlByte && bank == 0 ) {
      return hasPage( deviceA0, 0, vdmAdvertisementPage );
   }
   if ( diagnostics_.writable( bank, page, offset ) ) return true;
   if ( features_.writable( bank, page, offset ) ) return true;
   return page == controlPage && hasPage( deviceA0, bank, page );
}

void CmisModule::onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                         std::uint8_t offset ) {
   if ( offset >= 128 ) diagnostics_.onRead( bank, page, offset );
   if ( offset >= firstLaneFlagByte && offset <= lastLaneFlagByte && page == statusPage &&
        bank == 0 ) {
      // Latched: cleared by the read, raised again while the condition lasts.
      poke( deviceA0, 0, statusPage, offset, laneCondition_[ offset - firstLaneFlagByte ] );
      return;
   }
   if ( offset < firstFlagByte || offset > lastFlagByte ) return;
   if ( !peek( deviceA0, 0, 0, offset ) ) return;
   poke( deviceA0, 0, 0, offset, 0 );
   updateInterrupt();
}

void CmisModule::onWrite( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                          std::uint8_t offset, std::uint8_t value ) {
   if ( offset >= firstMaskByte && offset <= lastMaskByte ) {
      updateInterrupt();
      return;
   }
   if ( offset >= 128 && page == controlPage && bank == 0 ) {
      dataPath_.controlWritten( offset );
      return;
   }
   if ( offset == vdmFreezeControlByte && page == vdmAdvertisementPage && bank == 0 ) {
      freezeWritten( value );
      return;
   }
   features_.written( bank, page, offset );
   if ( offset >= 128 ) {
      diagnostics_.onWrite( bank, page, offset, value );
      return;
   }
   if ( offset != globalControlsByte ) return;
   if ( value & softwareReset ) {
      // The bit clears itself; the reset follows once the write is over.
      poke( deviceA0, 0, 0, globalControlsByte, static_cast< std::uint8_t >( value & ~softwareReset ) );
      arm( 0, Next::softwareReset );
      return;
   }
   evaluate();
}

bool CmisModule::write( std::uint8_t device, std::uint8_t offset, std::uint8_t const * data,
                        std::size_t len ) {
   bool const acked = PagedModule::write( device, offset, data, len );
   // The module acts on its data-path controls once the whole write is in.
   if ( acked ) dataPath_.writeDone();
   if ( acked ) features_.writeDone();
   return acked;
}

// ---------------------------------------------------------------- monitoring

namespace {
constexpr std::uint8_t vdmFreezeRequest = 0x80;
constexpr std::uint8_t vdmFreezeDone = 0x80;
constexpr std::uint8_t vdmUnfreezeDone = 0x40;
constexpr std::uint8_t firstVdmSamplePage = 0x24;
constexpr std::uint8_t lastVdmSamplePage = 0x27;
constexpr std::uint8_t firstLaneMonitorByte = 154;  // Tx power, Tx bias, Rx power of lanes 1-8
constexpr Vyr::Seconds monitorPeriod = 600.0;       // one swing of the moving values
}

void CmisModule::laneConditionIs( std::uint8_t flagByte, std::uint8_t lanes ) {
   if ( flagByte < firstLaneFlagByte || flagByte > lastLaneFlagByte ) return;
   laneCondition_[ flagByte - firstLaneFlagByte ] = lanes;
   raiseLaneFlag( flagByte, lanes );
   refreshOutputStatus();
}

std::uint8_t CmisModule::laneCondition( std::uint8_t flagByte ) const {
   if ( flagByte < firstLaneFlagByte || flagByte > lastLaneFlagByte ) return 0;
   return laneCondition_[ flagByte - firstLaneFlagByte ];
}

void CmisModule::raiseLaneFlag( std::uint8_t flagByte, std::uint8_t lanes ) {
   if ( flagByte < firstLaneFlagByte || flagByte > lastLaneFlagByte || !lanes ) return;
   poke( deviceA0, 0, statusPage, flagByte,
         static_cast< std::uint8_t >( peek( deviceA0, 0, statusPage, flagByte ) | lanes ) );
}

void CmisModule::raiseModuleFlag( std::uint8_t byte, std::uint8_t bits ) {
   if ( byte < firstFlagByte || byte > lastFlagByte ) return;
   latch( byte, bits );
}

void CmisModule::refreshOutputStatus() {
   std::uint8_t const los = laneCondition( laneRxLosByte );
   std::uint8_t const fault = laneCondition( laneTxFaultByte );
   poke( deviceA0, 0, statusPage, rxOutputStatusByte, static_cast< std::uint8_t >( ~los ) );
   poke( deviceA0, 0, statusPage, txOutputStatusByte, static_cast< std::uint8_t >( dataPath_.transmitting() & ~fault ) );
}

bool CmisModule::read( std::uint8_t device, std::uint8_t offset, std::uint8_t * out,
                       std::size_t len ) {
   if ( moving_ && device == deviceA0 && acknowledges( device ) ) refreshMonitors();
   if ( device == deviceA0 && acknowledges( device ) ) {
      refreshLight();
      raiseMonitorFlags();
   }
   if ( device == deviceA0 && selected( device ) == PageRef{ 0, CmisDiagnostics::resultsPage } ) {
      diagnostics_.refreshResults();
   }
   return PagedModule::read( device, offset, out, len );
}

// The moving values: a triangle around the image's value, one swing per
// monitorPeriod, the same at the same virtual time.
void CmisModule::temperatureIs( double celsius ) {
   temperatureSet_ = std::clamp( celsius, -128.0, 127.99 );
   long const v = std::lround( *temperatureSet_ * 256.0 );
   auto const u = static_cast< std::uint16_t >( static_cast< std::int16_t >( v ) );
   poke( deviceA0, 0, 0, 14, static_cast< std::uint8_t >( u >> 8 ) );
   poke( deviceA0, 0, 0, 15, static_cast< std::uint8_t >( u ) );
   raiseMonitorFlags();
}

void CmisModule::refreshMonitors() {
   double const t = Vyr::System::currentTime();
   double const phase = t / monitorPeriod - static_cast< double >( static_cast< long long >( t / monitorPeriod ) );
   double const wave = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;  // -1 .. 1
   auto const put16 = [ & ]( std::uint8_t page, std::uint8_t off, long v ) {
      std::uint16_t const u = static_cast< std::uint16_t >( v );
      poke( deviceA0, 0, page, off, static_cast< std::uint8_t >( u >> 8 ) );
      poke( deviceA0, 0, page, static_cast< std::uint8_t >( off + 1 ), static_cast< std::uint8_t >( u ) );
   };
   auto const image16 = [ & ]( std::uint8_t page, unsigned off ) -> long {
      return page == 0 && off < 128 ? ( image_.byte( off ) << 8 | image_.byte( off + 1 ) )
                                    : ( image_.byte( off, 0, page ) << 8 | image_.byte( off + 1, 0, page ) );
   };
   // Temperature (1/256 C, signed), supply voltage (100 uV).
   long temp = static_cast< std::int16_t >( image16( 0, 14 ) );
   if ( !temp ) temp = 40 * 256;
   if ( temperatureSet_ ) put16( 0, 14, std::lround( *temperatureSet_ * 256.0 ) );
   else put16( 0, 14, temp + static_cast< long >( wave * 2 * 256 ) );
   long vcc = image16( 0, 16 );
   if ( !vcc ) vcc = 33000;
   put16( 0, 16, vcc + static_cast< long >( wave * 200 ) );
   if ( flat_ || !hasPage( deviceA0, 0, statusPage ) ) return;
   for ( unsigned lane = 0; lane < 8; ++lane ) {
      // Each lane a little apart, so that lowest and highest differ.
      double const w = wave * ( 1.0 + 0.1 * lane );
      struct Mon { unsigned base; long dflt; long swing; };
      for ( Mon m : { Mon{ 0, 10000, 1000 }, Mon{ 16, 3000, 150 }, Mon{ 32, 8000, 1500 } } ) {
         unsigned const off = firstLaneMonitorByte + m.base + 2 * lane;
         long v = image16( statusPage, off );
         if ( !v ) v = m.dflt;
         put16( statusPage, static_cast< std::uint8_t >( off ), std::clamp( v + static_cast< long >( w * m.swing ), 0L, 65535L ) );
      }
   }
   if ( frozen_ ) return;
   // VDM samples: the low bits of each two-byte sample move.
   for ( unsigned page = firstVdmSamplePage; page <= lastVdmSamplePage; ++page ) {
      auto const p = static_cast< std::uint8_t >( page );
      if ( !hasPage( deviceA0, 0, p ) ) continue;
      for ( unsigned off = 128; off < 256; off += 2 ) {
         long const v = image16( p, off );
         if ( !v ) continue;
         long const moved = ( v & ~0x7L ) | ( ( v + static_cast< long >( ( wave + 1 ) * 3.5 ) ) & 0x7L );
         put16( p, static_cast< std::uint8_t >( off ), moved );
      }
   }
}

namespace {
constexpr std::uint8_t thresholdPage = 0x02;
constexpr std::uint8_t moduleMonitorFlagsByte = 9;  // temperature bits 3-0, supply 7-4
constexpr std::uint8_t txPowerFlagsByte = 139;      // 139-142, then bias 143-146
constexpr std::uint8_t rxPowerFlagsByte = 149;      // 149-152
constexpr std::uint8_t txPowerMonitor = 154, txBiasMonitor = 170, rxPowerMonitor = 186;
}

// What a lane shows of its light: a media lane that does not transmit reads
// 0 Tx power and bias, one the module does not have reads 0 Rx power too.
// What a lane read before it went dark comes back when it lights again
// (moving monitors are made afresh anyway).
void CmisModule::refreshLight() {
   if ( flat_ || !hasPage( deviceA0, 0, statusPage ) ) return;
   auto const absent = static_cast< std::uint8_t >( ~dataPath_.mediaLanes() );
   auto const dark = static_cast< std::uint8_t >( ~dataPath_.transmitting() | absent );
   std::array< std::uint8_t, 3 > const off{ dark, dark, absent };
   std::array< std::uint8_t, 3 > const monitorAt{ txPowerMonitor, txBiasMonitor, rxPowerMonitor };
   for ( unsigned m = 0; m < off.size(); ++m ) {
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         bool const now = off[ m ] >> lane & 1, was = dimmed_[ m ] >> lane & 1;
         auto const at = static_cast< std::uint8_t >( monitorAt[ m ] + 2 * lane );
         auto const next = static_cast< std::uint8_t >( at + 1 );
         auto & keep = undimmed_[ lane ][ m ];
         if ( now ) {
            if ( !was ) keep = { peek( deviceA0, 0, statusPage, at ), peek( deviceA0, 0, statusPage, next ) };
            poke( deviceA0, 0, statusPage, at, 0 );
            poke( deviceA0, 0, statusPage, next, 0 );
         } else if ( was && !moving_ ) {
            poke( deviceA0, 0, statusPage, at, keep[ 0 ] );
            poke( deviceA0, 0, statusPage, next, keep[ 1 ] );
         }
      }
      dimmed_[ m ] = off[ m ];
   }
}

void CmisModule::raiseMonitorFlags() {
   auto const flags = [ & ]( std::uint8_t thresholdsAt, std::uint8_t page, std::uint8_t valueAt, bool isSigned ) {
      auto const t = MonitorFlags::thresholds( *this, deviceA0, 0, thresholdPage, thresholdsAt, isSigned );
      return MonitorFlags::of( MonitorFlags::word( *this, deviceA0, 0, page, valueAt, isSigned ), t );
   };
   if ( phase_ != Phase::running || flat_ || !hasPage( deviceA0, 0, thresholdPage ) ) return;
   // MonitorFlags' bits are in the order of CMIS's.
   auto const module = static_cast< std::uint8_t >( flags( 128, 0, 14, true ) | flags( 136, 0, 16, false ) << 4 );
   if ( module & ~peek( deviceA0, 0, 0, moduleMonitorFlagsByte ) ) latch( moduleMonitorFlagsByte, module );
   if ( state_ != ModuleState::ready || !hasPage( deviceA0, 0, statusPage ) ) return;
   std::uint8_t const inUse = dataPath_.mediaLanesInUse(), lit = dataPath_.transmitting();
   std::array< std::uint8_t, 12 > raise{};  // tx power 4, tx bias 4, rx power 4
   for ( unsigned lane = 0; lane < 8; ++lane ) {
      auto const bit = static_cast< std::uint8_t >( 1u << lane );
      auto const put = [ & ]( unsigned first, std::uint8_t f ) {
         for ( unsigned k = 0; k < 4; ++k ) {
            if ( f >> k & 1 ) raise[ first + k ] = static_cast< std::uint8_t >( raise[ first + k ] | bit );
         }
      };
      auto const mon = static_cast< std::uint8_t >( 2 * lane );
      if ( inUse & bit ) put( 8, flags( 192, statusPage, static_cast< std::uint8_t >( rxPowerMonitor + mon ), false ) );
      if ( !( lit & bit ) ) continue;
      put( 0, flags( 176, statusPage, static_cast< std::uint8_t >( txPowerMonitor + mon ), false ) );
      put( 4, flags( 184, statusPage, static_cast< std::uint8_t >( txBiasMonitor + mon ), false ) );
   }
   for ( unsigned k = 0; k < 8; ++k ) raiseLaneFlag( static_cast< std::uint8_t >( txPowerFlagsByte + k ), raise[ k ] );
   for ( unsigned k = 0; k < 4; ++k ) raiseLaneFlag( static_cast< std::uint8_t >( rxPowerFlagsByte + k ), raise[ 8 + k ] );
}

void CmisModule::freezeWritten( std::uint8_t value ) {
   bool const freeze = value & vdmFreezeRequest;
   if ( freeze ) ++freezeRequests_;
   else ++unfreezeRequests_;
   // The request is in progress: neither done bit until it settles.
   std::uint8_t const st = peek( deviceA0, 0, vdmAdvertisementPage, vdmFreezeStatusByte );
   poke( deviceA0, 0, vdmAdvertisementPage, vdmFreezeStatusByte,
         static_cast< std::uint8_t >( st & ~( vdmFreezeDone | vdmUnfreezeDone ) ) );
   if ( freeze ) {
      // Values are taken as they are now and then held.
      if ( moving_ ) refreshMonitors();
      frozen_ = true;
   } else {
      frozen_ = false;
   }
   if ( freezeTimer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( freezeTimer_ );
   freezeTimer_ = 0;
   if ( freezeStuck_ ) return;
   loop_ = Vyr::EventLoop::current();
   if ( !loop_ ) {
      freezeSettled();
      return;
   }
   freezeTimer_ = loop_->schedule( loop_->now() + freezeLatency_, [ this ] {
      freezeTimer_ = 0;
      freezeSettled();
   } );
}

void CmisModule::freezeSettled() {
   std::uint8_t const st = peek( deviceA0, 0, vdmAdvertisementPage, vdmFreezeStatusByte );
   std::uint8_t const done = frozen_ ? vdmFreezeDone : vdmUnfreezeDone;
   poke( deviceA0, 0, vdmAdvertisementPage, vdmFreezeStatusByte,
         static_cast< std::uint8_t >( ( st & ~( vdmFreezeDone | vdmUnfreezeDone ) ) | done ) );
}

void CmisModule::handleReset() {
   if ( reset() ) {
      hold();
   } else {
      boot();
   }
}

void CmisModule::handleLowPower() { evaluate(); }

} // namespace Sim
