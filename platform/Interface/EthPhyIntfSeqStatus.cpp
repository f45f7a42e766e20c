#include "Interface/EthPhyIntfSeqStatus.h"

namespace {
Vyr::TypeRegistrar< Interface::EthPhyIntfSeqStatus > ethPhyIntfSeqStatusType(
   "Interface::EthPhyIntfSeqStatus" );
Vyr::TypeRegistrar< Interface::EthPhyIntfSeqStatusDirEntry > ethPhyIntfSeqStatusDirEntryType(
   "Interface::EthPhyIntfSeqStatusDirEntry" );
}

// The reflected fields' visits of the classes declared in EthPhyIntfSeqStatus.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Interface {
VYR_FIELDS_VISIT( EthPhyIntfSeqStatus, ETH_PHY_INTF_SEQ_STATUS_FIELDS )
VYR_FIELDS_VISIT( EthPhyIntfSeqStatusDirEntry, ETH_PHY_INTF_SEQ_STATUS_DIR_ENTRY_FIELDS )
} // namespace Interface
