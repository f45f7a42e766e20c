#include "Xcvr/LaneConfig.h"

namespace Xcvr {

namespace {
Vyr::TypeRegistrar< LaneConfig > regLaneConfig( "Xcvr::LaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfig > regXcvrLaneConfig( "Xcvr::XcvrLaneConfig" );
Vyr::TypeRegistrar< XcvrLaneConfigDir > regXcvrLaneConfigDir( "Xcvr::XcvrLaneConfigDir" );
Vyr::TypeRegistrar< Interface::EthPhyIntfStatus > regEthPhyIntfStatus( "Interface::EthPhyIntfStatus" );
} // namespace

} // namespace Xcvr
