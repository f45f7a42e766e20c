// The CDB manager.
#include "Vantrel/cmis/CmisCdbManagerSm.h"

#include "Vantrel/core/AgentReactor.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;
using State = Xcvr::CmisCdbSmState;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::cdbManagerSm, []( OsfpSubSmArgs const & a ) {
   return Vyr::Ptr< OsfpBaseSm >(
      CmisCdbManagerSm::CmisCdbManagerSmIs( a.ocsd, a.ctrlSm, a.clock, a.clock, a.requests ) );
} );

bool busyRequest( std::uint8_t t ) { return t == 1 || t == 2; }
bool hitfullCandidate( std::uint8_t t ) { return t == 1 || t == 3; }
} // namespace

// Watches the helper's status: its state, and the status being installed.
class CmisCdbManagerSm::VyrHelperSmStatus
      : public Vantrel::AgentReactor< CmisCdbManagerSm, Xcvr::CmisCdbSmStatus > {
 public:
   VyrHelperSmStatus( Vyr::Ptr< Xcvr::CmisCdbSmStatus const > const & w, CmisCdbManagerSm * o ) : Vantrel::AgentReactor< CmisCdbManagerSm, Xcvr::CmisCdbSmStatus >( w, o ) {
      attributesOfInterestIs( { Attr::state } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Xcvr::CmisCdbSmStatus::Attr::state ) owner()->handleActiveHelperSmStatus();
   }
};

CmisCdbManagerSm::CmisCdbManagerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                                    Vyr::Ptr< Vyr::Clock const > const & cdbCompletePollTimer,
                                    Vyr::Ptr< Vyr::Clock const > const & cdbRunWaitTimer,
                                    std::vector< Request > const & requests )
      : OsfpBaseSm( ocsd, ctrlSm ), cdbCompletePollTimer_( cdbCompletePollTimer ),
        cdbRunWaitTimer_( cdbRunWaitTimer ), requests_( requests ) {
   typeIs( OsfpOperSmType::cdbManagerSm );
}

CmisCdbManagerSm::~CmisCdbManagerSm() {
   vyrDoZombieReactors( true );
   if ( vyrHelperSmStatus_ ) vyrHelperSmStatus_->ownerIs( nullptr );
   initialReadHelperSmDel();
   fwManagerHelperSmDel();
}

Vyr::Ptr< CmisCdbManagerSm > CmisCdbManagerSm::CmisCdbManagerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Vyr::Clock const > const & cdbCompletePollTimer,
   Vyr::Ptr< Vyr::Clock const > const & cdbRunWaitTimer, std::vector< Request > const & requests ) {
   auto m = Vyr::make< CmisCdbManagerSm >( ocsd, ctrlSm, cdbCompletePollTimer, cdbRunWaitTimer,
                                           requests );
   m->hasNotificationActiveIs( true );
   return m;
}

Vyr::Ptr< CmisCliConfig > CmisCdbManagerSm::cmisCliConfig() const {
   auto const o = ocsd();
   return o ? o->cmisConfigCli() : nullptr;
}

Vyr::Ptr< Xcvr::CmisStatus > CmisCdbManagerSm::xcvrStatus() const {
   auto const o = ocsd();
   return o ? o->xcvrStatus() : nullptr;
}

void CmisCdbManagerSm::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( vyrHelperSmStatus_ ) vyrHelperSmStatus_->hasNotificationActiveIs( on );
   if ( initialRead_ ) initialRead_->hasNotificationActiveIs( on );
   if ( fwManager_ ) fwManager_->hasNotificationActiveIs( on );
}

void CmisCdbManagerSm::vyrDoZombieReactors( bool z ) {
   if ( vyrHelperSmStatus_ ) vyrHelperSmStatus_->isZombieIs( z );
   OsfpBaseSm::vyrDoZombieReactors( z );
}

