// QSFP slots and the Ethernet interfaces over their lanes, through the host:
// the transmitter lane map that follows the interfaces, the per-interface
// transceiver status, the event statistics, what waits for a module in
// operation, and the power-class error-disable of the interfaces.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Errdisable/Errdisable.h"
#include "Interface/EthIntf.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/CmisEeprom.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";

class QsfpIntf : public QsfpSlotTest {
 protected:
   // One QSFP slot "Ethernet1" with `interfaces` interfaces over its four
   // lanes (Ethernet1/1, and Ethernet1/3 for two; none for 0).
   VantrelHost::Host & startWith( std::string const & image, unsigned interfaces = 1,
                                  double maxPowerW = 0 ) {
      return startSlot( qsfpSlot( image, interfaces, maxPowerW ) );
   }
   // The values written to byte 86 since the log was last cleared.
   Pelin::Bytes laneMapWrites() {
      Pelin::Bytes w;
      for ( auto const & e : accel().log() ) {
         if ( e.write && e.offset == 86 && !e.data.empty() ) w.push_back( e.data[ 0 ] );
      }
      return w;
   }
};

// ---------------------------------------------------------------- lane map

TEST_F( QsfpIntf, TransmittersStayOffUntilOperatingThenFollowTheInterface ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   // Bring-up: all four transmitters off (the initial write, the port
   // disable and the port enable), on in operating, once the interface's
   // PHY has its signal, at the first poll.
   EXPECT_EQ( laneMapWrites(), ( Pelin::Bytes{ 0x0F, 0x0F, 0x0F, 0x00 } ) );
   EXPECT_EQ( module().txDisabled(), 0x00 );
   std::vector< double > at;
   for ( auto const & w : module().writes() ) {
      if ( w.offset == 86 ) at.push_back( w.at );
   }
   ASSERT_EQ( at.size(), 4u );
   // The last one in operating, once the host's PHY reports its signal ready.
   EXPECT_GE( at[ 3 ] - at[ 2 ], VantrelHost::Host::phyReadyDelay );

   accel().clearLog();
   intfConfig( "Ethernet1/1" )->enabledIs( false );
   host().runFor( 0.1 );
   EXPECT_EQ( laneMapWrites(), ( Pelin::Bytes{ 0x0F } ) );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   EXPECT_EQ( state(), QsfpCtrlState::operating );

   // The same enable again writes nothing.
   accel().clearLog();
   intfConfig( "Ethernet1/1" )->enabledIs( true );
   host().runFor( 0.1 );
   intfConfig( "Ethernet1/1" )->linkModeLocalIs( 14 );  // 100G over four lanes: no change
   host().runFor( 5.0 );
   EXPECT_EQ( laneMapWrites(), ( Pelin::Bytes{ 0x00 } ) );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// One change of one interface in operating. modeIntf runs linkMode
// (its PHY at that speed, able to run it unless notCapable).
struct LaneCase {
   char const * what;
   unsigned interfaces;
   char const * intf;
   bool enabled;
   Interface::PhySignalStatus pss;
   char const * modeIntf;
   Interface::EthLinkMode linkMode;
   std::uint8_t map;
   bool notCapable = false;
};
std::ostream & operator<<( std::ostream & os, LaneCase const & c ) { return os << c.what; }

class QsfpLaneMap : public QsfpIntf, public ::testing::WithParamInterface< LaneCase > {};

using P = Interface::PhySignalStatus;
INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpLaneMap,
   ::testing::Values(
      LaneCase{ "second of two interfaces disabled", 2, "Ethernet1/3", false, P::phySignalReady, "", 0, 0x0C },
      LaneCase{ "first of two interfaces disabled", 2, "Ethernet1/1", false, P::phySignalReady, "", 0, 0x03 },
      LaneCase{ "lane 2 of four one-lane interfaces disabled", 4, "Ethernet1/3", false, P::phySignalReady, "", 0,
                0x04 },
      LaneCase{ "two two-lane interfaces, second disabled", 2, "Ethernet1/3", false, P::phySignalReady,
                "Ethernet1/1", 12, 0x0C },
      LaneCase{ "100G interface disabled", 1, "Ethernet1/1", false, P::phySignalReady, "Ethernet1/1", 14, 0x0F },
      LaneCase{ "100G interface up", 1, "Ethernet1/1", true, P::phySignalReady, "Ethernet1/1", 14, 0x00 },
      LaneCase{ "signal not ready", 1, "Ethernet1/1", true, P::phySignalNotReady, "", 0, 0x0F },
      LaneCase{ "signal unknown is acceptable", 1, "Ethernet1/1", true, P::phySignalStatusUnknown, "", 0, 0x00 },
      LaneCase{ "one interface running one lane", 1, "Ethernet1/1", true, P::phySignalReady, "Ethernet1/1", 10,
                0x0E },
      LaneCase{ "first of two running two lanes, other disabled", 2, "Ethernet1/3", false, P::phySignalReady,
                "Ethernet1/1", 12, 0x0C },
      // The lanes after a two-lane interface whose PHY cannot run its link
      // mode still follow their own interface.
      LaneCase{ "lanes past a two-lane interface its PHY cannot run follow their interface", 2, "Ethernet1/3",
                false, P::phySignalReady, "Ethernet1/1", 12, 0x0C, true },
      LaneCase{ "100G interface its PHY cannot run, disabled", 1, "Ethernet1/1", false, P::phySignalReady,
                "Ethernet1/1", 14, 0x0F, true } ),
   []( auto const & i ) {
      std::string n = i.param.what;
      for ( auto & c : n ) if ( !std::isalnum( static_cast< unsigned char >( c ) ) ) c = '_';
      return n;
   } );

