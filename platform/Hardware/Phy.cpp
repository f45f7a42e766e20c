#include "Hardware/Phy.h"

namespace Hardware::Phy {

namespace {
Vyr::TypeRegistrar< PhyCliConfigDir > regPhyCliConfigDir( "Hardware::Phy::PhyCliConfigDir" );
Vyr::TypeRegistrar< PhyCliCoherentConfig > regPhyCliCoherentConfig( "Hardware::Phy::PhyCliCoherentConfig" );
} // namespace

} // namespace Hardware::Phy
