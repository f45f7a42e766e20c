#pragma once
// The collection intfXcvrStatus of the per-interface transceiver status
// directory: its entries, one EthIntfXcvrStatus per interface, named by it
// (each insertion and removal is told under "entity" with the name).
#include "Interface/EthIntf.h"

namespace Interface {

inline Vyr::Ptr< EthIntfXcvrStatus > intfXcvrStatus( EthIntfXcvrStatusDirEntry const & dir,
                                                     Quilo::IntfId const & intf ) {
   return Vyr::ptrCast< EthIntfXcvrStatus >( dir.entityPtr( intf.toString() ) );
}

// The interface's entry, created when absent (an existing one is kept).
inline Vyr::Ptr< EthIntfXcvrStatus > intfXcvrStatusIs( EthIntfXcvrStatusDirEntry & dir,
                                                       Quilo::IntfId const & intf ) {
   if ( auto e = intfXcvrStatus( dir, intf ) ) return e;
   auto e = Vyr::make< EthIntfXcvrStatus >( intf.toString() );
   dir.entityIs( e );
   return e;
}

// Removes the interface's entry; nothing when there is none.
inline void intfXcvrStatusDel( EthIntfXcvrStatusDirEntry & dir, Quilo::IntfId const & intf ) {
   dir.entityDel( intf.toString() );
}

} // namespace Interface
