// The QSFP controller's core through the host: the init-complete wait, the
// ID EEPROM dump, SMBus failures by state, a bus request abandoned when the
// module goes, the power budget and its command-line override, the
// diagnostics mode and the scoped handler traces.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <numeric>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";
std::string const dwdm2 = exampleDir + "qsfp28-100g-dwdm2-enhanced-dom.hex";
std::string const class8 = exampleDir + "qsfp28-class8-4w6.hex";

// Upper page 00h with both checksums made good again after an edit.
void fixChecksums( Sim::ModuleImage & img ) {
   auto & p = img.pageMutable( 0, 0 );
   auto sum = [ &p ]( unsigned from, unsigned to ) {
      unsigned s = 0;
      for ( unsigned o = from; o <= to; ++o ) s += p[ o - 128 ];
      return static_cast< std::uint8_t >( s );
   };
   p[ 191 - 128 ] = sum( 128, 190 );
   p[ 223 - 128 ] = sum( 192, 222 );
}

// An image of file with upper page 00h edited by edit (checksums kept good).
template< class Edit >
std::string edited( std::string const & file, std::string const & name, Edit edit ) {
   auto img = loadImage( file );
   EXPECT_TRUE( img.page( 0, 0 ) );
   edit( img.pageMutable( 0, 0 ) );
   fixChecksums( img );
   return writeImage( img, name );
}

class QsfpCore : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image, double maxPowerW = 0 ) {
      return startSlot( qsfpSlot( image, 1, maxPowerW ) );
   }
   // Readiness reads (the 7-byte read of bytes 0-6) seen by the bus.
   unsigned readinessReads() {
      unsigned n = 0;
      for ( auto const & e : accel().log() ) n += !e.write && e.offset == 0 && e.len == 7;
      return n;
   }
};

// ---------------------------------------------------------------- init complete

// A module that implements Initialization Complete (byte 221 bit 4) but
// never raises it is waited for 30 more warm-ups of 2.125 s, then assumed
// ready with the timeout logged once; it is not reset for it.
TEST_F( QsfpCore, InitCompleteNeverRaisedIsAwaitedThirtyWarmUpsThenAssumed ) {
   auto img = edited( sr4, "qsfp28-init-complete.hex", []( auto & p ) { p[ 221 - 128 ] |= 0x10; } );
   startWith( img );
   module().noInitCompleteInits( 100 );
   // Reset 0.1 s, warm-up, first read and initial writes, second warm-up,
   // then 31 readiness checks 2.125 s apart: about 68.3 s.
   host().runFor( 60.0 );
   EXPECT_TRUE( state() == QsfpCtrlState::warmupToo || state() == QsfpCtrlState::checkXcvrReady )
      << toString( state() );
   EXPECT_FALSE( qstatus()->initComplete() );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INIT_COMPLETE_TIMEOUT" ), 0u );
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_TRUE( qstatus()->initComplete() );
   EXPECT_EQ( readinessReads(), 1u + 1u + 30u );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INIT_COMPLETE_TIMEOUT" ), 1u );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( qsfp()->warmupCount(), 0u );
}

// Raised late, it ends the wait at the next readiness check, without a log.
TEST_F( QsfpCore, InitCompleteRaisedLateEndsTheWait ) {
   auto img = edited( sr4, "qsfp28-init-complete.hex", []( auto & p ) { p[ 221 - 128 ] |= 0x10; } );
   startWith( img );
   module().noInitCompleteInits( 100 );
   host().runFor( 12.0 );
   ASSERT_TRUE( state() == QsfpCtrlState::warmupToo || state() == QsfpCtrlState::checkXcvrReady );
   module().latch( Sim::QsfpModule::initFlagByte, Sim::QsfpModule::initCompleteBit );
   host().runFor( 4.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_TRUE( qstatus()->initComplete() );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INIT_COMPLETE_TIMEOUT" ), 0u );
}

// ---------------------------------------------------------------- checksum

// A module never published present whose upper page 00h fails its checksum
// is reset for it; the fifth such reset in a row makes it faulty with the
// checksum error logged. It is never published present.
TEST_F( QsfpCore, BadChecksumOfANewModuleResetsItUntilFaulty ) {
   auto img = loadImage( sr4 );
   img.pageMutable( 0, 0 )[ 191 - 128 ] ^= 0x5A;
   startWith( writeImage( img, "qsfp28-bad-cc-base.hex" ) );
   host().runFor( 40.0 );
   EXPECT_EQ( state(), QsfpCtrlState::faulty );
   auto st = qstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->badEepromChecksumEvents(), 5u );
   EXPECT_EQ( qsfp()->resetCount(), 5u );  // the fifth is asked for and refused
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
   // Still in the cage: the pages read stay published.
   EXPECT_FALSE( st->sff8436IdEepromContents().byte( 148 ) == 0 && st->vendorInfo().vendorName.empty() );
}

