#include "Hardware/Phy.h"

namespace Hardware::Phy {

namespace {
Vyr::TypeRegistrar< PhyCliConfigDir > regPhyCliConfigDir( "Hardware::Phy::PhyCliConfigDir" );
} // namespace

} // namespace Hardware::Phy
