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
//
// Compiling costs time in the event loop, so the patterns of one file share a
// compile budget (TuningExceptionPatternCompiler). A pattern that cannot be
// compiled within it, and a pattern holding a NUL (a value never holds one),
// is set aside: it has no compiled form, and a rule holding it never matches.
#include "Xcvr/TuningException.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Moduvar {

inline constexpr std::size_t maxTuningExceptionPatternLength = 256;

// Why a pattern has no compiled form: it does not compile (RE2 syntax: no
// back-references or look-arounds), it holds a NUL, or compiling it would
// take more than the budget allows.
VYR_ENUM( TuningExceptionPatternFault, std::uint8_t, none = 0, invalid = 1, holdsNul = 2, overBudget = 3 )

// Compiles the patterns of one file. The budget is counted in units of about
// a tenth of a microsecond of compile time: every pattern compiled costs
// patternCharge, one unit per character, unicodeClassCharge per Unicode
// class it names (\p, \P: their tables are large) and instructionCharge per
// instruction of its program. One pattern's program is bounded by
// patternInstructions (RE2's memory budget); a pattern that would need more
// is over budget, and so is one longer than maxTuningExceptionPatternLength,
// one whose repetitions exceed RE2's bound, and every pattern once the
// file's budget is spent. A file of literal patterns as large as a file may
// be stays well inside it.
class TuningExceptionPatternCompiler {
 public:
   static constexpr std::uint64_t fileBudget = std::uint64_t( 1 ) << 20;
   static constexpr std::uint64_t patternInstructions = 4096;
   static constexpr std::uint64_t patternCharge = 32;
   static constexpr std::uint64_t instructionCharge = 2;
   static constexpr std::uint64_t unicodeClassCharge = 1024;

   struct Result {
      Xcvr::TuningExceptionPatternPtr pattern;  // null unless fault is none
      TuningExceptionPatternFault fault = TuningExceptionPatternFault::none;
      std::string why;  // the reason when there is a fault
   };
   Result compile( std::string_view pattern );
   // Units of the budget used so far.
   std::uint64_t spent() const { return spent_; }

 private:
   std::uint64_t spent_ = 0;
};

// One pattern on a budget of its own: the compiled pattern, or null with the
// reason in *why.
Xcvr::TuningExceptionPatternPtr compileTuningExceptionPattern( std::string_view pattern,
                                                               std::string * why );

} // namespace Moduvar
