#include "LineSystem/LineSystem.h"

namespace LineSystem {

namespace {
Vyr::TypeRegistrar< LineSystemCliConfig > regLineSystemCliConfig( "LineSystem::LineSystemCliConfig" );
Vyr::TypeRegistrar< LineSystemCliConfigDir > regLineSystemCliConfigDir( "LineSystem::LineSystemCliConfigDir" );
Vyr::TypeRegistrar< LineSystemStatus > regLineSystemStatus( "LineSystem::LineSystemStatus" );
Vyr::TypeRegistrar< LineSystemStatusDir > regLineSystemStatusDir( "LineSystem::LineSystemStatusDir" );
} // namespace

} // namespace LineSystem
