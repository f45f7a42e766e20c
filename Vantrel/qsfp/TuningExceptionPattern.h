#pragma once
// The patterns of tuning-exception rules, compiled once when a file is read
// and matched in time linear in the value (RE2: no backtracking), so that no
// rule file can stall the event loop however its patterns are written.
//
// A pattern is the expression "^" followed by the pattern, searched for in the
// value: it matches at the value's start and the rest of the value may stay
// unmatched ("ACME" matches "ACME CORP", not "MY ACME"; an empty pattern
// matches every value). The anchor binds to the first alternative only, as
// rule files written for the start anchor expect: "A|B" matches values that
// start with A and values that hold B anywhere. The value is taken up to its
// first NUL. Patterns and values are bytes (Latin-1), as module memory is.
#include "Xcvr/TuningException.h"

#include <string>
#include <string_view>

namespace Moduvar {

inline constexpr std::size_t maxTuningExceptionPatternLength = 256;

// The compiled pattern, or null with the reason in *why: a pattern longer than
// maxTuningExceptionPatternLength, or one that does not compile (RE2 syntax:
// no back-references or look-arounds).
Xcvr::TuningExceptionPatternPtr compileTuningExceptionPattern( std::string_view pattern,
                                                               std::string * why );

} // namespace Moduvar
