#pragma once
// The CMIS part of the transceiver error directory: one error status per slot.
#include "Xcvr/Cmis.h"

namespace Xcvr {

#define CMIS_ERROR_DIR_FIELDS( A, P, C, E, O ) E( CmisErrorStatus, cmisErrorStatus )
VYR_ENTITY_CLASS( XcvrCmisErrorDir, Vyr::Entity, CMIS_ERROR_DIR_FIELDS )

} // namespace Xcvr
