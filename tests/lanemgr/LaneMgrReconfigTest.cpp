// What the lane manager manages, the choice of speed configuration and the
// debounced regrouping.
#include "LaneMgrFixture.h"

namespace LaneMgrTests {
namespace {

using Vantrel::SmMode;

TEST( LaneMgrLinkModeToSpeed, Table ) {
   struct Row {
      Interface::EthLinkMode mode;
      std::optional< HXLM::PortSpeed > speed;
   };
   Row const rows[] = { { 0, {} },  { 1, 0 },   { 2, 8 },   { 3, 2 },   { 6, 2 },   { 7, 3 },
                        { 11, 8 },  { 13, 12 }, { 14, 10 }, { 20, 19 }, { 21, 18 }, { 22, 20 },
                        { 26, 2 },  { 27, {} }, { 32, {} }, { 33, 0 },  { 255, 0 } };
   for ( auto const & r : rows ) {
      EXPECT_EQ( Vantrel::linkModeToSpeed( r.mode ), r.speed ) << "link mode " << int( r.mode );
   }
}

class LaneMgrCore : public LaneMgrFixture {};

TEST_F( LaneMgrCore, ManagesOnlyInterfacesAndSlotsOfCmisAndMidBoardModules ) {
   osfp( "Osfp1", { { 0, "Et1/1" } } );
   mbo( "Mbo2" );
   xcvrStatusDir->entityIs( Vyr::make< Xcvr::QsfpNewStatus >( "Qsfp3" ) );
   xcvrConfigDir->xcvrConfigIs( "Qsfp3", Vyr::make< Xcvr::QsfpConfig >( "Qsfp3" ) );
   for ( auto n : { "Et1/1", "EtM/1", "Et3/1", "Et4/1" } ) intf( n );
   speed( "Et1/1", 0, {}, { { 0, "Osfp1", 0, true } } );
   speed( "EtM/1", 0, {}, { { 0, "Mbo2", 0, true } } );
   speed( "Et3/1", 0, {}, { { 0, "Qsfp3", 0, true } } );
   // A grouping without speed configuration 0 cannot be run.
   speed( "Et4/1", 1, {}, { { 0, "Osfp1", 1, true } } );
   for ( auto s : { "Osfp1", "Mbo2", "Qsfp3", "Gone9" } ) fru->managedXcvrSlotIs( s, true );
   fru->readyIs( true );
   start();
   ASSERT_TRUE( core() );
   EXPECT_DOUBLE_EQ( core()->reconfigDelay(), 1.0 );
   EXPECT_TRUE( core()->initialized() );
   std::vector< std::string > intfs, slots;
   for ( auto const & [ id, e ] : core()->ethIntfSmMap() ) intfs.push_back( id.toString() );
   for ( auto const & [ name, s ] : core()->xcvrStatusSmMap() ) slots.push_back( name );
   EXPECT_EQ( intfs, ( std::vector< std::string >{ "Et1/1", "EtM/1" } ) );
   EXPECT_EQ( slots, ( std::vector< std::string >{ "Mbo2", "Osfp1" } ) );
   EXPECT_FALSE( Interface::Capabilities::intfCapabilities( *capsDir, Quilo::IntfId( "Et3/1" ) ) );
   EXPECT_FALSE( Interface::Autoneg::phyAutonegStatus( *autonegDir, Quilo::IntfId( "Et3/1" ) ) );
   EXPECT_TRUE( Interface::Autoneg::phyAutonegStatus( *autonegDir, Quilo::IntfId( "EtM/1" ) ) );
   EXPECT_EQ( eis( "EtM/1" )->mode(), SmMode::smModeActive );
   EXPECT_FALSE( core()->reconfigHelper() );
}

// A member asked for again returns the one held when built from the same
// objects and values, and is refused with other ones.
TEST_F( LaneMgrCore, MembersAskedForAgainAreTheSameOrRefused ) {
   osfp( "Osfp1", { { 0, "Et1/1" } } );
   intf( "Et1/1" );
   speed( "Et1/1", 0, {}, { { 0, "Osfp1", 0, true } } );
   fru->managedXcvrSlotIs( "Osfp1", true );
   fru->readyIs( true );
   start();
   ASSERT_TRUE( core() );
   auto const slot = core()->xcvrStatusSm( "Osfp1" );
   ASSERT_TRUE( slot );
   EXPECT_EQ( core()->xcvrStatusSmIs( slot->status(), slot->config() ), slot );
   EXPECT_THROW( core()->xcvrStatusSmIs( slot->status(), nullptr ), Vyr::ReinstantiationError );

   auto const e = eis( "Et1/1" );
   ASSERT_TRUE( e );
   EXPECT_EQ( core()->ethIntfSmIs( e->ethIntfConfig(), e->ethIntfStatus(), e->ethIntfXcvrStatus(),
                                   e->fruIntfConfig(), e->intfCapabilities() ),
              e );
   EXPECT_THROW( core()->ethIntfSmIs( e->ethIntfConfig(), e->ethIntfStatus(), e->ethIntfXcvrStatus(),
                                      nullptr, e->intfCapabilities() ),
                 Vyr::ReinstantiationError );
   ASSERT_FALSE( e->laneStatusSmMap().empty() );
   auto const & [ lane, sm ] = *e->laneStatusSmMap().begin();
   EXPECT_EQ( e->laneStatusSmIs( lane, sm->xcvrLane(), sm->status(), sm->config(), sm->xcvrStatus(),
                                 sm->used(), sm->intfEnabled() ),
              sm );
   EXPECT_THROW( e->laneStatusSmIs( lane, sm->xcvrLane(), sm->status(), sm->config(),
                                    sm->xcvrStatus(), !sm->used(), sm->intfEnabled() ),
                 Vyr::ReinstantiationError );
   // Nothing was replaced by the refused calls.
   EXPECT_EQ( core()->xcvrStatusSm( "Osfp1" ), slot );
   EXPECT_EQ( eis( "Et1/1" ), e );
}

// One regrouping record per interface, kept while asked for with the same
// values, refused with others, in interface order.
TEST( LaneMgrRegroupRecords, SameValuesOrRefused ) {
   auto helper = Vyr::make< Vantrel::IntfReconfigHelper >( nullptr );
   Quilo::IntfId const et2( "Et2/1" ), et1( "Et1/1" );
   auto const r = helper->reconfigInfoIs( et2, HXLM::FruSpeedConfigId( 0 ), HXLM::FruSpeedConfigId( 1 ), true );
   EXPECT_EQ( helper->reconfigInfoIs( et2, HXLM::FruSpeedConfigId( 0 ), HXLM::FruSpeedConfigId( 1 ), true ), r );
   EXPECT_THROW( helper->reconfigInfoIs( et2, HXLM::FruSpeedConfigId( 0 ), HXLM::FruSpeedConfigId( 2 ), true ),
                 Vyr::ReinstantiationError );
   EXPECT_EQ( helper->reconfigInfo( et2 ), r ) << "the refused call replaced nothing";
   helper->reconfigInfoIs( et1, HXLM::FruSpeedConfigId::null(), HXLM::FruSpeedConfigId( 0 ), false );
   ASSERT_EQ( helper->reconfigInfoMap().size(), 2u );
   EXPECT_EQ( helper->reconfigInfoMap().begin()->first, et1 );
   helper->reconfigInfoDelAll();
   EXPECT_TRUE( helper->reconfigInfoMap().empty() );
}

TEST_F( LaneMgrCore, EmptyConfigurationRunsEmpty ) {
   osfp( "Osfp1" );
   fru->readyIs( true );
   start();
   ASSERT_TRUE( core() );
   EXPECT_TRUE( core()->initialized() );
   EXPECT_TRUE( core()->ethIntfSmMap().empty() );
   EXPECT_TRUE( core()->xcvrStatusSmMap().empty() );
   EXPECT_FALSE( core()->reconfigTimerArmed() );
}

TEST_F( LaneMgrCore, AnInterfaceOnASlotThatAppearsLaterIsTakenUp ) {
   intf( "Et7/1", true, 2 );
   speed( "Et7/1", 0, { 8 }, { { 0, "Osfp7", 0, true }, { 1, "Osfp7", 1, true } } );
   fru->managedXcvrSlotIs( "Osfp7", true );
   fru->readyIs( true );
   start();
   EXPECT_FALSE( eis( "Et7/1" ) );
   osfp( "Osfp7", { { 0, "Et7/1" } } );
   ASSERT_TRUE( eis( "Et7/1" ) );
   EXPECT_TRUE( core()->xcvrStatusSm( "Osfp7" ) );
   loop.runFor( 1.0 );
   EXPECT_EQ( eis( "Et7/1" )->mode(), SmMode::smModeActive );
   EXPECT_TRUE( lane( "Osfp7", 1 )->txEnable() );
}

// A and B share one OSFP module. A at port speed 8 (link mode 2) uses lanes
// 0 to 3; at port speeds 9 and 12 (link modes 12 and 13) it uses all eight
// and B must give its lanes 4 to 7 up.
class LaneMgrReconfig : public LaneMgrFixture {
 protected:
   void SetUp() override {
      LaneMgrFixture::SetUp();
      slot = osfp( "Osfp1", { { 0, "A" }, { 4, "B" } } );
      a = intf( "A", true, 2 );
      b = intf( "B", true, 2 );
      std::vector< FruLane > four, eight, upper;
      for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
         if ( l < 4 ) four.push_back( { l, "Osfp1", l, true } );
         else upper.push_back( { Xcvr::LaneId( l - 4 ), "Osfp1", l, true } );
         eight.push_back( { l, "Osfp1", l, true } );
      }
      speed( "A", 0, { 8 }, four );
      speed( "A", 1, { 9, 12 }, eight, { "B" } );
      speed( "B", 0, { 8 }, upper );
      fru->managedXcvrSlotIs( "Osfp1", true );
      fru->readyIs( true );
   }
   std::string configOf( std::string const & i ) const {
      auto e = eis( i );
      return std::string( toString( e->mode() ) ) + "/" + e->currentConfigId().toString();
   }
   Ptr< Xcvr::OsfpStatus > slot;
   Intf a, b;
};

TEST_F( LaneMgrReconfig, RegroupsOneDelayAfterTheLastRequestStoppingBeforeStarting ) {
   start();
   EXPECT_EQ( configOf( "A" ), "smModeActive/0" );
   EXPECT_EQ( configOf( "B" ), "smModeActive/0" );

   captureTraces( 5 );
   a.status->linkModeIs( 12 );
   loop.runUntil( 0.5 );
   a.status->linkModeIs( 13 );
   loop.runUntil( 1.49 );
   EXPECT_EQ( configOf( "A" ), "smModeActive/0" );
   EXPECT_EQ( configOf( "B" ), "smModeActive/0" );
   loop.runUntil( 1.5 );
   EXPECT_EQ( configOf( "A" ), "smModeActive/1" );
   EXPECT_EQ( configOf( "B" ), "smModeInactive/null" );
   EXPECT_EQ( tracesWith( "handleReconfigTimer" ), 1u );

   // Both machines stopped before either started.
   std::vector< std::string > order;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      if ( l.find( "doStopManaging " ) != std::string::npos ) order.push_back( "stop" );
      if ( l.find( "doStartManaging " ) != std::string::npos ) order.push_back( "start" );
   }
   EXPECT_EQ( order, ( std::vector< std::string >{ "stop", "stop", "start" } ) );
   // B's former lanes now carry A.
   EXPECT_EQ( lane( "Osfp1", 6 )->linkMode(), 13 );
   EXPECT_EQ( lane( "Osfp1", 6 )->startLane(), 0 );
   EXPECT_TRUE( lane( "Osfp1", 6 )->txEnable() );

