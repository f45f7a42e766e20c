#include "Interface/Interface.h"

namespace Interface {

namespace {
Vyr::TypeRegistrar< EthPhyIntfStatusDir > regEthPhyIntfStatusDir( "Interface::EthPhyIntfStatusDir" );
Vyr::TypeRegistrar< EthPhyIntfConfigDir > regEthPhyIntfConfigDir( "Interface::EthPhyIntfConfigDir" );
Vyr::TypeRegistrar< EthIntfXcvrStatusDirEntry > regEthIntfXcvrStatusDirEntry(
   "Interface::EthIntfXcvrStatusDirEntry" );
Vyr::TypeRegistrar< Capabilities::InputCapabilitiesDir > regInputCapabilitiesDir(
   "Interface::Capabilities::InputCapabilitiesDir" );
Vyr::TypeRegistrar< Autoneg::PhyAutonegStatusDir > regPhyAutonegStatusDir(
   "Interface::Autoneg::PhyAutonegStatusDir" );
} // namespace

} // namespace Interface

// The reflected fields' visits of the classes declared in Interface.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Interface {
VYR_FIELDS_VISIT( EthPhyIntfStatusDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( EthPhyIntfConfigDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( EthIntfXcvrStatusDirEntry, ETH_INTF_XCVR_STATUS_DIR_FIELDS )
} // namespace Interface
namespace Interface::Capabilities {
VYR_FIELDS_VISIT( InputCapabilitiesDir, VYR_NO_FIELDS )
} // namespace Interface::Capabilities
namespace Interface::Autoneg {
VYR_FIELDS_VISIT( PhyAutonegStatusDir, VYR_NO_FIELDS )
} // namespace Interface::Autoneg
