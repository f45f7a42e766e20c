#include "Redundancy/Redundancy.h"

namespace Redundancy {

namespace {
Vyr::TypeRegistrar< RedundancyStatus > regRedundancyStatus( "Redundancy::RedundancyStatus" );
} // namespace

} // namespace Redundancy