   // Back to the narrow speed: B, no longer subordinate, comes back.
   a.status->linkModeIs( 2 );
   loop.runFor( 1.0 );
   EXPECT_EQ( configOf( "A" ), "smModeActive/0" );
   EXPECT_EQ( configOf( "B" ), "smModeActive/0" );
   EXPECT_EQ( lane( "Osfp1", 6 )->startLane(), 4 );
}

TEST_F( LaneMgrReconfig, ChangesThatNeedNoRegroupingAndInactiveInterfaces ) {
   start();
   // Link mode 11 is served by the current configuration: written at once.
   a.status->linkModeIs( 11 );
   EXPECT_EQ( lane( "Osfp1", 2 )->linkMode(), 11 );
   EXPECT_FALSE( core()->reconfigTimerArmed() );

   a.status->linkModeIs( 12 );
   loop.runFor( 1.0 );
   ASSERT_EQ( configOf( "B" ), "smModeInactive/null" );
   // An inactive interface asks for nothing.
   b.status->linkModeIs( 11 );
   EXPECT_FALSE( core()->reconfigTimerArmed() );
   EXPECT_EQ( lane( "Osfp1", 6 )->linkMode(), 12 );

   // A record that needs no change keeps its mode.
   captureTraces( 6 );
   core()->doMaybeReconfigureInterface( Quilo::IntfId( "A" ) );
   loop.runFor( 1.0 );
   EXPECT_EQ( configOf( "A" ), "smModeActive/1" );
   EXPECT_EQ( tracesWith( "does not require any changes in mode" ), 1u );
}

