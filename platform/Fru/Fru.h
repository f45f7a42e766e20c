#pragma once
// Field-replaceable units.
#include <cstdint>

namespace Fru {

// Generation of a unit's state: state of another generation is stale.
using GenerationId = std::uint32_t;

} // namespace Fru
