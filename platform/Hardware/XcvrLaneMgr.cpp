#include "Hardware/XcvrLaneMgr.h"

namespace Hardware::XcvrLaneMgr {

Vyr::Ptr< XcvrFruLaneConfig > XcvrFruSpeedConfig::laneConfigIs( Xcvr::LaneId intfLane,
                                                                std::string const & xcvrSlot,
                                                                Xcvr::LaneId xcvrLane, bool used ) {
   auto l = laneConfigIs( intfLane );
   l->xcvrSlotIs( xcvrSlot );
   l->xcvrLaneIs( xcvrLane );
   l->usedIs( used );
   return l;
}

namespace {
Vyr::TypeRegistrar< XcvrFruLaneConfig > regLane( "Hardware::XcvrLaneMgr::XcvrFruLaneConfig" );
Vyr::TypeRegistrar< XcvrFruSpeedConfig > regSpeed( "Hardware::XcvrLaneMgr::XcvrFruSpeedConfig" );
Vyr::TypeRegistrar< XcvrFruIntfConfig > regIntf( "Hardware::XcvrLaneMgr::XcvrFruIntfConfig" );
Vyr::TypeRegistrar< XcvrFruIntfConfigDir > regDir( "Hardware::XcvrLaneMgr::XcvrFruIntfConfigDir" );
} // namespace

} // namespace Hardware::XcvrLaneMgr
