#include "Xcvr/LaneConfig.h"

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< LaneConfig > regLaneConfig( "Xcvr::LaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfig > regXcvrLaneConfig( "Xcvr::XcvrLaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfigDir > regXcvrLaneConfigDir( "Xcvr::XcvrLaneConfigDir" );
Vyr::TypeRegistrar< Interface::EthPhyIntfStatus > regEthPhyIntfStatus( "Interface::EthPhyIntfStatus" );
} // namespace

} // namespace Xcvr

// The reflected fields' visits of the classes declared in LaneConfig.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Interface {
VYR_FIELDS_VISIT( EthPhyIntfStatus, ETH_PHY_INTF_STATUS_FIELDS )
} // namespace Interface
namespace Xcvr {
VYR_FIELDS_VISIT( LaneConfig, LANE_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrLaneConfig, XCVR_LANE_CONFIG_FIELDS )
VYR_FIELDS_VISIT( XcvrLaneConfigDir, LANE_CONFIG_DIR_FIELDS )
} // namespace Xcvr
