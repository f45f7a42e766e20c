#include "Vantrel/qsfp/TuningExceptionPattern.h"

#include <re2/re2.h>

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

re2::RE2::Options options() {
   re2::RE2::Options o;
   o.set_encoding( re2::RE2::Options::EncodingLatin1 );
   o.set_log_errors( false );
   // A pattern of at most 256 characters needs far less; the bound keeps a
   // pathological one from taking memory.
   o.set_max_mem( 1 << 20 );
   return o;
}

} // namespace

Xcvr::TuningExceptionPatternPtr compileTuningExceptionPattern( std::string_view pattern,
                                                               std::string * why ) {
   if ( pattern.size() > maxTuningExceptionPatternLength ) {
      if ( why ) {
         *why = "it is longer than " + std::to_string( maxTuningExceptionPatternLength ) + " characters";
      }
      return nullptr;
   }
   // The start anchor is put before the pattern as it stands, so that it binds
   // to the first alternative only: "A|B" is "^A" or "B" anywhere.
   std::string const anchored = "^" + std::string( pattern );
   auto re = std::make_unique< re2::RE2 >( re2::StringPiece( anchored.data(), anchored.size() ), options() );
   if ( !re->ok() ) {
      if ( why ) *why = re->error();
      return nullptr;
   }
   return std::make_shared< Re2Pattern >( std::move( re ) );
}

} // namespace Moduvar
