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
