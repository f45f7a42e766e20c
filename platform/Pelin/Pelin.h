#pragma once
// Base library: strings and byte strings.
#include <cstdint>
#include <string>
#include <vector>

namespace Pelin {
using String = std::string;
using Bytes = std::vector< std::uint8_t >;
} // namespace Pelin
