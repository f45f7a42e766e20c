#include "Redundancy/Redundancy.h"

namespace Redundancy {

namespace {
Vyr::TypeRegistrar< RedundancyStatus > regRedundancyStatus( "Redundancy::RedundancyStatus" );
} // namespace

} // namespace Redundancy

// The reflected fields' visits of the classes declared in Redundancy.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Redundancy {
VYR_FIELDS_VISIT( RedundancyStatus, VYR_NO_FIELDS )
} // namespace Redundancy
