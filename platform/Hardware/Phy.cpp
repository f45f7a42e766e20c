#include "Hardware/Phy.h"

namespace Hardware::Phy {

namespace {
Vyr::TypeRegistrar< PhyCliConfigDir > regPhyCliConfigDir( "Hardware::Phy::PhyCliConfigDir" );
Vyr::TypeRegistrar< PhyCliCoherentConfig > regPhyCliCoherentConfig( "Hardware::Phy::PhyCliCoherentConfig" );
} // namespace

} // namespace Hardware::Phy

// The reflected fields' visits of the classes declared in Phy.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Hardware::Phy {
VYR_FIELDS_VISIT( PhyCliCoherentConfig, PHY_CLI_COHERENT_CONFIG_FIELDS )
VYR_FIELDS_VISIT( PhyCliConfigDir, PHY_CLI_CONFIG_DIR_FIELDS )
} // namespace Hardware::Phy
