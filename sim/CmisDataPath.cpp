#include "sim/CmisDataPath.h"

#include "sim/CmisModule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Sim {

namespace {

constexpr std::uint8_t dev = PagedModule::deviceA0;
constexpr std::uint8_t page01 = 0x01;
constexpr std::uint8_t txDisableAdvertByte = 155;
constexpr std::uint8_t page10 = 0x10;
constexpr std::uint8_t page11 = 0x11;

// Revision 4.0 (byte 1) turned DataPathPwrUp into DPDeinit.
constexpr std::uint8_t revision40 = 0x40;

// Application descriptors: 1-8 in the lower memory, 9-15 in page 01h.
constexpr std::uint8_t firstDescriptorByte = 86;
constexpr std::uint8_t moreDescriptorsByte = 223;
constexpr unsigned descriptorBytes = 4;
constexpr unsigned lowerDescriptors = 8;
constexpr unsigned maxApplications = 15;
constexpr std::uint8_t endOfList = 0xff;

// The per-lane fields of a control set: where each starts in staged set 0
// and how many bits each lane has in it, lane 1 in the lowest bits.
struct Field {
   std::uint8_t offset;
   std::uint8_t bits;
};
constexpr Field controlSetFields[] = {
   { 145, 8 },  // ApSel, data-path id, explicit control
   { 153, 1 },  // adaptive input equalisation enable
   { 154, 2 },  // adaptive input equalisation recall
   { 156, 4 },  // fixed input equalisation target
   { 160, 1 },  // CDR enable Tx
   { 161, 1 },  // CDR enable Rx
   { 162, 4 },  // output pre-cursor target
   { 166, 4 },  // output post-cursor target
   { 170, 4 },  // output amplitude target
};
constexpr unsigned activeFromStaged = CmisDataPath::activeSetByte - CmisDataPath::stagedSetByte;

struct Durations {
   std::uint8_t byte;
   unsigned shift;
};
Durations durationsOf( CmisDataPath::Transition t ) {
   switch ( t ) {
    case CmisDataPath::Transition::init: return { CmisDataPath::dpDurationsByte, 0 };
    case CmisDataPath::Transition::deinit: return { CmisDataPath::dpDurationsByte, 4 };
    case CmisDataPath::Transition::txTurnOn: return { CmisDataPath::txDurationsByte, 0 };
    case CmisDataPath::Transition::txTurnOff: return { CmisDataPath::txDurationsByte, 4 };
   }
   return { CmisDataPath::dpDurationsByte, 0 };
}

// Where the open-ended MaxDuration code's range starts.
constexpr Vyr::Seconds openEndedStart = 3000.0;

unsigned lanesFor( std::uint8_t id ) {
   switch ( id ) {
    case 0x18:  // QSFP-DD
    case 0x19:  // OSFP
      return 8;
    case 0x1e:  // QSFP+ with CMIS
      return 4;
    default:    // SFP-DD, DSFP
      return 2;
   }
}

std::uint8_t nibble( std::uint8_t byte, unsigned lane ) {
   return ( lane & 1 ) ? byte >> 4 : byte & 0x0f;
}

bool transient( CmisDataPath::State s ) {
   using S = CmisDataPath::State;
   return s == S::init || s == S::deinit || s == S::txTurnOn || s == S::txTurnOff;
}

} // namespace

std::string_view CmisDataPath::name( State s ) {
   switch ( s ) {
    case State::none: return "none";
    case State::deactivated: return "DPDeactivated";
    case State::init: return "DPInit";
    case State::deinit: return "DPDeinit";
    case State::activated: return "DPActivated";
    case State::txTurnOn: return "DPTxTurnOn";
    case State::txTurnOff: return "DPTxTurnOff";
    case State::initialized: return "DPInitialized";
   }
   return "unknown";
}

