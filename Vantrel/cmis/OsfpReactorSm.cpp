#include "Vantrel/cmis/OsfpReactorSm.h"

#include "Vantrel/cmis/CmisPerfMonHelper.h"
#include "Vantrel/cmis/CmisPerfMonReactorSm.h"
#include "Vantrel/core/XcvrAssert.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"

namespace Moduvar {

namespace {

using Oper = OsfpOper::OsfpOperation;

// Reason of a disabled transceiver state: the module does not answer SMBus.
constexpr std::uint8_t xcvrStateReasonSmbusUnresponsive = 5;
// The faulty-state reason recorded for it.
constexpr std::uint32_t faultyStateReasonSmbusUnresponsive = 4;

// A debounce on a slot without a parameter record still ends: the record's
// own default delays apply.
Xcvr::CmisControllerParam const & defaultParam() {
   static Xcvr::CmisControllerParam const p( "default" );
   return p;
}

std::optional< bool > & loopbackToggle() {
   static std::optional< bool > v;
   return v;
}

} // namespace

// The slot's CLI settings the reactor acts on, each with its handler: the
// handler table of onCmisCliConfig and the watcher's interest both come
// from here.
#define CMIS_CLI_CONFIG_HANDLERS( X )                                 \
   X( overrideMediaType, handleMediaTypeOverrideCli )                 \
   X( eepromDumpRequest, handleIdEepromDumpRequest )                  \
   X( forceModuleRemoved, handleForceModuleRemoved )                  \
   X( slotTuningParams, handleSlotTuningParams )                      \
   X( domThresholdOverrideChanged, handleDomThresholdOverrideChanged ) \
   X( cmisFrequencyTuningCliConfig, handleFrequencyTuningConfig )     \
   X( coherentCliConfig, handleCoherentCliConfig )                    \
   X( cmisPrgOutputPowerCliConfig, handlePrgOutputPowerCliConfig )    \
   X( laneTransmitOutputDisableMap, handleTransmitOutputDisableConfig ) \
   X( modulePowerIgnore, handleModulePowerIgnore )                    \
   X( testPatternConfig, handleTestPatternConfig )                    \
   X( performanceMonitoringCliConfig, handlePerformanceMonitoringConfig ) \
   X( overrideApplication, handleApplicationOverride )                \
   X( fwManagementConfig, handleCmisFwManagement )                    \
   X( rxAutoSquelchConfig, handleRxAutoSquelchConfig )                \
   X( coherentCmisFecDegradeConfig, handleFecDegradeConfig )          \
   X( pollingSlowdownFwUpdate, handlePollingSlowedDown )              \
   X( cmisLoopbackConfig, handleLoopbackConfig )

// Owner-checked watcher of one object; hands attribute and key to a member,
// for the attributes that member tests (nothing listed: every attribute).
template< class W >
class OsfpReactorSm::VyrWatcher : public Vantrel::AgentReactor< OsfpReactorSm, W > {
 public:
   using Handler = void ( OsfpReactorSm::* )( std::string_view, std::string const & );
   VyrWatcher( Vyr::Ptr< W const > const & w, OsfpReactorSm * o, Handler h,
               std::initializer_list< std::string_view > interest = {} )
         : Vantrel::AgentReactor< OsfpReactorSm, W >( w, o ), handler_( h ) {
      this->attributesOfInterestIs( interest );
   }

 protected:
   void handle( std::string_view attr, std::string const & key ) override {
      if ( !this->owner()->ctrlSm_ ) return;
      ( this->owner()->*handler_ )( attr, key );
   }

