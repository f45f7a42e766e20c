// The root's SFP slot machinery through the host: the ethtool machine's
// set-up (its timer wheel, its reader from the platform's provider, its
// inputs), the command-line configuration a new machine starts with, and the
// manufacturing hook that adds 1G to the SFP ports of one product.
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Cell/Cell.h"
#include "Moduvar/SfpEthtool.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "XcvrAgentProvider/XcvrAgentProvider.h"
#include "Zumb/Zumb.h"

namespace {

using namespace VantrelTest;
using VantrelHost::SlotKind;

std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";

class SfpDispatch : public HostTest {
 protected:
   template< class T >
   Vyr::Ptr< T > rootObject( std::string const & name ) {
      auto const & v = host().rootObjects().at( name );
      return Vyr::ptrCast< T >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( v ) );
   }
   static VantrelHost::SlotDesc sfpSlot( std::string const & name, std::string const & caps ) {
      auto s = slot( name, SlotKind::sfp, sr10g );
      s.capabilities = caps;
      return s;
   }
   Vyr::Ptr< Xcvr::SfpConfig > sfpConfig( std::string const & slot ) {
      return Vyr::ptrCast< Xcvr::SfpConfig >( host().xcvrConfigDir()->xcvrConfig( slot ).value_or( nullptr ) );
   }
   Vyr::Ptr< Xcvr::XcvrConfigCli > attachCli( std::string const & intf ) {
      auto cli = Vyr::make< Xcvr::XcvrConfigCli >( intf );
      rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityIs( cli );
      return cli;
   }
};

// Two slots read through the driver: each machine gets a wheel of its own
// (on the event loop's clock, with the platform's four values), the root
// keeps the latest; each reader comes from the slot's provider, and the
// machine gets the entities of the interface named like the slot.
TEST_F( SfpDispatch, EthtoolMachinesGetTheirOwnWheelAndTheProvidersReader ) {
   VantrelHost::SwitchDesc sw;
   sw.slots = { sfpSlot( "Ethernet1", "ethtool" ), sfpSlot( "Ethernet2", "ethtool" ) };
   start( sw );
   auto m1 = agentRoot().sfpEthtoolSm( "Ethernet1" );
   auto m2 = agentRoot().sfpEthtoolSm( "Ethernet2" );
   ASSERT_TRUE( m1 && m2 );
   EXPECT_FALSE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   auto w1 = m1->args().timerWheel;
   auto w2 = m2->args().timerWheel;
   ASSERT_TRUE( w1 && w2 );
   EXPECT_NE( w1.ptr(), w2.ptr() );
   // The slots are set up in name order: the root holds the second wheel.
   EXPECT_EQ( agentRoot().timerWheel().ptr(), w2.ptr() );
   for ( auto const & w : { w1, w2 } ) {
      EXPECT_EQ( w->clock().ptr(), Vyr::activityManager().clock.ptr() );
      EXPECT_EQ( w->tickPeriod(), 10u );
      EXPECT_EQ( w->horizon(), 30000u );
      EXPECT_TRUE( w->autoAdvance() );
      EXPECT_EQ( w->slotCount(), 1024u );
   }
   auto const & a = m1->args();
   EXPECT_EQ( a.status.ptr(), host().hwStatusDir()->sfpPlusControllerStatus( "Ethernet1" ).ptr() );
   EXPECT_EQ( a.configRt.ptr(), host().hwConfigRt()->sfpPlusControllerConfig( "Ethernet1" ).ptr() );
   EXPECT_EQ( a.xcvrStatus.ptr(), host().xcvrStatusDir()->entityPtr( "Ethernet1" ).ptr() );
   EXPECT_EQ( a.xcvrConfig.ptr(), sfpConfig( "Ethernet1" ).ptr() );
   ASSERT_TRUE( a.ethIntfStatus && a.ethIntfConfig && a.ethIntfXcvrStatus );
   EXPECT_EQ( a.ethIntfStatus->name(), "Ethernet1" );
   EXPECT_EQ( a.ethIntfConfig->name(), "Ethernet1" );
   EXPECT_EQ( a.ethIntfXcvrStatus->name(), "Ethernet1" );
   EXPECT_EQ( a.capabilitiesDir.ptr(), rootObject< Vyr::PtrInterface >( "capabilitiesDir" ).ptr() );
   EXPECT_EQ( a.phyAutonegStatusDir.ptr(), rootObject< Vyr::PtrInterface >( "phyAutonegStatusDir" ).ptr() );
   EXPECT_EQ( a.xcvrPowerUnsupportedCause.ptr(),
              rootObject< Vyr::PtrInterface >( "xcvrPowerUnsupportedCause" ).ptr() );
   ASSERT_TRUE( a.eepromReader );
   EXPECT_NE( a.eepromReader.ptr(), m2->args().eepromReader.ptr() );
   // Both readers read their own module: both come up present.
   host().runFor( 1.0 );
   for ( auto const * n : { "Ethernet1", "Ethernet2" } ) {
      auto st = Vyr::ptrCast< Xcvr::SfpNewStatus >( host().xcvrStatusDir()->entityPtr( n ) );
      ASSERT_TRUE( st );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent ) << n;
   }
   // Filing it again with the same inputs returns it; other inputs are refused.
   EXPECT_EQ( agentRoot()
                 .sfpEthtoolSmIs( a.status, a.configRt, a.timerWheel, a.xcvrStatus, a.xcvrConfig, a.ethIntfStatus,
                                  a.ethIntfConfig, a.ethIntfXcvrStatus, a.xgc, a.capabilitiesDir,
                                  a.phyAutonegStatusDir, a.xcvrPowerUnsupportedCause, a.eepromReader )
                 .ptr(),
              m1.ptr() );
   EXPECT_THROW( agentRoot().sfpEthtoolSmIs( a.status, a.configRt, w2, a.xcvrStatus, a.xcvrConfig,
                                             a.ethIntfStatus, a.ethIntfConfig, a.ethIntfXcvrStatus, a.xgc,
                                             a.capabilitiesDir, a.phyAutonegStatusDir,
                                             a.xcvrPowerUnsupportedCause, a.eepromReader ),
                 Vyr::ReinstantiationError );
   EXPECT_THROW( agentRoot().sfpEthtoolSmIs( {}, a.configRt, w2, a.xcvrStatus, a.xcvrConfig, a.ethIntfStatus,
                                             a.ethIntfConfig, a.ethIntfXcvrStatus, a.xgc, a.capabilitiesDir,
                                             a.phyAutonegStatusDir, a.xcvrPowerUnsupportedCause,
                                             a.eepromReader ),
                 Vyr::NullArgumentError );
}

