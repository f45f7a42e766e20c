#pragma once
// The temperature configuration of the environment library.
#include "Vyr/Vyr.h"

namespace Environment::Temperature {
VYR_ENTITY_CLASS( Config, Vyr::Entity, VYR_NO_FIELDS )
} // namespace Environment::Temperature