TEST_F( LaneMgrReconfig, TargetConfigurationBySpeed ) {
   auto c = intf( "C", true, 0 );
   speed( "C", 0, { 8 }, { { 0, "Osfp1", 0, true } } );
   speed( "C", 1, { 2, 8 }, { { 0, "Osfp1", 0, true } } );
   speed( "C", 2, { 2 }, { { 0, "Osfp1", 0, true } } );
   start();
   auto e = eis( "C" );
   ASSERT_TRUE( e );
   struct Row {
      Interface::EthLinkMode status, configured;
      std::uint8_t want;
   };
   // Several configurations serve a speed: the highest id wins; none does,
   // or the mode has no speed: configuration 0.
   Row const rows[] = { { 2, 0, 1 }, { 3, 0, 2 }, { 12, 0, 0 }, { 0, 3, 2 }, { 0, 0, 0 }, { 27, 0, 0 },
                        { 2, 3, 1 } };
   for ( auto const & r : rows ) {
      c.status->linkModeIs( r.status );
      c.config->linkModeLocalIs( r.configured );
      auto t = e->getTargetConfig();
      ASSERT_TRUE( t );
      EXPECT_EQ( t->id(), HXLM::FruSpeedConfigId( r.want ) )
         << "status " << int( r.status ) << " configured " << int( r.configured );
   }
   // The configured link mode falls back to the parent's.
   auto parent = Vyr::make< Interface::EthPhyIntfConfig >( "C-parent" );
   parent->linkModeLocalIs( 3 );
   c.config->linkModeLocalIs( 0 );
   c.config->parentConfigIs( parent );
   c.status->linkModeIs( 0 );
   EXPECT_EQ( e->getTargetConfig()->id(), HXLM::FruSpeedConfigId( 2 ) );
}

