// The root's reactors and machines: one list, walked in one order to switch
// notification, to mark zombies, to clear the reactors' owners and to tear
// down; a silenced root hears nothing, a root that goes leaves nothing
// watching.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Root = Moduvar::ModuvarAgentSm;

class RootLifetime : public HostTest {
 protected:
   Root & agentRoot() { return dynamic_cast< Root & >( *host().rootSm() ); }
   void startCmisCage() {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
      sw.slots.back().accel = 3;
      start( sw );
      host().runFor( 2 );
   }
};

TEST_F( RootLifetime, EachWalkTakesItsMembersInOneOrder ) {
   startCmisCage();
   using Names = std::vector< std::string >;
   Names const single = { "moduvarStatusDir",  "moduvarConfigDir",       "xcvrConfigDir",
                          "xcvrLaneConfigDir", "xgc",                    "clock",
                          "cfpxTuneConfigDir", "xcvrConfigCliDir",       "lineSystemCliConfigDir",
                          "xcvrCmisCdbConfigCliDir" };
   auto join = []( std::initializer_list< Names > parts ) {
      Names out;
      for ( auto const & p : parts ) out.insert( out.end(), p.begin(), p.end() );
      return out;
   };
   Names const statusReactors = { "sfpControllerStatus",  "qsfpControllerStatus",
                                  "mboControllerStatus",  "cfp2ControllerStatus",
                                  "osfpControllerStatus", "sfpDdControllerStatus" };
   auto const & r = agentRoot();
   EXPECT_EQ( r.walkOrder( Vantrel::notified ),
              join( { single,
                      { "adapterCreatorSm", "sfpPlusCtrlSm", "sfpControllerStatus", "sfpEthtoolSm", "qsfpPlusCtrlSm",
                        "qsfpControllerStatus", "qsfpPortControllerSelectorSm", "mboCtrlSm",
                        "mboControllerStatus", "cfp2CtrlSm", "cfp2ControllerStatus", "osfpCtrlSm",
                        "osfpControllerStatus", "sfpDdControllerStatus", "cmisKorvidAutoTuningSm",
                        "slotStatusXcvrCreator", "slotGeneration", "xcvrBusySmbusAccelStatus",
                        "xcvrEthPhyIntfSeqStatusDirMounter" } } ) );
   EXPECT_EQ( r.walkOrder( Vantrel::zombied ),
              join( { single, statusReactors, { "slotGeneration", "xcvrBusySmbusAccelStatus" } } ) );
   EXPECT_EQ( r.walkOrder( Vantrel::ownerCleared ), join( { single, statusReactors } ) );
   EXPECT_EQ( r.walkOrder( Vantrel::tornDown ),
              ( Names{ "adapterCreatorSm", "sfpPlusCtrlSm", "sfpEthtoolSm", "qsfpPlusCtrlSm",
                       "qsfpPortControllerSelectorSm", "tindlePortUpdater", "mboCtrlSm", "cfp2CtrlSm", "osfpCtrlSm",
                       "osfpCommonSmData", "cmisKorvidAutoTuningSm",
                       "slotStatusXcvrCreator", "xcvrBusySmbusAccelStatus", "xcvrEthPhyIntfSeqStatusDirMounter" } ) );
}

// Two ways the root goes quiet; either silences every reactor it holds, the
// busy-accelerator one included, until it is woken again.
struct Silencing {
   char const * name;
   void ( *quiet )( Root &, bool );
};
std::ostream & operator<<( std::ostream & os, Silencing const & s ) { return os << s.name; }

class RootSilenced : public RootLifetime, public ::testing::WithParamInterface< Silencing > {};

INSTANTIATE_TEST_SUITE_P(
   Root, RootSilenced,
   ::testing::Values( Silencing{ "NotificationOff",
                                 []( Root & r, bool q ) { r.hasNotificationActiveIs( !q ); } },
                      Silencing{ "MarkedForDeletion",
                                 []( Root & r, bool q ) { r.vyrDoZombieReactors( q ); } } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

TEST_P( RootSilenced, HearsNothingUntilWokenAgain ) {
   startCmisCage();
   auto & r = agentRoot();
   auto ctrl = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl && ctrl->cmisConfigCli() && ctrl->ocsd()->busySmbusAccelStatus() );
   auto const cli = ctrl->cmisConfigCli();
   auto const record = ctrl->ocsd()->busySmbusAccelStatus();
   auto const accel = static_cast< Xcvr::PomvexAccelId >( ctrl->config()->ubokDesc()->accelId() );
   record->updatePortBusyStatus( accel, "Ethernet2", true );
   ASSERT_TRUE( cli->pollingSlowdownFwUpdate() ) << "a busy port slows its accelerator's slots";

   GetParam().quiet( r, true );
   record->updatePortBusyStatus( accel, "Ethernet2", false );
   EXPECT_TRUE( cli->pollingSlowdownFwUpdate() ) << "the busy accelerator is silenced too";

   GetParam().quiet( r, false );
   record->updatePortBusyStatus( accel, "Ethernet2", true );
   record->updatePortBusyStatus( accel, "Ethernet2", false );
   EXPECT_FALSE( cli->pollingSlowdownFwUpdate() ) << "woken, it hears again";

   GetParam().quiet( r, true );
   host().hwConfigDir()->cmisControllerInputConfigDel( "Ethernet1" );
   host().runFor( 1 );
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" ), ctrl ) << "a slot leaving is not seen";
}

// After the root has gone, nothing it or its machines watched is watched by
// anything of theirs, and no machine it held points back at it.
TEST_F( RootLifetime, ARootThatGoesLeavesNothingWatchingAndNoOwnerBehind ) {
   startCmisCage();
   auto & agent = dynamic_cast< VantrelAgent & >( *host().agent() );
   auto const & r = agentRoot();
   auto const record = r.osfpCtrlSm( "Ethernet1" )->ocsd()->busySmbusAccelStatus();
   auto const adapter = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( record && adapter );
   ASSERT_EQ( adapter->owner(), &r );
   auto const configWatchers = host().xcvrConfigDir()->notifieeCount();

   agent.moduvarAgentSmDel();
   host().runFor( 1 );
   EXPECT_EQ( host().hwStatusDir()->notifieeCount(), 0u );
   EXPECT_EQ( host().hwConfigDir()->notifieeCount(), 0u );
   EXPECT_EQ( host().laneConfigDir()->notifieeCount(), 0u );
   EXPECT_EQ( host().xcvrConfigDir()->notifieeCount(), configWatchers - 1 )
      << "only the lane manager's watcher stays";
   EXPECT_EQ( record->notifieeCount(), 0u ) << "the busy accelerator's reactor went too";
   EXPECT_EQ( adapter->owner(), nullptr );
}

} // namespace
} // namespace VantrelTest