CmisDataPath::CmisDataPath( CmisModule & module )
      : module_( module ), lanes_( lanesFor( module.peek( dev, 0, 0, 0 ) ) ) {
   state_.fill( State::none );
   deadline_.fill( Vyr::never );
}

CmisDataPath::~CmisDataPath() { stop(); }

CmisDataPath::State CmisDataPath::state( unsigned lane ) const {
   return lane < maxLanes ? state_[ lane ] : State::none;
}

std::uint8_t CmisDataPath::configStatus( unsigned lane ) const {
   if ( lane >= lanes_ ) return configUndefined;
   return nibble( module_.peek( dev, 0, page11, static_cast< std::uint8_t >( configStatusByte + lane / 2 ) ),
                  lane );
}

std::optional< CmisDataPath::Application > CmisDataPath::application( unsigned code ) const {
   if ( code == 0 || code > maxApplications ) return std::nullopt;
   if ( code > lowerDescriptors && module_.flatMemory() ) return std::nullopt;
   // The list ends at the first descriptor whose host interface is FFh.
   for ( unsigned c = 1; c <= code; ++c ) {
      bool const lower = c <= lowerDescriptors;
      unsigned const at = lower ? firstDescriptorByte + ( c - 1 ) * descriptorBytes
                                : moreDescriptorsByte + ( c - 1 - lowerDescriptors ) * descriptorBytes;
      auto byte = [ & ]( unsigned i ) {
         return module_.peek( dev, 0, lower ? 0 : page01, static_cast< std::uint8_t >( at + i ) );
      };
      if ( byte( 0 ) == endOfList ) return std::nullopt;
      if ( c < code ) continue;
      Application a;
      a.hostLanes = byte( 2 ) >> 4;
      a.mediaLanes = byte( 2 ) & 0x0f;
      a.hostLaneAssignment = byte( 3 );
      if ( !module_.flatMemory() ) {
         a.mediaLaneAssignment =
            module_.peek( dev, 0, page01, static_cast< std::uint8_t >( mediaLaneAssignmentByte + c - 1 ) );
      }
      if ( byte( 0 ) == 0 || a.hostLanes == 0 || a.hostLanes > lanes_ ) return std::nullopt;
      return a;
   }
   return std::nullopt;
}

Vyr::Seconds CmisDataPath::advertisedTime( Transition t ) const {
   if ( module_.flatMemory() ) return CmisModule::flatMemoryTransitionTime;
   auto const d = durationsOf( t );
   std::uint8_t const code = ( module_.peek( dev, 0, page01, d.byte ) >> d.shift ) & 0x0f;
   Vyr::Seconds const bound = CmisModule::maxDurationUpperBound( code );
   return bound > 0 ? bound : CmisModule::flatMemoryTransitionTime;
}

Vyr::Seconds CmisDataPath::transitionTime( Transition t ) const {
   Vyr::Seconds const bound = advertisedTime( t );
   if ( bound == Vyr::never ) return slow_ > 0 ? slow_ * openEndedStart : openEndedStart;
   return slow_ > 0 ? slow_ * bound : bound / 2;
}

void CmisDataPath::slowTransitions( double factor ) {
   slow_ = ( std::isfinite( factor ) && factor > 0 ) ? factor : 0;
}

// ---------------------------------------------------------------- registers

std::uint8_t CmisDataPath::scs( unsigned lane ) const {
   return module_.peek( dev, 0, page10, static_cast< std::uint8_t >( stagedSetByte + lane ) );
}

std::uint8_t CmisDataPath::acs( unsigned lane ) const {
   return module_.peek( dev, 0, page11, static_cast< std::uint8_t >( activeSetByte + lane ) );
}

// Host lanes the control byte asks down, in either polarity.
std::uint8_t CmisDataPath::downRequested() const {
   std::uint8_t const b = module_.peek( dev, 0, page10, dpControlByte );
   bool const deinitForm = module_.peek( dev, 0, 0, CmisModule::revisionByte ) >= revision40;
   return static_cast< std::uint8_t >( ( deinitForm ? b : ~b ) & laneMask() );
}