 private:
   Handler handler_;
};

// ---------------------------------------------------------------- construction

OsfpReactorSm::OsfpReactorSm(
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status,
   Vyr::Ptr< CmisCliConfig const > const & cmisCliConfig,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Vyr::Clock const > const & linkModeChangeTimer,
   Vyr::Ptr< Vyr::Clock const > const & tuningChangeTimer,
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethPhyIntfStatusDir,
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & lineSystemConfig,
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir,
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir )
      : status_( status ), cmisCliConfig_( cmisCliConfig ), xcvrStatus_( xcvrStatus ),
        linkModeChangeTimer_( linkModeChangeTimer ), tuningChangeTimer_( tuningChangeTimer ),
        xcvrConfig_( xcvrConfig ), ethPhyIntfStatusDir_( ethPhyIntfStatusDir ), ctrlSm_( ctrlSm ),
        lineSystemConfig_( lineSystemConfig ), xcvrPerfMonDir_( xcvrPerfMonDir ),
        perfMonSmConfigDir_( perfMonSmConfigDir ), perfMonSmStatusDir_( perfMonSmStatusDir ) {
   if ( status_ ) {
      vyrStatus_ = std::make_unique< VyrWatcher< CmisHwAgnosticControllerStatus > >(
         status_, this, &OsfpReactorSm::onStatus,
         std::initializer_list< std::string_view >{ CmisHwAgnosticControllerStatus::Attr::interrupt,
                                                    CmisHwAgnosticControllerStatus::Attr::modulePresent } );
   }
   if ( cmisCliConfig_ ) {
      vyrCmisCliConfig_ = std::make_unique< VyrWatcher< CmisCliConfig > >(
         cmisCliConfig_, this, &OsfpReactorSm::onCmisCliConfig,
#define CMIS_CLI_CONFIG_NAME( attr, handler ) CmisCliConfig::Attr::attr,
         std::initializer_list< std::string_view >{ CMIS_CLI_CONFIG_HANDLERS( CMIS_CLI_CONFIG_NAME ) } );
#undef CMIS_CLI_CONFIG_NAME
   }
   if ( xcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< VyrWatcher< Xcvr::CmisStatus > >(
         xcvrStatus_, this, &OsfpReactorSm::onXcvrStatus,
         std::initializer_list< std::string_view >{ Xcvr::CmisStatus::Attr::xcvrState,
                                                    Xcvr::CmisStatus::Attr::overheating } );
   }
   // The debounce deadlines run on the event loop; a slot without a clock
   // entity still debounces.
   vyrLinkModeChangeTimer_ = std::make_unique< VyrClockTimer >(
      linkModeChangeTimer_, this, &OsfpReactorSm::handleLinkModeChangeTimeout );
   vyrTuningChangeTimer_ = std::make_unique< VyrClockTimer >(
      tuningChangeTimer_, this, &OsfpReactorSm::handleSlotTuningParamsChangeTimeout );
   if ( xcvrConfig_ ) {
      vyrXcvrConfig_ = std::make_unique< VyrWatcher< Xcvr::CmisConfig > >(
         xcvrConfig_, this, &OsfpReactorSm::onXcvrConfig,
         std::initializer_list< std::string_view >{ Xcvr::CmisConfig::Attr::cmisSlotCapabilities } );
   }
   if ( lineSystemConfig_ ) {
      vyrLineSystemConfig_ = std::make_unique< VyrWatcher< LineSystem::LineSystemCliConfig > >(
         lineSystemConfig_, this, &OsfpReactorSm::onLineSystemConfig );
   }
   if ( perfMonSmStatusDir_ ) {
      vyrPerfMonSmStatusDir_ = std::make_unique< VyrWatcher< Xcvr::PerfMonSmStatusDir > >(
         perfMonSmStatusDir_, this, &OsfpReactorSm::onPerfMonSmStatusDir,
         std::initializer_list< std::string_view >{ Xcvr::PerfMonSmStatusDir::Attr::perfMonSmStatus } );
   }
   handleInitialized();
   initialized_ = true;
}

void OsfpReactorSm::ctrlSmDel() {
   for ( auto * w : { vyrStatus_.get(), vyrCmisCliConfig_.get(), vyrXcvrStatus_.get(),
                      vyrXcvrConfig_.get(), vyrLineSystemConfig_.get(),
                      vyrPerfMonSmStatusDir_.get() } ) {
      if ( w ) w->isZombieIs( true );
   }
   for ( auto * t : { vyrLinkModeChangeTimer_.get(), vyrTuningChangeTimer_.get() } ) {
      if ( t ) t->isZombieIs( true );
   }
   if ( perfMonReactorSm_ ) perfMonReactorSm_->ctrlSmDel();
   ctrlSm_ = nullptr;
}

OsfpReactorSm::~OsfpReactorSm() {
   std::unique_ptr< Vyr::NotifieeConst > * const watchers[] = {
      &vyrStatus_, &vyrCmisCliConfig_, &vyrXcvrStatus_, &vyrXcvrConfig_,
      &vyrLineSystemConfig_, &vyrPerfMonSmStatusDir_ };
   for ( auto * w : watchers ) {
      if ( *w ) ( *w )->isZombieIs( true );
   }
   for ( auto * t : { &vyrLinkModeChangeTimer_, &vyrTuningChangeTimer_ } ) {
      if ( *t ) {
         ( *t )->isZombieIs( true );
         ( *t )->ownerIs( nullptr );
      }
   }
   for ( auto * w : watchers ) w->reset();
   vyrLinkModeChangeTimer_.reset();
   vyrTuningChangeTimer_.reset();
   perfMonReactorSmDel();
}

Vyr::Ptr< OsfpReactorSm > OsfpReactorSm::OsfpReactorSmIs(
   Vyr::Ptr< CmisHwAgnosticControllerStatus const > const & status,
   Vyr::Ptr< CmisCliConfig const > const & cmisCliConfig,
   Vyr::Ptr< Xcvr::CmisStatus const > const & xcvrStatus,
   Vyr::Ptr< Vyr::Clock const > const & linkModeChangeTimer,
   Vyr::Ptr< Vyr::Clock const > const & tuningChangeTimer,
   Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Interface::EthPhyIntfStatusDir const > const & ethPhyIntfStatusDir,
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< LineSystem::LineSystemCliConfig const > const & lineSystemConfig,
   Vyr::Ptr< Xcvr::XcvrPerfMonDir const > const & xcvrPerfMonDir,
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > const & perfMonSmConfigDir,
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir const > const & perfMonSmStatusDir ) {
   auto r = Vyr::make< OsfpReactorSm >( status, cmisCliConfig, xcvrStatus, linkModeChangeTimer,
                                        tuningChangeTimer, xcvrConfig, ethPhyIntfStatusDir, ctrlSm,
                                        lineSystemConfig, xcvrPerfMonDir, perfMonSmConfigDir,
                                        perfMonSmStatusDir );
   r->hasNotificationActiveIs( true );
   return r;
}

Vyr::Ptr< OsfpReactorSm > OsfpReactorSm::OsfpReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   VANTREL_ASSERT( ctrlSm, "ctrlSm" );
   VANTREL_ASSERT( ocsd, "ocsd" );
   Vyr::Ptr< Vyr::Clock const > const clock = ctrlSm->clock();
   return OsfpReactorSmIs( ocsd->status(), ocsd->cmisConfigCli(), ocsd->xcvrStatus(), clock, clock,
                           ocsd->xcvrConfig(), ocsd->ethIntfStatusDir(), ctrlSm,
                           ocsd->localLineSystemCliConfig(), ocsd->xcvrPerfMonDir(),
                           ocsd->perfMonSmConfigDir(), ocsd->perfMonSmStatusDir() );
}