// ---------------------------------------------------------------- dump

struct DumpCase {
   char const * name;
   std::string image;
   bool page20h;
};
std::ostream & operator<<( std::ostream & os, DumpCase const & c ) { return os << c.name; }

class QsfpDump : public QsfpCore, public ::testing::WithParamInterface< DumpCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpDump,
                          ::testing::Values( DumpCase{ "sr4", sr4, false }, DumpCase{ "dwdm2", dwdm2, true } ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

// A dump requested of an operating module is served by the next poll, which
// comes at once: lower page 00h, upper page 03h and, with enhanced DOM, page
// 20h are published, the dump's time is stamped, and the module goes on.
TEST_P( QsfpDump, OperatingModuleIsDumpedAtOnce ) {
   auto const & c = GetParam();
   startWith( c.image );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto cli = attachCli();
   auto st = qstatus();
   EXPECT_EQ( st->idEepromDumpTimestamp(), 0.0 );
   accel().clearLog();
   Vyr::Seconds const asked = Vyr::System::currentTime();
   cli->idEepromDumpRequestIs( 1 );
   host().runFor( 0.5 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_GT( st->idEepromDumpTimestamp(), asked );
   EXPECT_LT( st->idEepromDumpTimestamp(), asked + 0.5 );
   auto const & id = st->sff8436IdEepromContents();
   EXPECT_TRUE( id.hasPage( Xcvr::Sff8436PageId::lowerPage00 ) );
   EXPECT_TRUE( id.hasPage( Xcvr::Sff8436PageId::upperPage03 ) );
   EXPECT_EQ( id.hasPage( Xcvr::Sff8436PageId::upperPage20 ), c.page20h );
   // The lower page is read whole; the upper pages after selecting them,
   // page 00h selected again in the same transaction.
   bool lower = false;
   Pelin::Bytes selects;
   for ( auto const & e : accel().log() ) {
      lower |= !e.write && e.offset == 0 && e.len == 128;
      if ( e.write && e.offset == 127 && !e.data.empty() ) selects.push_back( e.data[ 0 ] );
   }
   EXPECT_TRUE( lower );
   Pelin::Bytes want = { 3, 0 };
   if ( c.page20h ) want.insert( want.end(), { 0x20, 0 } );
   // Polls may select page 03h for thresholds too; the dump's selects come
   // in this order among them.
   auto it = std::search( selects.begin(), selects.end(), want.begin(), want.end() );
   EXPECT_NE( it, selects.end() );
   EXPECT_FALSE( qsfp()->pendingIdEepromDumpRequest() );
}

// A dump of a faulty module reads its pages and leaves it faulty, without
// the cleanup of entering faulty again; a failed page read ends the dump.
TEST_F( QsfpCore, FaultyModuleIsDumpedAndStaysFaulty ) {
   startWith( sr4 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   // Five spontaneous resets in a row without reaching operating.
   auto hw = host().hwStatusDir()->qsfpPlusControllerStatus( "Ethernet1" );
   for ( int i = 0; i < 5 && state() != QsfpCtrlState::faulty; ++i ) {
      hw->resetStatusIs( true );
      hw->resetStatusIs( false );
      host().runFor( 0.01 );
      if ( state() == QsfpCtrlState::faulty ) break;
      host().runFor( 2.5 );
      hw->resetStatusIs( true );
   }
   ASSERT_EQ( state(), QsfpCtrlState::faulty );
   auto cli = attachCli();
   auto st = qstatus();
   cli->idEepromDumpRequestIs( 1 );
   EXPECT_EQ( state(), QsfpCtrlState::readingEepromPage00hLower );
   host().runFor( 0.5 );
   EXPECT_EQ( state(), QsfpCtrlState::faulty );
   EXPECT_GT( st->idEepromDumpTimestamp(), 0.0 );
   EXPECT_TRUE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::lowerPage00 ) );
   EXPECT_FALSE( qsfp()->dumpRequestedFromFaulty() );
   // A failing read ends the next dump there, back in faulty, time stamped.
   Vyr::Seconds const before = st->idEepromDumpTimestamp();
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   cli->idEepromDumpRequestIs( 2 );
   host().runFor( 0.5 );
   EXPECT_EQ( state(), QsfpCtrlState::faulty );
   EXPECT_GT( st->idEepromDumpTimestamp(), before );
   EXPECT_FALSE( qsfp()->pendingIdEepromDumpRequest() );
}

// With no module the request is answered at once with nothing read.
TEST_F( QsfpCore, DumpOfAnEmptySlotIsAnsweredAtOnce ) {
   startWith( "" );
   host().runFor( 1.0 );
   ASSERT_EQ( state(), QsfpCtrlState::notPresent );
   auto cli = attachCli();
   accel().clearLog();
   cli->idEepromDumpRequestIs( 1 );
   EXPECT_GT( qstatus()->idEepromDumpTimestamp(), 0.0 );
   host().runFor( 1.0 );
   EXPECT_TRUE( accel().log().empty() );
}

// ---------------------------------------------------------------- SMBus failures

// Only failed status polls count as the module's SMBus failures: a failed
// readiness read is retried once and counts nothing.
TEST_F( QsfpCore, FailuresInBringUpAreNotCountedAsServiceFailures ) {
   startWith( sr4 );
   host().runFor( 2.0 );
   ASSERT_EQ( state(), QsfpCtrlState::warmup );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   host().runFor( 10.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->smbusFailCount(), 0u );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( qstatus()->xcvrStats().smbusFailCount, 0u );
   // Two failed polls in a row: counted, retried at the next period.
   host().slotAccess( "Ethernet1" )->failNext( 2 );
   host().runFor( 6.5 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->smbusFailCount(), 2u );
   EXPECT_EQ( qsfp()->smbusConsecFailCount(), 0u );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
}

// A failed write of the bring-up resets the module with the reset line of
// the log; a failed read-only threshold read of a polled module as well.
TEST_F( QsfpCore, FailedConfigurationWriteResetsTheModule ) {
   QsfpLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES.repeatStateClear();
   startWith( sr4 );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::writingConfiguration; }, 10.0 ) );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::reset; }, 1.0 ) );
   EXPECT_EQ( qsfp()->faultCount(), 1u );
   EXPECT_EQ( qsfp()->smbusFailCount(), 0u );
   EXPECT_EQ( Vyr::LogSink::instance().count( "LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES" ), 1u );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->faultCount(), 0u );
}

