// The CMIS slot controller's core: construction and teardown of what it
// owns, its record views, the pending operations and the scheduler that
// runs them one machine at a time, diagnostics, the EEPROM views, the
// notification cascade and its lane reactors. The rest is beside it, by
// topic:
//   OsfpControllerSm.Smbus.cpp    its SMBus service: queue primitives, paging,
//       write delays, outcomes, retries, speed step-down and fault budget,
//       with its system-log handles
//   OsfpControllerSm.StartUp.cpp  start-up, the command-line sanitizer, the
//       first operation (cold or warm), the wait for the configuration, and
//       module presence with the transceiver state it publishes
//   OsfpControllerSm.Status.cpp   the status it publishes: clearing, event
//       statistics, power, and per lane the data path, the application and
//       the lane mapping
// and what several of them use is in OsfpControllerSm.Internal.h.
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.Internal.h"

#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Vantrel/cmis/OsfpReactorSm.h"

#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Kind = OsfpOperSmType;

// ---------------------------------------------------------------- construction

OsfpCtrlSm::OsfpCtrlSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd )
      : ocsd_( ocsd ), clock_( Vyr::activityManager().clock ) {
   if ( param() ) smbusOperSpeed_ = Hardware::SmbusSpeed::speed100kHz;
   handleInitialized();
}

// ---------------------------------------------------------------- what the controller owns

using Vantrel::notified;
using Vantrel::ownerCleared;
using Vantrel::tornDown;
using Vantrel::zombied;

// Everything the controller owns that reacts or runs, in the one order of
// its notification cascade and its teardown. f( name, walks, member ).
template< class F >
void OsfpCtrlSm::forEachOwned( F && f ) {
   f( "vyrOcsd", notified | zombied | ownerCleared, vyrOcsd_ );
   f( "pinManagerCreatorSm", notified | tornDown, pinManagerCreatorSm_ );
   f( "xcvrConfigCliSanitizerSm", notified | tornDown, xcvrConfigCliSanitizerSm_ );
   f( "reactorSm", notified | tornDown, reactorSm_ );
   f( "configReadySm", notified | tornDown, configReadySm_ );
#define OSFP_SUB_SM_ROW( attr, kind )                                              \
   {                                                                              \
      SubSmRow row{ Kind::kind };                                                 \
      f( #attr, notified | tornDown, row );                                       \
   }
   OSFP_SUB_SM_ATTRIBUTES( OSFP_SUB_SM_ROW )
#undef OSFP_SUB_SM_ROW
   f( "writeShadow", tornDown, writeShadow_ );
   f( "laneConfigCallback", tornDown, laneConfigCallback_ );
   f( "laneConfigSm", notified | tornDown, laneConfigSm_ );
   f( "lowPowerHelper", tornDown, lowPowerHelper_ );
   f( "cmisSmbusRequestHelper", notified | tornDown, cmisSmbusRequestHelper_ );
   f( "vyr_Ocsd_XcvrStatusIn", notified | zombied | ownerCleared, vyrXcvrStatus_ );
}

std::vector< std::string > OsfpCtrlSm::walkOrder( Vantrel::OwnerWalk walk ) const {
   std::vector< std::string > out;
   const_cast< OsfpCtrlSm * >( this )->forEachOwned( [ & ]( char const * n, unsigned walks, auto & ) {
      if ( walks & walk ) out.emplace_back( n );
   } );
   return out;
}

namespace {

// Switching notification, member by member.
struct SwitchNotification {
   bool on;
   template< class T >
   void operator()( std::unique_ptr< T > const & r ) const {
      if ( r ) r->hasNotificationActiveIs( on );
   }
   template< class T >
   void operator()( Vyr::Ptr< T > const & p ) const {
      if ( p ) p->hasNotificationActiveIs( on );
   }
   template< class K, class V, class C, class A >
   void operator()( std::map< K, V, C, A > const & m ) const {
      for ( auto const & [ k, v ] : m ) ( *this )( v );
   }
   template< class K, class V, std::size_t N >
   void operator()( Vyr::PackedMap< K, V, N > const & m ) const {
      for ( auto const & [ k, v ] : m ) ( *this )( v );
   }
};

} // namespace

void OsfpCtrlSm::drop( SubSmRow row ) {
   auto sm = subSmDel( row.kind );
   if ( !sm ) return;
   sm->ctrlSmDel();
   if ( activeSm_ == sm ) activeSm_ = nullptr;
}

OsfpCtrlSm::~OsfpCtrlSm() {
   vyrDoZombieReactors( true );
   forEachOwned( []( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { m->ownerIs( nullptr ); } ) {
         if ( ( walks & ownerCleared ) && m ) m->ownerIs( nullptr );
      }
   } );
   forEachOwned( [ this ]( char const *, unsigned walks, auto & m ) {
      if ( !( walks & tornDown ) ) return;
      using M = std::decay_t< decltype( m ) >;
      if constexpr ( std::is_same_v< M, SubSmRow > ) {
         drop( m );
      } else if constexpr ( std::is_same_v< M, decltype( laneConfigSm_ ) > ) {
         m.clear();
      } else if constexpr ( std::is_same_v< M, decltype( cmisSmbusRequestHelper_ ) > ) {
         cmisSmbusRequestHelperDel();
      } else if constexpr ( requires { m.ptr(); } ) {
         drop( m );
      }
   } );
   activeSm_ = nullptr;
}