// A module that does not advertise transmitter disable (page 01h byte 155
// bit 1) has no such control: its transmitters ignore byte 130.
std::uint8_t CmisDataPath::txDisabled() const {
   if ( !( module_.peek( dev, 0, page01, txDisableAdvertByte ) & 0x02 ) ) return 0;
   return module_.peek( dev, 0, page10, txDisableByte );
}

bool CmisDataPath::moduleReady() const {
   return module_.phase() == CmisModule::Phase::running &&
          module_.moduleState() == CmisModule::ModuleState::ready;
}

unsigned CmisDataPath::groups( std::array< Group, maxLanes > & out ) const {
   unsigned n = 0;
   std::array< int, maxLanes > of{};
   of.fill( -1 );
   for ( unsigned l = 0; l < lanes_; ++l ) {
      std::uint8_t const b = acs( l );
      if ( ( b >> 4 ) == 0 ) {
         out[ n++ ] = Group{ static_cast< std::uint8_t >( 1u << l ), l, true, 0 };
         continue;
      }
      bool found = false;
      for ( unsigned k = 0; k < l; ++k ) {
         if ( of[ k ] >= 0 && ( acs( k ) >> 1 ) == ( b >> 1 ) ) {
            out[ of[ k ] ].lanes |= static_cast< std::uint8_t >( 1u << l );
            of[ l ] = of[ k ];
            found = true;
            break;
         }
      }
      if ( found ) continue;
      of[ l ] = static_cast< int >( n );
      out[ n++ ] = Group{ static_cast< std::uint8_t >( 1u << l ), l, false, 0 };
   }
   for ( unsigned i = 0; i < n; ++i ) {
      Group & g = out[ i ];
      if ( g.unused ) continue;
      std::uint8_t const b = acs( g.first );
      auto app = application( b >> 4 );
      unsigned const start = ( b >> 1 ) & 0x07;
      if ( !app ) {
         g.media = g.lanes;
         continue;
      }
      unsigned const host = app->hostLanes;
      unsigned const media = app->mediaLanes ? app->mediaLanes : host;
      // Lanes past the module's eight carry nothing.
      unsigned const from = start * media / host;
      for ( unsigned k = from; k < from + media && k < maxLanes; ++k ) {
         g.media |= static_cast< std::uint8_t >( 1u << k );
      }
   }
   return n;
}

// ---------------------------------------------------------------- defaults

std::uint8_t CmisDataPath::defaultApSel( unsigned lane ) const {
   auto app = application( 1 );
   if ( !app ) return 0;
   std::uint8_t taken = 0;
   for ( unsigned s = 0; s + app->hostLanes <= lanes_; ++s ) {
      if ( !( app->hostLaneAssignment & ( 1u << s ) ) ) continue;
      std::uint8_t const span = static_cast< std::uint8_t >( ( ( 1u << app->hostLanes ) - 1 ) << s );
      if ( taken & span ) continue;
      taken |= span;
      if ( span & ( 1u << lane ) ) return static_cast< std::uint8_t >( 0x10 | ( s << 1 ) );
   }
   return 0;
}

void CmisDataPath::restoreDefaults() {
   stop();
   reinit_ = 0;
   applyInit_ = applyImmediate_ = 0;
   dirty_ = false;
   for ( unsigned l = 0; l < lanes_; ++l ) {
      std::uint8_t const b = defaultApSel( l );
      module_.poke( dev, 0, page10, static_cast< std::uint8_t >( stagedSetByte + l ), b );
   }
   for ( unsigned i = 0; i < controlSetBytes; ++i ) {
      module_.poke( dev, 0, page11, static_cast< std::uint8_t >( activeSetByte + i ),
                    module_.peek( dev, 0, page10, static_cast< std::uint8_t >( stagedSetByte + i ) ) );
   }
   for ( unsigned i = 0; i < maxLanes / 2; ++i ) {
      module_.poke( dev, 0, page11, static_cast< std::uint8_t >( configStatusByte + i ), 0 );
   }
   module_.poke( dev, 0, page10, applyDpInitByte, 0 );
   module_.poke( dev, 0, page10, applyImmediateByte, 0 );
   for ( unsigned l = 0; l < maxLanes; ++l ) {
      state_[ l ] = l < lanes_ ? State::deactivated : State::none;
      deadline_[ l ] = Vyr::never;
   }
   publish();
}

