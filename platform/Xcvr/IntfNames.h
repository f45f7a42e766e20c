#pragma once
// The interfaces a transceiver configuration names, by the lane each starts
// on; an RJ45 port's one interface is named like the port.
#include "Xcvr/Xcvr.h"

#include <map>
#include <string>

namespace Xcvr {

inline std::map< std::uint8_t, std::string > intfNamesOf( XcvrConfig const & c ) {
   auto const copy = []( auto const & m ) { return std::map< std::uint8_t, std::string >( m.begin(), m.end() ); };
   if ( dynamic_cast< Rj45Config const * >( &c ) ) return { { std::uint8_t( 0 ), c.name() } };
   if ( auto const * x = dynamic_cast< SfpConfig const * >( &c ) ) return copy( x->intfNameMap() );
   if ( auto const * x = dynamic_cast< QsfpConfig const * >( &c ) ) return copy( x->intfNameMap() );
   if ( auto const * x = dynamic_cast< MboConfig const * >( &c ) ) return copy( x->intfNameMap() );
   if ( auto const * x = dynamic_cast< Cfp2Config const * >( &c ) ) return copy( x->intfNameMap() );
   if ( auto const * x = dynamic_cast< CmisConfig const * >( &c ) ) return copy( x->intfNameMap() );
   return {};
}

} // namespace Xcvr