TEST_P( QsfpLaneMap, ChangeInOperatingWritesTheNewMap ) {
   auto const & c = GetParam();
   startWith( sr4, c.interfaces );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_EQ( module().txDisabled(), 0x00 );
   accel().clearLog();
   intfConfig( c.intf )->enabledIs( c.enabled );
   phyStatus( c.intf )->phySignalStatusIs( c.pss );
   if ( c.linkMode ) {
      auto phy = phyStatus( c.modeIntf );
      phy->speedIs( static_cast< std::uint8_t >( Interface::EthTypesApi::linkModeToEthSpeed( c.linkMode ) ) );
      phy->phyLinkModeCapabilitiesIs( c.notCapable ? 0 : std::uint64_t( 1 ) << c.linkMode );
      intfConfig( c.modeIntf )->linkModeLocalIs( c.linkMode );
   }
   host().runFor( 3.0 );
   EXPECT_EQ( module().txDisabled(), c.map );
   EXPECT_EQ( qsfp()->laneEnabledMap(), c.map );
   auto w = laneMapWrites();
   if ( c.map == 0x00 ) {
      EXPECT_TRUE( w.empty() );
   } else {
      ASSERT_FALSE( w.empty() );
      EXPECT_EQ( w.back(), c.map );
   }
}

// A lane-map input that changes in operation where no handler of the
// controller hears it: the PHY's speed and capabilities (no handler
// recomputes the map for them), an entity whose notifications are off, the
// slot's configuration. The next poll sees it and writes the map.
struct UnheardLaneCase {
   char const * what;
   enum class Change { phySpeed, configUnheard, phyUnheard, slotConfiguration } change;
   std::uint8_t map;
};
std::ostream & operator<<( std::ostream & os, UnheardLaneCase const & c ) { return os << c.what; }

class QsfpUnheardLaneInput : public QsfpIntf, public ::testing::WithParamInterface< UnheardLaneCase > {};

using UC = UnheardLaneCase::Change;
INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpUnheardLaneInput,
   ::testing::Values( UnheardLaneCase{ "PHY now runs the interface over four lanes", UC::phySpeed, 0x00 },
                      UnheardLaneCase{ "interface disabled unheard", UC::configUnheard, 0x0F },
                      UnheardLaneCase{ "PHY signal not ready unheard", UC::phyUnheard, 0x0F },
                      UnheardLaneCase{ "slot treats an unknown PHY signal as not ready", UC::slotConfiguration,
                                       0x0F } ),
   []( auto const & i ) {
      std::string n = i.param.what;
      for ( auto & c : n ) if ( !std::isalnum( static_cast< unsigned char >( c ) ) ) c = '_';
      return n;
   } );

TEST_P( QsfpUnheardLaneInput, IsWrittenByTheNextPoll ) {
   auto const & c = GetParam();
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto phy = phyStatus();
   auto cfg = intfConfig();
   // The interface runs one lane (heard): lanes 1-3 off.
   phy->speedIs( static_cast< std::uint8_t >( Interface::EthTypesApi::linkModeToEthSpeed( 10 ) ) );
   phy->phyLinkModeCapabilitiesIs( std::uint64_t( 1 ) << 10 );
   cfg->linkModeLocalIs( 10 );
   host().runFor( 3.0 );
   ASSERT_EQ( module().txDisabled(), 0x0E );
   // Polls with nothing changed write nothing.
   accel().clearLog();
   host().runFor( 4.0 );
   ASSERT_TRUE( laneMapWrites().empty() );

   switch ( c.change ) {
    case UC::phySpeed:
      phy->phyLinkModeCapabilitiesIs( std::uint64_t( 1 ) << 14 );
      phy->speedIs( 10 );
      break;
    case UC::configUnheard:
      cfg->hasNotificationActiveIs( false );
      cfg->enabledIs( false );
      break;
    case UC::phyUnheard:
      phy->hasNotificationActiveIs( false );
      phy->phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady );
      break;
    case UC::slotConfiguration: {
      phy->hasNotificationActiveIs( false );
      phy->phySignalStatusIs( Interface::PhySignalStatus::phySignalStatusUnknown );
      host().runFor( 2.5 );
      ASSERT_EQ( module().txDisabled(), 0x0E );  // unknown passes
      auto slot = Vyr::ptrCast< Xcvr::QsfpConfig >(
         host().xcvrConfigDir()->xcvrConfig( slotName ).value_or( nullptr ) );
      ASSERT_TRUE( slot );
      slot->treatPssUnknownAsNotReadyIs( true );
      break;
    }
   }
   // One poll period and the write after it.
   host().runFor( 2.5 );
   EXPECT_EQ( module().txDisabled(), c.map );
   EXPECT_EQ( qsfp()->laneEnabledMap(), c.map );
   auto const w = laneMapWrites();
   ASSERT_FALSE( w.empty() );
   EXPECT_EQ( w.back(), c.map );
}