Vyr::Ptr< OsfpReactorSm > osfpReactorSmFactory( OsfpCtrlSm * ctrlSm,
                                                Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
   return OsfpReactorSm::OsfpReactorSmIs( ctrlSm, ocsd );
}

void OsfpReactorSm::handleInitialized() {
   if ( vyrLinkModeChangeTimer_ ) vyrLinkModeChangeTimer_->timeMinIs( Vyr::never );
   if ( vyrTuningChangeTimer_ ) vyrTuningChangeTimer_->timeMinIs( Vyr::never );
}

void OsfpReactorSm::hasNotificationActiveIs( bool on ) {
   if ( on == hasNotificationActive() ) return;
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   for ( auto * w : { vyrStatus_.get(), vyrCmisCliConfig_.get(), vyrXcvrStatus_.get() } ) {
      if ( w ) w->hasNotificationActiveIs( on );
   }
   if ( vyrLinkModeChangeTimer_ ) vyrLinkModeChangeTimer_->hasNotificationActiveIs( on );
   if ( vyrTuningChangeTimer_ ) vyrTuningChangeTimer_->hasNotificationActiveIs( on );
   for ( auto * w : { vyrXcvrConfig_.get(), vyrLineSystemConfig_.get(),
                      vyrPerfMonSmStatusDir_.get() } ) {
      if ( w ) w->hasNotificationActiveIs( on );
   }
   if ( perfMonReactorSm_ ) perfMonReactorSm_->hasNotificationActiveIs( on );
}

Vyr::Seconds OsfpReactorSm::linkModeChangeDeadline() const {
   return vyrLinkModeChangeTimer_ ? vyrLinkModeChangeTimer_->timeMin() : Vyr::never;
}

Vyr::Seconds OsfpReactorSm::tuningChangeDeadline() const {
   return vyrTuningChangeTimer_ ? vyrTuningChangeTimer_->timeMin() : Vyr::never;
}

// ---------------------------------------------------------------- common steps

bool OsfpReactorSm::relluReloadUnderway() const {
   return ctrlSm_ && ctrlSm_->ocsd() && ctrlSm_->ocsd()->relluReloadUnderway();
}

void OsfpReactorSm::entryTrace( char const * handler ) const {
   VTRACE( moduvarSmTrace(), 1, "{} {}, notifications masked:{}, relluReloadUnderway: {}",
           ctrlSm_->name(), handler, ctrlSm_->eventNotificationMasked(), relluReloadUnderway() );
}

void OsfpReactorSm::trigger() { ctrlSm_->maybeTriggerEvent(); }

void OsfpReactorSm::triggerIfInitialized() {
   if ( ctrlSm_->initialized() ) trigger();
}

bool OsfpReactorSm::initializedOrStartupMode1() const {
   auto const & ocsd = ctrlSm_->ocsd();
   return ctrlSm_->initialized() || ( ocsd && ocsd->startupMode() == 1 );
}

bool OsfpReactorSm::modulePresent() const {
   return xcvrStatus_ && xcvrStatus_->presence() == Xcvr::XcvrPresence::xcvrPresent;
}

std::uint8_t OsfpReactorSm::mediaType() const {
   return xcvrStatus_ ? xcvrStatus_->cmisMediaType() : 0;
}

Vyr::Seconds OsfpReactorSm::linkModeDelay() const {
   auto const p = ctrlSm_->param();
   return p ? p->linkModeDebounceDelay() : defaultParam().linkModeDebounceDelay();
}

Vyr::Seconds OsfpReactorSm::tuningDelay() const {
   auto const p = ctrlSm_->param();
   return p ? p->tuningDebounceDelay() : defaultParam().tuningDebounceDelay();
}

// ---------------------------------------------------------------- dispatch

void OsfpReactorSm::onStatus( std::string_view attr, std::string const & ) {
   if ( attr == CmisHwAgnosticControllerStatus::Attr::interrupt ) handleInt();
   else if ( attr == CmisHwAgnosticControllerStatus::Attr::modulePresent ) handleModAbs();
}

void OsfpReactorSm::onXcvrStatus( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::CmisStatus::Attr::xcvrState ) handleXcvrState();
   else if ( attr == Xcvr::CmisStatus::Attr::overheating ) handleXcvrOverheating();
}

void OsfpReactorSm::onXcvrConfig( std::string_view attr, std::string const & ) {
   if ( attr == Xcvr::CmisConfig::Attr::cmisSlotCapabilities ) handleCmisSlotCapabilityChange();
}

void OsfpReactorSm::onLineSystemConfig( std::string_view, std::string const & ) {
   // The stand-in configuration reports only the settings that matter.
   handleLineSystemConfig();
}

void OsfpReactorSm::onPerfMonSmStatusDir( std::string_view attr, std::string const & key ) {
   if ( attr == Xcvr::PerfMonSmStatusDir::Attr::perfMonSmStatus ) handlePerfMonSmStatus( key );
}

void OsfpReactorSm::onCmisCliConfig( std::string_view attr, std::string const & ) {
   using H = void ( OsfpReactorSm::* )();
   using A = CmisCliConfig::Attr;
   // Attributes without an entry (the DOM threshold override's own values)
   // act only through their change counter.
#define CMIS_CLI_CONFIG_ENTRY( attr, handler ) { A::attr, &OsfpReactorSm::handler },
   static std::pair< std::string_view, H > const table[] = { CMIS_CLI_CONFIG_HANDLERS( CMIS_CLI_CONFIG_ENTRY ) };
#undef CMIS_CLI_CONFIG_ENTRY
   for ( auto const & [ name, h ] : table ) {
      if ( name == attr ) {
         ( this->*h )();
         return;
      }
   }
}

