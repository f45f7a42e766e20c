#pragma once
// The JSON reader of switch files: strict JSON (RapidJSON, UTF-8 checked)
// read into a small tree that remembers the line of every value, so a bad
// file is refused with the line at fault.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VantrelHost {

class JsonValue {
 public:
   enum class Type { null, boolean, number, string, array, object };
   Type type = Type::null;
   int line = 0;
   bool b = false;
   double num = 0;
   std::string str;
   // The member name of a value inside an object.
   std::string key;
   // An array's items, or an object's members in the order of the text
   // (each with its key; no key twice).
   std::vector< JsonValue > items;

   bool isObject() const { return type == Type::object; }
   bool isArray() const { return type == Type::array; }
   bool isString() const { return type == Type::string; }
   bool isNumber() const { return type == Type::number; }
   bool isBool() const { return type == Type::boolean; }
   JsonValue const * get( std::string const & key ) const;
   static char const * typeName( Type t );
};

// A JSON writer that hands its text on in chunks as it goes (to a file, say),
// so that a large document is never whole in memory. Pretty-printed like the
// platform's Vyr::JsonOut (two blanks per level), whose output for a single
// value can be placed at the writer's depth with fragment().
class JsonWriter {
 public:
   using Sink = std::function< void( std::string_view ) >;
   explicit JsonWriter( Sink sink );
   ~JsonWriter();
   JsonWriter( JsonWriter const & ) = delete;
   JsonWriter & operator=( JsonWriter const & ) = delete;

   void beginObject();
   void endObject();
   void beginArray();
   void endArray();
   void key( std::string_view k );
   void null();
   void boolean( bool b );
   void integer( std::int64_t v );
   // A number; one that is not finite is written as null.
   void number( double v );
   void string( std::string_view s );
   // One complete value as Vyr::JsonOut (pretty) wrote it.
   void fragment( std::string_view json );
   // Hands on what is buffered.
   void flush();

 private:
   void pre();
   void newline();
   void maybeFlush();
   Sink sink_;
   std::string buf_;
   std::vector< bool > first_;
   bool afterKey_ = false;
};

// Parses text; on error returns nullopt and sets error to "LINE: message".
// Duplicate member names and invalid UTF-8 are errors.
std::optional< JsonValue > parseJson( std::string const & text, std::string * error );

} // namespace VantrelHost
