// The shared part of the configuration machine's children.
#include "Vantrel/cmis/CmisConfigChildSm.h"

#include "Vantrel/core/XcvrAssert.h"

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

void CmisConfigChildSm::stopChecks() const {
   VANTREL_ASSERT( activeSmIs( OsfpOperSmType::configSm ),
                   "ctrlSm()->activeSm()->type() == OsfpOperSmType::configSm_" );
}

void CmisConfigChildSm::stop() {
   CmisSmTrace t( stopTraceName(), name(), 5 );
   stopChecks();
   timeMinIs( Vyr::never );
   abandonOutstandingRequest();
}

} // namespace Moduvar

// The reflected fields' visits of the classes declared in CmisConfigChildSm.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Moduvar {
VYR_FIELDS_VISIT( CmisConfigChildSm, CMIS_CONFIG_CHILD_SM_FIELDS )
} // namespace Moduvar
