#include "Vantrel/cmis/OsfpMonitorSm.h"

#include "Vantrel/core/XcvrAssert.h"

#include <array>
#include <ostream>

namespace Moduvar {

using OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar reg( OsfpOperSmType::monitorSm, []( OsfpSubSmArgs const & a ) {
   return OsfpMonitorSm::OsfpMonitorSmIs( a );
} );

// The operations the monitor makes way for; eepromRead, interruptFire,
// swizzler, korvid and cdbInitialReadRequest wait until it is done.
constexpr std::array< OsfpOperation, 22 > yieldTo = {
   OsfpOperation::diag, OsfpOperation::diagPlus, OsfpOperation::mediaTypeChange,
   OsfpOperation::modulePresenceChange, OsfpOperation::reinitialize, OsfpOperation::idpromDump,
   OsfpOperation::domThresholdChange, OsfpOperation::faulty, OsfpOperation::powerChange,
   OsfpOperation::config, OsfpOperation::polsConfig, OsfpOperation::speedChange,
   OsfpOperation::tuningChange, OsfpOperation::frequencyTuningChange, OsfpOperation::squelchChange,
   OsfpOperation::txOutputDisableChange, OsfpOperation::txOutputPowerChange,
   OsfpOperation::perfMonPollingRequest, OsfpOperation::fecDegradeChange,
   OsfpOperation::firmwareManagementRequest, OsfpOperation::testPatternChange,
   OsfpOperation::loopbackConfig };

// yieldTo as one bit an operation.
static_assert( OsfpOper::operationCount <= 32, "an operation set fits a 32-bit mask" );
constexpr std::uint32_t bit( OsfpOperation op ) { return std::uint32_t( 1 ) << static_cast< unsigned >( op ); }
constexpr std::uint32_t yieldToMask = [] {
   std::uint32_t m = 0;
   for ( auto op : yieldTo ) m |= bit( op );
   return m;
}();

// The pending operations as a mask, in one walk of the (short) queue.
std::uint32_t pendingMask( OsfpCtrlSm const & c ) {
   std::uint32_t m = 0;
   for ( auto const & entry : c.operMap() ) m |= bit( entry.first );
   return m;
}

// Data-path states lane 0 must be in before deferred Tx disable is written
// (DPInitialized, DPActivated).
constexpr std::uint8_t dpInitialized = 7;
constexpr std::uint8_t dpActivated = 4;
constexpr std::uint8_t tuningInProgressBit = 0x02;

char const * boolText( bool b ) { return b ? "True" : "False"; }
} // namespace

// ---------------------------------------------------------------- request content

std::string OsfpMonitorSmRequestContent::valueToStrep() const {
   return fmt::format( "Value('Moduvar::OsfpMonitorSmRequestContent', ** {{'containsFlags': {}, "
                       "'containsDom': {}, 'containsEnhancedDom': {}}})",
                       boolText( containsFlags ), boolText( containsDom ),
                       boolText( containsEnhancedDom ) );
}

std::optional< OsfpMonitorSmRequestContent > OsfpMonitorSmRequestContent::valueFromStrep(
   std::string const & s ) {
   OsfpMonitorSmRequestContent c;
   for ( bool f : { false, true } ) {
      for ( bool d : { false, true } ) {
         for ( bool e : { false, true } ) {
            c = { f, d, e };
            if ( c.valueToStrep() == s ) return c;
         }
      }
   }
   return std::nullopt;
}

std::ostream & operator<<( std::ostream & os, OsfpMonitorSmRequestContent const & c ) {
   return os << c.valueToStrep();
}

// ---------------------------------------------------------------- construction

OsfpMonitorSm::OsfpMonitorSm( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) {
   typeIs( OsfpOperSmType::monitorSm );
   if ( !a.requests.empty() ) modulePollRequest_ = a.requests[ 0 ];
   if ( a.requests.size() > 1 ) enhancedDomPollRequest_ = a.requests[ 1 ];
   auto const st = xcvrStatus();
   eepromManager_ = CmisEepromManager::CmisEepromManagerIs(
      st ? Pelin::String( st->name() ) : Pelin::String(),
      st ? st->xcvrType() : Xcvr::XcvrType::osfp, st ? st->rawEeprom() : nullptr,
      st ? st->eepromContents() : nullptr );
}

