#pragma once
// Sequence status that a PHY agent publishes per Ethernet interface.
#include "Fru/Fru.h"
#include "Quilo/Quilo.h"
#include "Vyr/Vyr.h"

namespace Interface {

VYR_ENUM( PhySignalStatus, std::uint8_t, phySignalStatusUnknown = 0, phySignalNotReady = 1,
          phySignalReady = 2 )

// Named by its interface, which is what it is built from (not reflected).
#define ETH_PHY_INTF_SEQ_STATUS_FIELDS( A, P, C, E, O )                           \
   A( Quilo::IntfId, intfId, {}, Vyr::hidden | Vyr::input )                       \
   A( PhySignalStatus, extPhySignalStatus, PhySignalStatus::phySignalStatusUnknown )
class EthPhyIntfSeqStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit EthPhyIntfSeqStatus( std::string const & n ) : Vyr::Entity( n ), intfId_( n ) {}
   explicit EthPhyIntfSeqStatus( Quilo::IntfId const & i )
         : Vyr::Entity( i.toString() ), intfId_( i ) {}
   VYR_FIELDS( ETH_PHY_INTF_SEQ_STATUS_FIELDS )
};

// One PHY agent's entry: its generation and the sequence status of each
// interface it serves, keyed by interface name.
#define ETH_PHY_INTF_SEQ_STATUS_DIR_ENTRY_FIELDS( A, P, C, E, O )                 \
   A( Fru::GenerationId, generationId, 0 )                                        \
   E( EthPhyIntfSeqStatus, ethPhyIntfSeqStatus )
class EthPhyIntfSeqStatusDirEntry : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   using Vyr::Entity::Entity;
   VYR_FIELDS( ETH_PHY_INTF_SEQ_STATUS_DIR_ENTRY_FIELDS )
};

} // namespace Interface
