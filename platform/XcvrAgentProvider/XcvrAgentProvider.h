#pragma once
// The provider entity of the transceiver agent.
#include "Vyr/Vyr.h"

namespace XcvrAgentProvider {
VYR_ENTITY_CLASS( Provider, Vyr::Entity, VYR_NO_FIELDS )
} // namespace XcvrAgentProvider