TEST_F( LaneMgrReconfig, SubordinateCyclesAndUnknownSubordinatesAreRefused ) {
   // B's wide configuration claims A's lanes back: the two name each other.
   std::vector< FruLane > bWide;
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) bWide.push_back( { l, "Osfp1", Xcvr::LaneId( 7 - l ), true } );
   speed( "B", 1, { 9 }, bWide, { "A" } );
   speed( "A", 0, {}, {}, { "Ghost" } );
   captureTraces( 0 );
   start();
   EXPECT_EQ( configOf( "A" ), "smModeActive/0" );
   EXPECT_GE( tracesWith( "Ghost refused" ), 1u );

   a.status->linkModeIs( 12 );
   b.status->linkModeIs( 12 );
   loop.runFor( 1.0 );
   EXPECT_GE( tracesWith( "subordinate cycle" ), 1u );
   // Each claims the other's lanes: neither gets them.
   EXPECT_EQ( configOf( "A" ), "smModeInactive/null" );
   EXPECT_EQ( configOf( "B" ), "smModeInactive/null" );

   // Once the claims no longer conflict, both run again.
   b.status->linkModeIs( 2 );
   a.status->linkModeIs( 2 );
   core()->doMaybeReconfigureInterface( Quilo::IntfId( "A" ) );
   core()->doMaybeReconfigureInterface( Quilo::IntfId( "B" ) );
   loop.runFor( 1.0 );
   EXPECT_EQ( configOf( "A" ), "smModeActive/0" );
   EXPECT_EQ( configOf( "B" ), "smModeActive/0" );
}

TEST_F( LaneMgrReconfig, StartLaneStaysThePrimaryLaneOnEveryConfiguration ) {
   // B's second configuration starts elsewhere; the start lane does not move.
   speed( "B", 1, { 9 }, { { 0, "Osfp1", 6, true }, { 1, "Osfp1", 7, true } } );
   start();
   b.status->linkModeIs( 12 );
   loop.runFor( 1.0 );
   ASSERT_EQ( configOf( "B" ), "smModeActive/1" );
   EXPECT_EQ( lane( "Osfp1", 6 )->startLane(), 4 );
   // After a deactivation the lanes keep what was last written.
   eis( "B" )->modeIs( SmMode::smModeInactive );
   EXPECT_EQ( lane( "Osfp1", 7 )->linkMode(), 12 );
   EXPECT_TRUE( lane( "Osfp1", 7 )->txEnable() );
}

} // namespace
} // namespace LaneMgrTests