OsfpMonitorSm::~OsfpMonitorSm() = default;

Vyr::Ptr< OsfpBaseSm > OsfpMonitorSm::OsfpMonitorSmIs( OsfpSubSmArgs const & a ) {
   auto sm = Vyr::make< OsfpMonitorSm >( a );
   sm->hasNotificationActiveIs( true );
   return sm;
}

void OsfpMonitorSm::hasNotificationActiveIs( bool on ) {
   OsfpBaseSm::hasNotificationActiveIs( on );
   if ( enhancedDomParseHelper_ ) enhancedDomParseHelper_->hasNotificationActiveIs( on );
}

Vyr::Ptr< Xcvr::CmisStatus > OsfpMonitorSm::xcvrStatus() const {
   auto const r = ocsd();
   return r ? r->xcvrStatus() : Vyr::Ptr< Xcvr::CmisStatus >();
}

Vyr::Ptr< Xcvr::CmisConfig const > OsfpMonitorSm::xcvrConfig() const {
   auto const r = ocsd();
   return r ? r->xcvrConfig() : Vyr::Ptr< Xcvr::CmisConfig const >();
}

Vyr::Seconds OsfpMonitorSm::modulePollInterval() const {
   return cmisPollParam( xcvrConfig() )->modulePollInterval();
}

bool OsfpMonitorSm::modulePollable() const {
   auto const st = xcvrStatus();
   return st && st->presence() == Xcvr::XcvrPresence::xcvrPresent && st->writableEeprom();
}

// ---------------------------------------------------------------- contract

void OsfpMonitorSm::enter() {
   CmisSmTrace t( "virtual void Moduvar::OsfpMonitorSm::enter()", this, 5 );
   auto const st = xcvrStatus();
   if ( st ) st->warmIs( true );
   auto * const c = ctrlSm();
   auto const cfg = xcvrConfig();
   if ( !flagsPoller_ || !flagsPoller_->sameInputs( c, cfg, st, eepromManager_ ) ) {
      flagsPoller_ = Vyr::make< OsfpFlagsPoller >( c, cfg, st, eepromManager_ );
   }
   if ( !domPoller_ || !domPoller_->sameInputs( c, cfg, st, eepromManager_ ) ) {
      domPoller_ = Vyr::make< OsfpDomPoller >( c, cfg, st, eepromManager_ );
   }
   bool const vdm = st && st->vdmCapabilities().vdmSupported && st->vdmCapabilities().vdmGroups > 0;
   bool const tunable = st && st->capabilities().frequencyTunable;
   if ( vdm || tunable ) {
      auto const r = ocsd();
      auto const pmDir = r ? r->xcvrPerfMonDir() : nullptr;
      auto const statusDir = r ? r->perfMonSmStatusDir() : nullptr;
      auto const configDir = r ? r->perfMonSmConfigDir() : nullptr;
      if ( !enhancedDomPoller_ ||
           !enhancedDomPoller_->sameInputs( c, cfg, st, eepromManager_, pmDir, statusDir, configDir ) ) {
         enhancedDomPoller_ = Vyr::make< CmisEnhancedDomPoller >( c, cfg, st, eepromManager_, pmDir,
                                                                  statusDir, configDir );
      }
      VTRACE( moduvarSmTrace(), 2, "{} enhancedDomPoller: polling interval is {}", name(),
              enhancedDomPoller_->pollInterval() );
      if ( !enhancedDomRegPoller_ || !enhancedDomRegPoller_->sameInputs( c, cfg, st, eepromManager_ ) ) {
         enhancedDomRegPoller_ = Vyr::make< CmisEnhancedDomRegPoller >( c, cfg, st, eepromManager_ );
      }
      VTRACE( moduvarSmTrace(), 2, "{} enhancedDomRegPoller: polling interval is {}", name(),
              enhancedDomRegPoller_->pollInterval() );
      if ( !enhancedDomParseHelper_ ) {
         enhancedDomParseHelper_ = CmisEnhancedDomParseHelper::CmisEnhancedDomParseHelperIs( ocsd(), eepromManager_ );
         enhancedDomParseHelper_->hasNotificationActiveIs( true );
      }
   }
   adjustPollingInterval();
   if ( c && c->hasOper( OsfpOperation::signalChange ) ) {
      handleEvent();
      return;
   }
   // Something queued before the monitor started is served first.
   if ( c && ( pendingMask( *c ) & yieldToMask ) ) {
      exit();
      return;
   }
   if ( !modulePollable() ) return;
   // The mapping exists once the module has been read.
   if ( st->laneMapping() ) c->updateXcvrStatusLaneMapping();
   outstandingRequestIs( modulePollRequest_ );
   handleTimeout();
}

