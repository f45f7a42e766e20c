// QSFP slots through the host: insertion, reset and warm-up, the readiness
// read, the initial control writes, identification, power class, operation,
// removal, and every real QSFP capture.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"


namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

// Ends in a slash because the tests append bare file names to it.
std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class QsfpSlot : public QsfpSlotTest {
 protected:
   // The default budget of 0 W is handed on as it is and does not mean unlimited: in the power
   // cases below, 0 admits the class 6 image and refuses the class 8 one.
   VantrelHost::Host & startWith( std::string const & image, double maxPowerW = 0 ) {
      return startSlot( qsfpSlot( image, 1, maxPowerW ) );
   }
   // Bus operations of the slot, in order.
   std::vector< Sim::SmbusAccelerator::LogEntry > ops() {
      // Returns a copy, so a caller can keep iterators into it while the host runs on. It reaches
      // back to the last clearLog().
      return { accel().log().begin(), accel().log().end() };
   }
};

TEST_F( QsfpSlot, InsertionRoadToOperating ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   ASSERT_TRUE( qsfp() );
   auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   // Reset and low power asserted at once.
   EXPECT_TRUE( rt->reset() );
   EXPECT_TRUE( rt->lpMode() );
   EXPECT_EQ( state(), QsfpCtrlState::newModuleResetDelay );
   host().runFor( 0.5 );
   EXPECT_FALSE( rt->reset() );
   EXPECT_EQ( state(), QsfpCtrlState::warmup );
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_FALSE( rt->lpMode() );
   auto st = qstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // Identification strings are compared with their padding: the 11 characters of the name are
   // followed by 5 blanks to fill the 16-character field. Code that trimmed them would fail here.
   EXPECT_EQ( st->vendorInfo().vendorName, "VANTREL SIM     " );
   EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-SR4    " );
   EXPECT_EQ( st->vendorInfo().vendorSn, "VSR4000001      " );
   EXPECT_EQ( st->mediaType(), "100GBASE-SR4" );
   EXPECT_TRUE( st->warm() );
   EXPECT_TRUE( st->initComplete() );
   EXPECT_NEAR( st->temperature(), 34.5, 0.5 );
   // A missing reading counts as 0 and so fails the comparison.
   EXPECT_GT( st->rxPower( 0 ).value_or( 0 ), 0.5 );
   EXPECT_EQ( st->presenceChanges(), 1u );
   // The module's transmitters are on once operating.
   auto mod = Vyr::ptrCast< Sim::QsfpModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( mod );
   EXPECT_EQ( mod->txDisabled(), 0x00 );
}

TEST_F( QsfpSlot, ReadinessReadAndInitialWritesAsTheBusSeesThem ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   host().runFor( 10.0 );
   auto log = ops();
   // The first transaction: bytes 0-6, 221, 129, 107, 131, 142, 192.
   std::vector< std::pair< std::uint32_t, std::uint32_t > > first;
   // Collects only the reads that come before the first write; the write ends the loop.
   for ( auto const & e : log ) {
      if ( e.write ) break;
      first.push_back( { e.offset, e.len } );
   }
   // Must stop the test when there are fewer than seven reads, since the comparison below forms
   // begin() + 7. Further reads before the first write are allowed and not compared.
   ASSERT_GE( first.size(), 7u );
   std::vector< std::pair< std::uint32_t, std::uint32_t > > want = {
      { 0, 7 }, { 221, 1 }, { 129, 1 }, { 107, 1 }, { 131, 1 }, { 142, 1 }, { 192, 1 } };
   EXPECT_EQ( std::vector( first.begin(), first.begin() + 7 ), want );
   // Then byte 86 = 0x0F and byte 93 = 0x01 (class 4 needs no more).
   auto w = std::find_if( log.begin(), log.end(), []( auto const & e ) { return e.write; } );
   ASSERT_NE( w, log.end() );
   EXPECT_EQ( w->offset, 86u );
   EXPECT_EQ( w->data, Pelin::Bytes{ 0x0F } );
   // Steps to the very next log entry, not the next write, so a read between the two control
   // writes would fail the test.
   ++w;
   ASSERT_NE( w, log.end() );
   EXPECT_EQ( w->offset, 93u );
   EXPECT_EQ( w->data, Pelin::Bytes{ 0x01 } );
   // The first read came 0.1 s after reset was confirmed and 2.125 s after release.
   EXPECT_GE( log.front().time, 0.1 + 2.125 );
   EXPECT_LT( log.front().time, 0.1 + 2.125 + 0.1 );
}

