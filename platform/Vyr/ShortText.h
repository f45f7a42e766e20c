#pragma once
// Whether two texts of the same length n are the same, in a few word
// compares and without a call: for the short names the look-ups keep
// (entity names, attribute names; any n, best up to 31).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vyr {

inline bool sameShortText( char const * a, char const * b, std::size_t n ) {
   auto const word = []( char const * p ) {
      std::uint64_t w;
      std::memcpy( &w, p, sizeof w );
      return w;
   };
   auto const half = []( char const * p ) {
      std::uint32_t w;
      std::memcpy( &w, p, sizeof w );
      return w;
   };
   if ( n >= 8 ) {
      for ( std::size_t i = 0; i + 8 < n; i += 8 ) {
         if ( word( a + i ) != word( b + i ) ) return false;
      }
      return word( a + n - 8 ) == word( b + n - 8 );
   }
   if ( n >= 4 ) return half( a ) == half( b ) && half( a + n - 4 ) == half( b + n - 4 );
   return n == 0 || ( a[ 0 ] == b[ 0 ] && a[ n / 2 ] == b[ n / 2 ] && a[ n - 1 ] == b[ n - 1 ] );
}

} // namespace Vyr
