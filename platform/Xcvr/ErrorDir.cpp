#include "Xcvr/ErrorDir.h"

namespace {
Vyr::TypeRegistrar< Xcvr::XcvrCmisErrorDir > cmisErrorDirType( "Xcvr::XcvrCmisErrorDir" );
}

// The reflected fields' visits of the classes declared in ErrorDir.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Xcvr {
VYR_FIELDS_VISIT( XcvrCmisErrorDir, CMIS_ERROR_DIR_FIELDS )
} // namespace Xcvr