struct PowerCase {
   char const * image;
   double maxPowerW;
   bool accepted;
   // The last value written to byte 93. The accepted class 6 and 7 modules get bits 0 and 2
   // (0x05), the accepted class 8 module bit 3 as well (0x0D); a refused module is left at 0x01.
   std::uint8_t byte93;
};
// GoogleTest prints the parameter through this operator; without it a failing case would show as
// raw bytes.
std::ostream & operator<<( std::ostream & os, PowerCase const & c ) {
   return os << c.image << " in " << c.maxPowerW << " W";
}

class QsfpPower : public QsfpSlot, public ::testing::WithParamInterface< PowerCase > {};

// Two images appear under two budgets each, so only the slot differs: class 8 is refused at 0 and
// accepted at 5.0 W, class 7 is refused at 4.5 and accepted at 5.0 W.
INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpPower,
   ::testing::Values( PowerCase{ "qsfp28-100g-lr4-class6.hex", 0, true, 0x05 },
                      PowerCase{ "qsfp28-class8-4w6.hex", 0, false, 0x01 },
                      PowerCase{ "qsfp28-class8-4w6.hex", 5.0, true, 0x0D },
                      PowerCase{ "qsfp28-100g-er4-class7.hex", 4.5, false, 0x01 },
                      PowerCase{ "qsfp28-100g-er4-class7.hex", 5.0, true, 0x05 } ) );

TEST_P( QsfpPower, SlotBudgetDecides ) {
   auto const & c = GetParam();
   startWith( exampleDir + c.image, c.maxPowerW );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), c.accepted ? QsfpCtrlState::operating : QsfpCtrlState::xcvrRejected );
   // Starts at 0, which no case expects, so a bring-up that never writes byte 93 fails. Later
   // writes replace earlier ones, because the value the module ends up with is what counts.
   std::uint8_t last93 = 0;
   for ( auto const & e : ops() ) {
      if ( e.write && e.offset == 93 && !e.data.empty() ) last93 = e.data[ 0 ];
   }
   EXPECT_EQ( last93, c.byte93 );
   bool logged = Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ) > 0;
   // Checked both ways: a refusal must be logged, and an accepted module must not log one.
   EXPECT_EQ( logged, !c.accepted );
}

TEST_F( QsfpSlot, PollsStatusEveryTwoSecondsAndDomWhenSixSecondsOld ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   // Drops the bring-up reads, which would not match the strict list of reads allowed in
   // operation.
   accel().clearLog();
   host().runFor( 20.0 );
   std::vector< double > status, dom;
   for ( auto const & e : ops() ) {
      if ( e.write ) continue;
      // The DOM read also reads back the module's tuning (page 03h 234-239).
      EXPECT_TRUE( ( e.offset == 2 && e.len == 13 ) || ( e.offset == 22 && e.len == 36 ) ||
                   ( e.len == 1 && e.offset >= 234 && e.offset <= 239 ) )
         << "read of " << e.len << " at " << e.offset;
      if ( e.offset == 2 && e.len == 13 ) status.push_back( e.time );
      if ( e.offset == 22 && e.len == 36 ) dom.push_back( e.time );
   }
   // With less than 2.1 s between polls, 20 s hold at least nine (20 / 2.1 = 9.5). In the same way
   // 20 / 6.3 = 3.2 gives the three DOM reads below.
   ASSERT_GE( status.size(), 9u );
   for ( std::size_t i = 1; i < status.size(); ++i ) {
      EXPECT_GE( status[ i ] - status[ i - 1 ], 2.0 );
      EXPECT_LT( status[ i ] - status[ i - 1 ], 2.1 );
   }
   ASSERT_GE( dom.size(), 3u );
   for ( std::size_t i = 1; i < dom.size(); ++i ) {
      // The bounds are three times those of a status interval: 3 x 2.0 = 6.0 and 3 x 2.1 = 6.3.
      EXPECT_GE( dom[ i ] - dom[ i - 1 ], 6.0 );
      EXPECT_LT( dom[ i ] - dom[ i - 1 ], 6.3 );
   }
}

TEST_F( QsfpSlot, RemovalCoolsOffAndReinsertionComesUpAgain ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   EXPECT_TRUE( rt->reset() );
   EXPECT_TRUE( rt->lpMode() );
   auto st = qstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   // An empty slot publishes an empty string, not a field of blanks.
   EXPECT_EQ( st->vendorInfo().vendorPn, "" );
   host().runFor( 1.0 );
   EXPECT_EQ( state(), QsfpCtrlState::notPresent );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleDir + "qsfp28-100g-psm4.hex", &err ) ) << err;
   host().runFor( 30.0 );  // with the PSM4's reset after good signal
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   // st was fetched while the slot was empty; the same status object now shows the new module.
   EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-PSM4   " );
   EXPECT_EQ( st->presenceChanges(), 3u );
   // One removal and one insertion after the first: two changes of presence.
   EXPECT_EQ( qsfp()->presenceCount(), 3u );
}

