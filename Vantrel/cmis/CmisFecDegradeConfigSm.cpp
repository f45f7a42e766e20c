// The least coherent FEC-degrade configuration machine.
#include "Vantrel/cmis/CmisFecDegradeConfigSm.h"

#include "Vantrel/agent/XcvrAssert.h"

namespace Moduvar {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::fecDegradeConfigSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >(
                                          CmisFecDegradeConfigSm::CmisFecDegradeConfigSmIs(
                                             a.ocsd, a.ctrlSm,
                                             a.requests.empty() ? nullptr : a.requests.front() ) );
                                    } );
} // namespace

CmisFecDegradeConfigSm::CmisFecDegradeConfigSm( Vyr::Ptr< OsfpCommonSmData > const & ocsd,
                                                OsfpCtrlSm * ctrlSm,
                                                Vyr::Ptr< Hardware::UbokRequest > const & request )
      : CmisConfigChildSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::fecDegradeConfigSm );
}

Vyr::Ptr< CmisFecDegradeConfigSm > CmisFecDegradeConfigSm::CmisFecDegradeConfigSmIs(
   Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
   Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< CmisFecDegradeConfigSm >( ocsd, ctrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

void CmisFecDegradeConfigSm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   ctrlSm()->operDel( Oper::fecDegradeChange );
   exit();
}

void CmisFecDegradeConfigSm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   timeMinIs( Vyr::never );
   if ( standAlone() ) {
      if ( ended_ ) return;
      ended_ = true;
      ctrlSm()->transition();
      return;
   }
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "activeSm type is not configSm" );
   complete();
}

} // namespace Moduvar