// An interface the controller has no PHY status of keeps its lanes off; the
// lanes of the other interface follow it.
TEST_F( QsfpIntf, InterfaceWithoutPhyStatusKeepsItsLanesOff ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "qsfp";
   auto s = slot( "Ethernet1", SlotKind::qsfp );
   s.module = VantrelHost::ModuleDesc{ sr4 };
   s.lanes = 4;
   s.interfaces = 2;
   sw.slots.push_back( s );
   start( sw, {}, false );
   rootObject< Vyr::Dir >( "ethIntfStatusDir" )->entityDel( "Ethernet1/3" );
   Vyr::attributeSet( root(), "resetReady", true );
   invokeRoot( "handleReady" );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( module().txDisabled(), 0x0C );
   EXPECT_EQ( qsfp()->laneEnabledMap(), 0x0C );
}

TEST_F( QsfpIntf, LaneChangeDuringBringUpIsWrittenWithThePortEnable ) {
   startWith( sr4 );
   host().runFor( 3.0 );  // in the second warm-up
   ASSERT_NE( state(), QsfpCtrlState::operating );
   accel().clearLog();
   intfConfig( "Ethernet1/1" )->enabledIs( false );
   host().runFor( 0.01 );
   EXPECT_TRUE( laneMapWrites().empty() );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   EXPECT_EQ( laneMapWrites().back(), 0x0F );
}

TEST_F( QsfpIntf, SlotWithoutInterfacesKeepsItsTransmittersOff ) {
   startWith( sr4, 0 );
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->laneCount(), 0u );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   // Still one lane-statistics entity per channel.
   EXPECT_EQ( qstatus()->laneStatsEntMap().size(), 4u );
}

// ---------------------------------------------------------------- per-interface status

