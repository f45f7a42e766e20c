#pragma once
// The interface-slot entities of one subdomain of a slice (a part of its
// layer-1 topology): a config side and a status side, each a generation
// entity named by the subdomain.
#include "Zumb/Zumb.h"

namespace Interface {

class SubdomainIntfSlotConfigDir : public Zumb::GenerationEntity {
 public:
   using Zumb::GenerationEntity::GenerationEntity;
};

// xcvrCreatorCalls: how often the platform's transceiver creator was handed
// the subdomain (the stand-in counts them).
#define SUBDOMAIN_INTF_SLOT_STATUS_FIELDS( A, P, C, E, O ) A( std::uint32_t, xcvrCreatorCalls, 0 )
class SubdomainIntfSlotStatusDir : public Zumb::GenerationEntity {
 public:
   using Base = Zumb::GenerationEntity;
   using Zumb::GenerationEntity::GenerationEntity;
   VYR_FIELDS( SUBDOMAIN_INTF_SLOT_STATUS_FIELDS )
};

} // namespace Interface