void CmisCdbManagerSm::helperSmStatusIs( Vyr::Ptr< Xcvr::CmisCdbSmStatus > const & s ) {
   if ( s.ptr() == helperSmStatus_.ptr() ) return;
   if ( !s ) {
      helperSmStatusDel();
      return;
   }
   helperSmStatus_ = s;
   if ( !vyrHelperSmStatus_ || vyrHelperSmStatus_->isZombie() ) {
      vyrHelperSmStatus_ = std::make_unique< VyrHelperSmStatus >( s, this );
      vyrHelperSmStatus_->hasNotificationActiveIs( true );
   } else {
      vyrHelperSmStatus_->notifierIs( s.ptr() );
   }
   handleActiveHelperSmStatus();
}

Vyr::Ptr< Xcvr::CmisCdbSmStatus > CmisCdbManagerSm::helperSmStatusDel() {
   // The reactor may be delivering: it is silenced, and goes with the
   // manager.
   if ( vyrHelperSmStatus_ ) {
      vyrHelperSmStatus_->isZombieIs( true );
      vyrHelperSmStatus_->ownerIs( nullptr );
   }
   return std::exchange( helperSmStatus_, nullptr );
}

Vyr::Ptr< Xcvr::CmisCdbInitialReadHelperSm > CmisCdbManagerSm::initialReadHelperSmDel() {
   auto h = std::exchange( initialRead_, nullptr );
   if ( h ) {
      h->hasNotificationActiveIs( false );
      Vyr::deferredRelease( h );
   }
   return h;
}

Vyr::Ptr< Xcvr::CmisCdbFwManagerHelperSm > CmisCdbManagerSm::fwManagerHelperSmDel() {
   auto h = std::exchange( fwManager_, nullptr );
   if ( h ) {
      h->hasNotificationActiveIs( false );
      Vyr::deferredRelease( h );
   }
   return h;
}

Xcvr::PomvexAccelId CmisCdbManagerSm::accelId() const {
   auto const o = ocsd();
   auto const cfg = o ? o->config() : nullptr;
   auto const desc = cfg ? cfg->ubokDesc() : nullptr;
   return static_cast< Xcvr::PomvexAccelId >( desc ? desc->accelId() : 0 );
}

void CmisCdbManagerSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::CmisCdbManagerSm::enter()", name(), 5 );
   auto * c = ctrlSm();
   auto const o = ocsd();
   helperSmStatusIs( Xcvr::cmisCdbSmStatusFactory( name() ) );
   smbusHelper_ = cmisSmbusHelperFactory( name(), c );
   bool const initialRead = c->hasOper( Oper::cdbInitialReadRequest );
   auto const fwDir = o ? o->cmisFwStatusDir() : nullptr;
   auto const fwStatus = fwDir ? Vyr::ptrCast< Xcvr::CmisFwStatus >( fwDir->entityPtr( name() ) ) : nullptr;
   auto const capsDir = o ? o->cmisCdbCapabilitiesDir() : nullptr;
   auto const caps = capsDir ? Vyr::ptrCast< Xcvr::CmisCdbCapabilities >( capsDir->entityPtr( name() ) ) : nullptr;
   auto const decoded = c->parsedEeprom();
   std::uint8_t const version = decoded ? decoded->versionId() : 0;
   auto const st = xcvrStatus();
   if ( initialRead ) {
      initialRead_ = Xcvr::CmisCdbInitialReadHelperSm::CmisCdbInitialReadHelperSmIs(
         name(), st, version, helperSmStatus_, caps, smbusHelper_, cdbCompletePollTimer_, requests_,
         fwStatus );
      initialRead_->hasNotificationActiveIs( hasNotificationActive() );
      activeHelperSm_ = initialRead_;
   } else {
      auto const cli = cmisCliConfig();
      auto const request = cli ? cli->fwManagementConfig() : Xcvr::CmisFwManagementRequest{};
      fwManager_ = Xcvr::CmisCdbFwManagerHelperSm::CmisCdbFwManagerHelperSmIs(
         name(), st, version, helperSmStatus_, caps, smbusHelper_, cdbCompletePollTimer_, requests_,
         fwStatus, request, cdbRunWaitTimer_ );
      fwManager_->hasNotificationActiveIs( hasNotificationActive() );
      activeHelperSm_ = fwManager_;
      localFwRequest_ = request;
      if ( busyRequest( localFwRequest_.requestType ) ) {
         VTRACE( moduvarSmTrace(), 7, "{} is now busy on accel {}", name(), unsigned( accelId() ) );
         if ( auto const busy = o ? o->busySmbusAccelStatus() : nullptr ) {
            busy->updatePortBusyStatus( accelId(), name(), true );
         }
      }
   }
   c->operDel( Oper::cdbInitialReadRequest );
   c->operDel( Oper::firmwareManagementRequest );
   activeHelperSm_->startHelper();
}

