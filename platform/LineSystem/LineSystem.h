#pragma once
// The line-system library: its command-line configuration and status directories.
#include "Vyr/Vyr.h"

namespace LineSystem {

// One amplifier of a pluggable line-system module: whether its data path is
// to be powered up, and whether its transmitter is to be kept off.
struct ControlPathConfig {
#define CONTROL_PATH_CONFIG_FIELDS( A )                                           \
   A( bool, enabled, false )                                                      \
   A( bool, txDisable, false )
   VYR_STRUCT_FIELDS( ControlPathConfig, CONTROL_PATH_CONFIG_FIELDS )
};

// The configuration of a port's line-system module: its booster and its
// pre-amplifier.
#define LINE_SYSTEM_CLI_CONFIG_FIELDS( A, P, C, E, O )                            \
   A( ControlPathConfig, booster, {} )                                            \
   A( ControlPathConfig, preAmp, {} )
VYR_ENTITY_CLASS( LineSystemCliConfig, Vyr::Entity, LINE_SYSTEM_CLI_CONFIG_FIELDS )
VYR_ENTITY_CLASS( LineSystemCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( LineSystemStatusDir, Vyr::Dir, VYR_NO_FIELDS )
} // namespace LineSystem
