#include "Vantrel/cmis/CmisPerfMonClientSm.h"

#include "Vantrel/cmis/CmisPerfMonHelper.h"
#include "Vantrel/core/XcvrAssert.h"

namespace Moduvar {

using OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar reg( OsfpOperSmType::perfMonClientSm, []( OsfpSubSmArgs const & a ) {
   return CmisPerfMonClientSm::CmisPerfMonClientSmIs( a );
} );

constexpr Xcvr::CmisRegAddr freezeControlReg = Xcvr::CmisRegAddr::upper( 0, 0x2F, 144, 1 );
constexpr std::uint8_t freezeDone = 0x80;
constexpr std::uint8_t unfreezeDone = 0x40;
} // namespace

// ---------------------------------------------------------------- status poller

CmisPerfMonFreezeStatusPollingSm::CmisPerfMonFreezeStatusPollingSm(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisStatePollingSm( name, config, ctrlSm, status, clock, request ) {
   handleInitialized();
}

Vyr::Ptr< CmisPerfMonFreezeStatusPollingSm >
CmisPerfMonFreezeStatusPollingSm::CmisPerfMonFreezeStatusPollingSmIs(
   Pelin::String const & name, CmisStatePollingConfig const & config, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< CmisStatePollingStatus > const & status, Vyr::Ptr< Vyr::Clock const > const & clock,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto p = Vyr::make< CmisPerfMonFreezeStatusPollingSm >( name, config, ctrlSm, status, clock, request );
   p->hasNotificationActiveIs( true );
   return p;
}

void CmisPerfMonFreezeStatusPollingSm::handleInitialized() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonFreezeStatusPollingSm::handleInitialized()", name(), 5 );
   cmisRegisterIs( freezeStatusReg() );
   initialize( freezeStatusReg() );
}

void CmisPerfMonFreezeStatusPollingSm::updateXcvrStatus() {
   CmisSmTrace t( "virtual void Moduvar::CmisPerfMonFreezeStatusPollingSm::updateXcvrStatus()", name(), 5 );
}

// ---------------------------------------------------------------- client

class CmisPerfMonClientSm::VyrPerfMonFreezePollingStatus
      : public Vantrel::AgentReactor< CmisPerfMonClientSm, CmisStatePollingStatus > {
 public:
   VyrPerfMonFreezePollingStatus( Vyr::Ptr< CmisStatePollingStatus const > const & w, CmisPerfMonClientSm * o ) : AgentReactor( w, o ) {
      attributesOfInterestIs( { Attr::result } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == Attr::result ) owner()->handleModuleStatePollingCompletion();
   }
};

CmisPerfMonClientSm::CmisPerfMonClientSm( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) {
   typeIs( OsfpOperSmType::perfMonClientSm );
   if ( !a.requests.empty() ) freezeRequest_ = a.requests[ 0 ];
   freezeStatusClearClock_ = std::make_unique< Vyr::ClockReactor< CmisPerfMonClientSm > >(
      a.clock ? a.clock : Vyr::Ptr< Vyr::Clock const >( Vyr::activityManager().clock ), this,
      &CmisPerfMonClientSm::doFreezeStatusClearTimeout );
   freezeStatusClearClock_->timeMinIs( Vyr::never );
}

CmisPerfMonClientSm::~CmisPerfMonClientSm() {
   if ( freezeStatusClearClock_ ) freezeStatusClearClock_->ownerIs( nullptr );
   if ( vyrPerfMonFreezePollingStatus_ ) vyrPerfMonFreezePollingStatus_->ownerIs( nullptr );
   if ( perfMonFreezeStatusPoller_ ) perfMonFreezeStatusPoller_->stop();
}

