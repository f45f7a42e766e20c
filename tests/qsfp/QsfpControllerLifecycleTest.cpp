// A QSFP slot's controller as the agent makes it and as it lives: the handles
// the agent hands over, what it publishes when it starts, low power for an
// overheating module, the bit-7-means-PSM4 setting, re-pointing at a new
// hardware status, notification switching and the deletion mark.
#include "tests/qsfp/QsfpSlotTest.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

#include <functional>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";

class QsfpLifecycle : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image ) {
      return startSlot( qsfpSlot( image, 1 ) );
   }
   bool lpModePin() { return qsfp()->handles().configRt->lpMode(); }
   // Writes of byte 93 (power control) since the last clear, by value.
   Pelin::Bytes powerControlWrites() {
      Pelin::Bytes v;
      for ( auto const & w : module().writes() ) {
         if ( w.offset == 93 ) v.push_back( w.value );
      }
      return v;
   }
   std::size_t statusPolls() {
      std::size_t n = 0;
      for ( auto const & e : accel().log() ) {
         if ( !e.write && e.offset == 2 && e.len == 13 ) ++n;
      }
      return n;
   }
};

// The agent hands the controller the slot's shared handles, its adapter
// status and its form factor; the controller publishes that it keeps the
// counters of the slot.
TEST_F( QsfpLifecycle, TheAgentHandsOverTheSlotsHandlesAndTheStatusSaysWhatIsKept ) {
   startWith( sr4 );
   bringUp();
   auto const & h = qsfp()->handles();
   auto & root = agentRoot();
   EXPECT_EQ( h.overheatCauseStatus, root.overheatCauseStatus() );
   EXPECT_TRUE( h.overheatCauseStatus );
   // The cause the temperature sensors error-disable interfaces in is the
   // one the controller looks at.
   auto agent = Vyr::ptrCast< VantrelAgent >( host().agent() );
   ASSERT_TRUE( agent && agent->xcvrTempSensorAgentSm() );
   EXPECT_EQ( agent->xcvrTempSensorAgentSm()->handles().overheatCauseStatus, h.overheatCauseStatus );
   EXPECT_EQ( h.xcvrAgentRelluReloadStatus, root.xcvrAgentRelluReloadStatus() );
   EXPECT_TRUE( h.adapterStatus ) << "the adapter creator made the slot's adapter status first";
   EXPECT_EQ( h.adapterStatus, root.adapterStatusDir()->adapterStatus( "Ethernet1" ) );
   EXPECT_EQ( h.xcvrSlotType, Xcvr::XcvrType::qsfpPlus );
   EXPECT_TRUE( h.xcvrPowerUnsupportedCause );
   auto st = qstatus();
   EXPECT_EQ( st->xcvrMgrCapabilities(), 0x101 );
   EXPECT_TRUE( st->eventStatsValid() );
   EXPECT_TRUE( st->resetCountValid() );
   EXPECT_TRUE( st->interruptCountValid() );
   EXPECT_TRUE( st->smbusFailCountValid() );
   EXPECT_FALSE( qsfp()->relluReloadUnderway() );
   // The reload status is read when asked, not when the controller was made.
   root.xcvrAgentRelluReloadStatus()->relluReloadUnderwayIs( true );
   EXPECT_TRUE( qsfp()->relluReloadUnderway() );
   root.xcvrAgentRelluReloadStatus()->relluReloadUnderwayIs( false );
}