void CmisCdbManagerSm::handleEvent() {
   CmisSmTrace t( "virtual void Moduvar::CmisCdbManagerSm::handleEvent()", name(), 5 );
   auto * c = ctrlSm();
   if ( !activeHelperSm_ || ended_ ) return;
   if ( c->hasOper( Oper::modulePresenceChange ) || c->hasOper( Oper::faulty ) ) {
      activeHelperSm_->terminateEarly();
      return;
   }
   auto const cli = cmisCliConfig();
   if ( c->hasOper( Oper::firmwareManagementRequest ) && cli &&
        cli->fwManagementConfig().requestType == 4 ) {
      activeHelperSm_->terminateEarly();
   }
}

void CmisCdbManagerSm::handleActiveHelperSmStatus() {
   CmisSmTrace t( "void Moduvar::CmisCdbManagerSm::handleActiveHelperSmStatus()", name(), 5 );
   if ( !helperSmStatus_ || ended_ ) return;
   auto const type = activeHelperSm_ ? toString( activeHelperSm_->helperType() ) : std::string_view( "none" );
   switch ( helperSmStatus_->state() ) {
    case State::cdbSmSucceeded:
      VTRACE( moduvarSmTrace(), 7, "{} {} completed execution successfully", name(), type );
      exit();
      break;
    case State::cdbSmFailed:
      VTRACE( moduvarSmTrace(), 7, "{} {} execution failed", name(), type );
      exit();
      break;
    case State::cdbSmTerminatedEarly:
      VTRACE( moduvarSmTrace(), 7, "{} {} terminated execution early, yielding to the next event",
              name(), type );
      exit();
      break;
    default: break;
   }
}

void CmisCdbManagerSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::CmisCdbManagerSm::exit()", name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   auto * c = ctrlSm();
   auto const o = ocsd();
   initialReadHelperSmDel();
   fwManagerHelperSmDel();
   auto const busy = o ? o->busySmbusAccelStatus() : nullptr;
   if ( busy ) {
      auto const ports = busy->xcvrBusyAccelPorts( accelId() );
      if ( ports && ports->portStatus().count( name() ) ) {
         VTRACE( moduvarSmTrace(), 7, "{} is no longer busy on accel {}", name(), unsigned( accelId() ) );
         busy->updatePortBusyStatus( accelId(), name(), false );
      }
   }
   // A slot without a firmware status (or its capabilities) counts as
   // hitless: nothing says a reset is needed, and the run must not stop
   // the agent.
   auto const fwDir = o ? o->cmisFwStatusDir() : nullptr;
   auto const fw = fwDir ? Vyr::ptrCast< Xcvr::CmisFwStatus >( fwDir->entityPtr( name() ) ) : nullptr;
   auto const caps = fw ? fw->firmwareCapabilities() : nullptr;
   if ( !caps ) {
      VTRACE( moduvarSmTrace(), 7, "{} no firmware status, no hitfull check", name() );
   } else if ( !caps->hitless() && hitfullCandidate( localFwRequest_.requestType ) ) {
      VTRACE( moduvarSmTrace(), 7,
              "{} finished handling a hitfull firmware request. Queuing up a reinitialize event",
              name() );
      c->operIs( Oper::reinitialize, true );
   }
   c->cmisSmbusTraceEnableIs( false );
   c->transition();
}

} // namespace Moduvar
