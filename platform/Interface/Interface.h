#pragma once
// The directories of the interface library the agent is handed.
#include "Vyr/Vyr.h"

namespace Interface {
VYR_ENTITY_CLASS( EthPhyIntfStatusDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( EthPhyIntfConfigDir, Vyr::Dir, VYR_NO_FIELDS )
// The per-interface transceiver statuses; generationId: the generation of
// the publisher that last brought the collection in step.
#define ETH_INTF_XCVR_STATUS_DIR_FIELDS( A, P, C, E, O ) A( std::uint32_t, generationId, 0 )
VYR_ENTITY_CLASS( EthIntfXcvrStatusDirEntry, Vyr::Dir, ETH_INTF_XCVR_STATUS_DIR_FIELDS )
namespace Capabilities {
VYR_ENTITY_CLASS( InputCapabilitiesDir, Vyr::Dir, VYR_NO_FIELDS )
}
namespace Autoneg {
VYR_ENTITY_CLASS( PhyAutonegStatusDir, Vyr::Dir, VYR_NO_FIELDS )
}
} // namespace Interface
