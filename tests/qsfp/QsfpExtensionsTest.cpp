// The transmitter-disable extension (settle times after every byte-86 write,
// by media type) and the extra reset of PSM4 modules once their signal is
// good.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include <algorithm>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class QsfpExtensions : public QsfpSlotTest {
 protected:
   void startWith( std::string const & image ) {
      startSlot( qsfpSlot( exampleDir + image ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > phy() { return phyStatus(); }
   // The stretches the controller spends in doWriteEnableExtension over the
   // next `seconds`, looked at every 10 ms.
   std::vector< double > extensions( double seconds ) {
      std::vector< double > out;
      double since = -1;
      for ( double t = 0; t < seconds; t += 0.01 ) {
         host().runFor( 0.01 );
         bool in = qsfp()->ctrlState() == QsfpCtrlState::doWriteEnableExtension;
         if ( in && since < 0 ) since = host().now();
         if ( !in && since >= 0 ) {
            out.push_back( host().now() - since );
            since = -1;
         }
      }
      return out;
   }
   std::vector< unsigned > byte86() {
      std::vector< unsigned > out;
      for ( auto const & w : module().writes() ) {
         if ( w.offset == 86 ) out.push_back( w.value );
      }
      return out;
   }
};

// Cold bring-up: the initial write and the port disable come before the
// module is identified (no media type: 1.0 s each); the port enable keeps
// the lanes off (0.55 s), and so does every write of the bring-up after the
// reset after good signal; the write that turns the lanes on settles 0.65 s.
TEST_F( QsfpExtensions, Psm4SettlesAfterEveryTransmitterWrite ) {
   startWith( "qsfp28-100g-psm4.hex" );
   auto ext = extensions( 40.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   ASSERT_EQ( ext.size(), 7u );
   EXPECT_NEAR( ext[ 0 ], 1.0, 0.02 );
   EXPECT_NEAR( ext[ 1 ], 1.0, 0.02 );
   for ( std::size_t i = 2; i < 6; ++i ) EXPECT_NEAR( ext[ i ], 0.55, 0.02 ) << i;
   EXPECT_EQ( qsfp()->laneEnabledMap(), 0x00 );
   EXPECT_NEAR( ext[ 6 ], 0.65, 0.02 );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->postWriteCycleCount(), 7u );
}

TEST_F( QsfpExtensions, OtherKnownMediaTypesDoNotWait ) {
   startWith( "qsfp28-100g-sr4.hex" );
   auto ext = extensions( 15.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   // The port enable settles in no time: two clock firings at the same
   // instant, too short for any look to see.
   ASSERT_EQ( ext.size(), 2u );
   EXPECT_NEAR( ext[ 0 ], 1.0, 0.02 );
   // Initial write, port disable, port enable, and the lanes turned on.
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->postWriteCycleCount(), 4u );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->txEnableWaittime(), 0.0 );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->txDisableWaittime(), 0.0 );
}

// A PSM4 module whose first interface runs at 40G or 100G over four lanes
// (the host's PHYs report that speed, and a ready signal a little after the
// module is in service): its transmitters stay off until both PHYs report
// ready in operating; then one reset, not counted as a fault; the lanes stay
// off through that reset's bring-up until its first poll, then follow the
// interface. At another speed the module is never owed the reset.
struct Psm4Case {
   char const * what;
   unsigned gbps;   // the interface's speed over lanes (0: the slot's default, 100G)
   unsigned lanes;
   bool extraReset;
};
std::ostream & operator<<( std::ostream & os, Psm4Case const & c ) { return os << c.what; }

