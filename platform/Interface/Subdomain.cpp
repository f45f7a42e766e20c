#include "Interface/Subdomain.h"

namespace Interface {
namespace {
Vyr::TypeRegistrar< SubdomainIntfSlotConfigDir > regConfig( "Interface::SubdomainIntfSlotConfigDir",
                                                            "Zumb::GenerationEntity" );
Vyr::TypeRegistrar< SubdomainIntfSlotStatusDir > regStatus( "Interface::SubdomainIntfSlotStatusDir",
                                                            "Zumb::GenerationEntity" );
} // namespace
} // namespace Interface
