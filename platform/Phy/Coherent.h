#pragma once
// The status directory of the coherent PHYs.
#include "Vyr/Vyr.h"

namespace Phy::Coherent {
// Its generation is the PHY side's: the entries made in it carry it.
#define PHY_COHERENT_STATUS_DIR_FIELDS( A, P, C, E, O ) A( std::uint32_t, generation, 0 )
VYR_ENTITY_CLASS( PhyCoherentStatusDir, Vyr::Dir, PHY_COHERENT_STATUS_DIR_FIELDS )
} // namespace Phy::Coherent
