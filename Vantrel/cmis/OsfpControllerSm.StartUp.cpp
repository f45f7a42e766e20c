// The CMIS slot controller's start-up: the reactors and helpers it makes,
// the command-line sanitizer (made again when its inputs change), the first
// operation (a module the kept status describes is taken over without a
// reset), the wait for the slot's configuration (OsfpConfigReadySm), and
// module presence with the transceiver state and error-disables it
// publishes on each new status generation.
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.Internal.h"

#include "Vantrel/cmis/OsfpCliConfigSanitizerSm.h"
#include "Xcvr/Tuning.h"

#include "Vantrel/core/XcvrAssert.h"

#include <functional>

namespace Moduvar {

// ---------------------------------------------------------------- start-up

namespace {

// Watches one attribute of an entity; the callback runs only while the
// reactor is alive and owned.
template< class Owner, class Watched >
class AttrReactor : public Vantrel::AgentReactor< Owner, Watched > {
 public:
   AttrReactor( Vyr::Ptr< Watched const > const & w, Owner * o, std::string_view attr,
                std::function< void() > fn )
         : Vantrel::AgentReactor< Owner, Watched >( w, o ), attr_( attr ), fn_( std::move( fn ) ) {
      this->attributesOfInterestIs( { attr_ } );
   }

 protected:
   void handle( std::string_view attr, std::string const & ) override {
      if ( attr == attr_ ) fn_();
   }

 private:
   std::string attr_;
   std::function< void() > fn_;
};

char const * const initializedSignature = "void Moduvar::OsfpCtrlSm::handleInitialized()";

} // namespace

OsfpCtrlSm::ReactorFactory & OsfpCtrlSm::reactorFactory() {
   static ReactorFactory f;
   return f;
}

void OsfpCtrlSm::handleInitialized() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   bool const reload = ocsd_ && ocsd_->relluReloadUnderway();
   VTRACE( moduvarSmTrace(), 0, "{}{} rellu reload: {}", name(), initializedSignature, reload );
   // Held back from the very start: whatever the slot reactor or the pin
   // layer reports during start-up is queued, and the first transition
   // delivers it.
   eventNotificationMasked_ = true;
   VANTREL_ASSERT( ocsd_, "ocsd()" );
   VANTREL_ASSERT( status(), "status()" );
   VANTREL_ASSERT( xcvrStatus(), "xcvrStatus()" );
   VANTREL_ASSERT( xcvrConfig(), "xcvrConfig()" );
   auto const st = xcvrStatus();

   vyrOcsd_ = std::make_unique< AttrReactor< OsfpCtrlSm, OsfpCommonSmData > >(
      ocsd_, this, OsfpCommonSmData::Attr::xcvrStatus,
      [ this ] { vyr_Ocsd_XcvrStatusInIs( ocsd_->xcvrStatus() ); } );
   pinManagerCreatorSmIs( name(), st->xcvrType(), configRt(), status(),
                          ocsd_->cmisHwControllerHolder() );
   updateModulePresence();
   // SLOT REACTOR: reactorSm_ is made by the maker that Vantrel/OsfpReactorSm
   // installs in reactorFactory() when the library is loaded.
   if ( auto const & make = reactorFactory() ) reactorSm_ = make( this, ocsd_ );
   if ( reactorSm_ ) reactorSm_->hasNotificationActiveIs( true );
   // Lane configuration changes reach the slot reactor through this callback.
   if ( reactorSm_ ) laneConfigCallbackIs();
   initializeOperQueue();
   // The module memory lives in the status: a kept status keeps what the
   // previous controller read.
   rawEepromIs( name() );
   parsedEepromIs( name() );
   changeSmbusSpeed( Hardware::SmbusSpeed::speed100kHz );
   st->eventStatsValidIs( false );
   st->xcvrStatsEntIs();
   st->xcvrMgrCapabilitiesIs( 0x0101 );
   cmisSmbusRequestHelperIs( st, xcvrConfig(), config() );
   chooseFirstOperation();
   xcvrConfigCliSanitizerSmIs();

   if ( readyToTransition() ) {
      transition();
   } else {
      VTRACE( moduvarSmTrace(), 0, "Not ready to transition. Create configReadySm on {}", name() );
      configReadySmIs( this, xcvrConfig(), ocsd_->xcvrLaneConfigDir() );
   }
   // Last, so that the first look at the status sees what start-up chose.
   vyr_Ocsd_XcvrStatusInIs( st );
}

