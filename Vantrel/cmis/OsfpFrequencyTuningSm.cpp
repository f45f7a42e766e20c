// The least laser frequency tuning machine.
#include "Vantrel/cmis/OsfpFrequencyTuningSm.h"

#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

OsfpFrequencyTuningSm::OsfpFrequencyTuningSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                              OsfpCtrlSm * ctrlSm,
                                              Request const & frequencyTuningReadConfigRequest,
                                              Request const & dataPathDeinitRequest,
                                              Request const & dataPathDeinitStateReadRequest,
                                              Request const & frequencyTuningRequest )
      : CmisConfigChildSm( ocsd, ctrlSm ), readConfigRequest_( frequencyTuningReadConfigRequest ),
        deinitRequest_( dataPathDeinitRequest ),
        deinitStateReadRequest_( dataPathDeinitStateReadRequest ),
        tuningRequest_( frequencyTuningRequest ) {
   typeIs( OsfpOperSmType::frequencyTuningSm );
}

Vyr::Ptr< OsfpFrequencyTuningSm > OsfpFrequencyTuningSm::OsfpFrequencyTuningSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Request const & frequencyTuningReadConfigRequest, Request const & dataPathDeinitRequest,
   Request const & dataPathDeinitStateReadRequest, Request const & frequencyTuningRequest ) {
   auto m = Vyr::make< OsfpFrequencyTuningSm >( ocsd, ctrlSm, frequencyTuningReadConfigRequest,
                                                dataPathDeinitRequest,
                                                dataPathDeinitStateReadRequest,
                                                frequencyTuningRequest );
   m->hasNotificationActiveIs( true );
   return m;
}

void OsfpFrequencyTuningSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::frequencyTuningChange );
   // Nothing to program yet: the configured frequency counts as applied.
   if ( activeSmIs( OsfpOperSmType::configSm ) ) successIs( true );
   exit();
}

void OsfpFrequencyTuningSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   if ( standAlone() ) {
      VANTREL_ASSERT( !ctrlSm()->cmisConfigSm(), "!ctrlSm()->cmisConfigSm()" );
      completedIs( true );
      ctrlSm()->transition();
      return;
   }
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   complete();
}

} // namespace Moduvar
