#pragma once
// The access descriptor of a slot in the simulated switch: the platform's
// descriptor, and for a slot whose module is managed over MDIO the slot's
// MDIO access implementation as well (bokImpl). A real switch reaches that
// implementation through the slot's access object; in simulation (the
// environment variable SIMULATION_VMID set) the CFP2-DCO hand-off reads it
// from here, by the attribute's name.
#include "Hardware/Mdio.h"
#include "Hardware/Ubok.h"

namespace Sim {

class SimulatedUbokDesc : public SmbusUbok::UbokDesc {
 public:
   using Base = SmbusUbok::UbokDesc;
   explicit SimulatedUbokDesc( std::string const & n ) : SmbusUbok::UbokDesc( n ) {}
#define SIMULATED_UBOK_DESC_FIELDS( A, P, C, E, O ) P( MdioBokImpl::BokImpl, bokImpl )
   VYR_INLINE_FIELDS( SIMULATED_UBOK_DESC_FIELDS )
};

} // namespace Sim
