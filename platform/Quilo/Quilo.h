#pragma once
// Interface identifiers.
#include "Vyr/Reflect.h"

#include <compare>
#include <cstdint>
#include <string_view>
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

// An Ethernet interface's id: "Ethernet<port>" or "Ethernet<port>/<lane>...".
// Any other name, or a port number out of range, has port 0.
class EthIntfId {
 public:
   explicit EthIntfId( IntfId const & id ) : id_( id ) {}
   IntfId const & intfId() const { return id_; }
   std::uint16_t port() const {
      static constexpr std::string_view prefix = "Ethernet";
      std::string const & n = id_.toString();
      if ( n.compare( 0, prefix.size(), prefix ) != 0 ) return 0;
      std::uint32_t port = 0;
      std::size_t i = prefix.size();
      std::size_t const first = i;
      for ( ; i < n.size() && n[ i ] >= '0' && n[ i ] <= '9'; ++i ) {
         port = port * 10 + static_cast< std::uint32_t >( n[ i ] - '0' );
         if ( port > 0xFFFF ) return 0;
      }
      if ( i == first || ( i < n.size() && n[ i ] != '/' ) ) return 0;
      return static_cast< std::uint16_t >( port );
   }

 private:
   IntfId id_;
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
