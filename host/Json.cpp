#include "host/Json.h"

#include "Vyr/JsonText.h"
#include "Vyr/Reflect.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace VantrelHost {

JsonValue const * JsonValue::get( std::string const & k ) const {
   if ( type != Type::object ) return nullptr;
   for ( auto const & m : items ) {
      if ( m.key == k ) return &m;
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

std::string shownKey( std::string const & k ) {
   std::string out;
   for ( unsigned char c : k ) {
      if ( c < 0x20 || c == 0x7f ) {
         char buf[ 8 ];
         std::snprintf( buf, sizeof buf, "\\u%04x", c );
         out += buf;
      } else {
         out += static_cast< char >( c );
      }
   }
   return out;
}

// Builds the tree from the reader's events. The line of a value is the line
// the stream is on when the value is complete (for an object or an array:
// when it opens), which is the line of the value's text.
class Builder {
 public:
   explicit Builder( Vyr::JsonInsituStream const & in ) : in_( in ) {
      open_.reserve( Vyr::jsonMaxDepth + 1 );
      keys_.reserve( Vyr::jsonMaxDepth + 1 );
   }

   bool Null() { return add( value( JsonValue::Type::null ) ); }
   bool Bool( bool b ) {
      auto v = value( JsonValue::Type::boolean );
      v.b = b;
      return add( std::move( v ) );
   }
   bool Int( int i ) { return number( i ); }
   bool Uint( unsigned u ) { return number( u ); }
   bool Int64( std::int64_t i ) { return number( static_cast< double >( i ) ); }
   bool Uint64( std::uint64_t u ) { return number( static_cast< double >( u ) ); }
   bool Double( double d ) { return number( d ); }
   bool RawNumber( char const *, rapidjson::SizeType, bool ) { return fail( "unexpected number" ); }
   bool String( char const * s, rapidjson::SizeType n, bool ) {
      auto v = value( JsonValue::Type::string );
      v.str.assign( s, n );
      if ( !Vyr::validUtf8( v.str ) ) return fail( "a string that is not valid UTF-8" );
      return add( std::move( v ) );
   }
   bool Key( char const * s, rapidjson::SizeType n, bool ) {
      key_.assign( s, n );
      if ( !Vyr::validUtf8( key_ ) ) return fail( "a member name that is not valid UTF-8" );
      if ( !keys_.back().insert( key_ ).second ) {
         return fail( "member \"" + shownKey( key_ ) + "\" given twice" );
      }
      return true;
   }
   bool StartObject() { return open( JsonValue::Type::object ); }
   bool EndObject( rapidjson::SizeType ) { return close(); }
   bool StartArray() { return open( JsonValue::Type::array ); }
   bool EndArray( rapidjson::SizeType ) { return close(); }

   JsonValue & root() { return root_; }
   std::string const & error() const { return error_; }
   int errorLine() const { return errorLine_; }

 private:
   JsonValue value( JsonValue::Type t ) const {
      JsonValue v;
      v.type = t;
      v.line = in_.line();
      return v;
   }
   bool fail( std::string msg ) {
      error_ = std::move( msg );
      errorLine_ = in_.line();
      return false;
   }
   bool number( double d ) {
      auto v = value( JsonValue::Type::number );
      v.num = d;
      return add( std::move( v ) );
   }
   // A complete value goes into the container that is open, under the key
   // just read when that is an object.
   bool add( JsonValue v ) {
      if ( open_.empty() ) {
         root_ = std::move( v );
         return true;
      }
      JsonValue & top = open_.back();
      if ( top.type == JsonValue::Type::object ) v.key = std::move( key_ );
      top.items.push_back( std::move( v ) );
      return true;
   }
   bool open( JsonValue::Type t ) {
      if ( open_.size() >= Vyr::jsonMaxDepth ) return fail( "nesting too deep" );
      auto v = value( t );
      if ( !open_.empty() && open_.back().type == JsonValue::Type::object ) v.key = std::move( key_ );
      open_.push_back( std::move( v ) );
      keys_.emplace_back();
      return true;
   }
   bool close() {
      JsonValue v = std::move( open_.back() );
      open_.pop_back();
      keys_.pop_back();
      if ( open_.empty() ) {
         root_ = std::move( v );
      } else {
         open_.back().items.push_back( std::move( v ) );
      }
      return true;
   }

   Vyr::JsonInsituStream const & in_;
   std::vector< JsonValue > open_;
   std::vector< std::set< std::string > > keys_;
   std::string key_;
   JsonValue root_;
   std::string error_;
   int errorLine_ = 0;
};

} // namespace

std::optional< JsonValue > parseJson( std::string const & text, std::string * error ) {
   auto refuse = [ & ]( int line, std::string const & msg ) -> std::optional< JsonValue > {
      if ( error ) *error = std::to_string( line ) + ": " + msg;
      return std::nullopt;
   };
   std::string buffer = text;
   Vyr::JsonInsituStream in( buffer.data(), buffer.size() );
   Builder builder( in );
   rapidjson::Reader reader;
   auto const r = reader.Parse< Vyr::jsonReadFlags >( in, builder );
   if ( r.IsError() ) {
      if ( r.Code() == rapidjson::kParseErrorTermination ) {
         return refuse( builder.errorLine(), builder.error() );
      }
      return refuse( Vyr::jsonLineAt( text, r.Offset() ),
                     Vyr::jsonErrorText( r.Code(), text, r.Offset() ) );
   }
   // The reader takes a NUL byte for the end of the text.
   if ( !in.atEnd() ) return refuse( in.line(), "NUL byte in the text" );
   return std::move( builder.root() );
}

// ---------------------------------------------------------------- writer
JsonWriter::JsonWriter( Sink sink ) : sink_( std::move( sink ) ) {}

JsonWriter::~JsonWriter() { flush(); }

void JsonWriter::flush() {
   if ( buf_.empty() ) return;
   sink_( buf_ );
   buf_.clear();
}

// The buffer goes on in chunks of about 64 KiB.
void JsonWriter::maybeFlush() {
   if ( buf_.size() >= 65536 ) flush();
}

void JsonWriter::newline() {
   buf_ += '\n';
   buf_.append( first_.size() * 2, ' ' );
}

void JsonWriter::pre() {
   if ( afterKey_ ) {
      afterKey_ = false;
      return;
   }
   if ( !first_.empty() ) {
      if ( !first_.back() ) buf_ += ',';
      first_.back() = false;
      newline();
   }
}

void JsonWriter::beginObject() {
   pre();
   buf_ += '{';
   first_.push_back( true );
}

void JsonWriter::endObject() {
   bool const empty = first_.back();
   first_.pop_back();
   if ( !empty ) newline();
   buf_ += '}';
   maybeFlush();
}

void JsonWriter::beginArray() {
   pre();
   buf_ += '[';
   first_.push_back( true );
}

void JsonWriter::endArray() {
   bool const empty = first_.back();
   first_.pop_back();
   if ( !empty ) newline();
   buf_ += ']';
   maybeFlush();
}

void JsonWriter::key( std::string_view k ) {
   pre();
   buf_ += '"';
   buf_ += Vyr::jsonEscape( k );
   buf_ += "\": ";
   afterKey_ = true;
}

void JsonWriter::null() {
   pre();
   buf_ += "null";
}

void JsonWriter::boolean( bool b ) {
   pre();
   buf_ += b ? "true" : "false";
}

void JsonWriter::integer( std::int64_t v ) {
   pre();
   buf_ += std::to_string( v );
}

void JsonWriter::number( double v ) {
   if ( !std::isfinite( v ) ) return null();
   pre();
   char buf[ 32 ];
   std::snprintf( buf, sizeof buf, "%.6g", v );
   buf_ += buf;
}

void JsonWriter::string( std::string_view s ) {
   pre();
   buf_ += '"';
   buf_ += Vyr::jsonEscape( s );
   buf_ += '"';
}

void JsonWriter::fragment( std::string_view json ) {
   pre();
   // Its lines are indented from depth 0: they move to this depth.
   std::size_t const indent = first_.size() * 2;
   for ( std::size_t at = 0; at < json.size(); ) {
      std::size_t const nl = json.find( '\n', at );
      if ( nl == std::string_view::npos ) {
         buf_.append( json.substr( at ) );
         break;
      }
      buf_.append( json.substr( at, nl + 1 - at ) );
      buf_.append( indent, ' ' );
      at = nl + 1;
   }
   maybeFlush();
}

} // namespace VantrelHost