class QsfpPsm4 : public QsfpExtensions, public ::testing::WithParamInterface< Psm4Case > {
 protected:
   void startPsm4( Psm4Case const & c, std::vector< VantrelHost::EventDesc > events = {} ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "qsfp";
      auto s = slot( "Ethernet1", VantrelHost::SlotKind::qsfp );
      s.module = VantrelHost::ModuleDesc{ exampleDir + "qsfp28-100g-psm4.hex" };
      s.lanes = 4;
      if ( c.gbps ) {
         VantrelHost::IntfDesc i;
         i.name = "Ethernet1/1";
         i.speedGbps = c.gbps;
         VantrelHost::SpeedConfigDesc sc;
         for ( unsigned l = 0; l < c.lanes; ++l ) sc.lanes.push_back( l );
         i.speedConfigs.push_back( sc );
         s.interfaceConfig.push_back( i );
      }
      sw.slots.push_back( s );
      sw.events = std::move( events );
      start( sw );
   }
   // When the status poll (bytes 2-14) was read, in bus order.
   std::vector< double > polls() {
      std::vector< double > out;
      for ( auto const & e : accel().log() ) {
         if ( !e.write && e.device == 0x50 && e.offset == 2 && e.len == 13 ) out.push_back( e.time );
      }
      return out;
   }
};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpPsm4,
                          ::testing::Values( Psm4Case{ "default100G", 0, 4, true },
                                             Psm4Case{ "at40G", 40, 4, true },
                                             Psm4Case{ "at100G", 100, 4, true },
                                             Psm4Case{ "at50GOverTwoLanes", 50, 2, false } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpPsm4, ExtraResetOnceBothPhysAreReadyInOperating ) {
   auto const & c = GetParam();
   startPsm4( c );
   host().runFor( 40.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   EXPECT_EQ( phy()->phySignalStatus(), Interface::PhySignalStatus::phySignalReady );
   EXPECT_EQ( qsfp()->faultCount(), 0u );
   EXPECT_FALSE( qsfp()->goodSignalResetPending() );
   EXPECT_EQ( module().txDisabled(), 0x00 );
   auto const pollTimes = polls();
   ASSERT_FALSE( pollTimes.empty() );
   std::vector< std::pair< double, unsigned > > w;
   for ( auto const & x : module().writes() ) {
      if ( x.offset == 86 ) w.push_back( { x.at, x.value } );
   }
   ASSERT_FALSE( w.empty() );
   EXPECT_EQ( w.back().second, 0x00u );
   // Every write before the last keeps the transmitters off, and the one that
   // turns them on follows a poll of the last bring-up.
   for ( std::size_t i = 0; i + 1 < w.size(); ++i ) EXPECT_EQ( w[ i ].second, 0x0Fu ) << i;
   double const on = w.back().first;
   double const lastReset = qsfp()->lastReset();
   if ( !c.extraReset ) {
      EXPECT_EQ( qsfp()->resetCount(), 0u );
      EXPECT_FALSE( st->goodSignalResetCompleted() );
      EXPECT_EQ( w.size(), 4u );  // initial, port disable, port enable, then on
   } else {
      EXPECT_EQ( qsfp()->resetCount(), 1u );
      EXPECT_TRUE( st->goodSignalResetCompleted() );
      EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::completed );
      // Two bring-ups of three writes each, all off, then on.
      EXPECT_EQ( w.size(), 7u );
      EXPECT_GT( on, lastReset );
   }
   if ( c.extraReset ) {
      // The PHYs stayed ready through the reset: the lanes are turned on by
      // the first poll after that reset's port enable.
      auto firstPollAfter = std::find_if( pollTimes.begin(), pollTimes.end(),
                                          [ & ]( double t ) { return t > w[ w.size() - 2 ].first; } );
      ASSERT_NE( firstPollAfter, pollTimes.end() );
      EXPECT_GE( on, *firstPollAfter );
   } else {
      // Turned on in operating, once the PHY reports ready.
      EXPECT_GE( on - w[ w.size() - 2 ].first, VantrelHost::Host::phyReadyDelay );
   }
   // No second reset.
   host().runFor( 30.0 );
   EXPECT_EQ( qsfp()->resetCount(), c.extraReset ? 1u : 0u );
}

