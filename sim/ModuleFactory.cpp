#include "sim/ModuleFactory.h"

#include "sim/CmisModule.h"
#include "sim/QsfpModule.h"
#include "sim/SfpBaseTModule.h"

namespace Sim {

Vyr::Ptr< Module > ModuleFactory::makeModule( ModuleImage const & image, Cage cage ) {
   if ( CmisModule::isCmisIdentifier( image.byte( 0 ) ) ) return Vyr::make< CmisModule >( image );
   bool qsfp = QsfpModule::isQsfpIdentifier( image.byte( 0 ) ) || cage == Cage::qsfp;
   if ( qsfp && !image.a2() ) {
      return Vyr::make< QsfpModule >( image );
   }
   if ( cage == Cage::sfp || ( cage == Cage::any && PagedModule::mapFor( image ) == PagedModule::Map::sff8472 ) ) {
      if ( auto phy = SfpBaseTModule::phyKindFor( image ) ) return Vyr::make< SfpBaseTModule >( image, *phy );
      return Vyr::make< SfpModule >( image );
   }
   return Vyr::make< PagedModule >( image );
}

} // namespace Sim
