#include "sim/CmisModule.h"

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
             offset == bankSelect || offset == pageSelect;
   }
   return page == controlPage && hasPage( deviceA0, bank, page );
}

void CmisModule::onRead( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                         std::uint8_t offset ) {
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
   return acked;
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
