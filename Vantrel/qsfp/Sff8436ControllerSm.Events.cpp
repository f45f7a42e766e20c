// What waits for a QSFP module in operation: at most one pending write is
// started per call, in a fixed priority order, between polls. Its completion
// returns the controller to operating and calls this again.
#include "Vantrel/qsfp/Sff8436ControllerSm.h"

namespace Moduvar {

namespace {
Vyr::TraceHandle const tr( "Sff8436ControllerSm" );
using S = QsfpCtrlState;
} // namespace

// Only in operating: the bring-up states and monitoring (a module brought up
// read-only) write nothing on their own.
void QsfpPlusCtrlSm::doProcessOutstandingEvents() {
   VTRACE( tr, 9, "doProcessOutstandingEvents {}", name() );
   if ( ctrlState() != S::operating ) return;
   if ( !relluReloadUnderway() ) configuredLaneMapIs( pollLaneEnabledMap() );
   // The interrupt masks follow the flags.
   if ( doMaybeWriteIntMasks() ) return;
   // The transmitter lane map.
   if ( laneEnabledMap() != configuredLaneMap() ) {
      laneEnabledMapIs( configuredLaneMap() );
      disarmClock();
      doChangeState( S::operatingWriteControl );
      doWriteEnablePorts();
      return;
   }
   // An ID EEPROM dump, once masks and lane map are up to date.
   if ( pendingIdEepromDumpRequest() ) {
      doChangeState( S::readingEepromPage00hLower );
      return;
   }
   // Rate select and CDR control.
   if ( doCheckRateSelectConfigurationNeeded() ) {
      disarmClock();
      doChangeState( S::operatingWriteRateSelectAndCdrControl );
      doWriteRateSelectAndCdrControl();
      VTRACE( tr, 9, "{} Pending rate select and CDR control configuration.", name() );
      return;
   }
   // Tuning values.
   if ( tuning_.tuningParamsOutdated( tuningSources() ) ) {
      doChangeState( S::operatingWriteTuningValue );
      VTRACE( tr, 9, "{} Writing tuning values into EEprom", name() );
      doWriteTuningValues();
      tuning_.doUpdateLastSlotTuningParams( tuningSources() );
      return;
   }
   // Low power. A module that skipped the initial control writes (flat
   // memory) still has its low-power pin asserted; an overheating module is
   // put into low power and stays there while it overheats, and while an
   // active interface of it is still error-disabled for overheating.
   if ( h_.configRt->lpMode() ) {
      if ( h_.xcvrStatus->xcvrOverheating() ) return;
      if ( overheatErrDisabledIntfActive() ) return;
      h_.configRt->lpModeIs( false );
      doChangeState( S::operatingWriteLpModeEeprom );
      doWriteLpModeEeprom( false );
      VTRACE( tr, 1, "{}: Disabling lpMode.", name() );
   } else if ( h_.xcvrStatus->xcvrOverheating() ) {
      h_.configRt->lpModeIs( true );
      doChangeState( S::operatingWriteLpModeEeprom );
      doWriteLpModeEeprom( true );
      VTRACE( tr, 1, "{}: Enabling lpMode.", name() );
   }
}

bool QsfpPlusCtrlSm::overheatErrDisabledIntfActive() const {
   if ( !h_.xcvrConfig || !h_.overheatCauseStatus ) return false;
   for ( auto const & [ lane, intf ] : h_.xcvrConfig->intfNameMap() ) {
      auto const * r = intfStatusReactor( Quilo::IntfId( intf ) );
      auto const & phy = r ? r->ethPhyIntfStatus() : Vyr::Ptr< Interface::EthPhyIntfStatus const >();
      if ( phy && phy->active() && h_.overheatCauseStatus->intfStatus( intf ) ) return true;
   }
   return false;
}

// A module whose media type rests on the bit-7 setting is identified again.
void QsfpPlusCtrlSm::handleEthComplianceIsBit7Psm4() {
   if ( !initialized() ) return;
   VTRACE( tr, 5, "Handling Psm4 config for {}", name() );
   if ( h_.xcvrStatus->presence() != Xcvr::XcvrPresence::xcvrPresent ) return;
   bool const c7 = h_.xcvrStatus->sff8436IdEepromContents().byte( 131 ) & 0x80;
   bool const bit7IsPsm4 = h_.xgc && h_.xgc->ethComplianceBit7IsPsm4();
   if ( h_.xcvrStatus->mediaTypeCode() == Xcvr::qsfpMediaTypeUnknownPsm4 || ( !bit7IsPsm4 && c7 ) ) {
      VTRACE( tr, 5, "Handling unknown/psm4 change for QSFP {}", name() );
      handleModAbs();
   }
}

} // namespace Moduvar
