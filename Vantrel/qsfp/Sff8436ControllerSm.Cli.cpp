// The operator's command-line configuration of a QSFP slot: attached and
// detached by the agent, each changed setting dispatched to its handler (the
// media-type override, the forced removal, the ID EEPROM dump request and
// the module-power-ignore flag).
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;
} // namespace

Xcvr::XcvrConfigCli const * QsfpPlusCtrlSm::xcvrConfigCli() const {
   return vyrXcvrConfigCli_ ? vyrXcvrConfigCli_->config() : nullptr;
}

void QsfpPlusCtrlSm::xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli ) {
   if ( vyrXcvrConfigCli_ && cli && vyrXcvrConfigCli_->config() == cli.ptr() ) return;
   if ( !cli ) {
      if ( vyrXcvrConfigCli_ ) {
         auto r = std::move( vyrXcvrConfigCli_ );
         r->isZombieIs( true );
         r->ownerIs( nullptr );
      }
   } else if ( vyrXcvrConfigCli_ ) {
      vyrXcvrConfigCli_->notifierIs( cli.ptr() );
   } else {
      vyrXcvrConfigCli_ = std::make_unique< VyrXcvrConfigCli >( this );
      vyrXcvrConfigCli_->hasNotificationActiveIs( true );
      vyrXcvrConfigCli_->notifierIs( cli.ptr() );
   }
   if ( !xcvrConfigCli() ) {
      handleOverrideMediaType();
      handleForceModuleRemovedChanged();
   }
}

Vyr::Ptr< Xcvr::XcvrConfigCli const > QsfpPlusCtrlSm::xcvrConfigCliDel() {
   if ( !vyrXcvrConfigCli_ ) return {};
   Vyr::Ptr< Xcvr::XcvrConfigCli const > was( vyrXcvrConfigCli_->config() );
   auto r = std::move( vyrXcvrConfigCli_ );
   r->isZombieIs( true );
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
   r->ownerIs( nullptr );
   r->hasNotificationActiveIs( false );
   return was;
}

void QsfpPlusCtrlSm::handleXcvrConfigCli() {
   if ( xcvrConfigCli() ) return;
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
}

void QsfpPlusCtrlSm::handleOverrideMediaType() {
   if ( !initialized() ) return;
   auto & st = *h_.xcvrStatus;
   auto const * cli = xcvrConfigCli();
   if ( cli && !cli->overrideMediaType().empty() ) {
      auto const & want = cli->overrideMediaType();
      if ( !Xcvr::QsfpNewStatus::isSupportedMediaType( want ) || st.overrideMediaType() == want ) return;
      VTRACE( tr, 0, "Override mediaType of {} from {} to {}", st.name(), st.mediaType(), want );
      st.overrideMediaTypeIs( want );
      st.applyMediaType();
      handleModAbs();
      return;
   }
   if ( st.overrideMediaType().empty() ) return;
   VTRACE( tr, 0, "Revert mediaType of {} to its original value: {}", st.name(), st.detectedMediaType() );
   st.overrideMediaTypeIs( "" );
   st.applyMediaType();
   handleModAbs();
}

void QsfpPlusCtrlSm::handleForceModuleRemovedChanged() {
   if ( !initialized() ) return;
   bool const p = h_.status->modulePresent();
   bool const h = hwPresence();
   if ( auto const * cli = xcvrConfigCli() ) {
      if ( cli->forceModuleRemovedChanges() == 0 ) {
         VTRACE( tr, 7, "{} ignore creation of xcvrConfigCli object in hw module virtual removed ", name() );
      } else if ( p || h ) {
         VTRACE( tr, 7, "{}: hw module virtual removed set", name() );
         handleModAbs();
      } else {
         VTRACE( tr, 7, "{} ignore hw module presence change (no state change )", name() );
      }
      return;
   }
   if ( !h && p ) {
      VTRACE( tr, 7, "{}: hw module virtual removed unset", name() );
      handleModAbs();
   } else {
      VTRACE( tr, 7, "{} ignore hw module presence change (no state change )", name() );
   }
}

bool QsfpPlusCtrlSm::forcedRemoved() const {
   auto const * cli = xcvrConfigCli();
   return cli && cli->forceModuleRemoved();
}

// The identification pages of a dump are not read by this controller yet:
// the request is traced and left to stand.
void QsfpPlusCtrlSm::handleIdEepromDumpRequest() {
   if ( !initialized() ) return;
   auto const * cli = xcvrConfigCli();
   if ( !cli || cli->idEepromDumpRequest() == 0 ) return;
   VTRACE( tr, 5, "{} ID EEPROM dump request {} not served", name(), cli->idEepromDumpRequest() );
}

// A module refused for its power class is brought up again once the power
// budget is to be ignored; one running keeps running.
void QsfpPlusCtrlSm::handleModulePowerIgnore() {
   if ( !initialized() ) return;
   auto const * cli = xcvrConfigCli();
   bool const ignore = cli && cli->modulePowerIgnore();
   if ( ctrlState() == S::xcvrRejected && ignore ) {
      VTRACE( tr, 5, "{} modulePowerIgnore flag is {}, reinitializing module", name(), ignore );
      handleModAbs();
   } else {
      VTRACE( tr, 5, "{} modulePowerIgnore flag is {}, skipping reinitialization because module has valid power",
              name(), ignore );
   }
}

} // namespace Moduvar
