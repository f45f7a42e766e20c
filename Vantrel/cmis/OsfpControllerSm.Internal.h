#pragma once
// What the source files of the CMIS slot controller (OsfpControllerSm.cpp and
// its topic files) share and nobody else uses: the dropping of an owned
// object.
#include "Vantrel/cmis/OsfpControllerSm.h"

#include "Vantrel/cmis/OsfpReactorSm.h"

namespace Moduvar {

// Detaches an owned object (notification off, its back-pointer here cleared)
// and lets it go.
template< class T >
void OsfpCtrlSm::drop( Vyr::Ptr< T > & owned ) {
   auto p = std::move( owned );
   owned = nullptr;
   if ( !p ) return;
   p->hasNotificationActiveIs( false );
   if ( auto * r = dynamic_cast< OsfpReactorSm * >( p.ptr() ) ) r->ctrlSmDel();
   if ( auto * c = dynamic_cast< OsfpConfigReadySm * >( p.ptr() ) ) c->ctrlSmDel();
}

} // namespace Moduvar