// PHYs held not ready: the module keeps its transmitters off and gets no
// reset; released, it gets its one reset and its lanes follow the interface.
TEST_F( QsfpPsm4, PhysHeldNotReadyKeepTheResetOwed ) {
   VantrelHost::EventDesc hold;
   hold.at = 0;
   hold.action = VantrelHost::EventDesc::Action::phyNotReady;
   hold.slot = "Ethernet1";
   startPsm4( Psm4Case{ "held", 0, 4, true }, { hold } );
   host().runFor( 30.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( phy()->phySignalStatus(), Interface::PhySignalStatus::phySignalNotReady );
   EXPECT_TRUE( qsfp()->goodSignalResetPending() );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   ASSERT_TRUE( host().phySignalHeldNotReadyIs( "Ethernet1", false ) );
   EXPECT_EQ( phy()->phySignalStatus(), Interface::PhySignalStatus::phySignalReady );
   host().runFor( 30.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
   EXPECT_EQ( qsfp()->faultCount(), 0u );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// Other modules are never owed the reset.
TEST_F( QsfpExtensions, Sr4At100GGetsNoExtraReset ) {
   startWith( "qsfp28-100g-sr4.hex" );
   phy()->speedIs( 10 );
   host().runFor( 20.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_FALSE( qsfp()->goodSignalResetPending() );
}

// A PSM4 module whose first interface has no PHY status: its speed is not
// known, so the module is not owed the extra reset; the interface's lanes
// stay off.
TEST_F( QsfpExtensions, Psm4WithoutThePhyStatusOfItsFirstInterfaceIsNotOwedTheReset ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "qsfp";
   auto s = slot( "Ethernet1", VantrelHost::SlotKind::qsfp );
   s.module = VantrelHost::ModuleDesc{ exampleDir + "qsfp28-100g-psm4.hex" };
   s.lanes = 4;
   sw.slots.push_back( s );
   start( sw, {}, false );
   rootObject< Vyr::Dir >( "ethIntfStatusDir" )->entityDel( "Ethernet1/1" );
   Vyr::attributeSet( root(), "resetReady", true );
   invokeRoot( "handleReady" );
   host().runFor( 40.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_FALSE( qsfp()->goodSignalResetPending() );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( module().txDisabled(), 0x0F );
}

// An agent restarted over a module that already had its extra reset (the
// kept status records it) owes the module nothing; nor does one restarted
// hitlessly, whatever the kept status says: here the reset was still owed,
// the PHYs being held not ready.
TEST_F( QsfpPsm4, RestartedAgentDoesNotResetTheModuleAgain ) {
   for ( unsigned mode : { 1u, 2u } ) {
      SCOPED_TRACE( mode );
      std::vector< VantrelHost::EventDesc > events;
      if ( mode == 2 ) {
         VantrelHost::EventDesc hold;
         hold.at = 0;
         hold.action = VantrelHost::EventDesc::Action::phyNotReady;
         hold.slot = "Ethernet1";
         events.push_back( hold );
      }
      startPsm4( Psm4Case{ "default100G", 0, 4, true }, events );
      host().runFor( 40.0 );
      auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
      ASSERT_EQ( st->goodSignalResetCompleted(), mode == 1 );
      std::string err;
      ASSERT_TRUE( host().restartAgent( mode, &err ) ) << err;
      EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::initial );
      EXPECT_FALSE( qsfp()->qsfpResetCtrlSm()->waitForGoodSignal() );
      if ( mode == 2 ) {
         ASSERT_TRUE( host().phySignalHeldNotReadyIs( "Ethernet1", false ) );
      }
      host().runFor( 40.0 );
      EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
      EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::initial );
      EXPECT_FALSE( qsfp()->goodSignalResetPending() );
   }
}

} // namespace

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;

// A module taken over after a hitless upgrade is owed no extra reset, and
// the status records it so: an ordinary restart after that resets nothing
// either, also for a module that never had the reset (its PHYs were held
// not ready before the upgrade). The cage's pins are not touched.
TEST_F( QsfpPsm4, OrdinaryRestartAfterAHitlessTakeOverDoesNotResetTheModule ) {
   VantrelHost::EventDesc hold;
   hold.at = 0;
   hold.action = VantrelHost::EventDesc::Action::phyNotReady;
   hold.slot = "Ethernet1";
   startPsm4( Psm4Case{ "held", 0, 4, true }, { hold } );
   host().runFor( 30.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   ASSERT_TRUE( qsfp()->goodSignalResetPending() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   ASSERT_TRUE( host().phySignalHeldNotReadyIs( "Ethernet1", false ) );
   host().runFor( 30.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   EXPECT_TRUE( st->goodSignalResetCompleted() );
   ASSERT_EQ( module().txDisabled(), 0x00 );
   auto const resets = qsfp()->resetCount();
   // From here on, the cage's reset and low-power pins as they are set.
   bool pinAsserted = false;
   struct PinWatch : Vyr::NotifieeConst {
      Hardware::Moduvar::QsfpPlusControllerConfig const * rt = nullptr;
      bool * asserted = nullptr;
      ~PinWatch() override { notifierIs( nullptr ); }
      void onAttribute( std::string_view, std::string const & ) override {
         *asserted = *asserted || rt->reset() || rt->lpMode();
      }
   } watch;
   auto const cfgRt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   watch.rt = cfgRt.ptr();
   watch.asserted = &pinAsserted;
   watch.notifierIs( cfgRt.ptr() );
   ASSERT_TRUE( host().restartAgent( 1, &err ) ) << err;
   host().runFor( 40.0 );
   watch.notifierIs( nullptr );
   EXPECT_FALSE( pinAsserted ) << "reset or low power asserted";
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), resets );
   EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::initial );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// The reset is owed again once the module is pulled and pushed back.
TEST_F( QsfpPsm4, ReinsertedAfterAHitlessTakeOverIsOwedTheResetAgain ) {
   startPsm4( Psm4Case{ "default100G", 0, 4, true } );
   host().runFor( 5.0 );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 30.0 );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st->goodSignalResetCompleted() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 2.0 );
   EXPECT_FALSE( st->goodSignalResetCompleted() );
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleDir + "qsfp28-100g-psm4.hex", &err ) ) << err;
   host().runFor( 40.0 );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
   EXPECT_TRUE( st->goodSignalResetCompleted() );
}

} // namespace
