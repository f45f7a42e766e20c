// The least transmitter output power machine.
#include "Vantrel/cmis/CmisTxOutputPowerSm.h"

#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

CmisTxOutputPowerSm::CmisTxOutputPowerSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                          OsfpCtrlSm * ctrlSm,
                                          Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::txOutputPowerSm );
}

Vyr::Ptr< CmisTxOutputPowerSm > CmisTxOutputPowerSm::CmisTxOutputPowerSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisTxOutputPowerSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

bool CmisTxOutputPowerSm::underParent() const {
   return activeSmIs( OsfpOperSmType::configSm ) || activeSmIs( OsfpOperSmType::txConfigSm );
}

void CmisTxOutputPowerSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::txOutputPowerChange );
   exit();
}

void CmisTxOutputPowerSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   if ( standAlone() ) return;
   VANTREL_ASSERT( underParent(), "activeSm type is not configSm or txConfigSm" );
   complete();
}

void CmisTxOutputPowerSm::stopChecks() const {
   VANTREL_ASSERT( underParent(), "activeSm type is not configSm or txConfigSm" );
}

} // namespace Moduvar