Vyr::Ptr< CmisCliConfigSanitizer > const & OsfpCtrlSm::xcvrConfigCliSanitizerSmIs() {
   auto const & r = *ocsd_;
   auto const tuning = r.xcvrAutoTuningConfigDir()
                          ? Xcvr::cmisAutoTuningConfig( *r.xcvrAutoTuningConfigDir(), name() )
                          : Vyr::Ptr< Xcvr::CmisTuningSetConfig >();
   // The PHY status of the slot's primary interface, when there is one.
   Vyr::Ptr< Interface::EthPhyIntfStatus const > intfStatus;
   if ( auto const & dir = r.ethIntfStatusDir(); dir && r.xcvrConfig() ) {
      intfStatus = Vyr::ptrCast< Interface::EthPhyIntfStatus const >(
         dir->entityPtr( r.xcvrConfig()->intfName( 0 ).value_or( std::string() ) ) );
   }
   auto const cli = r.cmisConfigCli() ? r.cmisConfigCli() : ocsd_->cmisConfigCliIs( name() );
   auto const ls = r.localLineSystemCliConfig() ? r.localLineSystemCliConfig()
                                                : ocsd_->localLineSystemCliConfigIs( name() );
   if ( auto const & old = xcvrConfigCliSanitizerSm_ ) {
      old->cmisAutoTuningConfigIs( tuning );
      if ( old->fixedInputs() == std::tie( r.xcvrStatus(), r.xcvrConfig(), r.xgc(), r.phyCliConfigDir(), cli, ls,
                                           r.cmisCdbCapabilitiesDir(), r.cmisFwStatusDir(), r.testPatternStatusDir(),
                                           r.cmisCoherentStatusDir(), intfStatus ) ) {
         return xcvrConfigCliSanitizerSm_;
      }
   }
   drop( xcvrConfigCliSanitizerSm_ );
   auto s = cmisCliConfigSanitizerFactory( r.xcvrStatus(), r.xcvrConfig(), r.xgc(), r.phyCliConfigDir(), tuning, cli,
                                           ls, r.cmisCdbCapabilitiesDir(), r.cmisFwStatusDir(),
                                           r.testPatternStatusDir(), r.cmisCoherentStatusDir(), intfStatus );
   xcvrConfigCliSanitizerSm_ = s;
   s->xcvrConfigCliIs( r.xcvrConfigCli() );
   s->rawLineSystemCliConfigIs( r.rawLineSystemCliConfig() );
   s->start();
   s->xcvrCmisCdbCliIs( r.xcvrCmisCdbCli() );
   return xcvrConfigCliSanitizerSm_;
}

void OsfpCtrlSm::xcvrConfigCliSanitizerSmDel() { drop( xcvrConfigCliSanitizerSm_ ); }

void OsfpCtrlSm::assertResetAndLowPower() {
   if ( auto const rt = configRt() ) {
      rt->resetIs( true );
      rt->lowPowerIs( true );
   }
}

// Cold or warm: a module the kept status already describes is taken over
// without a reset; anything else starts from a cleared status.
void OsfpCtrlSm::chooseFirstOperation() {
   auto const st = xcvrStatus();
   bool const keptPresent = st->presence() == Xcvr::XcvrPresence::xcvrPresent;
   bool const reload = ocsd_->relluReloadUnderway();
   if ( reload && modulePresent_ ) {
      operIs( Oper::eepromRead, true );
   } else if ( keptPresent && modulePresent_ ) {
      if ( !st->adapterPresent() ) {
         operIs( Oper::eepromRead, true );
      } else if ( st->qsfpSwizzleRemovalPending() ) {
         VTRACE( moduvarSmTrace(), 0, "{}{} swizzler removal + adapter present - proceed to "
                 "clearXcvrStatus ", name(), initializedSignature );
         clearXcvrStatus();
         st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
         assertResetAndLowPower();
         operIs( Oper::modulePresenceChange, true );
      } else {
         operIs( Oper::swizzler, true );
      }
   } else if ( modulePresent_ ) {
      operIs( Oper::modulePresenceChange, true );
   } else if ( keptPresent && st->adapterPresent() && st->qsfpStatus() ) {
      operIs( Oper::eepromRead, true );
      st->qsfpSwizzleRemovalPendingIs( true );
      st->qsfpStatus()->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st->qsfpStatus()->adapterPresentIs( false );
   } else if ( keptPresent && st->adapterPresent() && st->sfpStatus() ) {
      operIs( Oper::eepromRead, true );
      st->sfpStatus()->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      st->sfpStatus()->adapterPresentIs( false );
   } else {
      clearXcvrStatus();
      st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
      assertResetAndLowPower();
   }
}

