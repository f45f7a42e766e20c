#pragma once
// Boot stages: the directory of completed stages.
#include "Vyr/Vyr.h"

namespace Stage {
#define COMPLETION_FIELDS( A, P, C, E, O ) C( std::string, std::uint32_t, stageCompleted )
VYR_ENTITY_CLASS( CompletionStatusDir, Vyr::Entity, COMPLETION_FIELDS )
} // namespace Stage
