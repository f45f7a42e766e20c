// The least loopback machine.
#include "Vantrel/cmis/CmisLoopbackSm.h"

namespace Moduvar::CmisLoopback {

using Oper = OsfpOper::OsfpOperation;

namespace {
OsfpSubSmRegistrar const registrar( OsfpOperSmType::loopbackConfigSm,
                                    []( OsfpSubSmArgs const & a ) {
                                       return Vyr::Ptr< OsfpBaseSm >( Sm::SmIs(
                                          a.ocsd, a.ctrlSm, a.ctrlSm,
                                          a.requests.empty() ? nullptr : a.requests.front() ) );
                                    } );
} // namespace

Sm::Sm( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm, IOsfpCtrlSm * iCtrlSm,
        Vyr::Ptr< Hardware::UbokRequest > const & request )
      : OsfpBaseSm( ocsd, ctrlSm ), request_( request ) {
   typeIs( OsfpOperSmType::loopbackConfigSm );
   iCtrlSmIs( iCtrlSm );
}

Vyr::Ptr< Sm > Sm::SmIs( Vyr::Ptr< OsfpCommonSmData > const & ocsd, OsfpCtrlSm * ctrlSm,
                         IOsfpCtrlSm * iCtrlSm, Vyr::Ptr< Hardware::UbokRequest > const & request ) {
   auto m = Vyr::make< Sm >( ocsd, ctrlSm, iCtrlSm, request );
   m->hasNotificationActiveIs( true );
   return m;
}

void Sm::enter() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( iCtrlSm() ) iCtrlSm()->delOper( Oper::loopbackConfig );
   exit();
}

void Sm::exit() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   if ( ended_ ) return;
   ended_ = true;
   timeMinIs( Vyr::never );
   if ( request_ ) request_->stateIs( Hardware::UbokRequest::completed );
   if ( iCtrlSm() ) iCtrlSm()->doTransition();
}

void Sm::handleEvent() {
   CmisSmTrace t( __PRETTY_FUNCTION__, name(), 5 );
   auto * c = iCtrlSm();
   if ( !c ) return;
   if ( c->hasOper( Oper::modulePresenceChange ) || c->hasOper( Oper::reinitialize ) ||
        c->hasOper( Oper::faulty ) ) {
      exit();
   }
}

} // namespace Moduvar::CmisLoopback
