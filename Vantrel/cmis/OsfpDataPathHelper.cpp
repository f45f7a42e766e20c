#include "Vantrel/cmis/OsfpDataPathHelper.h"

namespace Moduvar {

OsfpDataPathHelper::OsfpDataPathHelper( Vyr::Ptr< Xcvr::LaneMapping const > const & map,
                                        std::uint8_t maxHostLanes )
      : map_( map ), maxHostLanes_( maxHostLanes ) {}

Vyr::Ptr< OsfpDataPathHelper > OsfpDataPathHelper::OsfpDataPathHelperIs(
   Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes ) {
   auto h = Vyr::make< OsfpDataPathHelper >( map, maxHostLanes );
   h->hasNotificationActiveIs( true );
   return h;
}

Vyr::Ptr< OsfpDataPathHelper > osfpDataPathHelperFactory(
   Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes ) {
   return OsfpDataPathHelper::OsfpDataPathHelperIs( map, maxHostLanes );
}

std::uint8_t OsfpDataPathHelper::hostToMediaRepresentation( std::uint8_t hostBitmap ) const {
   if ( maxHostLanes_ == 0 || !map_ ) return 0;
   std::uint8_t media = 0;
   for ( unsigned h = 0; h < maxHostLanes_ && h < 8; ++h ) {
      auto const c = map_->laneToChannel( static_cast< Xcvr::LaneId >( h ) );
      if ( !c || *c >= 8 ) continue;
      if ( hostBitmap >> h & 1 ) media = static_cast< std::uint8_t >( media | ( 1u << *c ) );
   }
   return media;
}

std::uint8_t OsfpDataPathHelper::mediaToHostRepresentation( std::uint8_t mediaBitmap ) const {
   if ( !map_ ) return 0;
   std::uint8_t host = 0;
   for ( auto const & [ c, lanes ] : map_->txChannelToLaneMap() ) {
      if ( c >= 8 || !( mediaBitmap >> c & 1 ) ) continue;
      host = static_cast< std::uint8_t >( host | ( lanes & 0xFF ) );
   }
   return host;
}

std::uint8_t OsfpDataPathHelper::normalizeDataPathAction( std::uint8_t hostBitmap ) const {
   if ( !controlSet_ ) return hostBitmap;
   std::uint8_t result = 0;
   std::uint8_t group = 0;
   auto const close = [ & ] {
      if ( group & hostBitmap ) result = static_cast< std::uint8_t >( result | group );
      group = 0;
   };
   Xcvr::CmisLaneApSel open = controlSet_->laneApSelDecoded( 0 );
   for ( Xcvr::CmisLane lane = 0; lane < 8; ++lane ) {
      auto const a = controlSet_->laneApSelDecoded( lane );
      bool const same = a.dataPathId == open.dataPathId &&
                        ( a.appCode == open.appCode || maxHostLanes_ <= 6 );
      if ( lane > 0 && !same ) {
         close();
         open = a;
      }
      group = static_cast< std::uint8_t >( group | ( 1u << lane ) );
   }
   close();
   return result;
}

} // namespace Moduvar
