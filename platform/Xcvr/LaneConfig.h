#pragma once
// Lane configuration of a managed slot as the lane manager publishes it: per
// host lane the transmitter enable, the link mode and a signal-change counter;
// and the interface PHY status whose link mode the Korvid tuning follows.
#include "Interface/EthPhyIntfSeqStatus.h"
#include "Xcvr/Xcvr.h"

#include <map>

namespace Interface {

// The platform's link-mode code of an Ethernet interface.
using EthLinkMode = std::uint8_t;

// Raw link status as the PHY reports it, before any debounce.
VYR_ENUM( LinkStatus, std::uint8_t, linkUnknown = 0, linkDown = 1, linkUp = 2 )

// Named by its interface. phyLinkModeCapabilities: the link modes the PHY can
// run, one bit per link mode. active: the PHY runs the interface; speed: the
// speed it runs at (an Interface::EthSpeed value).
#define ETH_PHY_INTF_STATUS_FIELDS( A, P, C, E, O )                               \
   A( EthLinkMode, linkMode, 0 )                                                  \
   A( bool, active, false )                                                       \
   A( std::uint8_t, speed, 0 )                                                    \
   A( LinkStatus, rawPhyLinkStatus, LinkStatus::linkUnknown )                     \
   A( std::uint64_t, phyLinkModeCapabilities, 0 )                                 \
   A( PhySignalStatus, phySignalStatus, PhySignalStatus::phySignalStatusUnknown )
VYR_ENTITY_CLASS( EthPhyIntfStatus, Vyr::Entity, ETH_PHY_INTF_STATUS_FIELDS )

} // namespace Interface

namespace Xcvr {

// Media channel of a module, counted from 0.
using ChannelId = std::uint8_t;

#define LANE_CONFIG_FIELDS( A, P, C, E, O )                                       \
   A( bool, txEnable, true )                                                      \
   A( Interface::EthLinkMode, linkMode, 0 )                                       \
   A( std::uint32_t, signalChange, 0 )                                            \
   A( LaneId, startLane, 0 )
class LaneConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit LaneConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( LANE_CONFIG_FIELDS )
   // Written by hand: a change signal wraps where the generated counter holds at its maximum.
   void signalChangeInc() { signalChangeIs( signalChange() + 1 ); }
};

} // namespace Xcvr

VYR_INSTANCE_KEY( Xcvr::LaneConfig, Xcvr::LaneId )

namespace Xcvr {

// The lanes of one slot, keyed by host lane: laneConfigIs( lane ) creates
// the lane's configuration (named "<slot>/<lane>") when absent.
#define XCVR_LANE_CONFIG_FIELDS( A, P, C, E, O ) E( LaneConfig, laneConfig )
class XcvrLaneConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit XcvrLaneConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( XCVR_LANE_CONFIG_FIELDS )
   std::size_t laneConfigs() const { return laneConfig_.size(); }
};

#define LANE_CONFIG_DIR_FIELDS( A, P, C, E, O )                                   \
   A( bool, xcvrLaneConfigReady, false )                                          \
   E( XcvrLaneConfig, xcvrLaneConfig )
VYR_ENTITY_CLASS( XcvrLaneConfigDir, Vyr::Dir, LANE_CONFIG_DIR_FIELDS )

} // namespace Xcvr
