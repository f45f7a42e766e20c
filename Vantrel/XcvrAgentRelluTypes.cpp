#include "Vantrel/XcvrAgentRelluTypes.h"

namespace {
Vyr::TypeRegistrar< XcvrAgentRelluReloadStatus > relluReloadType( "XcvrAgentRelluReloadStatus" );
}