// ---------------------------------------------------------------- abandoned requests

// A module forced out while a transaction of it is on the bus: the
// transaction is withdrawn from the accelerator at once, none of its
// remaining operations reaches the bus, and the module comes back cleanly.
TEST_F( QsfpCore, RequestInFlightIsWithdrawnWhenTheModuleGoes ) {
   startWith( sr4 );
   ASSERT_TRUE( runUntil(
      [ this ] {
         return state() == QsfpCtrlState::readingWritableEeprom && accel().pending() == 1 &&
                qsfp()->handles().smbusRequest->state() == Hardware::UbokRequest::started;
      },
      10.0 ) );
   auto cli = attachCli();
   accel().clearLog();
   cli->forceModuleRemovedChangesIs( 1 );
   cli->forceModuleRemovedIs( true );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   EXPECT_EQ( accel().pending(), 0u );
   host().runFor( 0.4 );
   EXPECT_TRUE( accel().log().empty() );
   cli->forceModuleRemovedChangesIs( 2 );
   cli->forceModuleRemovedIs( false );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->vendorInfo().vendorPn, "Q28-100G-SR4    " );
}

// ---------------------------------------------------------------- power

struct BudgetCase {
   char const * name;
   double slotW;
   bool ignore;
   QsfpCtrlState end;
   bool ignoredLogged;
};
std::ostream & operator<<( std::ostream & os, BudgetCase const & c ) { return os << c.name; }

class QsfpBudget : public QsfpCore, public ::testing::WithParamInterface< BudgetCase > {};