TEST_F( QsfpIntf, InterfaceStatusFollowsInsertionAndRemoval ) {
   startWith( sr4, 2 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   for ( auto const * intf : { "Ethernet1/1", "Ethernet1/3" } ) {
      SCOPED_TRACE( intf );
      auto e = intfXcvrStatus( intf );
      ASSERT_TRUE( e );
      EXPECT_EQ( e->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
      EXPECT_EQ( e->xcvrType(), "100GBASE-SR4" );
      EXPECT_EQ( e->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
      EXPECT_EQ( e->txFaultStatus(), Interface::TxFaultStatus::txFaultNotDetected );
      EXPECT_EQ( e->localFaultStatusChanges(), 1u );
      auto caps = intfEntity< Interface::Capabilities::InputCapabilities >( "capabilitiesDir", intf );
      ASSERT_TRUE( caps );
      EXPECT_TRUE( caps->xcvrPresent() );
      EXPECT_EQ( caps->mediaType(), "100GBASE-SR4" );
   }
   auto caps3 = intfEntity< Interface::Capabilities::InputCapabilities >( "capabilitiesDir", "Ethernet1/3" );
   EXPECT_EQ( caps3->xcvrLane(), 2u );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   for ( auto const * intf : { "Ethernet1/1", "Ethernet1/3" } ) {
      SCOPED_TRACE( intf );
      auto e = intfXcvrStatus( intf );
      EXPECT_EQ( e->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
      EXPECT_EQ( e->localFaultStatus(), Interface::LocalFaultStatus::localFaultUnknown );
      EXPECT_EQ( e->localFaultStatusChanges(), 2u );
      auto caps = intfEntity< Interface::Capabilities::InputCapabilities >( "capabilitiesDir", intf );
      EXPECT_FALSE( caps->xcvrPresent() );
      EXPECT_EQ( caps->xcvrLane(), 0u );  // the lane is 0 on removal
   }
}

TEST_F( QsfpIntf, CapabilityChangePublishesOnlyForAPresentModule ) {
   startWith( "" );
   host().runFor( 2.0 );
   auto caps = intfEntity< Interface::Capabilities::InputCapabilities >( "capabilitiesDir", "Ethernet1/1" );
   ASSERT_TRUE( caps );
   auto const before = caps->updates();
   phyStatus( "Ethernet1/1" )->phyLinkModeCapabilitiesIs( 0x10 );
   EXPECT_EQ( caps->updates(), before );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto const present = caps->updates();
   phyStatus( "Ethernet1/1" )->phyLinkModeCapabilitiesIs( 0x30 );
   EXPECT_EQ( caps->updates(), present + 1 );
   EXPECT_TRUE( caps->xcvrPresent() );
}

// A slot that still holds the nested SFP status of a module behind an
// adapter is the adapter's business, whether or not the adapter flag says
// so: neither a PHY signal change nor a capabilities change reaches the
// QSFP controller there. Without the nested status both do.
TEST_F( QsfpIntf, SlotHoldingANestedSfpStatusLeavesInterfaceChangesToTheAdapter ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_EQ( qsfp()->configuredLaneMap(), 0x00 );
   auto caps = intfEntity< Interface::Capabilities::InputCapabilities >( "capabilitiesDir", "Ethernet1/1" );
   ASSERT_TRUE( caps );
   auto phy = phyStatus( "Ethernet1/1" );

   qstatus()->sfpStatusIs();
   ASSERT_FALSE( qstatus()->adapterPresent() );
   auto const held = caps->updates();
   phy->phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady );
   phy->phyLinkModeCapabilitiesIs( 0x30 );
   EXPECT_EQ( qsfp()->configuredLaneMap(), 0x00 );
   EXPECT_EQ( caps->updates(), held );

   qstatus()->sfpStatusDel();
   phy->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
   phy->phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady );
   phy->phyLinkModeCapabilitiesIs( 0x10 );
   EXPECT_EQ( qsfp()->configuredLaneMap(), 0x0F );
   EXPECT_EQ( caps->updates(), held + 1 );
}

// ---------------------------------------------------------------- event statistics

TEST_F( QsfpIntf, OneRemovalAndOneInsertionCountTwoPresenceChangesEverywhere ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto st = qstatus();
   auto const status0 = st->presenceChanges();
   auto const stats0 = st->xcvrStats().presenceChanges;
   auto const ent0 = st->xcvrStatsEnt()->presenceChanges();
   EXPECT_EQ( stats0, status0 );
   EXPECT_EQ( ent0, status0 );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 1.0 );  // cooling off, then notPresent: the presence handling runs again
   EXPECT_EQ( st->xcvrStats().presence, Xcvr::XcvrPresence::xcvrNotPresent );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->presenceChanges() - status0, 2u );
   EXPECT_EQ( st->xcvrStats().presenceChanges - stats0, 2u );
   EXPECT_EQ( st->xcvrStatsEnt()->presenceChanges() - ent0, 2u );
   EXPECT_EQ( st->xcvrStats().presence, Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->xcvrStatsEnt()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

TEST_F( QsfpIntf, LaneFlagsFeedTheConditionStatisticsOfEveryChannel ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto st = qstatus();
   ASSERT_EQ( st->laneStatsEntMap().size(), 4u );
   ASSERT_EQ( st->laneStatsMap().size(), 4u );
   // Receive loss of signal on lane 2 (byte 3 bit 2) and a temperature high
   // alarm (byte 6 bit 7), lasting.
   module().conditionIs( 3, 0x04, true );
   module().conditionIs( 6, 0x80, true );
   host().runFor( 4.5 );
   auto lane2 = st->laneStatsEnt( 2 ).value_or( nullptr );
   ASSERT_TRUE( lane2 );
   EXPECT_TRUE( lane2->rxLos().state );
   EXPECT_EQ( lane2->rxLos().count, 1u );
   EXPECT_FALSE( ( *st->laneStatsEnt( 1 ) )->rxLos().state );
   EXPECT_TRUE( st->laneStats( 2 )->rxLos );
   EXPECT_TRUE( st->xcvrStatsEnt()->tempHiAlarm().state );
   EXPECT_EQ( st->xcvrStatsEnt()->tempHiAlarm().count, 1u );
   EXPECT_FALSE( st->xcvrStatsEnt()->voltageHiAlarm().state );
   // Cleared and raised again: counted twice.
   // The statistics are fed before each poll from the poll before it, and a
   // cleared flag is read once more from its latch.
   module().conditionIs( 3, 0x04, false );
   host().runFor( 8.5 );
   EXPECT_FALSE( lane2->rxLos().state );
   module().conditionIs( 3, 0x04, true );
   host().runFor( 4.5 );
   EXPECT_EQ( lane2->rxLos().count, 2u );
}

TEST_F( QsfpIntf, CountersOfTheKeptStatusAreTakenOverWarm ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   module().conditionIs( 3, 0x08, true );  // receive LOS on lane 3
   host().runFor( 4.5 );
   auto st = qstatus();
   // What a previous agent published for lane 3.
   Xcvr::LaneEventStats kept = *st->laneStats( 3 );
   kept.rxLosEvents = 7;
   kept.txFaultEvents = 5;
   st->laneStatsIs( 3, kept );
   auto const presence = st->xcvrStatsEnt()->presenceChanges();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 0.01 );
   EXPECT_EQ( qsfp()->rxLosEvents( 3 ).value_or( 0 ), 7u );
   EXPECT_EQ( qsfp()->txFaultEvents( 3 ).value_or( 0 ), 5u );
   EXPECT_EQ( qsfp()->rxLos() & 0x08, 0x08 );
   EXPECT_EQ( qsfp()->presenceCount(), presence );
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->laneStats( 3 )->rxLosEvents, 7u );
}

