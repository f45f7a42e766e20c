#include "host/Json.h"

#include <cstdlib>

namespace VantrelHost {

JsonValue const * JsonValue::get( std::string const & key ) const {
   for ( auto const & [ k, v ] : members ) {
      if ( k == key ) return &v;
   }
   return nullptr;
}

char const * JsonValue::typeName( Type t ) {
   switch ( t ) {
    case Type::null: return "null";
    case Type::boolean: return "a boolean";
    case Type::number: return "a number";
    case Type::string: return "a string";
    case Type::array: return "an array";
    case Type::object: return "an object";
   }
   return "?";
}

namespace {

class Parser {
 public:
   explicit Parser( std::string const & t ) : t_( t ) {}

   std::optional< JsonValue > run( std::string * error ) {
      JsonValue v;
      bool ok = value( v, 0 );
      if ( ok ) {
         ws();
         if ( pos_ != t_.size() ) ok = fail( "unexpected text after the document" );
      }
      if ( !ok ) {
         if ( error ) *error = std::to_string( errLine_ ) + ": " + err_;
         return std::nullopt;
      }
      return v;
   }

 private:
   bool fail( std::string const & m ) {
      if ( err_.empty() ) {
         err_ = m;
         errLine_ = line_;
      }
      return false;
   }
   void ws() {
      while ( pos_ < t_.size() ) {
         char c = t_[ pos_ ];
         if ( c == '\n' ) ++line_;
         if ( c == ' ' || c == '\t' || c == '\n' || c == '\r' ) ++pos_;
         else break;
      }
   }
   bool value( JsonValue & v, int depth ) {
      if ( depth > 64 ) return fail( "nesting too deep" );
      ws();
      if ( pos_ >= t_.size() ) return fail( "unexpected end of file" );
      v.line = line_;
      char c = t_[ pos_ ];
      if ( c == '{' ) return object( v, depth );
      if ( c == '[' ) return array( v, depth );
      if ( c == '"' ) {
         v.type = JsonValue::Type::string;
         return string( v.str );
      }
      if ( c == '-' || ( c >= '0' && c <= '9' ) ) return number( v );
      if ( t_.compare( pos_, 4, "true" ) == 0 ) { pos_ += 4; v.type = JsonValue::Type::boolean; v.b = true; return true; }
      if ( t_.compare( pos_, 5, "false" ) == 0 ) { pos_ += 5; v.type = JsonValue::Type::boolean; return true; }
      if ( t_.compare( pos_, 4, "null" ) == 0 ) { pos_ += 4; return true; }
      return fail( std::string( "unexpected character '" ) + c + "'" );
   }
   bool object( JsonValue & v, int depth ) {
      v.type = JsonValue::Type::object;
      ++pos_;
      ws();
      if ( pos_ < t_.size() && t_[ pos_ ] == '}' ) { ++pos_; return true; }
      for ( ;; ) {
         ws();
         if ( pos_ >= t_.size() || t_[ pos_ ] != '"' ) return fail( "expected a member name" );
         std::string key;
         if ( !string( key ) ) return false;
         ws();
         if ( pos_ >= t_.size() || t_[ pos_ ] != ':' ) return fail( "expected ':'" );
         ++pos_;
         JsonValue m;
         if ( !value( m, depth + 1 ) ) return false;
         v.members.emplace_back( std::move( key ), std::move( m ) );
         ws();
         if ( pos_ < t_.size() && t_[ pos_ ] == ',' ) { ++pos_; continue; }
         if ( pos_ < t_.size() && t_[ pos_ ] == '}' ) { ++pos_; return true; }
         return fail( "expected ',' or '}'" );
      }
   }
   bool array( JsonValue & v, int depth ) {
      v.type = JsonValue::Type::array;
      ++pos_;
      ws();
      if ( pos_ < t_.size() && t_[ pos_ ] == ']' ) { ++pos_; return true; }
      for ( ;; ) {
         JsonValue m;
         if ( !value( m, depth + 1 ) ) return false;
         v.items.push_back( std::move( m ) );
         ws();
         if ( pos_ < t_.size() && t_[ pos_ ] == ',' ) { ++pos_; continue; }
         if ( pos_ < t_.size() && t_[ pos_ ] == ']' ) { ++pos_; return true; }
         return fail( "expected ',' or ']'" );
      }
   }
   bool string( std::string & out ) {
      ++pos_;
      while ( pos_ < t_.size() ) {
         char c = t_[ pos_++ ];
         if ( c == '"' ) return true;
         if ( c == '\n' ) return fail( "line break inside a string" );
         if ( c == '\\' ) {
            if ( pos_ >= t_.size() ) break;
            char e = t_[ pos_++ ];
            switch ( e ) {
             case 'n': out += '\n'; break;
             case 't': out += '\t'; break;
             case 'r': out += '\r'; break;
             case 'b': out += '\b'; break;
             case 'f': out += '\f'; break;
             case '/': out += '/'; break;
             case '\\': out += '\\'; break;
             case '"': out += '"'; break;
             case 'u': {
                if ( pos_ + 4 > t_.size() ) return fail( "bad \\u escape" );
                char * end = nullptr;
                std::string hex = t_.substr( pos_, 4 );
                long cp = std::strtol( hex.c_str(), &end, 16 );
                if ( end != hex.c_str() + 4 ) return fail( "bad \\u escape" );
                pos_ += 4;
                if ( cp < 0x80 ) out += static_cast< char >( cp );
                else if ( cp < 0x800 ) {
                   out += static_cast< char >( 0xc0 | ( cp >> 6 ) );
                   out += static_cast< char >( 0x80 | ( cp & 0x3f ) );
                } else {
                   out += static_cast< char >( 0xe0 | ( cp >> 12 ) );
                   out += static_cast< char >( 0x80 | ( ( cp >> 6 ) & 0x3f ) );
                   out += static_cast< char >( 0x80 | ( cp & 0x3f ) );
                }
                break;
             }
             default: return fail( "bad escape in a string" );
            }
            continue;
         }
         out += c;
      }
      return fail( "unterminated string" );
   }
   bool number( JsonValue & v ) {
      std::size_t start = pos_;
      if ( t_[ pos_ ] == '-' ) ++pos_;
      while ( pos_ < t_.size() && ( isdigit( static_cast< unsigned char >( t_[ pos_ ] ) ) ||
                                    t_[ pos_ ] == '.' || t_[ pos_ ] == 'e' || t_[ pos_ ] == 'E' ||
                                    t_[ pos_ ] == '+' || t_[ pos_ ] == '-' ) ) {
         ++pos_;
      }
      std::string s = t_.substr( start, pos_ - start );
      char * end = nullptr;
      v.num = std::strtod( s.c_str(), &end );
      if ( s.empty() || end != s.c_str() + s.size() ) return fail( "bad number '" + s + "'" );
      v.type = JsonValue::Type::number;
      return true;
   }

   std::string const & t_;
   std::size_t pos_ = 0;
   int line_ = 1;
   std::string err_;
   int errLine_ = 0;
};

} // namespace

std::optional< JsonValue > parseJson( std::string const & text, std::string * error ) {
   return Parser( text ).run( error );
}

} // namespace VantrelHost