Vyr::Ptr< OsfpCtrlSm > OsfpCtrlSm::OsfpCtrlSmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   auto c = Vyr::make< OsfpCtrlSm >( ocsd );
   c->hasNotificationActiveIs( true );
   return c;
}

std::string OsfpCtrlSm::instanceKey( Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   if ( !ocsd ) throw Vyr::NullArgumentError( "ocsd" );
   return ocsd->status() ? ocsd->status()->name() : std::string();
}

// ---------------------------------------------------------------- record views

Pelin::String const & OsfpCtrlSm::name() const {
   static Pelin::String const none;
   return ocsd_ && ocsd_->status() ? ocsd_->status()->name() : none;
}

#define OSFP_RECORD_VIEW( T, attr )                                                \
   T OsfpCtrlSm::attr() const { return ocsd_ ? ocsd_->attr() : T(); }
OSFP_RECORD_VIEW( Vyr::Ptr< SmbusUbok::UbokDesc >, smbusUbokDesc )
OSFP_RECORD_VIEW( Vyr::Ptr< Smbus::Ubok >, smbusUbok )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisHwAgnosticControllerStatus >, status )
OSFP_RECORD_VIEW( Vyr::Ptr< Hardware::Moduvar::XcvrHwInputConfig const >, config )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisHwAgnosticControllerConfig >, configRt )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisStatus >, xcvrStatus )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisConfig const >, xcvrConfig )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::Xgc const >, xgc )
OSFP_RECORD_VIEW( Vyr::Ptr< CmisCliConfig >, cmisConfigCli )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::XcvrAdapterStatus const >, adapterStatus )
OSFP_RECORD_VIEW( Vyr::Ptr< Xcvr::CmisErrorStatus >, cmisErrorStatus )
#undef OSFP_RECORD_VIEW

Vyr::Ptr< Xcvr::CmisControllerParam const > OsfpCtrlSm::param() const {
   auto const * const cfg = ocsd_ ? ocsd_->xcvrConfig().ptr() : nullptr;
   return cfg ? cfg->param() : nullptr;
}

// ---------------------------------------------------------------- owned helpers

void OsfpCtrlSm::smbusLocalDataEnq( Vyr::Ptr< SmbusLocalData > const & d ) {
   smbusLocalData_[ smbusLocalDataNext_++ ] = d;
}

// ---------------------------------------------------------------- pending set

void OsfpCtrlSm::operIs( Oper op, bool flag ) { oper_[ op ] = flag; }

bool OsfpCtrlSm::oper( Oper op ) const {
   auto it = oper_.find( op );
   return it != oper_.end() && it->second;
}

bool OsfpCtrlSm::hasOper( Oper op ) const { return oper_.count( op ) != 0; }

bool OsfpCtrlSm::operDel( Oper op ) {
   auto it = oper_.find( op );
   if ( it == oper_.end() ) return false;
   bool const flag = it->second;
   oper_.erase( it );
   return flag;
}

void OsfpCtrlSm::initializeOperQueue() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   oper_.clear();
   operIs( Oper::monitor, true );
}

// ---------------------------------------------------------------- triggers

