#include "Phy/Coherent.h"

namespace Phy::Coherent {

namespace {
Vyr::TypeRegistrar< PhyCoherentStatusDir > regPhyCoherentStatusDir( "Phy::Coherent::PhyCoherentStatusDir" );
} // namespace

} // namespace Phy::Coherent

// The reflected fields' visits of the classes declared in Coherent.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Phy::Coherent {
VYR_FIELDS_VISIT( PhyCoherentStatusDir, PHY_COHERENT_STATUS_DIR_FIELDS )
} // namespace Phy::Coherent