// ---------------------------------------------------------------- applying

// The configuration status the staged set earns for one lane of mask.
std::uint8_t CmisDataPath::check( unsigned lane, std::uint8_t mask ) const {
   std::uint8_t const b = scs( lane );
   unsigned const code = b >> 4;
   if ( code == 0 ) return configSuccess;
   auto app = application( code );
   if ( !app ) return configRejectedInvalidAppSel;
   unsigned const first = ( b >> 1 ) & 0x07;
   unsigned const n = app->hostLanes;
   if ( !( app->hostLaneAssignment & ( 1u << first ) ) || first + n > lanes_ || lane < first ||
        lane >= first + n ) {
      return configRejectedInvalidDataPath;
   }
   for ( unsigned k = first; k < first + n; ++k ) {
      if ( ( scs( k ) >> 1 ) != ( b >> 1 ) ) return configRejectedInvalidDataPath;
   }
   for ( unsigned k = first; k < first + n; ++k ) {
      if ( !( mask & ( 1u << k ) ) ) return configRejectedPartialDataPath;
   }
   return configSuccess;
}

void CmisDataPath::apply( std::uint8_t mask, bool immediate ) {
   mask &= laneMask();
   if ( !mask ) return;
   std::array< std::uint8_t, maxLanes > status{};
   for ( unsigned l = 0; l < lanes_; ++l ) {
      if ( mask & ( 1u << l ) ) status[ l ] = check( l, mask );
   }
   for ( unsigned l = 0; l < lanes_; ++l ) {
      if ( !( mask & ( 1u << l ) ) ) continue;
      std::uint8_t const at = static_cast< std::uint8_t >( configStatusByte + l / 2 );
      std::uint8_t cs = module_.peek( dev, 0, page11, at );
      cs = ( l & 1 ) ? static_cast< std::uint8_t >( ( cs & 0x0f ) | ( status[ l ] << 4 ) )
                     : static_cast< std::uint8_t >( ( cs & 0xf0 ) | status[ l ] );
      module_.poke( dev, 0, page11, at, cs );
      if ( status[ l ] != configSuccess ) continue;
      std::uint8_t const before = acs( l );
      for ( auto const & f : controlSetFields ) {
         unsigned const bit = l * f.bits;
         std::uint8_t const from = static_cast< std::uint8_t >( f.offset + bit / 8 );
         std::uint8_t const to = static_cast< std::uint8_t >( from + activeFromStaged );
         unsigned const fieldMask = ( ( 1u << f.bits ) - 1 ) << ( bit % 8 );
         std::uint8_t const v = module_.peek( dev, 0, page10, from );
         std::uint8_t const old = module_.peek( dev, 0, page11, to );
         module_.poke( dev, 0, page11, to,
                       static_cast< std::uint8_t >( ( old & ~fieldMask ) | ( v & fieldMask ) ) );
      }
      bool const up = state_[ l ] != State::deactivated;
      if ( up && ( !immediate || acs( l ) != before ) ) reinit_ |= static_cast< std::uint8_t >( 1u << l );
   }
   dirty_ = true;
}

