#pragma once
// Host and media lane maps of a CMIS module. Lane actions are 8-bit maps,
// bit i for lane i; host lanes (data paths, application select) and media
// lanes (transmitter disable) are numbered apart, and the slot's lane
// mapping says which host lanes feed which media lane. A host-lane action
// can also be widened to whole data paths, as the module's control set
// groups its lanes.
#include "Vyr/Vyr.h"
#include "Xcvr/Cmis.h"

namespace Moduvar {

class OsfpDataPathHelper : public Vyr::PtrInterface {
 public:
   OsfpDataPathHelper( Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes );
   static Vyr::Ptr< OsfpDataPathHelper > OsfpDataPathHelperIs(
      Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes );

   Vyr::Ptr< Xcvr::LaneMapping const > const & map() const { return map_; }
   void mapIs( Vyr::Ptr< Xcvr::LaneMapping const > const & m ) { map_ = m; }
   std::uint8_t maxHostLanes() const { return maxHostLanes_; }
   Vyr::Ptr< Xcvr::CmisControlSet > const & controlSet() const { return controlSet_; }
   void controlSetIs( Vyr::Ptr< Xcvr::CmisControlSet > const & s ) { controlSet_ = s; }

   // Every data path (consecutive lanes with one data-path id, and on 7- and
   // 8-lane modules one application) that has a lane in hostBitmap, whole.
   // Without a control set the map is returned as it is.
   std::uint8_t normalizeDataPathAction( std::uint8_t hostBitmap ) const;
   std::uint8_t mediaToHostRepresentation( std::uint8_t mediaBitmap ) const;
   std::uint8_t hostToMediaRepresentation( std::uint8_t hostBitmap ) const;

 private:
   Vyr::Ptr< Xcvr::LaneMapping const > map_;
   std::uint8_t const maxHostLanes_;
   Vyr::Ptr< Xcvr::CmisControlSet > controlSet_;
};

Vyr::Ptr< OsfpDataPathHelper > osfpDataPathHelperFactory(
   Vyr::Ptr< Xcvr::LaneMapping const > const & map, std::uint8_t maxHostLanes );

} // namespace Moduvar
