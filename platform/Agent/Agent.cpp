#include "Agent/Agent.h"

namespace Agent {

namespace {
Vyr::TypeRegistrar< StartupStatus > regStartupStatus( "Agent::StartupStatus" );
Vyr::TypeRegistrar< StartupModeConfig > regStartupModeConfig( "Agent::StartupModeConfig" );
Vyr::TypeRegistrar< StartupModeStatus > regStartupModeStatus( "Agent::StartupModeStatus" );
} // namespace

} // namespace Agent
