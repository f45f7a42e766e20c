#pragma once
// Errors the framework raises on broken invariants of its callers.
#include <stdexcept>
#include <string>

namespace Vyr {

// Raised when a member that already exists is instantiated again with other
// construction arguments.
struct ReinstantiationError : std::logic_error {
   using std::logic_error::logic_error;
};

} // namespace Vyr