void CmisDataPath::controlWritten( std::uint8_t offset ) {
   switch ( offset ) {
    case applyDpInitByte:
      applyInit_ |= module_.peek( dev, 0, page10, offset );
      module_.poke( dev, 0, page10, offset, 0 );
      break;
    case applyImmediateByte:
      applyImmediate_ |= module_.peek( dev, 0, page10, offset );
      module_.poke( dev, 0, page10, offset, 0 );
      break;
    case dpControlByte:
    case txDisableByte: dirty_ = true; break;
    default: break;
   }
}

void CmisDataPath::writeDone() {
   std::uint8_t const init = applyInit_, immediate = applyImmediate_;
   applyInit_ = applyImmediate_ = 0;
   if ( init ) apply( init, false );
   if ( immediate ) apply( immediate, true );
   if ( !dirty_ ) return;
   dirty_ = false;
   settle();
}

void CmisDataPath::moduleStateChanged() {
   if ( !moduleReady() ) {
      stop();
      reinit_ = 0;
      for ( unsigned l = 0; l < lanes_; ++l ) {
         state_[ l ] = State::deactivated;
         deadline_[ l ] = Vyr::never;
      }
      publish();
      return;
   }
   settle();
}

// ---------------------------------------------------------------- state machine

Vyr::Seconds CmisDataPath::now() const {
   auto * loop = Vyr::EventLoop::current();
   return loop ? loop->now() : 0.0;
}

void CmisDataPath::setGroup( Group const & g, State s, Vyr::Seconds deadline ) {
   for ( unsigned l = 0; l < lanes_; ++l ) {
      if ( !( g.lanes & ( 1u << l ) ) ) continue;
      state_[ l ] = s;
      deadline_[ l ] = deadline;
   }
}

void CmisDataPath::begin( Group const & g, State s, Transition t ) {
   // Without an event loop a transition ends at once.
   Vyr::Seconds const d = Vyr::EventLoop::current() ? transitionTime( t ) : 0.0;
   setGroup( g, s, now() + d );
}

// One move of every data path that has one due; false when all stand still.
bool CmisDataPath::step() {
   std::array< Group, maxLanes > gs;
   unsigned const n = groups( gs );
   bool const ready = moduleReady();
   std::uint8_t const down = downRequested();
   std::uint8_t const txOff = txDisabled();
   Vyr::Seconds const t = now();
   bool moved = false;
   for ( unsigned i = 0; i < n; ++i ) {
      Group const & g = gs[ i ];
      State s = state_[ g.first ];
      // Lanes regrouped by an apply take the state of their first lane.
      setGroup( g, s, deadline_[ g.first ] );
      if ( transient( s ) && deadline_[ g.first ] <= t ) {
         State next = State::deactivated;
         switch ( s ) {
          case State::init: next = State::initialized; break;
          case State::deinit: next = State::deactivated; break;
          case State::txTurnOn: next = State::activated; break;
          case State::txTurnOff: next = State::initialized; break;
          default: break;
         }
         setGroup( g, next, Vyr::never );
         moved = true;
         continue;
      }
      if ( s == State::deactivated ) reinit_ &= static_cast< std::uint8_t >( ~g.lanes );
      bool const held = !ready || g.unused || ( down & g.lanes ) || ( reinit_ & g.lanes );
      bool const txOn = ( g.media & ~txOff ) != 0;
      std::optional< std::pair< State, Transition > > move;
      switch ( s ) {
       case State::deactivated:
         if ( !held ) move = { State::init, Transition::init };
         break;
       case State::init:
         if ( held ) move = { State::deinit, Transition::deinit };
         break;
       case State::initialized:
         if ( held ) move = { State::deinit, Transition::deinit };
         else if ( txOn ) move = { State::txTurnOn, Transition::txTurnOn };
         break;
       case State::txTurnOn:
       case State::activated:
         if ( held || !txOn ) move = { State::txTurnOff, Transition::txTurnOff };
         break;
       default: break;
      }
      if ( move ) {
         begin( g, move->first, move->second );
         moved = true;
      }
   }
   return moved;
}

