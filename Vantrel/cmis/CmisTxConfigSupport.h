#pragma once
// The host-to-media lane map of the transmitter configuration machine.
#include "Vantrel/cmis/OsfpOperSm.h"

namespace Moduvar {

namespace TxConfigLaneMaps {
// The media lanes that carry the given host lanes (of the first
// maxHostLanes); without a mapping entry a host lane is its own media lane.
std::uint8_t hostToMedia( Vyr::Ptr< Xcvr::LaneMapping const > const & mapping,
                          std::uint8_t maxHostLanes, std::uint8_t hostLanes );
} // namespace TxConfigLaneMaps

} // namespace Moduvar
