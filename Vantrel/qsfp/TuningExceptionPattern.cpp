#include "Vantrel/qsfp/TuningExceptionPattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <memory>

namespace Moduvar {

namespace {

class Re2Pattern : public Xcvr::TuningExceptionPattern {
 public:
   explicit Re2Pattern( std::unique_ptr< re2::RE2 > re ) : re_( std::move( re ) ) {}
   bool prefixMatch( std::string_view value ) const override {
      auto nul = value.find( '\0' );
      if ( nul != std::string_view::npos ) value = value.substr( 0, nul );
      re2::StringPiece text( value.data(), value.size() );
      return re_->Match( text, 0, text.size(), re2::RE2::UNANCHORED, nullptr, 0 );
   }

 private:
   std::unique_ptr< re2::RE2 > re_;
};

// RE2 gives two thirds of its memory budget to the program it compiles, at
// about 8 bytes an instruction while compiling, after a small fixed part; the
// rest goes to the matcher's cache.
std::int64_t memoryFor( std::uint64_t instructions ) {
   return 1024 + 12 * static_cast< std::int64_t >( instructions );
}

re2::RE2::Options options( std::uint64_t instructions ) {
   re2::RE2::Options o;
   o.set_encoding( re2::RE2::Options::EncodingLatin1 );
   o.set_log_errors( false );
   o.set_max_mem( memoryFor( instructions ) );
   return o;
}

// Unicode classes the pattern names (\pL, \p{Greek}, \PN): each builds its
// class from a large table. An escaped backslash names none.
std::uint64_t unicodeClasses( std::string_view pattern ) {
   std::uint64_t n = 0;
   for ( std::size_t i = 0; i + 1 < pattern.size(); ++i ) {
      if ( pattern[ i ] != '\\' ) continue;
      ++i;
      if ( pattern[ i ] == 'p' || pattern[ i ] == 'P' ) ++n;
   }
   return n;
}

} // namespace

TuningExceptionPatternCompiler::Result TuningExceptionPatternCompiler::compile( std::string_view pattern ) {
   using Fault = TuningExceptionPatternFault;
   if ( pattern.find( '\0' ) != std::string_view::npos ) {
      return { nullptr, Fault::holdsNul, "it holds a NUL character" };
   }
   if ( pattern.size() > maxTuningExceptionPatternLength ) {
      return { nullptr, Fault::overBudget,
               "it is longer than " + std::to_string( maxTuningExceptionPatternLength ) + " characters" };
   }
   std::uint64_t const charge = patternCharge + pattern.size() + unicodeClassCharge * unicodeClasses( pattern );
   if ( charge > fileBudget - spent_ ) {
      spent_ = fileBudget;
      return { nullptr, Fault::overBudget, "the file's patterns have used up their compile budget" };
   }
   spent_ += charge;
   std::uint64_t const allowed = std::min( patternInstructions, ( fileBudget - spent_ ) / instructionCharge );
   // The start anchor is put before the pattern as it stands, so that it binds
   // to the first alternative only: "A|B" is "^A" or "B" anywhere.
   std::string const anchored = "^" + std::string( pattern );
   auto re = std::make_unique< re2::RE2 >( re2::StringPiece( anchored.data(), anchored.size() ), options( allowed ) );
   if ( re->ok() ) {
      auto const instructions = static_cast< std::uint64_t >( std::max( re->ProgramSize(), 0 ) );
      spent_ += std::min( instructionCharge * instructions, fileBudget - spent_ );
      return { std::make_shared< Re2Pattern >( std::move( re ) ), Fault::none, {} };
   }
   switch ( re->error_code() ) {
    case re2::RE2::ErrorPatternTooLarge:
      // Compiled up to what it was allowed.
      spent_ += instructionCharge * allowed;
      return { nullptr, Fault::overBudget,
               allowed < patternInstructions
                  ? std::string( "the file's patterns have used up their compile budget" )
                  : "its program would be larger than " + std::to_string( patternInstructions ) +
                       " instructions" };
    case re2::RE2::ErrorRepeatSize:
      // A count above 1000, also as the product of nested counts. (Counts
      // out of order, the other case, need a comma, which no column holds.)
      return { nullptr, Fault::overBudget, "its repetition is beyond the bound: " + re->error() };
    default: return { nullptr, Fault::invalid, re->error() };
   }
}

Xcvr::TuningExceptionPatternPtr compileTuningExceptionPattern( std::string_view pattern, std::string * why ) {
   TuningExceptionPatternCompiler compiler;
   auto r = compiler.compile( pattern );
   if ( !r.pattern && why ) *why = r.why;
   return r.pattern;
}

} // namespace Moduvar