// An overheating module goes into low power between polls and stays there
// while it overheats and while its active interface is still error-disabled
// for overheating; it leaves low power once both are over.
TEST_F( QsfpLifecycle, AnOverheatingModuleIsHeldInLowPowerUntilItsInterfaceIsNoLongerErrDisabled ) {
   startWith( sr4 );
   bringUp();
   ASSERT_FALSE( lpModePin() );
   auto st = qstatus();
   auto cause = qsfp()->handles().overheatCauseStatus;
   ASSERT_TRUE( cause );
   module().writesClear();

   st->xcvrOverheatingIs( true );
   cause->intfStatusIs( "Ethernet1/1", host().now() );
   host().runFor( 2.5 );
   EXPECT_TRUE( lpModePin() );
   EXPECT_TRUE( module().lowPowerMode() );
   auto w = powerControlWrites();
   ASSERT_EQ( w.size(), 1u );
   EXPECT_TRUE( w[ 0 ] & Sim::QsfpModule::powerSetBit ) << "byte 93 asks for low power as well";
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   host().runFor( 6.0 );
   EXPECT_EQ( powerControlWrites().size(), 1u ) << "entered once";

   // Cool again, the interface still error-disabled: low power stays.
   st->xcvrOverheatingIs( false );
   host().runFor( 6.0 );
   EXPECT_TRUE( lpModePin() );
   EXPECT_EQ( powerControlWrites().size(), 1u );

   // The error-disable lifted: the next poll leaves low power.
   cause->intfStatusDel( "Ethernet1/1" );
   host().runFor( 2.5 );
   EXPECT_FALSE( lpModePin() );
   EXPECT_FALSE( module().lowPowerMode() );
   w = powerControlWrites();
   ASSERT_EQ( w.size(), 2u );
   EXPECT_FALSE( w[ 1 ] & Sim::QsfpModule::powerSetBit );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

// Low power for an overheating module and back keep the power classes the
// module needs and the slot allows: byte 93 with the power override, the low
// power bit as asked, the high power class (above 3.5 W) and power class 8
// (byte 129 bit 5) where they fit the slot's budget.
struct LowPowerClassCase {
   char const * what;
   char const * image;
   double maxPowerW;
   std::uint8_t enter;
   std::uint8_t leave;
};
std::ostream & operator<<( std::ostream & os, LowPowerClassCase const & c ) { return os << c.what; }

class QsfpLowPowerClasses : public QsfpLifecycle, public ::testing::WithParamInterface< LowPowerClassCase > {};

INSTANTIATE_TEST_SUITE_P(
   Modules, QsfpLowPowerClasses,
   ::testing::Values( LowPowerClassCase{ "class1to4", "qsfp28-100g-sr4.hex", 0, 0x03, 0x01 },
                      LowPowerClassCase{ "class6", "qsfp28-100g-lr4-class6.hex", 0, 0x07, 0x05 },
                      LowPowerClassCase{ "class8", "qsfp28-class8-4w6.hex", 5.0, 0x0F, 0x0D } ),
   []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpLowPowerClasses, LowPowerAndBackKeepThePowerClassesTheModuleNeeds ) {
   auto const & c = GetParam();
   startSlot( qsfpSlot( exampleDir + c.image, 1, c.maxPowerW ) );
   bringUp();
   ASSERT_FALSE( lpModePin() );
   auto st = qstatus();
   module().writesClear();
   st->xcvrOverheatingIs( true );
   host().runFor( 2.5 );
   ASSERT_TRUE( lpModePin() );
   st->xcvrOverheatingIs( false );
   host().runFor( 2.5 );
   EXPECT_FALSE( lpModePin() );
   EXPECT_EQ( powerControlWrites(), ( Pelin::Bytes{ c.enter, c.leave } ) );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 93 ), c.leave );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

// An error-disabled interface that is not active does not hold the module.
TEST_F( QsfpLifecycle, AnInactiveErrDisabledInterfaceDoesNotHoldLowPower ) {
   startWith( sr4 );
   bringUp();
   auto st = qstatus();
   st->xcvrOverheatingIs( true );
   host().runFor( 2.5 );
   ASSERT_TRUE( lpModePin() );
   qsfp()->handles().overheatCauseStatus->intfStatusIs( "Ethernet1/1", host().now() );
   auto phy = Vyr::ptrCast< Interface::EthPhyIntfStatus >( host().ethIntfStatusDir()->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( phy );
   phy->activeIs( false );
   st->xcvrOverheatingIs( false );
   host().runFor( 2.5 );
   EXPECT_FALSE( lpModePin() );
}

// A module that sets byte 131 bit 7 with no known extended code in byte 192
// is told apart as a possible PSM4; switching the setting on identifies it
// again as PSM4, switching it off again as the possible PSM4.
TEST_F( QsfpLifecycle, TheBit7MeansPsm4SettingIdentifiesTheModuleAgain ) {
   startWith( sr4 );
   // Byte 192 unassigned, the extended checksum (223) kept right.
   auto & m = module();
   std::uint8_t const old192 = m.peek( 0x50, 0, 0, 192 );
   m.poke( 0x50, 0, 0, 192, 0x00 );
   m.poke( 0x50, 0, 0, 223, static_cast< std::uint8_t >( m.peek( 0x50, 0, 0, 223 ) - old192 ) );
   bringUp();
   auto st = qstatus();
   EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaTypeUnknownPsm4 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );

   host().xgc()->ethComplianceBit7IsPsm4Is( true );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff ) << "handled again from its presence";
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaTypePsm4 );
   EXPECT_EQ( st->mediaType(), "100G-PSM4" );

   host().xgc()->ethComplianceBit7IsPsm4Is( false );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   host().runFor( 15.0 );
   EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaTypeUnknownPsm4 );
}