// ---------------------------------------------------------------- hardware and status

void OsfpReactorSm::handleModAbs() {
   entryTrace( "handleModAbs" );
   ctrlSm_->operIs( Oper::modulePresenceChange, true );
   ctrlSm_->updateModulePresence();
   triggerIfInitialized();
}

void OsfpReactorSm::handleInt() {
   entryTrace( "handleInt" );
   // CMIS modules are polled: an interrupt only gives the active machine a
   // look, it never becomes an operation of its own.
   triggerIfInitialized();
}

void OsfpReactorSm::handleCmisSlotCapabilityChange() {
   entryTrace( "handleCmisSlotCapabilityChange" );
   if ( !ctrlSm_->initialized() ) return;
   ctrlSm_->operIs( Oper::reinitialize, true );
   trigger();
}

void OsfpReactorSm::handleXcvrOverheating() {
   entryTrace( "handleXcvrOverheating" );
   ctrlSm_->operIs( Oper::powerChange, true );
   triggerIfInitialized();
}

void OsfpReactorSm::handleXcvrState() {
   entryTrace( "handleXcvrState" );
   if ( !ctrlSm_->initialized() ) return;
   auto const & active = ctrlSm_->activeSm();
   if ( active && active->type() == OsfpOperSmType::faultySm ) return;
   if ( !modulePresent() || xcvrStatus_->xcvrState().state != 0 ) return;
   doUpdateFaultyUnsupported();
   ctrlSm_->operIs( Oper::faulty, true );
   trigger();
}

void OsfpReactorSm::doUpdateFaultyUnsupported() {
   if ( !xcvrStatus_ || xcvrStatus_->xcvrState().reason != xcvrStateReasonSmbusUnresponsive ) {
      return;
   }
   auto const & ocsd = ctrlSm_->ocsd();
   auto const es = ocsd ? ocsd->cmisErrorStatus() : nullptr;
   VANTREL_ASSERT( es && es->faultyState(), "ctrlSm()->ocsd()->cmisErrorStatus()->faultyState()" );
   es->faultyState()->doUpdate( 1, faultyStateReasonSmbusUnresponsive );
}

void OsfpReactorSm::handleForceModuleRemoved() {
   entryTrace( "handleForceModuleRemoved" );
   bool const before = ctrlSm_->modulePresent();
   ctrlSm_->updateModulePresence();
   bool const after = ctrlSm_->modulePresent();
   VTRACE( moduvarSmTrace(), 7,
           "{} forceModuleRemoved: {}, VMQ presence: {}, previous resolved presence: {}, "
           "new resolved presence: {}",
           ctrlSm_->name(), cmisCliConfig_ && cmisCliConfig_->forceModuleRemoved(),
           status_ && status_->modulePresent(), before, after );
   if ( before == after ) return;
   ctrlSm_->operIs( Oper::modulePresenceChange, true );
   triggerIfInitialized();
}

void OsfpReactorSm::handlePollingSlowedDown() {
   entryTrace( "handlePollingSlowedDown" );
   auto const & active = ctrlSm_->activeSm();
   if ( !active || active->type() != OsfpOperSmType::monitorSm ) return;
   if ( auto * m = dynamic_cast< CmisPollingIntervalAdjuster * >( ctrlSm_->monitorSm().ptr() ) ) {
      m->adjustPollingInterval();
   }
}

// ---------------------------------------------------------------- lanes and line system

void OsfpReactorSm::handleTxEnable( Xcvr::LaneId lane ) {
   entryTrace( "handleTxEnable" );
   if ( !ctrlSm_->initialized() ) return;
   if ( !modulePresent() || !xcvrStatus_->writableEeprom() ) return;
   if ( mediaType() == Xcvr::mediaTypePols ) return;
   if ( relluReloadUnderway() ) return;
   auto const name = ctrlSm_->name();
   VTRACE( moduvarSmTrace(), 7, "{} hostLane: {} in handleTxEnable", name, lane );
   // The lane comes from outside too (reflection, or a reactor removed in
   // between): a lane without its reactor or configuration is refused.
   auto const lcsm = ctrlSm_->laneConfigSm( lane );
   if ( !lcsm || !lcsm->laneConfig() ) {
      VTRACE( moduvarSmTrace(), 0, "{} handleTxEnable: host lane {} refused: no lane {}", name,
              unsigned( lane ), lcsm ? "configuration" : "reactor" );
      return;
   }
   auto const & lc = lcsm->laneConfig();
   if ( !lc->txEnable() ) {
      // Lanes outside the map's eight bits cannot be recorded.
      if ( lane < 8 ) {
         ctrlSm_->laneDisableMapIs(
            static_cast< std::uint8_t >( ctrlSm_->laneDisableMap() | ( 1u << lane ) ) );
      }
      VTRACE( moduvarSmTrace(), 7, "{} host lane {} got txDisable", name, lane );
   } else {
      VTRACE( moduvarSmTrace(), 7, "{} host lane {} got txEnable", name, lane );
   }
   VTRACE( moduvarSmTrace(), 1, "{} laneDisMap:0x{:x}", name, ctrlSm_->laneDisableMap() );
   if ( ctrlSm_->laneDisableMap() ) {
      ctrlSm_->operIs( Oper::config, true );
      trigger();
      return;
   }
   if ( linkModeWaiting_ ) return;
   Vyr::Seconds const delay = linkModeDelay();
   VTRACE( moduvarSmTrace(), 1, "{} setting linkModeChangeTimer txDis for {} seconds", name, delay );
   linkModeWaiting_ = true;
   if ( vyrLinkModeChangeTimer_ ) {
      vyrLinkModeChangeTimer_->timeMinIs( Vyr::System::currentTime() + delay );
   }
}

