#include "Phy/Coherent.h"

namespace Phy::Coherent {

namespace {
Vyr::TypeRegistrar< PhyCoherentStatusDir > regPhyCoherentStatusDir( "Phy::Coherent::PhyCoherentStatusDir" );
} // namespace

} // namespace Phy::Coherent
