#include "Interface/EthPhyIntfSeqStatus.h"

namespace {
Vyr::TypeRegistrar< Interface::EthPhyIntfSeqStatus > ethPhyIntfSeqStatusType(
   "Interface::EthPhyIntfSeqStatus" );
Vyr::TypeRegistrar< Interface::EthPhyIntfSeqStatusDirEntry > ethPhyIntfSeqStatusDirEntryType(
   "Interface::EthPhyIntfSeqStatusDirEntry" );
}