// A module with a known extended code is not touched by the setting, and
// neither is an empty slot.
TEST_F( QsfpLifecycle, TheBit7SettingLeavesOtherModulesAlone ) {
   startWith( sr4 );
   bringUp();
   host().xgc()->ethComplianceBit7IsPsm4Is( true );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->mediaType(), "100GBASE-SR4" );
   // Clearing it again re-identifies any module with bit 7 set (this one
   // too); it comes back as it was.
   host().xgc()->ethComplianceBit7IsPsm4Is( false );
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->mediaType(), "100GBASE-SR4" );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 2.0 );
   auto before = state();
   host().xgc()->ethComplianceBit7IsPsm4Is( true );
   EXPECT_EQ( state(), before );
}

// Re-pointed at the same status nothing happens; at a new status entity of
// the slot, the presence, interrupt and reset handlers run on it.
TEST_F( QsfpLifecycle, NotifierIsRunsThePresenceHandlingOnlyForANewStatus ) {
   startWith( sr4 );
   bringUp();
   auto sm = qsfp();
   auto old = sm->handles().status;
   sm->notifierIs( old.ptr() );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   auto fresh = Vyr::make< Hardware::Moduvar::QsfpPlusControllerStatus >( "Ethernet1" );
   ASSERT_FALSE( fresh->modulePresent() );
   sm->notifierIs( fresh.ptr() );
   EXPECT_EQ( sm->handles().status, fresh );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff ) << "the new status has no module";
   host().runFor( 1.0 );
   EXPECT_EQ( state(), QsfpCtrlState::notPresent );
   // The new status is the one watched now.
   fresh->modAbsIs( false );
   EXPECT_EQ( state(), QsfpCtrlState::newModuleResetDelay ) << "its insertion is handled";
   sm->notifierIs( old.ptr() );
}

// Notifications off reach the controller's clock and status reactors: no
// polls, no presence handling; on again, the slot's hardware status reaches
// the controller again. The deletion mark does the same and is undone.
TEST_F( QsfpLifecycle, NotificationsAndTheDeletionMarkReachTheNestedReactors ) {
   startWith( sr4 );
   bringUp();
   auto sm = qsfp();
   auto const & status = sm->handles().status;
   ASSERT_TRUE( sm->hasNotificationActive() );
   struct Case {
      char const * what;
      std::function< void() > off, on;
   };
   Case const cases[] = {
      { "notifications", [ & ] { sm->hasNotificationActiveIs( false ); sm->hasNotificationActiveIs( false ); },
        [ & ] { sm->hasNotificationActiveIs( true ); } },
      { "deletion mark", [ & ] { sm->vyrDoZombieReactors( true ); },
        [ & ] { sm->vyrDoZombieReactors( false ); } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      ASSERT_EQ( state(), QsfpCtrlState::operating );
      c.off();
      EXPECT_FALSE( sm->hasNotificationActive() );
      accel().clearLog();
      host().runFor( 6.0 );
      EXPECT_EQ( statusPolls(), 0u );
      auto const interrupts = sm->interruptCount();
      const_cast< Hardware::Moduvar::QsfpPlusControllerStatus & >( *status ).intLIs( false );
      const_cast< Hardware::Moduvar::QsfpPlusControllerStatus & >( *status ).intLIs( true );
      EXPECT_EQ( sm->interruptCount(), interrupts ) << "the interrupt line is not seen";
      c.on();
      EXPECT_TRUE( sm->hasNotificationActive() );
      EXPECT_FALSE( sm->isZombie() );
      ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
      EXPECT_EQ( state(), QsfpCtrlState::coolingOff ) << "the removal is seen";
      host().runFor( 1.0 );
      std::string err;
      ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
      host().runFor( 15.0 );
   }
}

} // namespace