void CmisDataPath::settle() {
   // Each round moves every data path at most once; a path settles within a
   // handful of rounds (DPDeactivated to DPActivated is four moves).
   for ( int round = 0; round < 16 && step(); ++round ) {
   }
   publish();
   rearm();
}

std::uint8_t CmisDataPath::transmitting() const {
   std::array< Group, maxLanes > gs;
   unsigned const n = groups( gs );
   std::uint8_t txOut = 0;
   std::uint8_t const txOff = txDisabled();
   for ( unsigned i = 0; i < n; ++i ) {
      if ( state_[ gs[ i ].first ] == State::activated ) txOut |= gs[ i ].media & ~txOff;
   }
   // A lane in Tx fault sends nothing either.
   return static_cast< std::uint8_t >( txOut & ~module_.laneCondition( CmisModule::laneTxFaultByte ) );
}

std::uint8_t CmisDataPath::mediaLanesInUse() const {
   std::array< Group, maxLanes > gs;
   unsigned const n = groups( gs );
   std::uint8_t media = 0;
   for ( unsigned i = 0; i < n; ++i ) media |= gs[ i ].media;
   return media;
}

std::uint8_t CmisDataPath::mediaLanes() const {
   unsigned has = 0;
   bool advertised = false;
   for ( unsigned code = 1; code <= maxApplications; ++code ) {
      auto const app = application( code );
      if ( !app ) continue;
      advertised = true;
      unsigned const host = app->hostLanes;
      // The lane counts come from the module's memory: no more than its lanes.
      unsigned const media = std::min< unsigned >( app->mediaLanes ? app->mediaLanes : host, maxLanes );
      auto const span = [ & ]( unsigned from ) {
         if ( from < maxLanes ) has |= ( ( ( 1u << media ) - 1 ) << from ) & 0xffu;
      };
      if ( app->mediaLaneAssignment ) {
         for ( unsigned k = 0; k < maxLanes; ++k ) {
            if ( app->mediaLaneAssignment >> k & 1 ) span( k );
         }
      } else if ( host > 0 ) {
         for ( unsigned s = 0; s + host <= lanes_; ++s ) {
            if ( app->hostLaneAssignment >> s & 1 ) span( s * media / host );
         }
      }
   }
   if ( !advertised ) return 0xff;
   return static_cast< std::uint8_t >( ( has & 0xff ) | mediaLanesInUse() );
}

void CmisDataPath::publish() {
   std::uint8_t const txOut = transmitting();
   for ( unsigned i = 0; i < maxLanes / 2; ++i ) {
      auto const lo = static_cast< std::uint8_t >( state_[ 2 * i ] );
      auto const hi = static_cast< std::uint8_t >( state_[ 2 * i + 1 ] );
      module_.poke( dev, 0, page11, static_cast< std::uint8_t >( dpStateByte + i ),
                    static_cast< std::uint8_t >( lo | ( hi << 4 ) ) );
   }
   module_.poke( dev, 0, page11, txOutputStatusByte, txOut );
}

void CmisDataPath::rearm() {
   Vyr::Seconds next = Vyr::never;
   for ( unsigned l = 0; l < lanes_; ++l ) {
      if ( transient( state_[ l ] ) && deadline_[ l ] < next ) next = deadline_[ l ];
   }
   if ( timer_ && next == timerAt_ ) return;
   stop();
   if ( next == Vyr::never ) return;
   loop_ = Vyr::EventLoop::current();
   if ( !loop_ ) return;
   timerAt_ = next;
   timer_ = loop_->schedule( next, [ this ] {
      timer_ = 0;
      timerAt_ = Vyr::never;
      settle();
   } );
}

void CmisDataPath::stop() {
   if ( timer_ && loop_ && loop_ == Vyr::EventLoop::current() ) loop_->cancel( timer_ );
   timer_ = 0;
   timerAt_ = Vyr::never;
}

} // namespace Sim