Vyr::Ptr< OsfpBaseSm > CmisPerfMonClientSm::CmisPerfMonClientSmIs( OsfpSubSmArgs const & a ) {
   auto sm = Vyr::make< CmisPerfMonClientSm >( a );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void CmisPerfMonClientSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( freezeStatusClearClock_ ) freezeStatusClearClock_->hasNotificationActiveIs( on );
   if ( vyrPerfMonFreezePollingStatus_ ) vyrPerfMonFreezePollingStatus_->hasNotificationActiveIs( on );
}

Vyr::Ptr< Xcvr::CmisStatus > CmisPerfMonClientSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : Vyr::Ptr< Xcvr::CmisStatus >();
}

Vyr::Seconds CmisPerfMonClientSm::tVdmfTimeout() const {
   return ctrlSm() && ctrlSm()->param() ? vdmFreezeSettle : 0.0;
}

void CmisPerfMonClientSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::CmisPerfMonClientSm::enter()", name(), 5 );
   auto * const c = ctrlSm();
   c->operDel( OsfpOperation::perfMonPollingRequest );
   auto const st = xcvrStatus();
   if ( st && st->overheating() ) {
      // A module left frozen here is unfrozen once it has cooled down (the
      // monitor queues the run again).
      VTRACE( moduvarSmTrace(), 2, "{} leave cmisPerfMonClientSm because overheating", name() );
      exit();
      return;
   }
   freezeStatusClearClock_->timeMinIs( Vyr::never );
   state_ = c->writeShadowIs()->vdmFreezeControl() & freezeRequest ? InternalState::freezeOff
                                                                   : InternalState::freezeOn;
   perfMonFreezeConfig();
}

void CmisPerfMonClientSm::perfMonFreezeConfig() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::perfMonFreezeConfig()", name(), 5 );
   VANTREL_ASSERT( freezeRequest_, "perfMonFreezeRequest" );
   outstandingRequestIs( freezeRequest_ );
   clearSmbusRequest( freezeRequest_ );
   if ( state_ == InternalState::freezeUnknown ) {
      VTRACE( moduvarSmTrace(), 0, "perfMonFreezeConfig is called when in state {}", toString( state_ ) );
      exit();
      return;
   }
   perfMonFreezeConfigLocal_ = state_ == InternalState::freezeOn ? freezeRequest : unfreezeRequest;
   VTRACE( moduvarSmTrace(), 4, "{} state: {} freezeConfig:  {}", name(), toString( state_ ),
           perfMonFreezeConfigLocal_ );
   ctrlSm()->qWriteUpperPage( freezeRequest_, freezeControlReg, perfMonFreezeConfigLocal_ );
   doStartSmbusRequest( freezeRequest_ );
}

void CmisPerfMonClientSm::handleSmbusRequest() { handlePerfMonFreezeRequest(); }

void CmisPerfMonClientSm::handlePerfMonFreezeRequest() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::handlePerfMonFreezeRequest()", name(), 5 );
   if ( smbusRequestHelper() != Hardware::UbokRequest::statusSuccess || ended_ ) return;
   ctrlSm()->writeShadowIs()->vdmFreezeControlIs( perfMonFreezeConfigLocal_ );
   freezeStatusClearClock_->timeMinIs( Vyr::System::currentTime() + tVdmfTimeout() );
}

void CmisPerfMonClientSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::CmisPerfMonClientSm::handleTimeout()", name(), 5 );
   timeMinIs( Vyr::never );
   VTRACE( moduvarSmTrace(), 0, "{} retrying previous smbus request", name() );
   VANTREL_ASSERT( outstandingRequest() == freezeRequest_, "outstandingRequest() == perfMonFreezeRequest()" );
   perfMonFreezeConfig();
}

void CmisPerfMonClientSm::doFreezeStatusClearTimeout() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::doFreezeStatusClearTimeout()", name(), 5 );
   if ( ended_ || !ctrlSm() ) return;
   validateFreezeStatus();
}

