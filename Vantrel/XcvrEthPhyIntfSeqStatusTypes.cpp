#include "Vantrel/XcvrEthPhyIntfSeqStatusTypes.h"

namespace {
Vyr::TypeRegistrar< XcvrEthPhyIntfSeqStatusCbDir > cbDirType( "XcvrEthPhyIntfSeqStatusCbDir" );
}
