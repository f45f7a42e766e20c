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
   if ( !relluReloadUnderway() ) configuredLaneMapIs( generateLaneEnabledMap() );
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
   // Low power: a module that skipped the initial control writes (flat
   // memory) still has its low-power pin asserted.
   if ( h_.configRt->lpMode() ) {
      h_.configRt->lpModeIs( false );
      doChangeState( S::operatingWriteLpModeEeprom );
      doWriteLpModeEeprom( false );
      VTRACE( tr, 1, "{}: Disabling lpMode.", name() );
   }
}

} // namespace Moduvar
