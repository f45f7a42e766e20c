#include "Interface/EthIntf.h"

namespace Interface {

EthLinkMode EthPhyIntfConfig::linkMode() const {
   // A parent chain that loops back is configuration gone wrong: stop once
   // every entity of the loop has been looked at rather than walk forever.
   // The lead walks two steps for the trail's one; when they meet, the lead
   // has passed every entity of the chain (read on every poll, so nothing is
   // allocated for the walk).
   EthPhyIntfConfig const * lead = this;
   EthPhyIntfConfig const * trail = this;
   for ( ;; ) {
      for ( int step = 0; step < 2; ++step ) {
         if ( lead->linkModeLocal() != 0 ) return lead->linkModeLocal();
         lead = lead->parentConfig().ptr();
         if ( !lead ) return 0;
      }
      trail = trail->parentConfig().ptr();
      if ( trail == lead ) return 0;
   }
}

EthLinkModeSet EthPhyIntfConfig::advertisedModes() const {
   if ( !advertisedModesLocal().empty() ) return advertisedModesLocal();
   auto const & p = parentConfig();
   return p ? p->advertisedModesLocal() : EthLinkModeSet{};
}

bool EthPhyIntfConfig::advertisedModesConfigured() const {
   if ( advertisedModesConfiguredLocal() ) return true;
   auto const & p = parentConfig();
   return p && p->advertisedModesConfiguredLocal();
}

namespace Capabilities {
Vyr::Ptr< InputCapabilities > intfCapabilitiesIs( InputCapabilitiesDir & dir,
                                                  Quilo::IntfId const & intfId, bool valid ) {
   auto e = Vyr::ptrCast< InputCapabilities >(
      dir.createEntity( "Interface::Capabilities::InputCapabilities", intfId.toString() ) );
   if ( e ) e->validIs( valid );
   return e;
}
Vyr::Ptr< InputCapabilities > intfCapabilities( InputCapabilitiesDir const & dir,
                                                Quilo::IntfId const & intfId ) {
   return Vyr::ptrCast< InputCapabilities >( dir.entityPtr( intfId.toString() ) );
}
} // namespace Capabilities

namespace Autoneg {
Vyr::Ptr< PhyAutonegStatus > phyAutonegStatusIs( PhyAutonegStatusDir & dir,
                                                 Quilo::IntfId const & intfId ) {
   return Vyr::ptrCast< PhyAutonegStatus >(
      dir.createEntity( "Interface::Autoneg::PhyAutonegStatus", intfId.toString() ) );
}
Vyr::Ptr< PhyAutonegStatus > phyAutonegStatus( PhyAutonegStatusDir const & dir,
                                               Quilo::IntfId const & intfId ) {
   return Vyr::ptrCast< PhyAutonegStatus >( dir.entityPtr( intfId.toString() ) );
}
} // namespace Autoneg

namespace {
Vyr::TypeRegistrar< EthPhyIntfConfig > regConfig( "Interface::EthPhyIntfConfig" );
Vyr::TypeRegistrar< EthIntfXcvrStatus > regXcvrStatus( "Interface::EthIntfXcvrStatus" );
Vyr::TypeRegistrar< Capabilities::InputCapabilities > regCaps(
   "Interface::Capabilities::InputCapabilities" );
Vyr::TypeRegistrar< Autoneg::PhyAutonegStatus > regAutoneg( "Interface::Autoneg::PhyAutonegStatus" );
} // namespace

} // namespace Interface

void doUpdateEthPhyIntfCapabilities(
   Vyr::Ptr< Xcvr::XcvrNewStatus const > const & xcvrStatus, Quilo::IntfId const & intfId,
   Vyr::Ptr< Interface::EthIntfXcvrStatus const > const & ethIntfXcvrStatus, std::uint8_t lane,
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > const & capabilitiesDir,
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > const & inputCapabilities ) {
   if ( !inputCapabilities ) return;
   bool const present = xcvrStatus && xcvrStatus->presence() == Xcvr::XcvrPresence::xcvrPresent;
   inputCapabilities->xcvrPresentIs( present );
   inputCapabilities->mediaTypeIs( present ? xcvrStatus->mediaType() : std::string() );
   inputCapabilities->xcvrLaneIs( lane );
   inputCapabilities->updatesIs( inputCapabilities->updates() + 1 );
}

void doUpdateAutonegState( std::uint8_t mediaType, bool rxLos, std::uint32_t detail,
                           Vyr::Ptr< Interface::EthPhyIntfConfig const > const & ethIntfConfig,
                           Vyr::Ptr< Interface::EthPhyIntfStatus const > const & ethIntfStatus,
                           Vyr::Ptr< Interface::Autoneg::PhyAutonegStatus > const & autonegStatus ) {
   if ( !autonegStatus ) return;
   autonegStatus->mediaTypeIs( mediaType );
   autonegStatus->rxLosIs( rxLos );
   autonegStatus->detailIs( detail );
   autonegStatus->updatesIs( autonegStatus->updates() + 1 );
}

// The reflected fields' visits of the classes declared in EthIntf.h,
// once here rather than in every file that includes it (Vyr/Entity.h).
namespace Interface {
VYR_FIELDS_VISIT( EthPhyIntfConfig, ETH_PHY_INTF_CONFIG_FIELDS )
VYR_FIELDS_VISIT( EthIntfXcvrStatus, ETH_INTF_XCVR_STATUS_FIELDS )
} // namespace Interface
namespace Interface::Capabilities {
VYR_FIELDS_VISIT( InputCapabilities, INPUT_CAPABILITIES_FIELDS )
} // namespace Interface::Capabilities
namespace Interface::Autoneg {
VYR_FIELDS_VISIT( PhyAutonegStatus, PHY_AUTONEG_STATUS_FIELDS )
} // namespace Interface::Autoneg
