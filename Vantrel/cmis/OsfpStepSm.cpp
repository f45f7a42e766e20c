#include "Vantrel/cmis/OsfpStepSm.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

OsfpStepSm::Step const * OsfpStepSm::stepOf( Hardware::UbokRequest const * req ) const {
   if ( !req ) return nullptr;
   for ( auto const & s : steps_ ) {
      if ( s.request.ptr() == req ) return &s;
   }
   return nullptr;
}

void OsfpStepSm::handleSmbusRequest() {
   if ( runEnded() ) return;
   if ( auto const * s = stepOf( outstandingRequest().ptr() ) ) s->completion();
}

bool OsfpStepSm::retryDue() {
   timeMinIs( Vyr::never );
   if ( runEnded() ) return false;
   VTRACE( moduvarSmTrace(), 0, "{} retrying previous smbus request", name() );
   return true;
}

bool OsfpStepSm::retryOutstandingStep() {
   auto const * s = stepOf( outstandingRequest().ptr() );
   if ( !s ) return false;
   s->retry();
   return true;
}

void OsfpStepSm::handBack() {
   timeMinIs( Vyr::never );
   auto * c = ctrlSm();
   if ( !c ) return;
   c->cmisSmbusTraceEnableIs( false );
   c->transition();
}

} // namespace Moduvar