void CmisPerfMonClientSm::validateFreezeStatus() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::validateFreezeStatus()", name(), 5 );
   auto * const c = ctrlSm();
   auto const p = c->param();
   Xcvr::CmisMaxDuration const code =
      Xcvr::CmisMaxDuration::encodeDuration( p ? p->vdmFreezeWaitDuration() : 0.0 );
   if ( state_ == InternalState::freezeUnknown ) {
      VTRACE( moduvarSmTrace(), 0, "validateFreezeStatus is called when in state {}", toString( state_ ) );
      exit();
      return;
   }
   std::uint8_t const expected = state_ == InternalState::freezeOn ? freezeDone : unfreezeDone;
   CmisStatePollingConfig const config = buildPollingConfig( code, { expected }, { expected } );
   VTRACE( moduvarSmTrace(), 4, "{} polling config for PerfMon FreezeStatus --> encoding: {}, "
           "startTime: {}, interval: {}, maxThresh: {}, expected value: {}, bitmask: {}", name(),
           code.code, config.startTime(), config.interval(), config.maxThreshold(), expected, expected );
   perfMonFreezePollingStatus_ = cmisStatePollingStatusFactory();
   vyrPerfMonFreezePollingStatus_ =
      std::make_unique< VyrPerfMonFreezePollingStatus >( perfMonFreezePollingStatus_, this );
   vyrPerfMonFreezePollingStatus_->hasNotificationActiveIs( true );
   auto const req = c->newSmbusRequest( OsfpOperSmType::perfMonClientSm );
   perfMonFreezeStatusPoller_ = CmisPerfMonFreezeStatusPollingSm::CmisPerfMonFreezeStatusPollingSmIs(
      name(), config, c, perfMonFreezePollingStatus_, c->clock(), req );
   c->eventNotificationMaskedIs( true );
   perfMonFreezeStatusPoller_->start();
}

void CmisPerfMonClientSm::handleModuleStatePollingCompletion() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::handleModuleStatePollingCompletion()", name(), 5 );
   if ( ended_ || !perfMonFreezePollingStatus_ ) return;
   auto const result = perfMonFreezePollingStatus_->result();
   if ( result == CmisStatePollingResult::cmisStatePollingInProgress ) return;
   bool const confirmed = result == CmisStatePollingResult::cmisStatePollingSuccess;
   if ( confirmed ) {
      VTRACE( moduvarSmTrace(), 4, "{} PerfMon Freeze State Register polling success", name() );
   } else {
      Pelin::Bytes const last = perfMonFreezePollingStatus_->dataBytes();
      VTRACE( moduvarSmTrace(), 2, "{} PerfMon FreezeStatus Register polling failed. state {} Actual "
              "register value: 0x{:02x}", name(), toString( state_ ), last.empty() ? 0 : last[ 0 ] );
      updateFreezeTimeoutErrorStatus();
   }
   // The poller is inside its own callback: it goes once that has returned.
   if ( perfMonFreezeStatusPoller_ ) {
      perfMonFreezeStatusPoller_->stop();
      Vyr::deferredRelease( Vyr::Ptr< Vyr::PtrInterface const >( perfMonFreezeStatusPoller_.ptr() ) );
      perfMonFreezeStatusPoller_ = nullptr;
   }
   maybeCollectPerfMonStats( confirmed );
}

void CmisPerfMonClientSm::updateFreezeTimeoutErrorStatus() {
   auto const es = ctrlSm()->cmisErrorStatus();
   char const * entry = state_ == InternalState::freezeOn    ? "vdmFreezeTimeout"
                        : state_ == InternalState::freezeOff ? "vdmUnfreezeTimeout"
                                                             : nullptr;
   if ( !entry ) {
      VTRACE( moduvarSmTrace(), 2, "{} CmisErrorStatus timeout in unexpected state: {}", name(),
              toString( state_ ) );
      return;
   }
   auto const e = es ? es->errorInfo( entry ) : nullptr;
   if ( !e ) return;
   Zumb::CountStat s = e->state();
   s.doUpdate( 1, Vyr::System::currentTime() );
   e->stateIs( s );
}

