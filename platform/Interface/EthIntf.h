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

// The link modes an auto-negotiating interface advertises: one flag byte
// per link mode, 28 bytes held as seven 32-bit words (byte n is bits
// 8*(n%4).. of word n/4). Byte 3 is a 100-Mbit/s mode, byte 5 a 1-Gbit/s mode.
struct EthLinkModeSet {
#define ETH_LINK_MODE_SET_FIELDS( A )                                             \
   A( std::uint32_t, w0, 0 )                                                      \
   A( std::uint32_t, w1, 0 )                                                      \
   A( std::uint32_t, w2, 0 )                                                      \
   A( std::uint32_t, w3, 0 )                                                      \
   A( std::uint32_t, w4, 0 )                                                      \
   A( std::uint32_t, w5, 0 )                                                      \
   A( std::uint32_t, w6, 0 )
   VYR_STRUCT_FIELDS( EthLinkModeSet, ETH_LINK_MODE_SET_FIELDS )
   static constexpr unsigned bytes = 28;
   static constexpr unsigned mode100Mbps = 3;
   static constexpr unsigned mode1Gbps = 5;
   std::uint8_t byte( unsigned n ) const {
      if ( n >= bytes ) return 0;
      return static_cast< std::uint8_t >( word( n / 4 ) >> ( 8 * ( n % 4 ) ) );
   }
   void byteIs( unsigned n, std::uint8_t v ) {
      if ( n >= bytes ) return;
      std::uint32_t & w = wordRef( n / 4 );
      unsigned const sh = 8 * ( n % 4 );
      w = ( w & ~( 0xFFu << sh ) ) | ( std::uint32_t( v ) << sh );
   }
   bool empty() const { return *this == EthLinkModeSet{}; }

 private:
   std::uint32_t word( unsigned i ) const { return const_cast< EthLinkModeSet * >( this )->wordRef( i ); }
   std::uint32_t & wordRef( unsigned i ) {
      switch ( i ) {
       case 0: return w0;
       case 1: return w1;
       case 2: return w2;
       case 3: return w3;
       case 4: return w4;
       case 5: return w5;
       default: return w6;
      }
   }
};

// The mode in which a unidirectional port keeps its transmitter off.
constexpr std::uint8_t unidirectionalLinkModeRxOnly = 2;

// Named by its interface. A sub-interface of a breakout may leave its own link
// mode unknown (0), its advertised set empty and its flag false, and inherit
// the parent's.
#define ETH_PHY_INTF_CONFIG_FIELDS( A, P, C, E, O )                               \
   A( bool, enabled, false )                                                      \
   A( EthLinkMode, linkModeLocal, 0 )                                             \
   A( EthLinkModeSet, advertisedModesLocal, {} )                                  \
   A( bool, advertisedModesConfiguredLocal, false )                               \
   A( std::uint8_t, unidirectionalLinkMode, 0 )                                   \
   P( EthPhyIntfConfig const, parentConfig )
class EthPhyIntfConfig : public Vyr::Entity {
 public:
   using Base = Vyr::Entity;
   explicit EthPhyIntfConfig( std::string const & n ) : Vyr::Entity( n ) {}
   VYR_FIELDS( ETH_PHY_INTF_CONFIG_FIELDS )
   Quilo::IntfId intfId() const { return Quilo::IntfId( name() ); }
   // The configured link mode, falling back along the parents.
   EthLinkMode linkMode() const;
   // The entity's own set when not empty, else its parent's own set.
   EthLinkModeSet advertisedModes() const;
   // The entity's own flag when set, else its parent's own flag.
   bool advertisedModesConfigured() const;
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
   A( bool, isSwappableXcvr, true )                                               \
   A( EthLinkModeSet, linkModeCapabilities, {} )
// isSwappableXcvr: the interface's transceiver is pluggable.
// linkModeCapabilities: the link modes the interface is capable of.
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