void OsfpReactorSm::handleSignalChange() {
   entryTrace( "handleSignalChange" );
   if ( !ctrlSm_->initialized() ) return;
   ctrlSm_->operIs( Oper::signalChange, true );
   trigger();
}

void OsfpReactorSm::handleLinkModeChange() {
   entryTrace( "handleLinkModeChange" );
   if ( !ctrlSm_->initialized() ) return;
   if ( mediaType() == Xcvr::mediaTypePols ) return;
   if ( relluReloadUnderway() ) return;
   if ( !xcvrStatus_ || !xcvrStatus_->writableEeprom() ) return;
   auto const name = ctrlSm_->name();
   if ( cmisCliConfig_ && !cmisCliConfig_->overrideApplication().laneToApplication.empty() ) {
      VTRACE( moduvarSmTrace(), 5, "{} link mode change ignored because applications are"
              " being overriden", name );
      return;
   }
   if ( linkModeWaiting_ ) return;
   Vyr::Seconds const delay = linkModeDelay();
   VTRACE( moduvarSmTrace(), 1, "{} setting linkModeChangeTimer for {} seconds", name, delay );
   linkModeWaiting_ = true;
   if ( vyrLinkModeChangeTimer_ ) {
      vyrLinkModeChangeTimer_->timeMinIs( Vyr::System::currentTime() + delay );
   }
}

void OsfpReactorSm::handlePolsTxEnable( Xcvr::ChannelId channel ) {
   if ( channel > 1 ) {
      VTRACE( moduvarSmTrace(), 1, "{} ignore POLS' txDisable changes on lane {}",
              ctrlSm_->name(), channel );
      return;
   }
   ctrlSm_->operIs( Oper::polsConfig, true );
   trigger();
}

void OsfpReactorSm::handleSlotTuningParams() {
   entryTrace( "handleSlotTuningParams" );
   if ( relluReloadUnderway() ) return;
   if ( !ctrlSm_->initialized() || tuningWaiting_ ) return;
   Vyr::Seconds const delay = tuningDelay();
   VTRACE( moduvarSmTrace(), 1, "{} setting tuningChangeTimer for {} seconds", ctrlSm_->name(),
           delay );
   tuningWaiting_ = true;
   if ( vyrTuningChangeTimer_ ) {
      vyrTuningChangeTimer_->timeMinIs( Vyr::System::currentTime() + delay );
   }
}

void OsfpReactorSm::handleLineSystemConfig() {
   entryTrace( "handleLineSystemConfig" );
   if ( !ctrlSm_->initialized() || !modulePresent() ) return;
   if ( mediaType() != Xcvr::mediaTypePols ) return;
   ctrlSm_->operIs( Oper::polsConfig, true );
   trigger();
}

void OsfpReactorSm::handleLinkModeChangeTimeout() {
   VTRACE( moduvarSmTrace(), 1, "{} timer handled, queuing speedChange_ event", ctrlSm_->name() );
   if ( vyrLinkModeChangeTimer_ ) vyrLinkModeChangeTimer_->timeMinIs( Vyr::never );
   linkModeWaiting_ = false;
   if ( !modulePresent() ) return;
   ctrlSm_->operIs( Oper::speedChange, true );
   trigger();
}

void OsfpReactorSm::handleSlotTuningParamsChangeTimeout() {
   if ( vyrTuningChangeTimer_ ) vyrTuningChangeTimer_->timeMinIs( Vyr::never );
   tuningWaiting_ = false;
   if ( !modulePresent() ) return;
   VTRACE( moduvarSmTrace(), 1, "{} timer handled, queuing tuningChange_ event", ctrlSm_->name() );
   ctrlSm_->operIs( Oper::tuningChange, true );
   trigger();
}

// ---------------------------------------------------------------- command line

void OsfpReactorSm::handleMediaTypeOverrideCli() {
   entryTrace( "handleMediaTypeOverrideCli" );
   ctrlSm_->operIs( Oper::mediaTypeChange, true );
   triggerIfInitialized();
}

void OsfpReactorSm::handleIdEepromDumpRequest() {
   entryTrace( "handleIdEepromDumpRequest" );
   ctrlSm_->operIs( Oper::idpromDump, true );
   triggerIfInitialized();
}

void OsfpReactorSm::handleDomThresholdOverrideChanged() {
   entryTrace( "handleDomThresholdOverrideChanged" );
   if ( !ctrlSm_->initialized() ) return;
   ctrlSm_->operIs( Oper::domThresholdChange, true );
   trigger();
}

void OsfpReactorSm::handleFrequencyTuningConfig() {
   entryTrace( "handleFrequencyTuningConfig" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !xcvrStatus_ || !xcvrStatus_->capabilities().frequencyTunable ) return;
   std::uint8_t const state = cmisCliConfig_->cmisFrequencyTuningCliConfig().state;
   if ( state == 0 ) {
      VTRACE( moduvarSmTrace(), 5, "handleFrequencyTuningConfig {} Frequency config change ignored; "
              " Cli frequency config state: {}", ctrlSm_->name(), state );
      return;
   }
   // The sanitizer resolves only these three states.
   VANTREL_ASSERT( state == 1 || state == 2, "0" );
   ctrlSm_->operIs( Oper::frequencyTuningChange, true );
   if ( !ctrlSm_->initialized() ) return;
   trigger();
   VTRACE( moduvarSmTrace(), 5, "handleFrequencyTuningConfig {} Frequency config change event; "
           " Cli frequency config state: {}", ctrlSm_->name(), state );
}