void OsfpCtrlSm::eventNotificationMaskedIs( bool masked ) {
   if ( masked == eventNotificationMasked_ ) return;
   eventNotificationMasked_ = masked;
   handleNotificationMaskedChange();
}

void OsfpCtrlSm::handleNotificationMaskedChange() {
   if ( eventNotificationMasked_ || !activeSm_ ) return;
   activeSm_->handleEvent();
}

void OsfpCtrlSm::maybeTriggerEvent() {
   if ( eventNotificationMasked_ ) return;
   if ( activeSm_ ) {
      activeSm_->handleEvent();
   } else {
      transition();
   }
}

bool OsfpCtrlSm::readyToTransition() const {
   auto const cfg = xcvrConfig();
   auto const lanes = ocsd_ ? ocsd_->xcvrLaneConfigDir() : nullptr;
   VANTREL_ASSERT( cfg, "xcvrConfig()" );
   VANTREL_ASSERT( lanes, "xcvrLaneConfigDir()" );
   return cfg->ready() && lanes->xcvrLaneConfigReady();
}

// ---------------------------------------------------------------- scheduler

bool OsfpCtrlSm::doMaybeRemoveEvent( Oper op ) {
   auto const st = xcvrStatus();
   VANTREL_ASSERT( st, "xcvrStatus()" );
   if ( st->presence() == Xcvr::XcvrPresence::xcvrPresent ) return false;
   if ( !OsfpOper::needsModule( op ) ) return false;
   operDel( op );
   return true;
}

bool OsfpCtrlSm::doMaybeRemoveEvents() {
   if ( oper_.empty() ) return false;
   Oper const head = oper_.begin()->first;
   if ( !doMaybeRemoveEvent( head ) ) return false;
   auto const line = fmt::format( "{} transition to {} was skipped due to xcvr not being present.",
                                  name(), OsfpOper::stringValue( head ) );
   VTRACE( moduvarSmTrace(), 2, "{}", line );
   return true;
}

void OsfpCtrlSm::transition() {
   deleteActiveSm();
   initialized_ = true;
   if ( eventNotificationMasked_ ) {
      eventNotificationMasked_ = false;
      handleNotificationMaskedChange();
   }
   while ( doMaybeRemoveEvents() ) {
   }
   VANTREL_ASSERT( !oper_.empty(), "!oper().empty()" );
   Oper const op = oper_.begin()->first;
   VTRACE( moduvarSmTrace(), 2, "{} Osfp transition to {}", name(), OsfpOper::stringValue( op ) );
   VANTREL_ASSERT( op != Oper::interruptFire, "Interrupts are intentionally not handled" );

   OsfpSubSmEntry const & e = osfpSubSmEntry( op );
   OsfpSubSmArgs args;
   args.oper = op;
   args.kind = e.kind;
   args.ocsd = ocsd_;
   args.ctrlSm = this;
   args.clock = clock_;
   args.requests.reserve( e.requests );
   for ( std::uint8_t i = 0; i < e.requests; ++i ) args.requests.push_back( newSmbusRequest( e.kind ) );
   activeSm_ = subSmIs( args );
   VANTREL_ASSERT( activeSm_, "activeSm()" );
   // A machine that ends inside its own enter() is freed after it returns
   // (deleteActiveSm).
   activeSm_->enter();
}

Vyr::Ptr< OsfpBaseSm > const & OsfpCtrlSm::subSm( OsfpOperSmType kind ) const {
   static Vyr::Ptr< OsfpBaseSm > const none;
   auto const i = static_cast< std::size_t >( kind );
   return i < subSm_.size() ? subSm_[ i ] : none;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmIs( OsfpSubSmArgs const & args ) {
   auto const i = static_cast< std::size_t >( args.kind );
   VANTREL_ASSERT( i < subSm_.size() && args.kind != Kind::undefined, "0" );
   auto const & f = OsfpSubSmRegistry::factory( args.kind );
   Vyr::Ptr< OsfpBaseSm > sm =
      f ? f( args ) : Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( args ) );
   VANTREL_ASSERT( sm && sm->type() == args.kind, "sub-state machine of the wrong kind" );
   if ( subSm_[ i ] && subSm_[ i ] != sm ) subSm_[ i ]->hasNotificationActiveIs( false );
   subSm_[ i ] = sm;
   sm->hasNotificationActiveIs( true );
   return sm;
}

