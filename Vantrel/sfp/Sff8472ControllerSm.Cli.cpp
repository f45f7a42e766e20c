// The operator's command-line configuration of an SFP slot: attached and
// detached by the agent; its media-type override, virtual removal and
// high-power prevention each take effect by bringing the module up again,
// and its ID EEPROM dump request has page A2h read.
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include "Vantrel/sfp/SfpSmTrace.h"
#include "Xcvr/Cmis.h"

#include <mutex>

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8472ControllerSm" );
using S = SfpCtrlState;

// What the command-line configuration runs: on coming, the four handlers,
// virtual removal first; on a change, the handler of the setting.
using CliReactor = Vantrel::XcvrConfigCliReactor< SfpPlusCtrlSm >;
using A = Xcvr::XcvrConfigCli::Attr;
CliReactor::Handler const cliOnArrival[] = {
   &SfpPlusCtrlSm::handleForceModuleRemovedChanged,
   &SfpPlusCtrlSm::handleOverrideMediaType,
   &SfpPlusCtrlSm::handleIdEepromDumpRequest,
   &SfpPlusCtrlSm::handlePreventSfpHighPowerEnable,
};
CliReactor::OnChange const cliOnChange[] = {
   { A::overrideMediaType, &SfpPlusCtrlSm::handleOverrideMediaType },
   { A::idEepromDumpRequest, &SfpPlusCtrlSm::handleIdEepromDumpRequest },
   { A::forceModuleRemoved, &SfpPlusCtrlSm::handleForceModuleRemovedChanged },
   { A::preventSfpHighPowerEnable, &SfpPlusCtrlSm::handlePreventSfpHighPowerEnable },
};
} // namespace

bool toggleSfpHighPowerEnabled() {
   static std::once_flag once;
   static bool on = true;
   std::call_once( once, [] { on = Xcvr::getToggleState( "SfpHighPower", "Xcvr.json", true ); } );
   return on;
}

Xcvr::XcvrConfigCli const * SfpPlusCtrlSm::xcvrConfigCli() const {
   return vyrXcvrConfigCli_ ? vyrXcvrConfigCli_->config() : nullptr;
}

void SfpPlusCtrlSm::xcvrConfigCliIs( Vyr::Ptr< Xcvr::XcvrConfigCli const > const & cli ) {
   if ( vyrXcvrConfigCli_ && vyrXcvrConfigCli_->config() == cli.ptr() ) return;
   if ( !vyrXcvrConfigCli_ && !cli ) return;
   if ( !cli ) {
      auto r = std::move( vyrXcvrConfigCli_ );
      r->isZombieIs( true );
      r->ownerIs( nullptr );
   } else {
      if ( !vyrXcvrConfigCli_ ) vyrXcvrConfigCli_ = CliReactor::made( this, cliOnArrival, cliOnChange );
      vyrXcvrConfigCli_->notifierIs( cli.ptr() );
   }
   if ( !xcvrConfigCli() ) {
      handleOverrideMediaType();
      handleForceModuleRemovedChanged();
      handlePreventSfpHighPowerEnable();
   }
}

Vyr::Ptr< Xcvr::XcvrConfigCli const > SfpPlusCtrlSm::xcvrConfigCliDel() {
   if ( !vyrXcvrConfigCli_ ) return {};
   Vyr::Ptr< Xcvr::XcvrConfigCli const > was( vyrXcvrConfigCli_->config() );
   auto r = std::move( vyrXcvrConfigCli_ );
   r->isZombieIs( true );
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
   handlePreventSfpHighPowerEnable();
   r->ownerIs( nullptr );
   r->hasNotificationActiveIs( false );
   return was;
}

void SfpPlusCtrlSm::handleXcvrConfigCli() {
   if ( xcvrConfigCli() ) return;
   handleOverrideMediaType();
   handleForceModuleRemovedChanged();
   handlePreventSfpHighPowerEnable();
}

void SfpPlusCtrlSm::handleOverrideMediaType() {
   if ( !initialized() ) return;
   auto & st = *h_.xcvrStatus;
   auto const * cli = xcvrConfigCli();
   if ( cli && !cli->overrideMediaType().empty() ) {
      auto const & want = cli->overrideMediaType();
      if ( !Xcvr::SfpNewStatus::isSupportedMediaType( want ) || st.overrideMediaType() == want ) return;
      VTRACE( tr, 0, "Override mediaType of {} from {} to {}", name(), st.mediaType(), want );
      st.overrideMediaTypeIs( want );
      st.applyMediaType();
      handleModAbs();
      return;
   }
   if ( st.overrideMediaType().empty() ) return;
   VTRACE( tr, 0, "Revert mediaType of {} to its original value: {}", name(), st.detectedMediaType() );
   st.overrideMediaTypeIs( "" );
   st.applyMediaType();
   handleModAbs();
}

void SfpPlusCtrlSm::handleForceModuleRemovedChanged() {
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
   if ( p && !h ) {
      VTRACE( tr, 7, "{}: hw module virtual removed unset", name() );
      handleModAbs();
   } else {
      VTRACE( tr, 7, "{} ignore hw module presence change (no state change )", name() );
   }
}

void SfpPlusCtrlSm::handlePreventSfpHighPowerEnable() {
   if ( !initialized() || !toggleSfpHighPowerEnabled() ) return;
   auto const & st = *h_.xcvrStatus;
   if ( auto const * cli = xcvrConfigCli() ) {
      if ( cli->preventSfpHighPowerEnable() == st.preventSfpHighPowerEnable() ) return;
      VTRACE( tr, 5, "SFP enable high power change from {} to {}", st.preventSfpHighPowerEnable(),
              cli->preventSfpHighPowerEnable() );
      handleModAbs();
      return;
   }
   if ( !st.preventSfpHighPowerEnable() ) return;
   VTRACE( tr, 5, " SFP high power is disabled - call handleModAbs()" );
   handleModAbs();
}

// A dump of page A2h: answered at once where there is nothing more to read
// (no module, no diagnostics), otherwise read as soon as the controller can
// (at once from faulty, which is resumed afterwards).
void SfpPlusCtrlSm::handleIdEepromDumpRequest() {
   if ( !initialized() ) return;
   auto const * cli = xcvrConfigCli();
   if ( !cli || cli->idEepromDumpRequest() == 0 ) return;
   auto & st = *h_.xcvrStatus;
   auto const * id = st.sff8472IdEepromContents();
   if ( ctrlState() == S::notPresent || !id || !id->domSupported() ) {
      double const t = cli->idEepromDumpRequest();
      st.idEepromDumpTimestampIs( t );
      st.updateLastValidTime( t );
      return;
   }
   pendingIdEepromDumpRequestIs( true );
   if ( ctrlState() == S::faulty ) {
      dumpRequestedFromFaultyIs( true );
      disarmClock();
      doStateChange( S::readingEepromPageA2h );
   }
   if ( ctrlState() == S::monitoring ) armClock( 0.0 );
}

} // namespace Moduvar