// A slot that turns to the driver while the platform has no ethtool
// provider for it: its SMBus controller goes, no machine comes (nothing could read
// the module), and the agent goes on.
TEST_F( SfpDispatch, EthtoolSlotWithoutProviderGetsNoMachine ) {
   VantrelHost::SwitchDesc sw;
   sw.slots = { sfpSlot( "Ethernet1", "" ) };
   start( sw );
   ASSERT_TRUE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   auto provider = rootObject< XcvrAgentProvider::Provider >( "provider" );
   ASSERT_TRUE( provider && provider->sfpEthtoolProviderCollection() );
   provider->sfpEthtoolProviderCollection()->sfpEthtoolProviderDel( "Ethernet1" );
   auto cfg = sfpConfig( "Ethernet1" );
   auto caps = cfg->sfpSlotCapabilities();
   caps.ethtoolSupported = true;
   cfg->sfpSlotCapabilitiesIs( caps );
   agentRoot().handleSfpPlus( "Ethernet1" );
   EXPECT_FALSE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
   host().runFor( 2.0 );
   // A later pass tries again, still without a provider.
   agentRoot().handleSfpPlus( "Ethernet1" );
   EXPECT_FALSE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
}

// A new machine of either kind starts with the command-line configuration of
// the interface its configuration names on lane 0, not of the slot's name.
class SfpDispatchCli : public SfpDispatch, public ::testing::WithParamInterface< std::string > {};