void OsfpMonitorSm::handleTimeout() {
   CmisSmTrace t( "virtual void Moduvar::OsfpMonitorSm::handleTimeout()", this, 5 );
   VANTREL_ASSERT( outstandingRequest() == modulePollRequest_, "outstandingRequest() == modulePollRequest()" );
   doReadDom( false );
   doMaybeTxConfigSm();
   doMaybeUnfreeze();
}

// A freeze cycle that was left before its unfreeze (preempted, overheating,
// a failed write) leaves the module's VDM values frozen: run the unfreeze.
void OsfpMonitorSm::doMaybeUnfreeze() {
   auto * const c = ctrlSm();
   if ( !c || c->activeSm().ptr() != this ) return;
   auto const & shadow = c->writeShadow();
   if ( !shadow || !( shadow->vdmFreezeControl() & 0x80 ) ) return;
   auto const st = xcvrStatus();
   if ( st && st->overheating() ) return;
   if ( c->hasOper( OsfpOperation::perfMonPollingRequest ) ) return;
   VTRACE( moduvarSmTrace(), 2, "{} VDM values left frozen, queuing the unfreeze", name() );
   c->operIs( OsfpOperation::perfMonPollingRequest, true );
   c->maybeTriggerEvent();
}

void OsfpMonitorSm::scheduleNext( Vyr::Seconds at ) {
   timeMinIs( at );
   if ( ctrlSm() ) ctrlSm()->eventNotificationMaskedIs( false );
}

void OsfpMonitorSm::doReadDom( bool immediatePoll ) {
   CmisSmTrace t( "void Moduvar::OsfpMonitorSm::doReadDom(bool)", this, 5 );
   if ( !modulePollRequest_ || !ctrlSm() ) return;
   outstandingRequestIs( modulePollRequest_ );
   clearSmbusRequest( modulePollRequest_ );
   Vyr::Seconds const now = Vyr::System::currentTime();
   pollRequestContent_.containsFlags = flagsPoller_ && ( immediatePoll || flagsPoller_->isDue( now ) );
   pollRequestContent_.containsDom = domPoller_ && domPoller_->isDue( now );
   pollRequestContent_.containsEnhancedDom =
      enhancedDomRegPoller_ && !pollRequestContent_.containsDom && enhancedDomRegPoller_->isDue( now );
   if ( pollRequestContent_.containsFlags ) flagsPoller_->enqueueRead( modulePollRequest_ );
   if ( pollRequestContent_.containsDom ) domPoller_->enqueueRead( modulePollRequest_ );
   if ( pollRequestContent_.containsEnhancedDom ) enhancedDomRegPoller_->enqueueRead( modulePollRequest_ );
   if ( !modulePollRequest_->ops().empty() ) {
      VTRACE( moduvarSmTrace(), 9, "{} dom polling: start request", name() );
      ctrlSm()->eventNotificationMaskedIs( true );
      modulePollRequest_->stateIs( Hardware::UbokRequest::started );
      return;
   }
   scheduleNext( now + modulePollInterval() );
   VTRACE( moduvarSmTrace(), 9, "{} dom polling: nothing to poll, schedule new event", name() );
}

void OsfpMonitorSm::handleSmbusRequest() {
   auto const & req = outstandingRequest();
   if ( req && req == enhancedDomPollRequest_ ) handleEnhancedDomPoll();
   else if ( req && req == modulePollRequest_ ) handleModulePoll();
}