Vyr::Ptr< OsfpBaseSm > OsfpCtrlSm::subSmDel( OsfpOperSmType kind ) {
   auto const i = static_cast< std::size_t >( kind );
   if ( i >= subSm_.size() ) return {};
   Vyr::Ptr< OsfpBaseSm > sm = std::move( subSm_[ i ] );
   subSm_[ i ] = nullptr;
   if ( sm ) sm->hasNotificationActiveIs( false );
   return sm;
}

void OsfpCtrlSm::deleteActiveSm() {
   if ( !activeSm_ ) return;
   switch ( activeSm_->type() ) {
    case Kind::frequencyTuningSm:
      VANTREL_ASSERT( false, "frequencyTuningSm can only run within configSm" );
      break;
    case Kind::squelchSm:
      VANTREL_ASSERT( false, "squelchSm can only run within configSm" );
      break;
    case Kind::txOutputPowerSm:
      VANTREL_ASSERT( false, "txOutputPowerSm can only run within configSm or txConfigSm" );
      break;
    case Kind::undefined:
      VANTREL_ASSERT( false, "0" );
      break;
    default:
      subSmDel( activeSm_->type() );
      break;
   }
   // The machine is gone from here on; but it may be the caller, ending in
   // its own callback, so it is freed only after that callback has returned.
   Vyr::deferredRelease( std::move( activeSm_ ) );
   activeSm_ = nullptr;
}

// ---------------------------------------------------------------- diagnostics

