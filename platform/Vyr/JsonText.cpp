#include "Vyr/JsonText.h"

#include <fmt/format.h>

#include <algorithm>

namespace Vyr {

std::size_t utf8SequenceLength( std::string_view s, std::size_t i ) {
   auto at = [ & ]( std::size_t k ) { return static_cast< unsigned char >( s[ k ] ); };
   auto cont = [ & ]( std::size_t k, unsigned lo = 0x80, unsigned hi = 0xbf ) {
      return k < s.size() && at( k ) >= lo && at( k ) <= hi;
   };
   if ( i >= s.size() ) return 0;
   unsigned const c = at( i );
   if ( c < 0x80 ) return 1;
   if ( c >= 0xc2 && c <= 0xdf ) return cont( i + 1 ) ? 2 : 0;
   if ( c >= 0xe0 && c <= 0xef ) {
      // E0: no overlong forms; ED: no surrogates.
      unsigned const lo = c == 0xe0 ? 0xa0 : 0x80;
      unsigned const hi = c == 0xed ? 0x9f : 0xbf;
      return cont( i + 1, lo, hi ) && cont( i + 2 ) ? 3 : 0;
   }
   if ( c >= 0xf0 && c <= 0xf4 ) {
      // F0: no overlong forms; F4: nothing past U+10FFFF.
      unsigned const lo = c == 0xf0 ? 0x90 : 0x80;
      unsigned const hi = c == 0xf4 ? 0x8f : 0xbf;
      return cont( i + 1, lo, hi ) && cont( i + 2 ) && cont( i + 3 ) ? 4 : 0;
   }
   return 0;
}

bool validUtf8( std::string_view s ) {
   for ( std::size_t i = 0; i < s.size(); ) {
      std::size_t const n = utf8SequenceLength( s, i );
      if ( !n ) return false;
      i += n;
   }
   return true;
}

std::string utf8Repaired( std::string_view s ) {
   std::string out;
   out.reserve( s.size() );
   for ( std::size_t i = 0; i < s.size(); ) {
      std::size_t const n = utf8SequenceLength( s, i );
      if ( n ) {
         out.append( s.substr( i, n ) );
         i += n;
      } else {
         out += "\xef\xbf\xbd";
         ++i;
      }
   }
   return out;
}

int jsonLineAt( std::string_view text, std::size_t offset ) {
   offset = std::min( offset, text.size() );
   return 1 + static_cast< int >( std::count( text.begin(), text.begin() + static_cast< std::ptrdiff_t >( offset ), '\n' ) );
}

namespace {
std::string shownChar( unsigned char c ) {
   if ( c >= 0x20 && c < 0x7f ) return fmt::format( "'{}'", static_cast< char >( c ) );
   return fmt::format( "byte 0x{:02x}", c );
}
} // namespace

std::string jsonErrorText( rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset ) {
   bool const atEnd = offset >= text.size();
   unsigned char const c = atEnd ? 0 : static_cast< unsigned char >( text[ offset ] );
   // The reader takes a NUL byte for the end of the text.
   if ( !atEnd && c == 0 && code != rapidjson::kParseErrorNone ) return "NUL byte in the text";
   switch ( code ) {
    case rapidjson::kParseErrorNone: return "no error";
    case rapidjson::kParseErrorDocumentEmpty: return "unexpected end of file";
    case rapidjson::kParseErrorDocumentRootNotSingular: return "unexpected text after the document";
    case rapidjson::kParseErrorValueInvalid:
      if ( atEnd ) return "unexpected end of file";
      return "unexpected character " + shownChar( c );
    case rapidjson::kParseErrorObjectMissName:
      return atEnd ? "unexpected end of file" : "expected a member name";
    case rapidjson::kParseErrorObjectMissColon: return "expected ':'";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return atEnd ? "unexpected end of file" : "expected ',' or '}'";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return atEnd ? "unexpected end of file" : "expected ',' or ']'";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "bad \\u escape (four hex digits needed)";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "bad \\u escape (a surrogate without its pair)";
    case rapidjson::kParseErrorStringEscapeInvalid:
      // Reported at the backslash of a bad escape, or at a raw control
      // character.
      if ( c == '\\' ) return "bad escape in a string";
      if ( c == '\n' || c == '\r' ) return "line break inside a string";
      return fmt::format( "control character 0x{:02x} inside a string (write it as \\u{:04x})", c, c );
    case rapidjson::kParseErrorStringMissQuotationMark:
      return "unterminated string";
    case rapidjson::kParseErrorStringInvalidEncoding: return "a string that is not valid UTF-8";
    case rapidjson::kParseErrorNumberTooBig: return "number too big";
    case rapidjson::kParseErrorNumberMissFraction: return "bad number: no digit after '.'";
    case rapidjson::kParseErrorNumberMissExponent: return "bad number: no digit in the exponent";
    case rapidjson::kParseErrorTermination: return "reading stopped";
    case rapidjson::kParseErrorUnspecificSyntaxError: return "syntax error";
   }
   return "syntax error";
}

} // namespace Vyr
