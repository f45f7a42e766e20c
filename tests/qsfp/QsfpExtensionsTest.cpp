// The transmitter-disable extension (settle times after every byte-86 write,
// by media type) and the extra reset of PSM4 modules once their signal is
// good.
#include "tests/host/HostFixture.h"

#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class QsfpExtensions : public HostTest {
 protected:
   void startWith( std::string const & image ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "qsfp";
      auto s = slot( "Ethernet1", VantrelHost::SlotKind::qsfp );
      s.module = VantrelHost::ModuleDesc{ exampleDir + image };
      s.lanes = 4;
      sw.slots.push_back( s );
      start( sw );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > phy() {
      auto dir = Vyr::ptrCast< Vyr::Dir >(
         std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "ethIntfStatusDir" ) ) );
      return Vyr::ptrCast< Interface::EthPhyIntfStatus >( dir->entityPtr( "Ethernet1/1" ) );
   }
   Sim::QsfpModule * module() {
      return dynamic_cast< Sim::QsfpModule * >( host().slotHardware( "Ethernet1" )->module().ptr() );
   }
   Vyr::Ptr< Moduvar::QsfpPlusCtrlSm > qsfp() { return agentRoot().qsfpPlusCtrlSm( "Ethernet1" ); }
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
      for ( auto const & w : module()->writes() ) {
         if ( w.offset == 86 ) out.push_back( w.value );
      }
      return out;
   }
};

// Cold bring-up: the initial write and the port disable come before the
// module is identified (no media type: 1.0 s each); the port enable after.
TEST_F( QsfpExtensions, Psm4SettlesAfterEveryTransmitterWrite ) {
   startWith( "qsfp28-100g-psm4.hex" );
   auto ext = extensions( 15.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   ASSERT_EQ( ext.size(), 3u );
   EXPECT_NEAR( ext[ 0 ], 1.0, 0.02 );
   EXPECT_NEAR( ext[ 1 ], 1.0, 0.02 );
   // The port-enable write enables every lane.
   EXPECT_EQ( qsfp()->laneEnabledMap(), 0x00 );
   EXPECT_NEAR( ext[ 2 ], 0.65, 0.02 );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->postWriteCycleCount(), 3u );
}

TEST_F( QsfpExtensions, OtherKnownMediaTypesDoNotWait ) {
   startWith( "qsfp28-100g-sr4.hex" );
   auto ext = extensions( 15.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   // The port enable settles in no time: two clock firings at the same
   // instant, too short for any look to see.
   ASSERT_EQ( ext.size(), 2u );
   EXPECT_NEAR( ext[ 0 ], 1.0, 0.02 );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->postWriteCycleCount(), 3u );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->txEnableWaittime(), 0.0 );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->txDisableWaittime(), 0.0 );
}

// A PSM4 whose first interface runs at 100G: its transmitters stay off until
// its PHY reports ready in operation; then one reset, not counted as a fault,
// and the lanes follow the interfaces.
TEST_F( QsfpExtensions, Psm4GetsOneResetOnceItsSignalIsGood ) {
   startWith( "qsfp28-100g-psm4.hex" );
   phy()->speedIs( 10 );
   phy()->phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady );
   host().runFor( 15.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_TRUE( qsfp()->goodSignalResetPending() );
   EXPECT_EQ( module()->txDisabled(), 0x0F );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   phy()->phySignalStatusIs( Interface::PhySignalStatus::phySignalReady );
   host().runFor( 20.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
   EXPECT_EQ( qsfp()->faultCount(), 0u );
   EXPECT_FALSE( qsfp()->goodSignalResetPending() );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   EXPECT_TRUE( st->goodSignalResetCompleted() );
   EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::completed );
   // Before the reset every byte-86 write kept the transmitters off.
   auto w = byte86();
   ASSERT_GE( w.size(), 6u );
   EXPECT_EQ( std::vector< unsigned >( w.begin(), w.begin() + 3 ), ( std::vector< unsigned >{ 0x0F, 0x0F, 0x0F } ) );
   EXPECT_EQ( module()->txDisabled(), 0x00 );
   // No second reset.
   host().runFor( 20.0 );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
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

} // namespace
