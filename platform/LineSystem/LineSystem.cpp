#include "LineSystem/LineSystem.h"

namespace LineSystem {

namespace {
Vyr::TypeRegistrar< LineSystemCliConfig > regLineSystemCliConfig( "LineSystem::LineSystemCliConfig" );
Vyr::TypeRegistrar< LineSystemCliConfigDir > regLineSystemCliConfigDir( "LineSystem::LineSystemCliConfigDir" );
Vyr::TypeRegistrar< LineSystemStatus > regLineSystemStatus( "LineSystem::LineSystemStatus" );
Vyr::TypeRegistrar< LineSystemStatusDir > regLineSystemStatusDir( "LineSystem::LineSystemStatusDir" );
} // namespace

} // namespace LineSystem

// The reflected fields' visits of the classes declared in LineSystem.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace LineSystem {
VYR_FIELDS_VISIT( LineSystemCliConfig, LINE_SYSTEM_CLI_CONFIG_FIELDS )
VYR_FIELDS_VISIT( LineSystemCliConfigDir, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( LineSystemStatus, LINE_SYSTEM_STATUS_FIELDS )
VYR_FIELDS_VISIT( LineSystemStatusDir, LINE_SYSTEM_STATUS_DIR_FIELDS )
} // namespace LineSystem