TEST_F( QsfpSlot, DataNotReadyResetsFourTimesAndIsAcceptedOnTheFifth ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   auto mod = Vyr::ptrCast< Sim::QsfpModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( mod );
   // 100 is far more than the five bring-ups of this test, the first and one after each of four
   // resets.
   mod->notReadyInits( 100 );
   host().runFor( 120.0 );
   EXPECT_EQ( qsfp()->resetCount(), 4u );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   bool logged = Vyr::LogSink::instance().count( "TRANSCEIVER_DATA_NOT_READY_TIMEOUT" ) > 0;
   EXPECT_TRUE( logged );
}

TEST_F( QsfpSlot, FifthFailedPollResetsTheModule ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   // Four failures stay one short of the limit. At one poll about every 2 s, 10.5 s leave room for
   // a good poll after them.
   host().slotAccess( "Ethernet1" )->failNext( 4 );
   host().runFor( 10.5 );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   host().slotAccess( "Ethernet1" )->failNext( 5 );
   // Five polls take about 10 s, so the run ends soon after the reset; only the count is checked,
   // as the module may still be coming up.
   host().runFor( 11.0 );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
}

TEST_F( QsfpSlot, FifthFaultCountingResetIsFaulty ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   // Set before the host runs on, so the bring-up itself meets the silent module.
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 120.0 );
   EXPECT_EQ( state(), QsfpCtrlState::faulty );
   EXPECT_EQ( qsfp()->resetCount(), 5u );
   EXPECT_NE( qstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   bool logged = Vyr::LogSink::instance().count( "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ) > 0;
   EXPECT_TRUE( logged );
}

// Every real QSFP capture: identified as the index says, or, for the two
// damaged ones, faulty and never published present.
TEST_F( QsfpSlot, EveryRealQsfpCaptureComesUpAsTheIndexSays ) {
   auto rows = sffDbIndex( []( SffDbRow const & r ) { return r.qsfp(); } );
   // Keeps the test from passing on an empty or much shortened index, where the loop would check
   // little or nothing.
   ASSERT_GE( rows.size(), 30u );
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      // Each capture gets a fresh host. The log sink is a single shared instance that outlives the
      // host, so it is cleared separately.
      host_.reset();
      Vyr::LogSink::instance().clear();
      startWith( moduleImage( r.file ) );
      host().runFor( 15.0 );
      auto st = qstatus();
      ASSERT_TRUE( st );
      // rfind() from position 0 matches only at the start of the name, so "05-" further along a
      // file name does not count.
      bool damaged = r.file.rfind( "05-", 0 ) == 0 || r.file.rfind( "13-", 0 ) == 0;
      if ( damaged ) {
         EXPECT_EQ( state(), QsfpCtrlState::faulty );
         EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
         continue;
      }
      EXPECT_EQ( state(), QsfpCtrlState::operating );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st->vendorInfo().vendorName, r.vendor );
      EXPECT_EQ( st->vendorInfo().vendorPn, r.model );
      EXPECT_EQ( st->vendorInfo().vendorSn, r.serial );
      EXPECT_EQ( st->vendorInfo().vendorRev.size(), 2u );
      EXPECT_EQ( st->mediaType(), r.moduleType );
   }
}

} // namespace

namespace {

TEST_F( QsfpSlot, HitlessRestartTakesTheModuleOverWithoutAReset ) {
   startWith( exampleDir + "qsfp28-100g-sr4.hex" );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto mod = Vyr::ptrCast< Sim::QsfpModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( mod );
   // The first bring-up wrote 0x0F to byte 86; clearing the log leaves only the writes of the
   // restarted agent for the loop below.
   accel().clearLog();
   std::string err;
   // Start-up mode 2 is the hitless restart.
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 10.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( mod->phase(), Sim::QsfpModule::Phase::ready );
   // The transmitters were read back, not switched off.
   for ( auto const & e : ops() ) {
      if ( e.write && e.offset == 86 ) {
         // 0x00 is the map the module was running with; a 0x0F here would have switched off all
         // four lanes in service.
         EXPECT_EQ( e.data, Pelin::Bytes{ 0x00 } );
      }
   }
   EXPECT_EQ( qstatus()->vendorInfo().vendorPn, "Q28-100G-SR4    " );
}

} // namespace