void CmisPerfMonClientSm::maybeCollectPerfMonStats( bool confirmed ) {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::maybeCollectPerfMonStats()", name(), 5 );
   if ( state_ == InternalState::freezeOff ) {
      postConfigure();
      return;
   }
   if ( state_ == InternalState::freezeUnknown ) {
      VTRACE( moduvarSmTrace(), 0, "maybeCollectPerfMonStats is called when in state {}", toString( state_ ) );
      exit();
      return;
   }
   auto const st = xcvrStatus();
   auto const pm = st ? st->performanceMonitoringStatus() : nullptr;
   if ( !pm ) {
      postConfigure();
      return;
   }
   auto const r = ocsd();
   std::string const slot = name();
   auto const pmDir = r ? r->xcvrPerfMonDir() : nullptr;
   auto const xcvrDir = pmDir ? pmDir->pmCurrentDir( slot ) : nullptr;
   auto const configDir = r ? r->perfMonSmConfigDir() : nullptr;
   auto const config = configDir ? configDir->perfMonSmConfig( slot ) : nullptr;
   if ( xcvrDir && config && pm->performanceMonitoringEnabled() ) {
      auto const statusDir = r->perfMonSmStatusDir();
      auto const status = statusDir ? statusDir->perfMonSmStatus( slot ) : nullptr;
      if ( confirmed ) {
         cmisPerfMonHelperFactory( xcvrDir->parameterDirEntry(), st, config )->updatePolledObservables();
      }
      if ( status ) {
         // A set the module never confirmed frozen is no interval's
         // snapshot: the agent hears of it by the completed flag clear.
         Xcvr::PerfMonEvent const done{ status->pollingRequest().generationId, confirmed };
         VTRACE( moduvarSmTrace(), 7, "maybeCollectPerfMonStats{} update pollingDone genId: {} "
                 "completed: {}", slot, done.generationId, done.completed );
         config->pollingDoneIs( done );
      }
   } else {
      VTRACE( moduvarSmTrace(), 0, "maybeCollectPerfMonStats inital PM counters reset complete, "
              "setting performanceMonitoringEnabled = true" );
      pm->performanceMonitoringEnabledIs( true );
   }
   postConfigure();
}

void CmisPerfMonClientSm::postConfigure() {
   CmisSmTrace t( "void Moduvar::CmisPerfMonClientSm::postConfigure()", name(), 5 );
   if ( state_ == InternalState::freezeOn ) {
      VTRACE( moduvarSmTrace(), 4, "{} finished PM collection, schedule unfreeze event ", name() );
      ctrlSm()->operIs( OsfpOperation::perfMonPollingRequest, true );
   }
   exit();
}

void CmisPerfMonClientSm::handleEvent() {
   CmisSmTrace t( "virtual void Moduvar::CmisPerfMonClientSm::handleEvent()", name(), 5 );
   auto * const c = ctrlSm();
   if ( !c || ended_ ) return;
   if ( !c->hasOper( OsfpOperation::modulePresenceChange ) && !c->hasOper( OsfpOperation::faulty ) ) return;
   if ( outstandingRequest() ) clearSmbusRequest( outstandingRequest() );
   VTRACE( moduvarSmTrace(), 2, "{} in PerfMonClientSm: more important operation on the queue, stop and "
           "exit", name() );
   exit();
}

void CmisPerfMonClientSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::CmisPerfMonClientSm::exit()", name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   timeMinIs( Vyr::never );
   freezeStatusClearClock_->timeMinIs( Vyr::never );
   if ( perfMonFreezeStatusPoller_ ) perfMonFreezeStatusPoller_->stop();
   auto * const c = ctrlSm();
   if ( !c ) return;
   c->cmisSmbusTraceEnableIs( false );
   c->transition();
}

} // namespace Moduvar
