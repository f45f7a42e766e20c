#pragma once
// The status directory of the coherent PHYs.
#include "Vyr/Vyr.h"

namespace Phy::Coherent {
VYR_ENTITY_CLASS( PhyCoherentStatusDir, Vyr::Dir, VYR_NO_FIELDS )
} // namespace Phy::Coherent
