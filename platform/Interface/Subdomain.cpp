#include "Interface/Subdomain.h"

namespace Interface {
namespace {
Vyr::TypeRegistrar< SubdomainIntfSlotConfigDir > regConfig( "Interface::SubdomainIntfSlotConfigDir",
                                                            "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< SubdomainIntfSlotStatusDir > regStatus( "Interface::SubdomainIntfSlotStatusDir",
                                                            "Zumb::GenerationEntity" );
} // namespace
} // namespace Interface

// The reflected fields' visits of the classes declared in Subdomain.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Interface {
VYR_FIELDS_VISIT( SubdomainIntfSlotStatusDir, SUBDOMAIN_INTF_SLOT_STATUS_FIELDS )
} // namespace Interface