void OsfpReactorSm::handleCoherentCliConfig() {
   entryTrace( "handleCoherentCliConfig" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !ctrlSm_->initialized() ) return;
   auto const name = ctrlSm_->name();
   if ( !cmisCliConfig_->overrideApplication().laneToApplication.empty() ) {
      VTRACE( moduvarSmTrace(), 5, "{} coherent cli change ignored because applications are"
              " being overriden", name );
      return;
   }
   auto const & c = cmisCliConfig_->coherentCliConfig();
   auto const state = static_cast< unsigned >( c.state );
   if ( state == 1 ) {
      VTRACE( moduvarSmTrace(), 1, "{} handleCoherentCliConfig FEC config change event; Cli "
              "coherent config state: {} new FEC: {}", name, state, static_cast< unsigned >( c.fec ) );
   } else if ( state == 0 || state == 2 ) {
      VTRACE( moduvarSmTrace(), 5, "{} handleCoherentCliConfig FEC config change ignored; Cli "
              "coherent config state: {}", name, state );
   }
   // The configuration machine reads the coherent setting itself.
   ctrlSm_->operIs( Oper::config, true );
   trigger();
}

void OsfpReactorSm::handlePrgOutputPowerCliConfig() {
   entryTrace( "handlePrgOutputPowerCliConfig" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !ctrlSm_->initialized() ) return;
   auto const & c = cmisCliConfig_->cmisPrgOutputPowerCliConfig();
   if ( !c.valid ) return;
   ctrlSm_->operIs( Oper::txOutputPowerChange, true );
   trigger();
   VTRACE( moduvarSmTrace(), 1, "handlePrgOutputPowerCliConfig {} Programmable Output Power config "
           "change event  Target power :{}", ctrlSm_->name(), c.targetPower );
}

void OsfpReactorSm::handleTransmitOutputDisableConfig() {
   entryTrace( "handleTransmitOutputDisableConfig" );
   // The monitoring machine queues the transmitter configuration on its next
   // timeout.
   ctrlSm_->pendingTxConfigEventIs( true );
}

void OsfpReactorSm::handleModulePowerIgnore() {
   entryTrace( "handleModulePowerIgnore" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !initializedOrStartupMode1() ) return;
   auto const name = ctrlSm_->name();
   bool const ignoredAtBringUp = xcvrStatus_ && xcvrStatus_->xcvrSlotPowerIgnored();
   if ( ctrlSm_->isValidPwr() || cmisCliConfig_->modulePowerIgnore() == ignoredAtBringUp ) {
      VTRACE( moduvarSmTrace(), 1, "handleModulePowerIgnore {} module power ignore change, skipping "
              "reinitialization because module has valid power", name );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "handleModulePowerIgnore {} module power ignore change, "
           "reinitializing module", name );
   ctrlSm_->operIs( Oper::reinitialize, true );
   trigger();
}

void OsfpReactorSm::handleTestPatternConfig() {
   entryTrace( "handleTestPatternConfig" );
   if ( !initializedOrStartupMode1() ) return;
   ctrlSm_->operIs( Oper::testPatternChange, true );
   trigger();
}

void OsfpReactorSm::loopbackToggleForget() { loopbackToggle().reset(); }

void OsfpReactorSm::handleLoopbackConfig() {
   auto & toggle = loopbackToggle();
   if ( !toggle ) toggle = Xcvr::getToggleState( "CmisLoopback", "Xcvr.json", true );
   if ( !*toggle ) return;
   entryTrace( "handleLoopbackConfig" );
   if ( !initializedOrStartupMode1() ) return;
   ctrlSm_->operIs( Oper::loopbackConfig, true );
   trigger();
}

void OsfpReactorSm::handleCmisFwManagement() {
   entryTrace( "handleCmisFwManagement" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !initializedOrStartupMode1() ) return;
   auto const type = cmisCliConfig_->fwManagementConfig().requestType;
   if ( type == 0 ) return;
   VTRACE( moduvarSmTrace(), 1, "{} firmware management request ({}), transitioning to fwManagerSm",
           ctrlSm_->name(), type );
   ctrlSm_->operIs( Oper::firmwareManagementRequest, true );
   trigger();
}

void OsfpReactorSm::handleApplicationOverride() {
   entryTrace( "handleApplicationOverride" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !initializedOrStartupMode1() ) return;
   if ( relluReloadUnderway() ) return;
   auto const name = ctrlSm_->name();
   if ( !cmisCliConfig_->overrideApplication().laneToApplication.empty() ) {
      VTRACE( moduvarSmTrace(), 5, "{} application override detected, transitioning to "
              "configSm to apply it", name );
   } else {
      VTRACE( moduvarSmTrace(), 5, "{} application override removed, transitioning to configSm"
              " to apply cli configurations", name );
   }
   ctrlSm_->operIs( Oper::config, true );
   trigger();
}

