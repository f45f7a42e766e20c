#pragma once
// The status entity of the redundancy library.
#include "Vyr/Vyr.h"

namespace Redundancy {
VYR_ENTITY_CLASS( RedundancyStatus, Vyr::Entity, VYR_NO_FIELDS )
} // namespace Redundancy