TEST_P( SfpDispatchCli, NewMachineGetsTheLaneZeroInterfacesConfiguration ) {
   VantrelHost::SwitchDesc sw;
   sw.slots = { sfpSlot( "Ethernet1", GetParam() ) };
   VantrelHost::HostOptions o;
   o.xcvrConfigReady = false;
   start( sw, o );
   EXPECT_FALSE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
   sfpConfig( "Ethernet1" )->intfNameIs( 0, "Ethernet1/1" );
   auto bySlot = attachCli( "Ethernet1" );
   auto byLane = attachCli( "Ethernet1/1" );
   host().laneConfigDir()->xcvrLaneConfigReadyIs( true );
   host().xcvrConfigDir()->readyIs( true );
   Vyr::Ptr< Xcvr::XcvrConfigCli const > got;
   if ( auto m = agentRoot().sfpEthtoolSm( "Ethernet1" ) ) {
      EXPECT_TRUE( m->started() );
      got = m->xcvrConfigCli();
   } else if ( auto c = agentRoot().sfpPlusCtrlSm( "Ethernet1" ) ) {
      got = c->xcvrConfigCli();
   } else {
      FAIL() << "no machine for the slot";
   }
   EXPECT_EQ( got.ptr(), byLane.ptr() );
}

INSTANTIATE_TEST_SUITE_P( BothKinds, SfpDispatchCli, ::testing::Values( std::string(), std::string( "ethtool" ) ),
                          []( auto const & i ) { return i.param.empty() ? std::string( "smbus" ) : i.param; } );

// The SMBus controller of an SFP slot: built from the slot's own entities,
// the interface named like the slot, the slot's adapter status, and told of
// a hitless reload in progress by the platform's completion detector.
class SfpDispatchRellu : public SfpDispatch, public ::testing::WithParamInterface< unsigned > {};

TEST_P( SfpDispatchRellu, SmbusControllerInputs ) {
   VantrelHost::SwitchDesc sw;
   sw.startupMode = GetParam();
   sw.slots = { sfpSlot( "Ethernet1", "" ) };
   start( sw );
   auto sm = agentRoot().sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto const & q = sm->handles();
   EXPECT_EQ( q.relluReboot, GetParam() == 2 );
   EXPECT_FALSE( q.swizzled );
   EXPECT_FALSE( q.qsa28 );
   EXPECT_EQ( q.status.ptr(), host().hwStatusDir()->sfpPlusControllerStatus( "Ethernet1" ).ptr() );
   EXPECT_EQ( q.configRt.ptr(), host().hwConfigRt()->sfpPlusControllerConfig( "Ethernet1" ).ptr() );
   EXPECT_EQ( q.clock.ptr(), Vyr::activityManager().clock.ptr() );
   auto adapters = rootObject< Xcvr::XcvrAdapterStatusDir >( "adapterStatusDir" );
   ASSERT_TRUE( adapters && q.adapterStatus );
   EXPECT_EQ( q.adapterStatus.ptr(), adapters->adapterStatus( "Ethernet1" ).ptr() );
   ASSERT_TRUE( q.ethIntfConfig && q.ethIntfStatus && q.ethIntfXcvrStatus );
   EXPECT_EQ( q.ethIntfConfig->name(), "Ethernet1" );
   ASSERT_TRUE( q.smbusUbokDesc && q.smbusRequest );
   EXPECT_EQ( q.smbusUbokDesc.ptr(), host().hwConfigDir()->sfpPlusControllerConfig( "Ethernet1" )->ubokDesc().ptr() );
}

INSTANTIATE_TEST_SUITE_P( StartupModes, SfpDispatchRellu, ::testing::Values( 0u, 2u ) );

