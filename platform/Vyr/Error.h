#pragma once
// Errors the framework raises on broken invariants of its callers.
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vyr {

// A run of characters to parse.
using CharRange = std::string_view;

// Raised when a member that already exists is instantiated again with other
// construction arguments.
struct ReinstantiationError : std::logic_error {
   using std::logic_error::logic_error;
};

// Raised when an instantiating operation is handed an empty object it needs;
// the message names the argument.
struct NullArgumentError : std::invalid_argument {
   using std::invalid_argument::invalid_argument;
};

// Raised when a text names a value outside its type's range; the message
// names the attribute.
struct RangeException : std::out_of_range {
   using std::out_of_range::out_of_range;
};

} // namespace Vyr
