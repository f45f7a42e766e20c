#include "Xcvr/ErrorDir.h"

namespace {
Vyr::TypeRegistrar< Xcvr::XcvrCmisErrorDir > cmisErrorDirType( "Xcvr::XcvrCmisErrorDir" );
}
