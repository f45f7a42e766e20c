#pragma once
// The line-system library: its command-line configuration and status directories.
#include "Vyr/Vyr.h"

namespace LineSystem {
VYR_ENTITY_CLASS( LineSystemCliConfig, Vyr::Entity, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( LineSystemCliConfigDir, Vyr::Dir, VYR_NO_FIELDS )
VYR_ENTITY_CLASS( LineSystemStatusDir, Vyr::Dir, VYR_NO_FIELDS )
} // namespace LineSystem