void OsfpReactorSm::handleRxAutoSquelchConfig() {
   entryTrace( "handleRxAutoSquelchConfig" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !ctrlSm_->initialized() || !modulePresent() ) return;
   auto const & c = cmisCliConfig_->rxAutoSquelchConfig();
   if ( !c.valid ) return;
   std::uint32_t const lanes = xcvrStatus_->capabilities().maxChannels;
   for ( std::uint32_t i = 0; i < lanes && i < 256; ++i ) {
      auto const lane = static_cast< Xcvr::LaneId >( i );
      bool const wanted = c.moduleDefault
                             ? xcvrStatus_->defaultRxAutoSquelch( lane ).value_or( false )
                             : c.autoSquelchEnabled;
      bool const current = xcvrStatus_->currentRxAutoSquelch( lane ).value_or( false );
      if ( wanted == current ) continue;
      ctrlSm_->operIs( Oper::squelchChange, true );
      trigger();
      VTRACE( moduvarSmTrace(), 1, "handleRxAutoSquelchConfig {} Rx auto squelch config change "
              "event;  Module default: {} Auto squelch enabled: {} Override applied: {}",
              ctrlSm_->name(), c.moduleDefault, c.autoSquelchEnabled, c.overrideApplied );
      return;
   }
}

void OsfpReactorSm::handleFecDegradeConfig() {
   entryTrace( "handleFecDegradeConfig" );
   if ( !cmisCliConfig_ ) return;  // reached by name without a configuration
   if ( !ctrlSm_->initialized() || !modulePresent() ) return;
   auto const name = ctrlSm_->name();
   if ( !cmisCliConfig_->coherentCmisFecDegradeConfig().valid ) {
      VTRACE( moduvarSmTrace(), 1, "{} Invalid sanitized config or missing transceiver"
              " FEC degrade sanitized config ignored", name );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{} FEC degrade config change event", name );
   std::string const intf = xcvrConfig_ ? xcvrConfig_->intfName( 0 ).value_or( "" ) : "";
   auto const & ocsd = ctrlSm_->ocsd();
   auto const coherent = ocsd ? ocsd->cmisCoherentStatusDir() : nullptr;
   auto const fecDir = coherent ? coherent->fecDegradeStatusDir() : nullptr;
   auto const cap = fecDir ? fecDir->capabilities( intf ) : std::nullopt;
   if ( !cap || !( cap->excessiveDegradeSupport || cap->detectedDegradeSupport ) ) {
      VTRACE( moduvarSmTrace(), 1, "{} no capabilities, FEC degrade sanitized config ignored",
              name );
      return;
   }
   ctrlSm_->operIs( Oper::fecDegradeChange, true );
   trigger();
}

// ---------------------------------------------------------------- performance monitoring

namespace {
constexpr std::uint8_t perfMonConfigValid = 1;
}

void OsfpReactorSm::handlePerformanceMonitoringConfig() {
   entryTrace( "handlePerformanceMonitoringConfig" );
   char const * const fn = Vyr::functionSignature( __PRETTY_FUNCTION__ );
   auto const name = ctrlSm_->name();
   auto const & ocsd = ctrlSm_->ocsd();
   auto const xcvr = ocsd ? ocsd->xcvrStatus() : nullptr;
   auto const pm = xcvr ? xcvr->performanceMonitoringStatus() : nullptr;
   auto const & dir = perfMonSmConfigDir_;
   if ( !pm ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} does not support performance monitoring.", fn, name );
      if ( dir && dir->perfMonSmConfig( name ) ) {
         VTRACE( moduvarSmTrace(), 1, "{}: {} deleting perfMonSmConfig, since current module "
                 "does not support performance monitoring", fn, name );
         dir->perfMonSmConfigDel( name );
      }
      return;
   }
   std::uint8_t const state =
      cmisCliConfig_ ? cmisCliConfig_->performanceMonitoringCliConfig().state : 0;
   VTRACE( moduvarSmTrace(), 1, "{}: {} PM config state {}", fn, name, state );
   if ( state == perfMonConfigValid && dir ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} registering parameters in perfMonSmConfig", fn, name );
      auto const entry = dir->perfMonSmConfigIs( name );
      cmisPerfMonHelperFactory( nullptr, xcvr, entry )->registerPerfMonParameters();
      ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
      trigger();
   } else {
      VTRACE( moduvarSmTrace(), 1, "{}: {} deleting perfMonSmConfig, since cli config invalid", fn,
              name );
      if ( dir ) dir->perfMonSmConfigDel( name );
   }
   pm->performanceMonitoringConfigurationIs( state );
}

void OsfpReactorSm::handlePerfMonSmStatus( Pelin::String const & key ) {
   entryTrace( "handlePerfMonSmStatus" );
   char const * const fn = Vyr::functionSignature( __PRETTY_FUNCTION__ );
   if ( !ctrlSm_->initialized() ) return;
   // The directory is shared by every slot.
   if ( key != ctrlSm_->name() ) return;
   auto const & ocsd = ctrlSm_->ocsd();
   auto const xcvr = ocsd ? ocsd->xcvrStatus() : nullptr;
   auto const pm = xcvr ? xcvr->performanceMonitoringStatus() : nullptr;
   if ( !pm ) {
      VTRACE( moduvarSmTrace(), 1, "{}: {} does not support performance monitoring", fn, key );
      return;
   }
   auto const entry = perfMonSmStatusDir_ ? perfMonSmStatusDir_->perfMonSmStatus( key ) : nullptr;
   if ( entry ) {
      VTRACE( moduvarSmTrace(), 1, "{}: perfMonSmStatus exists for {}. Scheduling initial reset PM "
              "counters event.", fn, key );
      ctrlSm_->operIs( OsfpOper::OsfpOperation::perfMonPollingRequest, true );
      trigger();
      perfMonReactorSmIs( ctrlSm_, entry );
      return;
   }
   VTRACE( moduvarSmTrace(), 1, "{}: perfMonSmStatus does not exist for {} setting "
           "performanceMonitoringEnabled = false", fn, key );
   pm->performanceMonitoringEnabledIs( false );
   perfMonReactorSmDel();
}

