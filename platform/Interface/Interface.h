#pragma once
// The directories of the interface library the agent is handed.
#include "Vyr/Vyr.h"

namespace Interface {
VYR_ENTITY_CLASS( EthPhyIntfStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( EthPhyIntfConfigDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( EthIntfXcvrStatusDirEntry, Vyr::Dir, VYR_NO_FIELDS )
namespace Capabilities {
VYR_ENTITY_CLASS( InputCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
}
namespace Autoneg {
VYR_ENTITY_CLASS( PhyAutonegStatusDir, Vyr::Dir, VYR_NO_FIELDS )
}
} // namespace Interface
