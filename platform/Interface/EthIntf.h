#pragma once
// Ethernet interface entities around the transceiver: the interface
// configuration, the per-interface transceiver status, the capability input
// and auto-negotiation status entries, and the two platform routines that
// recompute the latter from the transceiver status.
#include "Interface/Interface.h"
#include "Quilo/Quilo.h"
#include "Xcvr/LaneConfig.h"
#include "Xcvr/LaneFlags.h"

namespace Interface {

VYR_ENUM( XcvrPresence, std::uint8_t, xcvrPresenceUnknown = 0, xcvrPresenceNotApplicable = 1,
          xcvrNotPresent = 2, xcvrPresent = 3 )
VYR_ENUM( TxFaultStatus, std::uint8_t, txFaultUnknown = 0, txFaultDetected = 1,
          txFaultNotDetected = 2 )
VYR_ENUM( LocalFaultStatus, std::uint8_t, localFaultUnknown = 0, localFaultDetected = 1,
          localFaultNotDetected = 2 )

// Named by its interface. A sub-interface of a breakout may leave its own link
// mode unknown (0) and inherit the parent's.
#define ETH_PHY_INTF_CONFIG_FIELDS( A, P, C, E, O )                               \
   A( bool, enabled, false )                                                      \
   A( EthLinkMode, linkModeLocal, 0 )                                             \
   P( EthPhyIntfConfig const, parentConfig )
class EthPhyIntfConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit EthPhyIntfConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( ETH_PHY_INTF_CONFIG_FIELDS )
   Quilo::IntfId intfId() const { return Quilo::IntfId( name() ); }
   // The configured link mode, falling back along the parents.
   EthLinkMode linkMode() const;
};

// Named by its interface.
#define ETH_INTF_XCVR_STATUS_FIELDS( A, P, C, E, O )                              \
   A( XcvrPresence, xcvrPresence, XcvrPresence::xcvrPresenceUnknown )             \
   A( std::string, xcvrType, "" )                                                 \
   C( std::string, bool, mediaFecStandard )                                       \
   A( Xcvr::HwXcvrSlotType, hwXcvrSlotType, Xcvr::HwXcvrSlotType::hwXcvrSlotTypeUnknown ) \
   A( TxFaultStatus, txFaultStatus, TxFaultStatus::txFaultUnknown )               \
   A( double, txFaultStatusChangeTime, 0.0 )                                      \
   A( std::uint32_t, txFaultStatusChanges, 0 )                                    \
   A( LocalFaultStatus, localFaultStatus, LocalFaultStatus::localFaultUnknown )   \
   A( double, localFaultStatusChangeTime, 0.0 )                                   \
   A( std::uint32_t, localFaultStatusChanges, 0 )                                 \
   A( bool, fixed, false )
// fixed: the interface's transceiver cannot be removed (a fixed connection).
class EthIntfXcvrStatus : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit EthIntfXcvrStatus( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( ETH_INTF_XCVR_STATUS_FIELDS )
   Quilo::IntfId intfId() const { return Quilo::IntfId( name() ); }
};

namespace Capabilities {
// What the interface's transceiver contributes to its link-mode capabilities.
// valid: the entry takes part in the interface's capability resolution.
#define INPUT_CAPABILITIES_FIELDS( A, P, C, E, O )                                \
   A( bool, valid, false )                                                        \
   A( bool, xcvrPresent, false )                                                  \
   A( std::string, mediaType, "" )                                                \
   A( std::uint8_t, xcvrLane, 0 )                                                 \
   A( std::uint32_t, updates, 0 )                                                 \
   A( bool, isSwappableXcvr, true )
// isSwappableXcvr: the interface's transceiver is pluggable.
VYR_ENTITY_CLASS( InputCapabilities, Vyr::Entity, INPUT_CAPABILITIES_FIELDS )

// The interface's entry in the directory, created when absent.
Vyr::Ptr< InputCapabilities > intfCapabilitiesIs( InputCapabilitiesDir & dir,
                                                  Quilo::IntfId const & intfId, bool valid );
Vyr::Ptr< InputCapabilities > intfCapabilities( InputCapabilitiesDir const & dir,
                                                Quilo::IntfId const & intfId );
} // namespace Capabilities

namespace Autoneg {
// The transceiver side of the interface's auto-negotiation decision.
#define PHY_AUTONEG_STATUS_FIELDS( A, P, C, E, O )                                \
   A( std::uint8_t, mediaType, 0 )                                                \
   A( bool, rxLos, false )                                                        \
   A( std::uint32_t, detail, 0 )                                                  \
   A( std::uint32_t, updates, 0 )
VYR_ENTITY_CLASS( PhyAutonegStatus, Vyr::Entity, PHY_AUTONEG_STATUS_FIELDS )

Vyr::Ptr< PhyAutonegStatus > phyAutonegStatusIs( PhyAutonegStatusDir & dir,
                                                 Quilo::IntfId const & intfId );
Vyr::Ptr< PhyAutonegStatus > phyAutonegStatus( PhyAutonegStatusDir const & dir,
                                               Quilo::IntfId const & intfId );
} // namespace Autoneg

} // namespace Interface

// Recomputes the interface's capability input from the slot's transceiver
// status and the interface's lane in it. A null entry is left alone.
void doUpdateEthPhyIntfCapabilities(
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus, Quilo::IntfId const & intfId,
   Vyr::Ptr< Interface::EthIntfXcvrStatus const > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & inputCapabilities );

// Recomputes the transceiver side of the interface's auto-negotiation status.
// A null entry is left alone.
void doUpdateAutonegState( std::uint8_t mediaType, bool rxLos, std::uint32_t detail,
                           Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
                           Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
                           Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > const & autonegStatus );
