#include "Xcvr/SubdomainXcvrCreator.h"

namespace Xcvr {

void subdomainXcvrCreatorIs( SlotStatusXcvrCreator &, std::string const &, Vyr::Ptr< Vyr::Dir const > const &,
                             Vyr::Ptr< Vyr::Dir > const &, Vyr::Ptr< AllConfigDir const > const &,
                             Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > const &,
                             Vyr::Ptr< Interface::SubdomainIntfSlotConfigDir > const &,
                             Vyr::Ptr< Interface::SubdomainIntfSlotStatusDir > const & statusSide ) {
   if ( statusSide ) statusSide->xcvrCreatorCallsInc();
}

} // namespace Xcvr