// The 4.6 W class-8 module as a 100G DWDM2 module (extended compliance
// 0x1A): exempt in a slot that states no budget, not in one that does; with
// the budget ignored from the command line it comes up anywhere, the
// override logged.
INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpBudget,
   ::testing::Values( BudgetCase{ "ExemptWithoutBudget", 0, false, QsfpCtrlState::operating, false },
                      BudgetCase{ "NotExemptWithBudget", 4.5, false, QsfpCtrlState::xcvrRejected, false },
                      BudgetCase{ "IgnoredWithBudget", 4.5, true, QsfpCtrlState::operating, true } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

TEST_P( QsfpBudget, Dwdm2ModuleAgainstTheSlot ) {
   auto const & c = GetParam();
   auto img = edited( class8, "qsfp28-dwdm2-4w6.hex", []( auto & p ) {
      p[ 131 - 128 ] |= 0x80;
      p[ 192 - 128 ] = 0x1A;
   } );
   VantrelHost::SwitchDesc sw;
   startWith( img, c.slotW );
   if ( c.ignore ) attachCli()->modulePowerIgnoreIs( true );
   host().runFor( 14.0 );
   EXPECT_EQ( state(), c.end );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_IGNORED" ) > 0, c.ignoredLogged );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ) > 0,
              c.end == QsfpCtrlState::xcvrRejected );
}

// Switching the override on lifts the power error-disable and brings the
// refused module up; switching it off again takes a module that does not
// fit down to refused, and one that fits is left alone.
TEST_F( QsfpCore, PowerIgnoreOnAndOff ) {
   startWith( class8 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::xcvrRejected );
   auto cause = rootObject< Errdisable::CauseStatus >( "xcvrPowerUnsupportedCause" );
   ASSERT_TRUE( cause );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   auto cli = attachCli();
   cli->modulePowerIgnoreIs( true );
   host().runFor( 14.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_FALSE( cause->intfStatus( "Ethernet1/1" ) );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_IGNORED" ) > 0, true );
   cli->modulePowerIgnoreIs( false );
   EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
   host().runFor( 14.0 );
   EXPECT_EQ( state(), QsfpCtrlState::xcvrRejected );
}

// A module refused for lack of slot power (a class-6 module in a 1.5 W
// slot) stays refused when the agent restarts over it, normally or
// hitlessly: the take-over checks the power class as the bring-up did, so
// the module's transmitters stay off and its interfaces error-disabled; the
// only write is the read-back transmitter map, given back unchanged.
class QsfpRefusedRestart : public QsfpCore, public ::testing::WithParamInterface< unsigned > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpRefusedRestart, ::testing::Values( 1u, 2u ),
                          []( auto const & i ) { return std::string( i.param == 2 ? "Hitless" : "Normal" ); } );

TEST_P( QsfpRefusedRestart, RefusedModuleStaysRefused ) {
   startWith( exampleDir + "qsfp28-100g-lr4-class6.hex", 1.5 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::xcvrRejected );
   auto cause = rootObject< Errdisable::CauseStatus >( "xcvrPowerUnsupportedCause" );
   ASSERT_TRUE( cause );
   ASSERT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   ASSERT_EQ( module().txDisabled(), 0x0F );
   module().writesClear();
   std::string err;
   ASSERT_TRUE( host().restartAgent( GetParam(), &err ) ) << err;
   // All through the take-over, not only at its end: the interfaces never
   // leave error-disable and the controller never brings the module up.
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) ) << "as the new agent starts";
   for ( unsigned step = 1; step <= 400; ++step ) {
      host().runFor( 0.05 );
      ASSERT_TRUE( cause->intfStatus( "Ethernet1/1" ) ) << "error-disable lifted at " << step * 0.05 << " s";
      ASSERT_NE( state(), QsfpCtrlState::operating ) << "brought up at " << step * 0.05 << " s";
      ASSERT_EQ( module().txDisabled(), 0x0F ) << "transmitters on at " << step * 0.05 << " s";
   }
   EXPECT_EQ( state(), QsfpCtrlState::xcvrRejected );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 93 ) & 0x04, 0 ) << "high power class never enabled";
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   EXPECT_EQ( qstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   unsigned txDisableWrites = 0;
   for ( auto const & w : module().writes() ) {
      if ( w.offset == 127 && w.value == 0 ) continue;  // page 00h selected for the ID EEPROM read
      EXPECT_TRUE( w.page == 0 && w.offset == 86 && w.value == 0x0F )
         << "page " << unsigned( w.page ) << " byte " << unsigned( w.offset ) << " = " << unsigned( w.value );
      txDisableWrites += w.offset == 86;
   }
   EXPECT_EQ( txDisableWrites, 1u );
   // A command-line change still brings it up.
   attachCli()->modulePowerIgnoreIs( true );
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_FALSE( cause->intfStatus( "Ethernet1/1" ) );
}

