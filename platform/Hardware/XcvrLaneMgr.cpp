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

// The reflected fields' visits of the classes declared in XcvrLaneMgr.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Hardware::XcvrLaneMgr {
VYR_FIELDS_VISIT( XcvrFruLaneConfig, XCVR_FRU_LANE_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrFruSpeedConfig, XCVR_FRU_SPEED_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrFruIntfConfig, XCVR_FRU_INTF_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrFruIntfConfigDir, XCVR_FRU_INTF_CONFIG_DIR_FIELDS )
} // namespace Hardware::XcvrLaneMgr