// A hardware status of a newer generation than the input configuration
// makes the slot's controller stale: removed, the run-time configuration
// kept. Once the input configuration catches up the next pass builds a new
// controller on the new generation, with the lane-0 interface's
// command-line configuration, and the module comes up again.
TEST_F( SfpDispatch, NewSlotGenerationRenewsTheControllerAndKeepsTheRuntimeConfiguration ) {
   VantrelHost::SwitchDesc sw;
   sw.slots = { sfpSlot( "Ethernet1", "" ) };
   start( sw );
   host().runFor( 3.0 );
   auto & r = agentRoot();
   auto first = r.sfpPlusCtrlSm( "Ethernet1" );
   auto const keptRt = host().hwConfigRt()->sfpPlusControllerConfig( "Ethernet1" );
   ASSERT_TRUE( first && keptRt );
   auto cli = attachCli( "Ethernet1" );
   auto hw = host().hwStatusDir()->sfpPlusControllerStatus( "Ethernet1" );
   auto const gen = hw->generationId();
   hw->generationIdIs( gen + 1 );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_EQ( host().hwConfigRt()->sfpPlusControllerConfig( "Ethernet1" ), keptRt );
   EXPECT_EQ( keptRt->generationId(), gen );
   host().runFor( 1.0 );
   host().hwConfigDir()->sfpPlusControllerConfig( "Ethernet1" )->generationIdIs( gen + 1 );
   r.handleSfpPlus( "Ethernet1" );
   auto second = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( second );
   EXPECT_NE( second, first );
   EXPECT_EQ( keptRt->generationId(), gen + 1 );
   EXPECT_EQ( second->xcvrConfigCli(), cli.ptr() );
   host().runFor( 3.0 );
   EXPECT_EQ( second->ctrlState(), Moduvar::SfpCtrlState::monitoring );
   auto st = Vyr::ptrCast< Xcvr::SfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// The manufacturing hook: on "quorrelfen" the interfaces of ports 1 to 48
// get the 1G link mode added to what they had; nothing else changes.
class ManufacturingHook : public SfpDispatch {
 protected:
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > caps() {
      return rootObject< Interface::Capabilities::InputCapabilitiesDir >( "capabilitiesDir" );
   }
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > entry( std::string const & intf ) {
      return Interface::Capabilities::intfCapabilitiesIs( *caps(), Quilo::IntfId( intf ), true );
   }
   void startAs( std::string const & product ) {
      VantrelHost::SwitchDesc sw;
      sw.product = product;
      sw.slots = { slot( "Ethernet1", SlotKind::sfp ) };
      start( sw );
   }
   static Interface::EthLinkModeSet modes( std::initializer_list< unsigned > bytes ) {
      Interface::EthLinkModeSet m;
      for ( unsigned b : bytes ) m.byteIs( b, 1 );
      return m;
   }
};

TEST_F( ManufacturingHook, AddsOneGigToPortsOneToFortyEight ) {
   startAs( "quorrelfen" );
   using M = Interface::EthLinkModeSet;
   struct Case {
      char const * intf;
      M before;
      M after;
   };
   std::vector< Case > const cases = {
      { "Ethernet1", modes( { 8 } ), modes( { M::mode1Gbps, 8 } ) },
      { "Ethernet48/1", modes( {} ), modes( { M::mode1Gbps } ) },
      { "Ethernet12/4", modes( { M::mode1Gbps } ), modes( { M::mode1Gbps } ) },
      { "Ethernet49", modes( { 8 } ), modes( { 8 } ) },
      { "Ethernet0", modes( {} ), modes( {} ) },
      { "Management1", modes( {} ), modes( {} ) },
   };
   for ( auto const & c : cases ) entry( c.intf )->linkModeCapabilitiesIs( c.before );
   for ( int i = 0; i < 2; ++i ) {
      // Invoked by the host through the type registry; twice is once.
      invokeRoot( "enable1GOnQuorrelSfpPorts_ManufacturingHook" );
      for ( auto const & c : cases ) EXPECT_EQ( entry( c.intf )->linkModeCapabilities(), c.after ) << c.intf;
   }
   // An entry made after the hook ran keeps what it has.
   entry( "Ethernet2" );
   EXPECT_TRUE( entry( "Ethernet2" )->linkModeCapabilities().empty() );
}

TEST_F( ManufacturingHook, OtherProductsAreLeftAlone ) {
   for ( char const * product : { "", "quorrelfen2", "Quorrelfen" } ) {
      startAs( product );
      EXPECT_EQ( Cell::product(), product );
      entry( "Ethernet1" );
      invokeRoot( "enable1GOnQuorrelSfpPorts_ManufacturingHook" );
      EXPECT_TRUE( entry( "Ethernet1" )->linkModeCapabilities().empty() ) << product;
   }
}

TEST( EthIntfId, PortOfAnInterfaceName ) {
   std::pair< char const *, std::uint16_t > const cases[] = {
      { "Ethernet1", 1 },    { "Ethernet48/1", 48 }, { "Ethernet5/1/2", 5 }, { "Ethernet", 0 },
      { "Ethernet1x", 0 },   { "Management1", 0 },   { "", 0 },             { "Ethernet70000", 0 },
      { "Ethernet0/1", 0 },  { "ethernet3", 0 },
   };
   for ( auto const & [ name, port ] : cases ) {
      EXPECT_EQ( Quilo::EthIntfId( Quilo::IntfId( name ) ).port(), port ) << name;
   }
}

} // namespace