void OsfpMonitorSm::handleModulePoll() {
   CmisSmTrace t( "void Moduvar::OsfpMonitorSm::handleModulePoll()", this, 5 );
   auto * const c = ctrlSm();
   c->updateXcvrEventStats();
   std::uint8_t const status = modulePollRequest_->status();
   VTRACE( moduvarSmTrace(), 9, "{} dom Smbus status: {}", name(), status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      // The bytes out of the request before anything else can run.
      if ( pollRequestContent_.containsFlags ) flagsPoller_->takeRead();
      if ( pollRequestContent_.containsDom ) domPoller_->takeRead();
      c->processSmbusSuccess();
      VTRACE( moduvarSmTrace(), 9, "{} dom polling: handle response", name() );
      if ( pollRequestContent_.containsFlags ) flagsPoller_->processRead();
      if ( pollRequestContent_.containsDom ) domPoller_->processRead();
      if ( pollRequestContent_.containsEnhancedDom ) {
         enhancedDomRegPoller_->processRead();
         VTRACE( moduvarSmTrace(), 9, "{} dom polling: parse enhanced dom regs", name() );
         if ( enhancedDomParseHelper_ ) enhancedDomParseHelper_->enhancedDomParse();
         if ( enhancedDomPoller_ ) enhancedDomPoller_->doMaybeUpdatePerfMonSmConfig();
      }
      // The machine may have been ended by what the decoding published.
      if ( c->activeSm().ptr() != this ) return;
      doReadEnhancedDom();
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      if ( c->processSmbusFailure() ) {
         scheduleNext( Vyr::System::currentTime() + c->smbusRetryInterval() );
      } else {
         exit();
      }
   }
}

void OsfpMonitorSm::doReadEnhancedDom() {
   CmisSmTrace t( "void Moduvar::OsfpMonitorSm::doReadEnhancedDom()", this, 5 );
   Vyr::Seconds const now = Vyr::System::currentTime();
   if ( enhancedDomPoller_ && enhancedDomPoller_->isDue( now ) ) {
      enhancedDomPoller_->initializePagesToPoll();
      if ( enhancedDomPoller_->pageToPollCount() ) {
         doReadEnhancedDomPageEnqueue();
         return;
      }
   }
   scheduleNext( now + modulePollInterval() );
   VTRACE( moduvarSmTrace(), 9, "{} dom polling: schedule new event", name() );
}

void OsfpMonitorSm::doReadEnhancedDomPageEnqueue() {
   outstandingRequestIs( enhancedDomPollRequest_ );
   clearSmbusRequest( enhancedDomPollRequest_ );
   enhancedDomPoller_->enqueueRead( enhancedDomPollRequest_ );
   ctrlSm()->eventNotificationMaskedIs( true );
   enhancedDomPollRequest_->stateIs( Hardware::UbokRequest::started );
}

void OsfpMonitorSm::handleEnhancedDomPoll() {
   CmisSmTrace t( "void Moduvar::OsfpMonitorSm::handleEnhancedDomPoll()", this, 5 );
   auto * const c = ctrlSm();
   c->updateXcvrEventStats();
   std::uint8_t const status = enhancedDomPollRequest_->status();
   VTRACE( moduvarSmTrace(), 9, "{} enhanced dom Smbus status: {}", name(), status );
   if ( status == Hardware::UbokRequest::statusSuccess ) {
      c->processSmbusSuccess();
      enhancedDomPoller_->processRead();
      if ( enhancedDomPoller_->pageToPollCount() ) {
         doReadEnhancedDomPageEnqueue();
         return;
      }
      outstandingRequestIs( modulePollRequest_ );
      if ( enhancedDomParseHelper_ ) enhancedDomParseHelper_->enhancedDomParse();
      if ( c->activeSm().ptr() != this ) return;
      Vyr::Seconds const now = Vyr::System::currentTime();
      enhancedDomPoller_->lastUpdateTimeIs( now );
      if ( auto const st = xcvrStatus() ) st->lastEnhancedDomUpdateTimeIs( now );
      scheduleNext( now + modulePollInterval() );
      VTRACE( moduvarSmTrace(), 9, "{} enhanced dom polling: schedule new event", name() );
   } else if ( status == Hardware::UbokRequest::statusFailure ) {
      if ( c->processSmbusFailure() ) {
         outstandingRequestIs( modulePollRequest_ );
         scheduleNext( Vyr::System::currentTime() + c->smbusRetryInterval() );
      } else {
         exit();
      }
   }
}

