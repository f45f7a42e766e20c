#pragma once
// The entry point into the layer-1 topology the agent is handed.
#include "Vyr/Vyr.h"

namespace Hardware::L1Topology {
class EntryPointHelper : public Vyr::PtrInterface {
 public:
   explicit EntryPointHelper( Vyr::Ptr< Vyr::Dir const > topo ) : topoDir( std::move( topo ) ) {}
   auto inputs() const { return std::tie( topoDir ); }
   Vyr::Ptr< Vyr::Dir const > topoDir;
};
} // namespace Hardware::L1Topology
