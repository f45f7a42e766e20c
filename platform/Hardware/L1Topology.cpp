#include "Hardware/L1Topology.h"

namespace Hardware::L1Topology {

std::string EntryPointHelper::getSubdomainForIntfId( std::string const & slotId, Quilo::IntfId const & intf ) const {
   auto dir = [ ]( Vyr::Dir const * d, std::string const & n ) {
      return d ? dynamic_cast< Vyr::Dir const * >( d->entityPtr( n ).ptr() ) : nullptr;
   };
   auto const * sub = dir( dir( dir( topoDir.ptr(), "slice" ), slotId ), "subdomain" );
   auto const * e = sub ? dynamic_cast< IntfSubdomain const * >( sub->entityPtr( intf.toString() ).ptr() ) : nullptr;
   return e && !e->subdomain().empty() ? e->subdomain() : slotId;
}

namespace {
Vyr::TypeRegistrar< IntfSubdomain > regIntfSubdomain( "Hardware::L1Topology::IntfSubdomain" );
}

} // namespace Hardware::L1Topology

// The reflected fields' visits of the classes declared in L1Topology.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Hardware::L1Topology {
VYR_FIELDS_VISIT( IntfSubdomain, INTF_SUBDOMAIN_FIELDS )
} // namespace Hardware::L1Topology
