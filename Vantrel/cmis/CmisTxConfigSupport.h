#pragma once
// What the transmitter and line-system configuration machines take from
// their neighbours, in one place: the register areas and the register form
// of the transmitter-disable map, and the host-to-media lane map.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

namespace TxConfigRegisters {
// Page 10h byte 130: lane transmitter disable, one bit per media lane.
Xcvr::CmisRegAddr txDisableArea( Xcvr::CmisBaseEepromParser const & parser );
// Page 10h byte 128: data-path deinitialisation, one bit per host lane.
Xcvr::CmisRegAddr dataPathDeinitArea( Xcvr::CmisBaseEepromParser const & parser );
// Page 12h bytes 222-229: the current laser status of lanes 0-7.
Xcvr::CmisRegAddr laserStatusArea( Xcvr::CmisBaseEepromParser const & parser );
std::uint8_t txDisableMapToRegister( std::uint8_t laneMap, Xcvr::XcvrType type );
std::uint8_t registerToTxDisableMap( std::uint8_t reg, Xcvr::XcvrType type );
} // namespace TxConfigRegisters

namespace TxConfigLaneMaps {
// The media lanes that carry the given host lanes (of the first
// maxHostLanes); without a mapping entry a host lane is its own media lane.
std::uint8_t hostToMedia( Vyr::Ptr< Xcvr::LaneMapping const > const & mapping,
                          std::uint8_t maxHostLanes, std::uint8_t hostLanes );
} // namespace TxConfigLaneMaps

} // namespace Moduvar