void OsfpCtrlSm::enterDiag() {
   operIs( Oper::diag, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::enterDiagPlus() {
   operIs( Oper::diagPlus, true );
   maybeTriggerEvent();
}

void OsfpCtrlSm::exitDiag() {
   // Reached by reflection from outside: before the first transition there
   // is simply nothing to leave.
   if ( !activeSm_ || activeSm_->type() != Kind::diagSm ) return;
   activeSm_->exit();
}

// ---------------------------------------------------------------- EEPROM views

Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpCtrlSm::rawEeprom() const {
   auto const * const st = ocsd_ ? ocsd_->xcvrStatus().ptr() : nullptr;
   return st ? st->rawEeprom() : nullptr;
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpCtrlSm::parsedEeprom() const {
   auto const st = xcvrStatus();
   return st ? st->eepromContents() : nullptr;
}

Vyr::Ptr< Xcvr::CmisRawEepromContents > OsfpCtrlSm::rawEepromIs( Pelin::String const & name ) {
   auto const st = xcvrStatus();
   return st ? st->rawEepromIs( name ) : nullptr;
}

void OsfpCtrlSm::rawEepromDel() {
   if ( auto const st = xcvrStatus() ) st->rawEepromDel();
}

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > OsfpCtrlSm::parsedEepromIs(
   Pelin::String const & name ) {
   auto const st = xcvrStatus();
   return st ? st->eepromContentsIs( name ) : nullptr;
}

void OsfpCtrlSm::parsedEepromDel() {
   if ( auto const st = xcvrStatus() ) st->eepromContentsDel();
}

void OsfpCtrlSm::hasNotificationActiveIs( bool on ) {
   IOsfpCtrlSm::hasNotificationActiveIs( on );
   SwitchNotification const cascade{ on };
   forEachOwned( [ & ]( char const *, unsigned walks, auto const & m ) {
      if ( !( walks & notified ) ) return;
      if constexpr ( std::is_same_v< std::decay_t< decltype( m ) >, SubSmRow > ) {
         cascade( subSm( m.kind ) );
      } else {
         cascade( m );
      }
   } );
}

void OsfpCtrlSm::vyrDoZombieReactors( bool z ) {
   if ( z == zombie_ ) return;
   zombie_ = z;
   forEachOwned( [ z ]( char const *, unsigned walks, auto & m ) {
      if constexpr ( requires { m->isZombieIs( z ); } ) {
         if ( ( walks & zombied ) && m ) m->isZombieIs( z );
      }
   } );
}

// ---------------------------------------------------------------- the controller's lanes

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallback() const {
   return Vyr::Ptr< LaneConfigSmCallback >(
      static_cast< LaneConfigSmCallback * >( laneConfigCallback_.ptr() ) );
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackIs() {
   if ( laneConfigCallback_ ) return laneConfigCallback();
   auto cb = Vyr::make< CmisLaneConfigSmCallback >( Vyr::ptrCast< OsfpReactorSm >( reactorSm() ) );
   cb->hasNotificationActiveIs( true );
   laneConfigCallback_ = cb;
   return cb;
}

Vyr::Ptr< LaneConfigSmCallback > OsfpCtrlSm::laneConfigCallbackDel() {
   auto cb = laneConfigCallback();
   laneConfigCallback_ = nullptr;
   return cb;
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSm( Xcvr::LaneId lane ) const {
   auto it = laneConfigSm_.find( lane );
   if ( it == laneConfigSm_.end() ) return {};
   return Vyr::Ptr< LaneConfigSm >( static_cast< LaneConfigSm * >( it->second.ptr() ) );
}

Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmIs(
   Xcvr::ChannelId channel, Vyr::Ptr< Xcvr::LaneConfig const > const & laneConfig,
   Pelin::String const & xcvrSlot, Xcvr::LaneId xcvrLane,
   Vyr::Ptr< LaneConfigSmCallback > const & callback ) {
   if ( auto existing = laneConfigSm( xcvrLane ) ) {
      VANTREL_ASSERT( existing->channelId() == channel && existing->laneConfig() == laneConfig &&
                         existing->xcvrSlot() == xcvrSlot && existing->callback() == callback,
                      "laneConfigSm reinstantiated with other values" );
      return existing;
   }
   auto l = LaneConfigSm::LaneConfigSmIs( channel, laneConfig, xcvrSlot, xcvrLane, callback );
   laneConfigSm_.try_emplace( xcvrLane, l );
   return l;
}

// A lane's reactor may be removed from inside its own callback (the slot's
// machines clear the lanes when the module goes): it stops reacting at once
// and is freed after that callback.
Vyr::Ptr< LaneConfigSm > OsfpCtrlSm::laneConfigSmDel( Xcvr::LaneId lane ) {
   auto l = laneConfigSm( lane );
   laneConfigSm_.erase( lane );
   if ( l ) {
      l->hasNotificationActiveIs( false );
      Vyr::deferredRelease( l );
   }
   return l;
}

void OsfpCtrlSm::laneConfigSmDelAll() {
   while ( !laneConfigSm_.empty() ) laneConfigSmDel( laneConfigSm_.begin()->first );
}

void OsfpCtrlSm::verifyLaneObjects(
   Vyr::Ptr< Xcvr::XcvrLaneConfig const > const & xcvrLaneCfg ) const {
   VANTREL_ASSERT( xcvrLaneCfg && xcvrConfig() && xcvrConfig()->name() == xcvrLaneCfg->name(),
                   "xcvrConfig()->name() == xcvrLaneCfg->name()" );
   auto const st = xcvrStatus();
   std::size_t const statuses = st ? st->laneStatusMap().size() : 0;
   VANTREL_ASSERT( statuses, "xcvrStatus()->laneStatuss()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs(), "xcvrLaneCfg->laneConfigs()" );
   VANTREL_ASSERT( xcvrLaneCfg->laneConfigs() == statuses,
                   "xcvrLaneCfg->laneConfigs() == xcvrStatus()->laneStatuss()" );
}

// ---------------------------------------------------------------- CmisLaneConfigSmCallback

CmisLaneConfigSmCallback::CmisLaneConfigSmCallback( Vyr::Ptr< OsfpReactorSm > const & reactorSm )
      : LaneConfigSmCallback( "callback" ), reactorSm_( reactorSm ) {}

CmisLaneConfigSmCallback::~CmisLaneConfigSmCallback() = default;

// A slot reactor whose controller has gone is not called.
void CmisLaneConfigSmCallback::handleTxEnable( Xcvr::ChannelId, Pelin::String const &,
                                               Xcvr::LaneId xcvrLane ) {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleTxEnable( xcvrLane );
}

void CmisLaneConfigSmCallback::handleSignalChange( Xcvr::ChannelId, Pelin::String const &,
                                                   Xcvr::LaneId ) {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleSignalChange();
}

void CmisLaneConfigSmCallback::handleLinkModeChange() {
   if ( reactorSm_ && reactorSm_->ctrlSm() ) reactorSm_->handleLinkModeChange();
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in OsfpControllerSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( OsfpCtrlSm, OSFP_CTRL_SM_FIELDS )
} // namespace Moduvar
