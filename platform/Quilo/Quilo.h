#pragma once
// Interface identifiers.
#include "Vyr/Reflect.h"

#include <compare>
#include <string>

namespace Quilo {

// An interface by its name ("Ethernet1/1"); ordered so it can key collections.
class IntfId {
 public:
   IntfId() = default;
   explicit IntfId( std::string name ) : name_( std::move( name ) ) {}
   std::string const & toString() const { return name_; }
   bool empty() const { return name_.empty(); }
   auto operator<=>( IntfId const & ) const = default;

 private:
   std::string name_;
};

} // namespace Quilo

namespace Vyr {

// An interface id is reflected as its name.
template<>
struct ValueTraits< Quilo::IntfId > {
   static Value to( Quilo::IntfId const & v ) { return v.toString(); }
   static bool from( Value const & v, Quilo::IntfId & out ) {
      auto p = std::get_if< std::string >( &v );
      if ( !p ) return false;
      out = Quilo::IntfId( *p );
      return true;
   }
   static void json( JsonOut & j, Quilo::IntfId const & v ) { j.string( v.toString() ); }
};

} // namespace Vyr
