#pragma once
// Agent start-up: its status and the start-up mode the platform gives it.
#include "Vyr/Vyr.h"

namespace Agent {
VYR_ENTITY_CLASS( StartupStatus, Vyr::Entity, VYR_NO_FIELDS )
#define STARTUP_MODE_CONFIG_FIELDS( A, P, C, E, O ) A( bool, startupComplete, false )
VYR_ENTITY_CLASS( StartupModeConfig, Vyr::Entity, STARTUP_MODE_CONFIG_FIELDS )
#define STARTUP_MODE_STATUS_FIELDS( A, P, C, E, O ) A( std::uint8_t, startupMode, 0 )
VYR_ENTITY_CLASS( StartupModeStatus, Vyr::Entity, STARTUP_MODE_STATUS_FIELDS )
} // namespace Agent
