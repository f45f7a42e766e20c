// The operator's command-line configuration of a QSFP slot: attached and
// detached by the agent, each changed setting dispatched to its handler (the
// media-type override, the forced removal, the ID EEPROM dump request and
// the module-power-ignore flag).
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;

// What the command-line configuration runs: on coming, the four handlers,
// forced removal first and the dump request last; on a change, the handler
// of the setting.
using CliReactor = Vantrel::XcvrConfigCliReactor< QsfpPlusCtrlSm >;
using A = Xcvr::XcvrConfigCli::Attr;
CliReactor::Handler const cliOnArrival[] = {
   &QsfpPlusCtrlSm::handleForceModuleRemovedChanged,
   &QsfpPlusCtrlSm::handleOverrideMediaType,
   &QsfpPlusCtrlSm::handleModulePowerIgnore,
   &QsfpPlusCtrlSm::handleIdEepromDumpRequest,
};
CliReactor::OnChange const cliOnChange[] = {
   { A::overrideMediaType, &QsfpPlusCtrlSm::handleOverrideMediaType },
   { A::idEepromDumpRequest, &QsfpPlusCtrlSm::handleIdEepromDumpRequest },
   { A::forceModuleRemoved, &QsfpPlusCtrlSm::handleForceModuleRemovedChanged },
   { A::modulePowerIgnore, &QsfpPlusCtrlSm::handleModulePowerIgnore },
};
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
   } else {
      if ( !vyrXcvrConfigCli_ ) vyrXcvrConfigCli_ = CliReactor::made( this, cliOnArrival, cliOnChange );
      vyrXcvrConfigCli_->notifierIs( cli.ptr() );
   }
   tuning_.cliIs( xcvrConfigCli() );
   // The SFP behind an adapter follows the slot's command line too.
   if ( qsfpToSfpSwizzler_ && qsfpToSfpSwizzler_->sfpPlusCtrlSm() ) {
      qsfpToSfpSwizzler_->sfpPlusCtrlSm()->xcvrConfigCliIs( cli );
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
   tuning_.cliIs( nullptr );
   if ( qsfpToSfpSwizzler_ && qsfpToSfpSwizzler_->sfpPlusCtrlSm() ) qsfpToSfpSwizzler_->sfpPlusCtrlSm()->xcvrConfigCliDel();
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

// A dump of the identification pages. A polled module is dumped from the
// outstanding events of its next poll (at once in operating), one in faulty
// or one that is not polled at once; the requester sees the dump end by its
// time stamp, at once when there is no module to read.
void QsfpPlusCtrlSm::handleIdEepromDumpRequest() {
   if ( !initialized() ) return;
   QSFP_SM_TRACE( "handleIdEepromDumpRequest" );
   auto const * cli = xcvrConfigCli();
   if ( Xcvr::IdpromDump::idpromDumpConfigInvalid( cli ) ) return;
   auto & st = *h_.xcvrStatus;
   if ( st.adapterPresent() ) {
      // The module behind a QSFP-to-SFP adapter is not read from here.
      VTRACE( tr, 7, "EEPROM dump requested on swizzler {}. QSFP request = {}, SFP request = {}", name(),
              cli->idEepromDumpRequest(), 0 );
      return;
   }
   S const s = ctrlState();
   if ( s == S::notPresent ) {
      st.idEepromDumpTimestampIs( now() );
      return;
   }
   if ( s == S::faulty ) dumpRequestedFromFaultyIs( true );
   if ( !st.noMonitoring() ) {
      pendingIdEepromDumpRequestIs( true );
      if ( s == S::operating ) {
         armClock( 0.0 );
      } else if ( s == S::faulty ) {
         doChangeState( S::readingEepromPage00hLower );
      }
      return;
   }
   if ( s == S::monitoring || s == S::operating || s == S::faulty ) {
      VTRACE( tr, 7, "{} Forcing non-polling intf to read Eeprom", name() );
      doChangeState( S::readingEepromPage00hLower );
   } else {
      pendingIdEepromDumpRequestIs( true );
   }
}

// The module-power-ignore flag changed (or a configuration came): a module
// held back for power is brought up again once the budget is ignored, and
// one that no longer fits is taken down again once it is not.
void QsfpPlusCtrlSm::handleModulePowerIgnore() {
   if ( !initialized() ) return;
   auto const * cli = xcvrConfigCli();
   if ( !cli ) return;
   bool const ignore = cli->modulePowerIgnore();
   auto const & st = *h_.xcvrStatus;
   bool const valid = modulePowerValid( st.maxPowerW(), maxPowerW(), powerExempt( true ) );
   bool reinit = false;
   if ( ignore ) {
      auto const & lanes = ethNameMap();
      reinit = !lanes.empty() && h_.xcvrPowerUnsupportedCause &&
               h_.xcvrPowerUnsupportedCause->intfStatus( lanes.begin()->second );
   } else {
      // A module already refused stays refused without another bring-up.
      reinit = !valid && ctrlState() != S::xcvrRejected;
   }
   if ( reinit ) {
      VTRACE( tr, 5, "{} modulePowerIgnore flag is {}, reinitializing module", name(), ignore );
      handleModAbs();
   } else if ( !ignore ) {
      VTRACE( tr, 5, "{} modulePowerIgnore flag is {}, skipping reinitialization because module has valid power",
              name(), ignore );
   } else {
      VTRACE( tr, 5, "{} modulePowerIgnore flag is {}", name(), ignore );
   }
}

} // namespace Moduvar