void OsfpMonitorSm::handleEvent() {
   CmisSmTrace t( "virtual void Moduvar::OsfpMonitorSm::handleEvent()", this, 5 );
   auto * const c = ctrlSm();
   if ( !c ) return;
   std::uint32_t const pending = pendingMask( *c );
   if ( pending & yieldToMask ) {
      if ( modulePollRequest_ ) clearSmbusRequest( modulePollRequest_ );
      exit();
      return;
   }
   if ( pending & bit( OsfpOperation::signalChange ) ) {
      c->operDel( OsfpOperation::signalChange );
      timeMinIs( Vyr::never );
      if ( modulePollable() ) doReadDom( true );
   }
}

void OsfpMonitorSm::exit() {
   CmisSmTrace t( "virtual void Moduvar::OsfpMonitorSm::exit()", this, 5 );
   timeMinIs( Vyr::never );
   if ( auto const st = xcvrStatus() ) st->warmIs( false );
   if ( ctrlSm() ) ctrlSm()->transition();
}

void OsfpMonitorSm::adjustPollingInterval() {
   auto const r = ocsd();
   if ( !r ) return;
   auto const cli = r->cmisConfigCli();
   // Without the sanitized configuration nothing asks for a slow-down.
   bool const slow = cli && cli->pollingSlowdownFwUpdate();
   if ( slow == pollingSlowdownStatus_ ) return;
   Vyr::Seconds const base = modulePollInterval();
   auto const p = cmisPollParam( xcvrConfig() );
   double const factor = slow ? slowDownFactor_ : 1.0;
   auto const apply = [ & ]( CmisPollerBase * poller, char const * what, std::uint32_t mult ) {
      if ( !poller ) return;
      Vyr::Seconds const next = base * mult * factor;
      VTRACE( moduvarSmTrace(), 2, "{} {} poll interval changed: old {}, new {}", name(), what,
              poller->pollInterval(), next );
      poller->pollIntervalIs( next );
   };
   std::uint32_t const flagsMult = p->flagsPollMultiplier();
   std::uint32_t const domMult = p->domPollMultiplier();
   apply( flagsPoller_.ptr(), "flagsPoller", flagsMult );
   apply( domPoller_.ptr(), "domPoller", domMult );
   apply( enhancedDomPoller_.ptr(), "enhancedDomPoller", domMult );
   apply( enhancedDomRegPoller_.ptr(), "enhancedDomRegPoller", 1 );
   pollingSlowdownStatus_ = slow;
}

void OsfpMonitorSm::doMaybeTxConfigSm() {
   CmisSmTrace t( "void Moduvar::OsfpMonitorSm::doMaybeTxConfigSm()", this, 5 );
   auto * const c = ctrlSm();
   if ( !c || c->activeSm().ptr() != this ) return;
   auto const st = xcvrStatus();
   bool queued = false;
   if ( c->pendingTxConfigEvent() && st ) {
      auto const dp = st->dataPathState( 0 );
      std::uint8_t const code = dp ? static_cast< std::uint8_t >( *dp ) : 0;
      if ( code == dpInitialized || code == dpActivated ) {
         VTRACE( moduvarSmTrace(), 2, "{} txDisable was not configured, queuing up txConfigSm", name() );
         c->operIs( OsfpOperation::txOutputDisableChange, true );
         c->pendingTxConfigEventIs( false );
         queued = true;
      }
   }
   if ( c->pendingOutputPowerConfigEvent() ) {
      auto const d = st ? st->eepromContents() : nullptr;
      auto const tuning = d ? d->laserTuningCurrentStatus( 0 ) : std::nullopt;
      if ( !tuning || !( tuning->flags & tuningInProgressBit ) ) {
         VTRACE( moduvarSmTrace(), 2, "doMaybeTxConfigSm{} scheduling deferred transmit power config ",
                 name() );
         c->operIs( OsfpOperation::txOutputPowerChange, true );
         queued = true;
      }
   }
   if ( queued ) c->maybeTriggerEvent();
}

} // namespace Moduvar
