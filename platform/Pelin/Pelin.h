#pragma once
// Base library: strings and byte strings.
#include "Vyr/ObjectBlocks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelin {
using String = std::string;
// Byte strings are made and dropped by the hundred as a module is read and
// polled (a request's operations, pages, register buffers): their storage
// comes from the object blocks, up to their largest size.
using Bytes = std::vector< std::uint8_t, Vyr::ObjectBlockAllocator< std::uint8_t > >;
} // namespace Pelin
