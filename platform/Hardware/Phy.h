#pragma once
// The command-line configuration directory of the PHYs.
#include "Vyr/Vyr.h"

namespace Hardware::Phy {
VYR_ENTITY_CLASS( PhyCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )
} // namespace Hardware::Phy
