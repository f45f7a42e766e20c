// libFuzzer harness: the tuning-exception CSV reader. Whatever the text, it
// returns; a file it accepts holds only rules it can use: at most the rule
// cap, every pattern compiled but those it notes as set aside, every value
// a 4-bit code or the module default, keys in line order below the number
// of lines.
#include "Vantrel/qsfp/XcvrTuningExceptionReaderSm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   std::string_view const text( reinterpret_cast< char const * >( data ), size );
   auto rules = Vyr::make< Xcvr::TuningExceptionDataBase >( "fuzz" );
   std::string why;
   std::vector< std::string > setAside;
   bool const ok = Moduvar::parseTuningExceptionCsv( text, *rules, &why, &setAside );
   if ( !ok ) {
      if ( why.rfind( "line ", 0 ) != 0 ) std::abort();
      return 0;
   }
   if ( rules->size() > Moduvar::XcvrTuningExceptionReaderSm::maxRules ) std::abort();
   auto const lines = static_cast< std::size_t >( std::count( text.begin(), text.end(), '\n' ) ) + 1;
   std::size_t uncompiled = 0;
   for ( auto const & [ key, rule ] : rules->entries() ) {
      if ( key >= lines || !rule ) std::abort();
      for ( auto const & p : rule->patterns() ) {
         if ( !p ) {
            ++uncompiled;
            continue;
         }
         p->prefixMatch( text.substr( 0, std::min< std::size_t >( text.size(), 64 ) ) );
      }
      for ( unsigned t = 0; t < 5; ++t ) {
         auto const & v = rule->laneTuningParameter().value( static_cast< Xcvr::TuningType >( t ) );
         if ( v.valid && v.moduleDefault ) std::abort();
         if ( v.valid && v.value > Moduvar::XcvrTuningExceptionReaderSm::maxTuningCode ) std::abort();
      }
   }
   if ( uncompiled != setAside.size() ) std::abort();
   return 0;
}