// The same refused module when the take-over's port enable write fails: the
// read-only re-read that follows checks the power class too, so the module
// goes back to xcvrRejected instead of being monitored.
TEST_P( QsfpRefusedRestart, RefusedModuleStaysRefusedWhenTheEnableWriteFails ) {
   startWith( exampleDir + "qsfp28-100g-lr4-class6.hex", 1.5 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::xcvrRejected );
   auto cause = rootObject< Errdisable::CauseStatus >( "xcvrPowerUnsupportedCause" );
   ASSERT_TRUE( cause );
   module().writesClear();
   std::string err;
   // The readiness and transmitter-disable reads pass; the port enable
   // write after them fails.
   auto failEnable = [ this ] { host().slotAccess( slotName )->failNext( 1, 2 ); };
   ASSERT_TRUE( host().restartAgent( GetParam(), &err, failEnable ) ) << err;
   host().runFor( 20.0 );
   EXPECT_EQ( state(), QsfpCtrlState::xcvrRejected );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   for ( auto const & w : module().writes() ) EXPECT_NE( w.offset, 86 ) << "the failed write is not made again";
}

// A module the slot cannot power, taken over in its first bring-up before
// any agent wrote it: the agent that drove the slot left its pins released
// (the module it held went while it was down, and the new one came in), so
// the take-over finds the new module's own transmitter map, all on. The
// power check decides before anything is written back: byte 86 only ever
// gets all transmitters off, and the module is refused. Once with the old
// module still published (the take-over's re-read finds another module),
// once with the slot published empty.
class QsfpRefusedFirstBringUp : public QsfpCore, public ::testing::WithParamInterface< bool > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpRefusedFirstBringUp, ::testing::Bool(),
                          []( auto const & i ) { return std::string( i.param ? "OldPublished" : "Empty" ); } );

TEST_P( QsfpRefusedFirstBringUp, TransmittersStayOff ) {
   bool const oldPublished = GetParam();
   startWith( oldPublished ? sr4 : std::string(), 1.5 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), oldPublished ? QsfpCtrlState::operating : QsfpCtrlState::notPresent );
   std::string err;
   auto swap = [ this, &err ] {
      host().slotHardware( slotName )->remove();
      ASSERT_TRUE( host().insertModule( slotName, exampleDir + "qsfp28-100g-lr4-class6.hex", &err ) ) << err;
      rt()->resetIs( false );
      rt()->lpModeIs( false );
      ASSERT_EQ( module().txDisabled(), 0x00 ) << "a new module holds its own map";
      module().writesClear();  // every write of the new agent counts
   };
   ASSERT_TRUE( host().restartAgent( 2, &err, swap ) ) << err;
   host().runFor( 20.0 );
   EXPECT_EQ( state(), QsfpCtrlState::xcvrRejected );
   unsigned txDisableWrites = 0;
   for ( auto const & w : module().writes() ) {
      if ( w.page == 0 && w.offset == 86 ) {
         EXPECT_EQ( w.value, 0x0F ) << "byte 86 lets transmitters on";
         ++txDisableWrites;
      }
      if ( w.page == 0 && w.offset == 93 ) {
         EXPECT_EQ( w.value & 0x04, 0 ) << "high power class enabled";
      }
   }
   EXPECT_GE( txDisableWrites, 1u );
   EXPECT_EQ( module().txDisabled(), 0x0F );
   auto cause = rootObject< Errdisable::CauseStatus >( "xcvrPowerUnsupportedCause" );
   ASSERT_TRUE( cause );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
}

TEST_F( QsfpCore, PowerIgnoreOffLeavesAModuleThatFits ) {
   startWith( sr4 );
   host().runFor( 12.0 );
   auto cli = attachCli();
   cli->modulePowerIgnoreIs( true );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   cli->modulePowerIgnoreIs( false );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_IGNORED" ), 0u );
}

