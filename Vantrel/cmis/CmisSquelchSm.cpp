// The least receiver squelch machine.
#include "Vantrel/cmis/CmisSquelchSm.h"

#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

CmisSquelchSm::CmisSquelchSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                              Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::squelchSm );
}

Vyr::Ptr< CmisSquelchSm > CmisSquelchSm::CmisSquelchSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisSquelchSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

void CmisSquelchSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::squelchChange );
   exit();
}

void CmisSquelchSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
   complete();
}

} // namespace Moduvar