// A poll that changes nothing the statistics are made of still puts back a
// copy of them the status was given elsewhere, once, and leaves the copies
// alone after that.
TEST_F( QsfpIntf, StatisticsCopiesSetElsewhereArePutBackByTheNextPoll ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto st = qstatus();
   Xcvr::LaneEventStats const published = *st->laneStats( 2 );
   Xcvr::XcvrEventStats const stats = st->xcvrStats();
   Xcvr::LaneEventStats other = published;
   other.rxLosEvents += 3;
   st->laneStatsIs( 2, other );
   Xcvr::XcvrEventStats otherStats = stats;
   otherStats.resetCount += 2;
   st->xcvrStatsIs( otherStats );
   host().runFor( 2.0 );
   EXPECT_EQ( *st->laneStats( 2 ), published );
   EXPECT_EQ( st->xcvrStats(), stats );
   other.txFaultEvents += 1;
   st->laneStatsIs( 1, other );
   host().runFor( 2.0 );
   EXPECT_EQ( st->laneStats( 1 )->txFaultEvents, published.txFaultEvents );
}

// A watcher that, told of the controller's change of a lane's statistics
// copy, writes that copy itself: the controller's pass cannot take the
// copies for its own, and a later poll puts its figures back, as it does
// for a copy written between polls (so does one written by the watcher
// once the copies were left alone).
TEST_F( QsfpIntf, StatisticsCopyWrittenWhileTheControllerSetsItIsPutBack ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto st = qstatus();
   struct Overwriter : Vyr::NotifieeConst {
      Xcvr::QsfpNewStatus * st = nullptr;
      bool armed = false;
      unsigned writes = 0;
      void onAttribute( std::string_view, std::string const & key ) override {
         if ( !armed || key != "2" ) return;
         armed = false;
         Xcvr::LaneEventStats o = st->laneStats( 2 ).value_or( Xcvr::LaneEventStats{} );
         o.rxLosEvents += 100;
         ++writes;
         st->laneStatsIs( 2, o );
      }
   };
   Overwriter w;
   w.st = st.ptr();
   w.attributesOfInterestIs( { Xcvr::QsfpNewStatus::Attr::laneStats } );
   w.notifierIs( st.ptr() );
   for ( bool los : { true, false } ) {
      SCOPED_TRACE( los ? "receive LOS raised" : "receive LOS cleared" );
      w.armed = true;
      unsigned const writes = w.writes;
      module().conditionIs( 3, 0x04, los );  // lane 2
      host().runFor( 10.0 );
      ASSERT_EQ( w.writes, writes + 1 );  // written once, within a pass of the controller
      EXPECT_EQ( st->laneStats( 2 )->rxLosEvents, qsfp()->rxLosEvents( 2 ).value_or( 0 ) );
      EXPECT_EQ( st->laneStats( 2 )->rxLos, los );
   }
   // Written while the controller leaves the copies alone: put back too.
   Xcvr::LaneEventStats o = *st->laneStats( 2 );
   o.rxLosEvents += 7;
   st->laneStatsIs( 2, o );
   host().runFor( 2.5 );
   EXPECT_EQ( st->laneStats( 2 )->rxLosEvents, qsfp()->rxLosEvents( 2 ).value_or( 0 ) );
   w.notifierIs( nullptr );
}

// A module brought up while a hitless reload is under way gets, with its
// port enable, the map its interfaces asked for during the bring-up (the
// interface up and its PHY ready once the thresholds are being read), not
// the map of the earlier bring-up writes: its transmitters are on when the
// controller reaches operating, with no further write there.
TEST_F( QsfpIntf, PortEnableDuringAHitlessReloadWritesTheMapTheInterfacesAskFor ) {
   startWith( "" );
   host().runFor( 5.0 );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err, [ & ] {
      ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
   } ) ) << err;
   accel().clearLog();
   auto sm = qsfp();
   ASSERT_TRUE( sm );
   ASSERT_TRUE( sm->relluReloadUnderway() );
   bool phyReady = false;
   for ( int i = 0; i < 4000 && sm->ctrlState() != QsfpCtrlState::operating; ++i ) {
      host().runFor( 0.005 );
      if ( !phyReady && sm->ctrlState() == QsfpCtrlState::readingDomThresholdsWritable ) {
         phyStatus( "Ethernet1/1" )->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
         phyReady = true;
      }
   }
   ASSERT_TRUE( phyReady );
   ASSERT_EQ( sm->ctrlState(), QsfpCtrlState::operating );
   ASSERT_TRUE( sm->relluReloadUnderway() );
   // The initial write, the port disable, then the port enable with the
   // interface's map.
   EXPECT_EQ( laneMapWrites(), ( Pelin::Bytes{ 0x0F, 0x0F, 0x00 } ) );
   EXPECT_EQ( module().txDisabled(), 0x00 );
   accel().clearLog();
   host().runFor( 2.0 );
   EXPECT_TRUE( laneMapWrites().empty() );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// ---------------------------------------------------------------- outstanding events

