#pragma once
// The entry point into the layer-1 topology the agent is handed.
#include "Quilo/Quilo.h"
#include "Vyr/Vyr.h"

namespace Hardware::L1Topology {

// Which subdomain of a slice an interface belongs to: in the topology
// directory, "slice", the slice's directory, its directory "subdomain" holds
// one entity per interface (named by it) of this type.
#define INTF_SUBDOMAIN_FIELDS( A, P, C, E, O ) A( std::string, subdomain, "" )
VYR_ENTITY_CLASS( IntfSubdomain, Vyr::Entity, INTF_SUBDOMAIN_FIELDS )

class EntryPointHelper : public Vyr::PtrInterface {
 public:
   explicit EntryPointHelper( Vyr::Ptr< Vyr::Dir const > topo ) : topoDir( std::move( topo ) ) {}
   auto inputs() const { return std::tie( topoDir ); }
   // The interface's subdomain within the slice; an interface the topology
   // does not place is in the slice's one default subdomain, named as the
   // slice.
   std::string getSubdomainForIntfId( std::string const & slotId, Quilo::IntfId const & intf ) const;
   Vyr::Ptr< Vyr::Dir const > topoDir;
};
} // namespace Hardware::L1Topology
