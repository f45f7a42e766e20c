#pragma once
// The command-line configuration directory of the PHYs.
#include "Vyr/Vyr.h"

namespace Hardware::Phy {
// The coherent configuration of one interface: its FEC encoding (0 none
// configured, 7 O-FEC, 8 C-FEC; other values name modes no CMIS module
// runs).
#define PHY_CLI_COHERENT_CONFIG_FIELDS( A, P, C, E, O ) A( std::uint8_t, fecEncoding, 0 )
VYR_ENTITY_CLASS( PhyCliCoherentConfig, Vyr::Entity, PHY_CLI_COHERENT_CONFIG_FIELDS )
// phyCliCoherentConfig: the coherent configuration by interface name.
#define PHY_CLI_CONFIG_DIR_FIELDS( A, P, C, E, O ) E( PhyCliCoherentConfig, phyCliCoherentConfig )
VYR_ENTITY_CLASS( PhyCliConfigDir, Vyr::Dir, PHY_CLI_CONFIG_DIR_FIELDS )
} // namespace Hardware::Phy