TEST_F( QsfpIntf, FlatMemoryModuleLeavesLowPowerOnlyInOperating ) {
   startWith( sffDbDir() + "/06-amphenol-603020003.hex" );
   auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   host().runFor( 2.0 );  // in the warm-up
   ASSERT_NE( state(), QsfpCtrlState::operating );
   // An interface change while the module is brought up writes nothing and
   // leaves the low-power pin alone.
   accel().clearLog();
   intfConfig( "Ethernet1/1" )->enabledIs( false );
   intfConfig( "Ethernet1/1" )->enabledIs( true );
   EXPECT_TRUE( rt->lpMode() );
   EXPECT_TRUE( laneMapWrites().empty() );
   bool leftLowPowerBeforeOperating = false;
   for ( int i = 0; i < 200 && state() != QsfpCtrlState::operating; ++i ) {
      host().runFor( 0.05 );
      if ( !rt->lpMode() && state() != QsfpCtrlState::operating &&
           state() != QsfpCtrlState::operatingWriteLpModeEeprom ) {
         leftLowPowerBeforeOperating = true;
      }
   }
   EXPECT_FALSE( leftLowPowerBeforeOperating );
   host().runFor( 5.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_FALSE( rt->lpMode() );
   // The power control byte follows the pin: override on, low power off.
   Pelin::Bytes w93;
   for ( auto const & e : accel().log() ) {
      if ( e.write && e.offset == 93 && !e.data.empty() ) w93.push_back( e.data[ 0 ] );
   }
   EXPECT_EQ( w93, ( Pelin::Bytes{ 0x01 } ) );
}

TEST_F( QsfpIntf, DisabledModuleReEnabledGoesToMonitoringAndWritesNothingThere ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto sm = qsfp();
   sm->doChangeState( QsfpCtrlState::disabled );
   accel().clearLog();
   // The transceiver state says enabled again.
   auto st = qstatus();
   st->generationIdIs( st->generationId() + 1 );
   EXPECT_EQ( state(), QsfpCtrlState::monitoring );
   EXPECT_TRUE( sm->pendingInterrupt() );
   EXPECT_TRUE( laneMapWrites().empty() );
   EXPECT_EQ( accel().log().size(), 0u );
}

// ---------------------------------------------------------------- power

TEST_F( QsfpIntf, PowerRejectionErrorDisablesEachInterface ) {
   startWith( exampleDir + "qsfp28-class8-4w6.hex", 2 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::xcvrRejected );
   auto cause = rootObject< Errdisable::CauseStatus >( "xcvrPowerUnsupportedCause" );
   ASSERT_TRUE( cause );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/3" ) );
   EXPECT_FALSE( cause->intfStatus( "Ethernet1" ) );
   EXPECT_EQ( module().txDisabled(), 0x0F );
}

// ---------------------------------------------------------------- adapter

TEST_F( QsfpIntf, SfpBehindAnAdapterIsReadInResetAndHandedToTheAdapter ) {
   startWith( exampleDir + "qsfp-to-sfp-adapter.hex" );
   auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::sfpMode );
   auto st = qstatus();
   EXPECT_TRUE( st->adapterPresent() );
   EXPECT_FALSE( st->qsa28() );
   EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // Out of the QSFP controller's hands: the cage's reset line is the SFP's
   // TX_DISABLE, as the nested SFP controller drives it.
   ASSERT_TRUE( qsfp()->qsfpToSfpSwizzler() );
   EXPECT_EQ( rt->reset(), qsfp()->qsfpToSfpSwizzler()->sfpHwConfig()->txDisable() );
   EXPECT_FALSE( rt->lpMode() );
   // After the readiness read, the adapter type: four bytes at 0.
   auto const & log = accel().log();
   auto first = std::find_if( log.begin(), log.end(), []( auto const & e ) { return !e.write && e.len == 7; } );
   ASSERT_NE( first, log.end() );
   auto type = std::find_if( first, log.end(), []( auto const & e ) {
      return !e.write && e.offset == 0 && e.len == 4;
   } );
   EXPECT_NE( type, log.end() );
   // The QSFP controller polls nothing in sfpMode: what reaches the bus is
   // the nested SFP controller's (A0h whole from 0, A2h, the copper PHY).
   accel().clearLog();
   host().runFor( 10.0 );
   for ( auto const & e : accel().log() ) {
      EXPECT_TRUE( e.device == 0x51 || e.device == 0x56 || ( e.device == 0x50 && e.offset == 0 && e.len == 256 ) )
         << unsigned( e.device ) << " " << e.offset << " " << e.len;
   }
   EXPECT_EQ( state(), QsfpCtrlState::sfpMode );
   // Removal ends it; the adapter flag goes with the module.
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   EXPECT_FALSE( st->adapterPresent() );
   std::string err;
   host().runFor( 1.0 );
   ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

// What the adapter's bytes in reset say of the adapter: a passive one shows
// the SFP's identification in and out of reset; a QSA28 shows its own (a
// QSFP identifier) or something else in reset, and cannot pass the SFP's
// TX_DISABLE pin on.
struct AdapterCase {
   char const * what;
   Pelin::Bytes inReset;  // empty: as after the release
   bool qsa28;
};
std::ostream & operator<<( std::ostream & os, AdapterCase const & c ) { return os << c.what; }

class QsfpAdapter : public QsfpIntf, public ::testing::WithParamInterface< AdapterCase > {
 protected:
   void startAdapter( Pelin::Bytes const & inReset ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "qsa";
      auto s = slot( "Ethernet1", SlotKind::qsfp );
      s.module = VantrelHost::ModuleDesc{ exampleDir + "qsfp-to-sfp-adapter.hex" };
      s.lanes = 4;
      sw.slots.push_back( s );
      start( sw, {}, false );
      module().identificationInResetIs( inReset );
      Vyr::attributeSet( root(), "resetReady", true );
      invokeRoot( "handleReady" );
   }
   void expectNested( bool qsa28 ) {
      auto st = qstatus();
      ASSERT_EQ( state(), QsfpCtrlState::sfpMode );
      EXPECT_TRUE( st->adapterPresent() );
      EXPECT_TRUE( st->swizzled() );
      EXPECT_EQ( st->qsa28(), qsa28 );
      EXPECT_EQ( st->typeInUse(), Xcvr::XcvrType::sfpPlus );
      auto sfp = st->sfpStatus();
      ASSERT_TRUE( sfp );
      EXPECT_EQ( st->statusInUse(), sfp );
      EXPECT_TRUE( sfp->swizzled() );
      EXPECT_TRUE( sfp->inAdapter() );
      EXPECT_TRUE( sfp->ready() );
      EXPECT_EQ( sfp->qsa28(), qsa28 );
      EXPECT_EQ( sfp->swappability(), Xcvr::XcvrSwappability::pluggable );
      auto cfg = st->sfpConfig();
      ASSERT_TRUE( cfg );
      EXPECT_EQ( sfp->xcvrConfig(), cfg );
      EXPECT_EQ( cfg->sfpSlotCapabilities().txDisablePin, qsa28 ? 0 : 1 );
      EXPECT_EQ( cfg->sfpSlotCapabilities().txFaultPin, 1 );
      EXPECT_EQ( cfg->sfpSlotCapabilities().rxLosPin, 1 );
      // The nested status publishes what its configuration says.
      EXPECT_EQ( sfp->sfpSlotCapabilities().txDisablePin, qsa28 ? 0 : 1 );
      EXPECT_EQ( sfp->sfpSlotCapabilities().txFaultPin, 1 );
      EXPECT_EQ( sfp->sfpSlotCapabilities().rxLosPin, 1 );
   }
};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpAdapter,
   ::testing::Values( AdapterCase{ "passive", {}, false },
                      AdapterCase{ "ownIdentificationInReset", { 0x11, 0x00, 0x07, 0x00 }, true },
                      AdapterCase{ "otherBytesInReset", { 0x03, 0xA5, 0xA5, 0xA5 }, true } ),
   []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapter, KindDecidesTheNestedTxDisablePin ) {
   startAdapter( GetParam().inReset );
   host().runFor( 10.0 );
   expectNested( GetParam().qsa28 );
   // The slot handed to the adapter does not hold start-up back.
   EXPECT_TRUE( host().startupComplete() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   auto st = qstatus();
   EXPECT_FALSE( st->swizzled() );
   EXPECT_FALSE( st->qsa28() );
   EXPECT_FALSE( st->sfpStatus() );
   EXPECT_FALSE( st->sfpConfig() );
   EXPECT_EQ( st->typeInUse(), Xcvr::XcvrType::qsfpPlus );
}

// A hitless reload takes the adapter over without identifying it again: the
// kept status says QSA28, so the nested TX_DISABLE pin stays unusable.
TEST_F( QsfpAdapter, HitlessReloadKeepsAQsa28sTxDisablePinUnusable ) {
   startAdapter( { 0x11, 0x00, 0x07, 0x00 } );
   host().runFor( 10.0 );
   expectNested( true );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 10.0 );
   expectNested( true );
}

