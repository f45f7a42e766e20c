// The shared part of the configuration machine's children.
#include "Vantrel/cmis/CmisConfigChildSm.h"

namespace Moduvar {

bool CmisConfigChildSm::standAlone() const {
   return ctrlSm() && ctrlSm()->activeSm().ptr() == this;
}

bool CmisConfigChildSm::activeSmIs( OsfpOperSmType k ) const {
   return ctrlSm() && ctrlSm()->activeSm() && ctrlSm()->activeSm()->type() == k;
}

void CmisConfigChildSm::abandonOutstandingRequest() {
   if ( auto const & r = outstandingRequest() ) r->stateIs( Hardware::UbokRequest::completed );
}

} // namespace Moduvar
