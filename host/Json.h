#pragma once
// A small JSON reader for switch files that remembers the line of every
// value, so a bad file is refused with the line at fault.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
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
   std::vector< JsonValue > items;
   std::vector< std::pair< std::string, JsonValue > > members;

   bool isObject() const { return type == Type::object; }
   bool isArray() const { return type == Type::array; }
   bool isString() const { return type == Type::string; }
   bool isNumber() const { return type == Type::number; }
   bool isBool() const { return type == Type::boolean; }
   JsonValue const * get( std::string const & key ) const;
   static char const * typeName( Type t );
};

// Parses text; on error returns nullopt and sets error to "LINE: message".
std::optional< JsonValue > parseJson( std::string const & text, std::string * error );

} // namespace VantrelHost