// ---------------------------------------------------------------- command line

class QsfpCli : public QsfpIntf {
 protected:
   Vyr::Ptr< Xcvr::XcvrConfigCli > attachCli() {
      auto dir = rootObject< Vyr::Dir >( "xcvrConfigCliDir" );
      EXPECT_TRUE( dir );
      auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1/1" );
      dir->entityIs( cli );
      return cli;
   }
   void detachCli() { rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityDel( "Ethernet1/1" ); }
};

TEST_F( QsfpCli, ForcedRemovalTakesTheModuleOutAndBringsItBack ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto cli = attachCli();
   EXPECT_EQ( qsfp()->xcvrConfigCli(), cli.ptr() );
   EXPECT_EQ( state(), QsfpCtrlState::operating );  // a new entity is no removal
   auto const count = qsfp()->presenceCount();
   cli->forceModuleRemovedChangesIs( 1 );
   cli->forceModuleRemovedIs( true );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   host().runFor( 2.0 );
   EXPECT_EQ( state(), QsfpCtrlState::notPresent );
   EXPECT_EQ( qstatus()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( intfXcvrStatus( "Ethernet1/1" )->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( qsfp()->presenceCount(), count + 1 );
   cli->forceModuleRemovedChangesIs( 2 );
   cli->forceModuleRemovedIs( false );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

TEST_F( QsfpCli, MediaTypeOverrideIsPublishedAndRevertedWithTheConfiguration ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto cli = attachCli();
   auto st = qstatus();
   // Unknown to a QSFP module: ignored.
   cli->overrideMediaTypeIs( "400GBASE-XYZ" );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->overrideMediaType(), "" );
   // The module is taken through the presence handling again (its memory is
   // published anew once it is read again).
   cli->overrideMediaTypeIs( "40GBASE-SR4" );
   EXPECT_EQ( st->overrideMediaType(), "40GBASE-SR4" );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->mediaType(), "40GBASE-SR4" );
   EXPECT_EQ( st->detectedMediaType(), "100GBASE-SR4" );
   EXPECT_EQ( intfXcvrStatus( "Ethernet1/1" )->xcvrType(), "40GBASE-SR4" );
   // Cleared: the declared media type again.
   cli->overrideMediaTypeIs( "" );
   EXPECT_EQ( st->overrideMediaType(), "" );
   host().runFor( 12.0 );
   EXPECT_EQ( st->mediaType(), "100GBASE-SR4" );
   cli->overrideMediaTypeIs( "40GBASE-SR4" );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   // Withdrawing the configuration reverts the override.
   detachCli();
   EXPECT_EQ( qsfp()->xcvrConfigCli(), nullptr );
   EXPECT_EQ( st->overrideMediaType(), "" );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   host().runFor( 12.0 );
   EXPECT_EQ( st->mediaType(), "100GBASE-SR4" );
}

TEST_F( QsfpCli, PowerIgnoreBringsARefusedModuleUp ) {
   startWith( exampleDir + "qsfp28-class8-4w6.hex" );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::xcvrRejected );
   auto cli = attachCli();
   EXPECT_EQ( state(), QsfpCtrlState::xcvrRejected );
   cli->modulePowerIgnoreIs( true );
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

// ---------------------------------------------------------------- reactors

TEST_F( QsfpIntf, ConfigReactorForwardsOnceAndRefusesAnotherOwner ) {
   startWith( sr4 );
   host().runFor( 10.0 );
   auto sm = qsfp();
   auto const * r = sm->intfConfigReactor( Quilo::IntfId( "Ethernet1/1" ) );
   ASSERT_TRUE( r );
   EXPECT_EQ( r->intfId().toString(), "Ethernet1/1" );
   EXPECT_EQ( r->xcvrType(), Moduvar::MultiLaneXcvrType::sff8436 );
   Moduvar::IntfConfigReactorMap m;
   auto cfg = intfConfig( "Ethernet1/1" );
   auto * mine = Moduvar::intfConfigReactorIs( m, cfg, sm.ptr(), Moduvar::MultiLaneXcvrType::unknown );
   EXPECT_EQ( Moduvar::intfConfigReactorIs( m, cfg, sm.ptr(), Moduvar::MultiLaneXcvrType::unknown ), mine );
   EXPECT_THROW( Moduvar::intfConfigReactorIs( m, cfg, sm.ptr(), Moduvar::MultiLaneXcvrType::mbo ),
                 Vyr::ReinstantiationError );
   EXPECT_THROW( Moduvar::intfConfigReactorIs( m, cfg, nullptr, Moduvar::MultiLaneXcvrType::unknown ),
                 Vyr::ReinstantiationError );
   EXPECT_THROW( Moduvar::intfConfigReactorIs( m, {}, sm.ptr(), Moduvar::MultiLaneXcvrType::unknown ),
                 Vyr::NullArgumentError );
   // A reactor of another kind forwards nothing: the map stays as it was.
   accel().clearLog();
   cfg->enabledIs( false );
   host().runFor( 0.1 );
   EXPECT_EQ( laneMapWrites(), ( Pelin::Bytes{ 0x0F } ) );  // the controller's own reactor
}

} // namespace
