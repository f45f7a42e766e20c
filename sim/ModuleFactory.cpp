#include "sim/ModuleFactory.h"

#include "sim/CmisModule.h"

namespace Sim {

Vyr::Ptr< Module > ModuleFactory::makeModule( ModuleImage const & image ) {
   if ( CmisModule::isCmisIdentifier( image.byte( 0 ) ) ) return Vyr::make< CmisModule >( image );
   return Vyr::make< PagedModule >( image );
}

} // namespace Sim
