#include "Vantrel/cmis/CmisTxConfigSupport.h"

#include "Vantrel/cmis/OsfpControllerSm.h"

namespace Moduvar {

std::uint8_t TxConfigLaneMaps::hostToMedia( Vyr::Ptr< Xcvr::LaneMapping const > const & mapping,
                                            std::uint8_t maxHostLanes, std::uint8_t hostLanes ) {
   std::uint8_t media = 0;
   for ( unsigned lane = 0; lane < 8 && lane < maxHostLanes; ++lane ) {
      if ( !( hostLanes & ( 1u << lane ) ) ) continue;
      auto const channel = mapping ? mapping->laneToChannel( static_cast< Xcvr::LaneId >( lane ) )
                                   : std::nullopt;
      unsigned const m = channel ? *channel : lane;
      if ( m < 8 ) media = static_cast< std::uint8_t >( media | ( 1u << m ) );
   }
   return media;
}

} // namespace Moduvar