Vyr::Ptr< CmisPerfMonReactorSm > OsfpReactorSm::perfMonReactorSmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::PerfMonSmStatus const > const & perfMonSmStatus ) {
   if ( perfMonReactorSm_ && perfMonReactorSm_->ctrlSm() == ctrlSm &&
        perfMonReactorSm_->perfMonSmStatus() == perfMonSmStatus ) {
      return perfMonReactorSm_;
   }
   perfMonReactorSmDel();
   perfMonReactorSm_ = CmisPerfMonReactorSmIs( ctrlSm, perfMonSmStatus );
   perfMonReactorSm_->hasNotificationActiveIs( true );
   return perfMonReactorSm_;
}

Vyr::Ptr< CmisPerfMonReactorSm > OsfpReactorSm::perfMonReactorSmDel() {
   Vyr::Ptr< CmisPerfMonReactorSm > r = std::move( perfMonReactorSm_ );
   perfMonReactorSm_ = nullptr;
   if ( r ) r->hasNotificationActiveIs( false );
   return r;
}

// ---------------------------------------------------------------- registration

namespace {

Vyr::TypeRegistrar< OsfpReactorSm > & reactorType() {
   static Vyr::TypeRegistrar< OsfpReactorSm > reg( "Moduvar::OsfpReactorSm" );
   return reg;
}

template< void ( OsfpReactorSm::*H )() >
void plainOp( OsfpReactorSm & r, Vyr::Args const & ) { ( r.*H )(); }

struct Registration {
   Registration() {
      auto & t = reactorType();
#define OSFP_REACTOR_OP( h ) t.op( #h, &plainOp< &OsfpReactorSm::h > );
      OSFP_REACTOR_OP( handleModAbs )
      OSFP_REACTOR_OP( handleInt )
      OSFP_REACTOR_OP( handleCmisSlotCapabilityChange )
      OSFP_REACTOR_OP( handleXcvrOverheating )
      OSFP_REACTOR_OP( handleXcvrState )
      OSFP_REACTOR_OP( handleForceModuleRemoved )
      OSFP_REACTOR_OP( handlePollingSlowedDown )
      OSFP_REACTOR_OP( doUpdateFaultyUnsupported )
      OSFP_REACTOR_OP( handleSignalChange )
      OSFP_REACTOR_OP( handleLinkModeChange )
      OSFP_REACTOR_OP( handleSlotTuningParams )
      OSFP_REACTOR_OP( handleLineSystemConfig )
      OSFP_REACTOR_OP( handleLinkModeChangeTimeout )
      OSFP_REACTOR_OP( handleSlotTuningParamsChangeTimeout )
      OSFP_REACTOR_OP( handleMediaTypeOverrideCli )
      OSFP_REACTOR_OP( handleIdEepromDumpRequest )
      OSFP_REACTOR_OP( handleDomThresholdOverrideChanged )
      OSFP_REACTOR_OP( handleFrequencyTuningConfig )
      OSFP_REACTOR_OP( handleCoherentCliConfig )
      OSFP_REACTOR_OP( handlePrgOutputPowerCliConfig )
      OSFP_REACTOR_OP( handleTransmitOutputDisableConfig )
      OSFP_REACTOR_OP( handleModulePowerIgnore )
      OSFP_REACTOR_OP( handleTestPatternConfig )
      OSFP_REACTOR_OP( handleApplicationOverride )
      OSFP_REACTOR_OP( handleCmisFwManagement )
      OSFP_REACTOR_OP( handleRxAutoSquelchConfig )
      OSFP_REACTOR_OP( handleFecDegradeConfig )
      OSFP_REACTOR_OP( handleLoopbackConfig )
      OSFP_REACTOR_OP( handlePerformanceMonitoringConfig )
#undef OSFP_REACTOR_OP
      // Lane and channel numbers come from outside: out-of-range ones are
      // refused by the argument check, not truncated.
      t.op( "handleTxEnable", { Vyr::param< Xcvr::LaneId >( "lane" ) },
            []( OsfpReactorSm & r, Vyr::Args const & a ) {
               r.handleTxEnable( static_cast< Xcvr::LaneId >( a.integer( 0 ) ) );
            } );
      t.op( "handlePolsTxEnable", { Vyr::param< Xcvr::ChannelId >( "channel" ) },
            []( OsfpReactorSm & r, Vyr::Args const & a ) {
               r.handlePolsTxEnable( static_cast< Xcvr::ChannelId >( a.integer( 0 ) ) );
            } );
      t.op( "handlePerfMonSmStatus", { Vyr::param< std::string >( "key" ) },
            []( OsfpReactorSm & r, Vyr::Args const & a ) { r.handlePerfMonSmStatus( a.str( 0 ) ); } );
      // Start-up builds the slot's reactor through this.
      OsfpCtrlSm::reactorFactory() = []( OsfpCtrlSm * ctrl,
                                         Vyr::Ptr< OsfpCommonSmData > const & ocsd ) {
         return Vyr::Ptr< Vyr::PtrInterface >( OsfpReactorSm::OsfpReactorSmIs( ctrl, ocsd ) );
      };
   }
};
Registration const registration;

} // namespace

} // namespace Moduvar