void OsfpCtrlSm::handleConfigReady() {
   if ( initialized_ || !readyToTransition() ) return;
   transition();
}

// ---------------------------------------------------------------- OsfpConfigReadySm

OsfpConfigReadySm::OsfpConfigReadySm( OsfpCtrlSm * ctrlSm,
                                      Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
                                      Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir )
      : ctrlSm_( ctrlSm ), xcvrConfig_( xcvrConfig ), xcvrLaneConfigDir_( xcvrLaneConfigDir ) {
   if ( xcvrConfig_ ) {
      vyrXcvrConfig_ = std::make_unique< AttrReactor< OsfpConfigReadySm, Xcvr::CmisConfig > >(
         xcvrConfig_, this, Xcvr::CmisConfig::Attr::ready,
         [ this ] { handleCmisSlotCapabilities(); } );
   }
   if ( xcvrLaneConfigDir_ ) {
      vyrXcvrLaneConfigDir_ =
         std::make_unique< AttrReactor< OsfpConfigReadySm, Xcvr::XcvrLaneConfigDir > >(
            xcvrLaneConfigDir_, this, Xcvr::XcvrLaneConfigDir::Attr::xcvrLaneConfigReady,
            [ this ] { handleCmisSlotCapabilities(); } );
   }
}

OsfpConfigReadySm::~OsfpConfigReadySm() { vyrDoZombieReactors( true ); }

