#include "Agent/Agent.h"

namespace Agent {

namespace {
Vyr::TypeRegistrar< StartupStatus > regStartupStatus( "Agent::StartupStatus" );
Vyr::TypeRegistrar< StartupModeConfig > regStartupModeConfig( "Agent::StartupModeConfig" );
Vyr::TypeRegistrar< StartupModeStatus > regStartupModeStatus( "Agent::StartupModeStatus" );
} // namespace

} // namespace Agent

// The reflected fields' visits of the classes declared in Agent.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Agent {
VYR_FIELDS_VISIT( StartupStatus, VYR_NO_FIELDS )
VYR_FIELDS_VISIT( StartupModeConfig, STARTUP_MODE_CONFIG_FIELDS )
VYR_FIELDS_VISIT( StartupModeStatus, STARTUP_MODE_STATUS_FIELDS )
} // namespace Agent