// ---------------------------------------------------------------- take-over

// A module that is not ready when a restarted agent takes the slot over is
// reset and brought up on the cold road; its first ID EEPROM read still
// checks it against the kept status. A module swapped in while the agent
// was down (too fast for the cage to read empty) is then a new insertion:
// it starts from its own counts, not the resets, interrupts, bus failures,
// per-lane events since insertion and flags of the module it replaced (the
// slot's lifetime lane counts stay). The same module, only not ready,
// keeps its counts and adds the reset.
struct TakeOverResetCase {
   char const * name;
   bool swapped;
};
std::ostream & operator<<( std::ostream & os, TakeOverResetCase const & c ) { return os << c.name; }

class QsfpTakeOverReset : public QsfpCore, public ::testing::WithParamInterface< TakeOverResetCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTakeOverReset,
                          ::testing::Values( TakeOverResetCase{ "Swapped", true },
                                             TakeOverResetCase{ "SameModule", false } ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

TEST_P( QsfpTakeOverReset, CountsBelongToTheModuleInTheCage ) {
   auto const & c = GetParam();
   std::string const lr4 = exampleDir + "qsfp28-100g-lr4-class6.hex";
   startWith( sr4 );
   bringUp();
   module().conditionIs( 3, 0x01, true );  // receive LOS on lane 0, then gone
   host().runFor( 3.0 );
   module().conditionIs( 3, 0x01, false );
   accel().failNext( 5 );  // five failed polls in a row: one reset
   host().runFor( 20.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto before = qsfp();
   std::uint32_t const resets = before->resetCount();
   std::uint32_t const sinceInsertion = before->rxLosEventsSinceInsertion( 0 ).value_or( 0 );
   std::uint32_t const lifetime = before->rxLosEvents( 0 ).value_or( 0 );
   ASSERT_GE( resets, 1u );
   ASSERT_EQ( before->smbusFailCount(), 5u );
   ASSERT_GE( sinceInsertion, 1u );
   before = nullptr;
   std::string err;
   ASSERT_TRUE( host().restartAgent( 1, &err, [ & ] {
      if ( c.swapped ) {
         ASSERT_TRUE( host().removeModule( slotName ) );
         ASSERT_TRUE( host().insertModule( slotName, lr4, &err ) ) << err;
      } else {
         // Data_Not_Ready (byte 2 bit 0) up, as while the module initialises.
         module().poke( 0x50, 0, 0, 2, static_cast< std::uint8_t >( module().peek( 0x50, 0, 0, 2 ) | 0x01 ) );
      }
   } ) ) << err;
   host().runFor( 20.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto sm = qsfp();
   auto st = qstatus();
   auto const lane = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   EXPECT_EQ( lane.rxLosEvents, lifetime );
   EXPECT_FALSE( lane.rxLos );
   if ( c.swapped ) {
      EXPECT_EQ( st->vendorInfo().vendorPn, loadImage( lr4 ).text( 168, 16 ) );
      EXPECT_EQ( sm->resetCount(), 0u );
      EXPECT_EQ( sm->smbusFailCount(), 0u );
      EXPECT_EQ( lane.rxLosEventsSinceInsertion, 0u );
      EXPECT_EQ( st->xcvrStats().resetCount, 0u );
      EXPECT_EQ( st->xcvrStats().smbusFailCount, 0u );
   } else {
      EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-SR4    " );
      EXPECT_EQ( sm->resetCount(), resets + 1 );
      EXPECT_EQ( sm->smbusFailCount(), 5u );
      EXPECT_EQ( lane.rxLosEventsSinceInsertion, sinceInsertion );
   }
}

// ---------------------------------------------------------------- faulty

// A module that stops answering in operation is reset within the fault
// budget and then made faulty. Entering faulty cleans up (the flags, the
// rate select and init complete forgotten, the request abandoned); the
// module stays published present with its ID EEPROM and its last DOM
// values, and nothing is polled, not even once it answers again, until a
// way out: the presence handling (the module pulled and pushed back), a
// forced removal from the command line, or diagnostics mode. Each brings
// it up afresh.
struct FaultyExitCase {
   char const * name;
   enum class Exit { reinsert, forcedRemoval, diagnostics } exit;
};
std::ostream & operator<<( std::ostream & os, FaultyExitCase const & c ) { return os << c.name; }

class QsfpFaultyExit : public QsfpCore, public ::testing::WithParamInterface< FaultyExitCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpFaultyExit,
                          ::testing::Values( FaultyExitCase{ "Reinserted", FaultyExitCase::Exit::reinsert },
                                             FaultyExitCase{ "ForcedRemoval", FaultyExitCase::Exit::forcedRemoval },
                                             FaultyExitCase{ "Diagnostics", FaultyExitCase::Exit::diagnostics } ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

TEST_P( QsfpFaultyExit, StoppedModuleIsFaultyUntilAWayOut ) {
   startWith( sr4 );
   bringUp();
   module().conditionIs( 3, 0x01, true );  // receive LOS on lane 0
   host().runFor( 7.0 );
   auto st = qstatus();
   ASSERT_EQ( qsfp()->rxLos(), 0x01 );
   ASSERT_GT( st->lastDomUpdateTime(), 0.0 );
   auto const pn = st->vendorInfo().vendorPn;
   auto const page = st->sff8436IdEepromContents().vendorInfo();
   double const temperature = st->temperature();
   double const domTime = st->lastDomUpdateTime();
   host().slotAccess( slotName )->stopAnswering( true );
   ASSERT_TRUE( runUntil( [ this ] { return state() == QsfpCtrlState::faulty; }, 200.0 ) );
   EXPECT_GE( qsfp()->resetCount(), 4u );
   EXPECT_FALSE( st->initComplete() );
   EXPECT_EQ( qsfp()->rxLos(), 0x00 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 0u );
   EXPECT_TRUE( st->warm() );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorPn, pn );
   EXPECT_EQ( st->sff8436IdEepromContents().vendorInfo(), page );
   EXPECT_EQ( st->temperature(), temperature );
   EXPECT_EQ( st->lastDomUpdateTime(), domTime );
   accel().clearLog();
   host().runFor( 30.0 );
   host().slotAccess( slotName )->stopAnswering( false );
   host().runFor( 30.0 );
   EXPECT_TRUE( accel().log().empty() ) << accel().log().size() << " transfers";
   EXPECT_EQ( state(), QsfpCtrlState::faulty );
   switch ( GetParam().exit ) {
    case FaultyExitCase::Exit::reinsert: {
      ASSERT_TRUE( host().removeModule( slotName ) );
      host().runFor( 1.0 );
      std::string err;
      ASSERT_TRUE( host().insertModule( slotName, sr4, &err ) ) << err;
      break;
    }
    case FaultyExitCase::Exit::forcedRemoval: {
      auto cli = attachCli();
      cli->forceModuleRemovedChangesIs( 1 );
      cli->forceModuleRemovedIs( true );
      EXPECT_EQ( state(), QsfpCtrlState::coolingOff );
      host().runFor( 1.0 );
      EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      cli->forceModuleRemovedChangesIs( 2 );
      cli->forceModuleRemovedIs( false );
      break;
    }
    case FaultyExitCase::Exit::diagnostics: {
      rt()->operationalModeIs( 1 );
      EXPECT_EQ( state(), QsfpCtrlState::diags );
      host().runFor( 1.0 );
      rt()->operationalModeIs( 0 );
      break;
    }
   }
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_FALSE( accel().log().empty() );
}

// ---------------------------------------------------------------- diagnostics

// Diagnostics mode parks the controller in diags with the slot published
// empty; its end brings the module up again as a new insertion.
TEST_F( QsfpCore, DiagnosticsModeParksTheSlot ) {
   startWith( sr4 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   rt->operationalModeIs( 1 );
   EXPECT_EQ( state(), QsfpCtrlState::diags );
   EXPECT_EQ( qstatus()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   accel().clearLog();
   host().runFor( 5.0 );
   EXPECT_TRUE( accel().log().empty() );
   rt->operationalModeIs( 0 );
   host().runFor( 12.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// ---------------------------------------------------------------- traces

// Handlers trace their entry and exit, at 9 in the operating sub-states and
// at 5 and 6 elsewhere.
TEST_F( QsfpCore, HandlersTraceEntryAndExit ) {
   Vyr::TraceSink::instance().levelIs( "Sff8436ControllerSm", 6 );
   Vyr::TraceSink::instance().capture( true );
   startWith( sr4 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto const & lines = Vyr::TraceSink::instance().captured();
   auto has = [ &lines ]( std::string const & t ) {
      return std::any_of( lines.begin(), lines.end(),
                          [ &t ]( auto const & l ) { return l.find( t ) != std::string::npos; } );
   };
   EXPECT_TRUE( has( "In  handleModAbs Ethernet1 st:notPresent" ) );
   EXPECT_TRUE( has( "Out handleModAbs Ethernet1" ) );
   EXPECT_TRUE( has( "In  handleTimeout Ethernet1 st:warmup" ) );
   // Handlers in the operating sub-states trace at 9: not seen at 6.
   EXPECT_FALSE( has( "In  handleTimeout Ethernet1 st:operating" ) );
   EXPECT_FALSE( has( "In  handleSmbusRequest Ethernet1 st:operatingPollStatus" ) );
   Vyr::TraceSink::instance().clearCaptured();
   Vyr::TraceSink::instance().levelIs( "Sff8436ControllerSm", 9 );
   host().runFor( 2.5 );
   EXPECT_TRUE( has( "In  handleTimeout Ethernet1 st:operating" ) );
   EXPECT_TRUE( has( "In  doReadStatus Ethernet1 st:operatingPollStatus" ) );
   EXPECT_TRUE( has( "Out doReadStatus Ethernet1" ) );
}

// The reads and writes of the bring-up trace through the same record, each
// opened in the state that issues the transaction.
TEST_F( QsfpCore, BringUpTransactionsTraceEntryAndExit ) {
   Vyr::TraceSink::instance().levelIs( "Sff8436ControllerSm", 6 );
   Vyr::TraceSink::instance().capture( true );
   startWith( dwdm2, 5.0 );
   host().runFor( 15.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto const & lines = Vyr::TraceSink::instance().captured();
   auto has = [ &lines ]( std::string const & t ) {
      return std::any_of( lines.begin(), lines.end(),
                          [ &t ]( auto const & l ) { return l.find( t ) != std::string::npos; } );
   };
   for ( char const * t : { "In  doWriteInitialState Ethernet1 st:writingInitialState",
                            "In  doWriteEnablePorts Ethernet1 st:writingPortDisable",
                            "In  doWriteConfiguration Ethernet1 st:writingConfiguration",
                            "In  doWritePage3Configuration Ethernet1 st:writingPage3Configuration",
                            "In  doReadDomThresholds Ethernet1 st:readingDomThresholdsWritable",
                            "In  doReadEnhancedDomThresholds Ethernet1 st:readingDomThresholdsWritable",
                            "In  doReadEnhancedDomParamConfig Ethernet1 st:readingEnhDomThresholdsWritable",
                            "Out doReadEnhancedDomParamConfig Ethernet1", "In  handleDisableEnabled Ethernet1" } ) {
      EXPECT_TRUE( has( t ) ) << t;
   }
}

} // namespace

namespace {

// ---------------------------------------------------------------- dispatch

// The slot's machines come with the dispatch traces, and a command-line
// configuration that exists when a controller is made is handed to it.
TEST_F( QsfpCore, DispatchTracesAndHandsTheConfigurationToANewController ) {
   startWith( sr4 );
   host().runFor( 12.0 );
   auto cli = attachCli();
   ASSERT_EQ( qsfp()->xcvrConfigCli(), cli.ptr() );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   Vyr::TraceSink::instance().capture( true );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 0.1 );
   EXPECT_EQ( qsfp()->xcvrConfigCli(), cli.ptr() );
   auto const & lines = Vyr::TraceSink::instance().captured();
   auto has = [ &lines ]( std::string const & t ) {
      return std::any_of( lines.begin(), lines.end(),
                          [ &t ]( auto const & l ) { return l.find( t ) != std::string::npos; } );
   };
   EXPECT_TRUE( has( "Adding qsfp Ethernet1" ) );
   EXPECT_TRUE( has( "handleQsfpPlus: configRt for intf: Ethernet1 reset: false" ) );
   EXPECT_TRUE( has( "Adding XcvrAdapterCreatorSm for QSFP slot Ethernet1" ) );
   EXPECT_TRUE( has( "Adding qsfpPlusCtrlSm: Ethernet1" ) );
   EXPECT_TRUE( has( "qsfp Added: Ethernet1" ) );
   // Taken over warm, without a reset.
   host().runFor( 5.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
}

} // namespace
