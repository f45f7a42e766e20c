#pragma once
// The platform's creator of one subdomain's transceiver status, reached
// through the slot-status creator: it is handed the subdomain's
// interface-slot entities (config side, status side) with the directories
// the status is made from. The stand-in counts the hand-overs on the status
// side.
#include "Interface/Subdomain.h"
#include "Xcvr/Xcvr.h"

namespace Xcvr {

void subdomainXcvrCreatorIs( SlotStatusXcvrCreator & creator, std::string const & slotId,
                             Vyr::Ptr< Vyr::Dir const > const & topo, Vyr::Ptr< Vyr::Dir > const & statusDir,
                             Vyr::Ptr< AllConfigDir const > const & cfg,
                             Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const & intf,
                             Vyr::Ptr< Interface::SubdomainIntfSlotConfigDir > const & configSide,
                             Vyr::Ptr< Interface::SubdomainIntfSlotStatusDir > const & statusSide );

} // namespace Xcvr
