#pragma once
// The JSON reader of switch files: strict JSON (RapidJSON, UTF-8 checked)
// read into a small tree that remembers the line of every value, so a bad
// file is refused with the line at fault.
#include <optional>
#include <string>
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

// Parses text; on error returns nullopt and sets error to "LINE: message".
// Duplicate member names and invalid UTF-8 are errors.
std::optional< JsonValue > parseJson( std::string const & text, std::string * error );

} // namespace VantrelHost