Vyr::Ptr< OsfpConfigReadySm > OsfpConfigReadySm::OsfpConfigReadySmIs(
   OsfpCtrlSm * ctrlSm, Vyr::Ptr< Xcvr::CmisConfig const > const & xcvrConfig,
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > const & xcvrLaneConfigDir ) {
   auto m = Vyr::make< OsfpConfigReadySm >( ctrlSm, xcvrConfig, xcvrLaneConfigDir );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpConfigReadySm::handleCmisSlotCapabilities() {
   if ( ctrlSm_ ) ctrlSm_->handleConfigReady();
}

void OsfpConfigReadySm::hasNotificationActiveIs( bool on ) {
   Vyr::PtrInterface::hasNotificationActiveIs( on );
   if ( vyrXcvrConfig_ ) vyrXcvrConfig_->hasNotificationActiveIs( on );
   if ( vyrXcvrLaneConfigDir_ ) vyrXcvrLaneConfigDir_->hasNotificationActiveIs( on );
}

void OsfpConfigReadySm::vyrDoZombieReactors( bool z ) {
   if ( !z ) return;
   if ( vyrXcvrConfig_ ) vyrXcvrConfig_->isZombieIs( true );
   if ( vyrXcvrLaneConfigDir_ ) vyrXcvrLaneConfigDir_->isZombieIs( true );
}

// ---------------------------------------------------------------- presence

bool OsfpCtrlSm::updateModulePresence() {
   auto const s = status();
   auto const cli = ocsd_ ? ocsd_->cmisConfigCli() : nullptr;
   bool const hardware = s && s->modulePresent();
   bool const forced = cli && cli->forceModuleRemoved();
   bool const resolved = hardware && !forced;
   VTRACE( moduvarSmTrace(), 1,
           "{} updateModulePresence VMQ presence: {}, virtual forced remove: {}, previous module "
           "presence: {}, resolved module presence: {}",
           name(), hardware, forced, modulePresent_, resolved );
   modulePresent_ = resolved;
   return resolved;
}

void OsfpCtrlSm::handleModAbs() {
   if ( auto const st = xcvrStatus() ) st->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   operIs( Oper::modulePresenceChange, true );
   updateModulePresence();
   if ( initialized_ ) maybeTriggerEvent();
}

void OsfpCtrlSm::vyr_Ocsd_XcvrStatusInIs( Vyr::Ptr< Xcvr::CmisStatus > const & st ) {
   auto * current = vyrXcvrStatus_ ? vyrXcvrStatus_->notifierRaw() : nullptr;
   if ( !st ) {
      if ( vyrXcvrStatus_ ) vyrXcvrStatus_->isZombieIs( true );
      vyrXcvrStatus_.reset();
      return;
   }
   if ( current == st.ptr() ) return;
   if ( !vyrXcvrStatus_ ) {
      vyrXcvrStatus_ = std::make_unique< AttrReactor< OsfpCtrlSm, Xcvr::CmisStatus > >(
         st, this, Xcvr::CmisStatus::Attr::generationId, [ this ] { handleGenerationId(); } );
      vyrXcvrStatus_->hasNotificationActiveIs( !zombie_ );
   } else {
      vyrXcvrStatus_->notifierIs( st.ptr() );
   }
   handleGenerationId();
}

void OsfpCtrlSm::handleGenerationId() {
   CmisSmTrace t( "handleGenerationId", name(), 5 );
   auto const st = xcvrStatus();
   if ( !st || !ocsd_ ) return;
   auto const cfg = xcvrConfig();
   // The slot's interfaces as its configuration names them (set up with the
   // slot, never while its status is handled): read in place.
   using IntfNames = std::remove_cvref_t< decltype( cfg->intfNameMap() ) >;
   static IntfNames const noIntfs;
   IntfNames const & intfNames = cfg ? cfg->intfNameMap() : noIntfs;
   using P = Xcvr::XcvrPresence;
   auto const bump = [ & ] { st->xcvrStateChangesIs( st->xcvrStateChanges() + 1 ); };
   switch ( st->presence() ) {
    case P::xcvrPresenceUnknown:
      VTRACE( moduvarSmTrace(), 7, "Xcvr {} presence unknown.", name() );
      return;
    case P::xcvrNotPresent: {
      VTRACE( moduvarSmTrace(), 7, "Xcvr {} is not present. genId status={}", name(),
              st->generationId() );
      st->xcvrStateIs( Xcvr::XcvrState{ 0, Xcvr::XcvrStateReason::notPresent } );
      for ( auto const & [ lane, intf ] : intfNames ) {
         for ( auto const & cause : { ocsd_->xcvrDisableCause(), ocsd_->xcvrOverheatCause(),
                                      ocsd_->xcvrPowerUnsupportedCause(),
                                      ocsd_->xcvrMisconfiguredCause() } ) {
            if ( cause ) cause->intfStatusDel( intf );
         }
      }
      errdisabledIntfs_.clear();
      bump();
      return;
    }
    case P::xcvrPresent:
      break;
    default:
      VANTREL_ASSERT( st->presence() == Xcvr::XcvrPresence::xcvrPresent,
                      "xcvrStatus()->presence() == Xcvr::xcvrPresent_" );
   }
   VTRACE( moduvarSmTrace(), 7, "Xcvr {} is present. genId status={}", name(),
           st->generationId() );
   auto const helper = ocsd_->statusHelper();
   if ( st->adapterPresent() ) {
      // The state that matters is that of the module the adapter carries.
      Vyr::Ptr< Xcvr::XcvrNewStatus > nested;
      if ( st->qsfpStatus() ) nested = st->qsfpStatus();
      else if ( st->sfpStatus() ) nested = st->sfpStatus();
      if ( nested && helper ) nested->xcvrStateIs( helper->getXcvrState( nested ) );
   } else {
      st->xcvrStateIs( helper ? helper->getXcvrState( st ) : Xcvr::cmisXcvrState( st ) );
   }
   VTRACE( moduvarSmTrace(), 7, "Xcvr {} xcvrState 0x{:x}", name(), st->xcvrState().value() );
   auto const disable = ocsd_->xcvrDisableCause();
   if ( st->xcvrState().state == 0 ) {
      for ( auto const & [ lane, intf ] : intfNames ) {
         if ( !disable || disable->intfStatus( intf ) ) continue;
         VTRACE( moduvarSmTrace(), 7, "Marking interface {} errdisabled", intf );
         disable->intfStatusIs( intf, Vyr::System::currentTime() );
         errdisabledIntfs_.insert( intf );
      }
   } else if ( disable ) {
      // A module that recovers in place releases what this controller
      // error-disabled for it; entries someone else set stay.
      for ( auto const & intf : errdisabledIntfs_ ) {
         VTRACE( moduvarSmTrace(), 7, "Releasing errdisabled interface {}", intf );
         disable->intfStatusDel( intf );
      }
      errdisabledIntfs_.clear();
   }
   bump();
}

} // namespace Moduvar
