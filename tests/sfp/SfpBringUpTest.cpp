// SFP slots through the host: insertion, warm-up, identification in chunks,
// the A2h bring-up reads, thresholds and DOM, software signal polling,
// removal, the fault budget, and every real SFP capture.
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "tests/sfp/SfpSlotTest.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <map>

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

// Real captures used below: an internally calibrated 10GBASE-SR module with
// every soft signal (37), an externally calibrated 1000BASE-SX one with soft
// RX_LOS only (00), a passive copper cable without diagnostics (07), a
// module that declares power level 2 (08), a shifted capture (15).
std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";
std::string const sx1gExternal = "00-finisar-corp-ftrj8519p1bnl.hex";
std::string const dac = "07-fiberstore-10gsfp-pc-30-1.hex";
std::string const level2 = "08-finisar-corp-ftlx1871m3bcl.hex";
std::string const shifted = "15-3m-1410-p17-00-3-00.hex";

class SfpSlot : public SfpSlotTest< Sim::SfpModule > {
 protected:
   VantrelHost::Host & startWith( std::string const & file, std::string const & caps = {},
                                  double maxPowerW = 0 ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfp";
      auto s = slot( "Ethernet1", SlotKind::sfp, file );
      s.capabilities = caps;
      s.maxPowerW = maxPowerW;
      sw.slots.push_back( s );
      return start( sw );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > ops() { return { accel().log().begin(), accel().log().end() }; }
   // Reads of a device as (offset, length), in order.
   std::vector< std::pair< std::uint32_t, std::uint32_t > > reads( std::uint8_t device ) {
      std::vector< std::pair< std::uint32_t, std::uint32_t > > out;
      for ( auto const & e : ops() ) {
         if ( !e.write && e.device == device ) out.push_back( { e.offset, e.len } );
      }
      return out;
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

TEST_F( SfpSlot, InsertionRoadToMonitoring ) {
   startWith( sr10g );
   ASSERT_TRUE( sfp() );
   // Seated at start: warm-up, transmitter held off.
   EXPECT_EQ( state(), SfpCtrlState::warmup );
   EXPECT_TRUE( rt()->txDisable() );
   auto st = sstatus();
   EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   host().runFor( 0.29 );
   EXPECT_TRUE( ops().empty() ) << "nothing is read during the 0.3 s warm-up";
   host().runFor( 2.8 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->presenceChanges(), 1u );
   EXPECT_EQ( st->vendorInfo().vendorName, "FINISAR CORP.   " );
   EXPECT_EQ( st->vendorInfo().vendorPn, "FTLX8571D3BCL   " );
   EXPECT_EQ( st->vendorInfo().vendorSn, "MT81TEX         " );
   EXPECT_EQ( st->mediaType(), "10GBASE-SR" );
   EXPECT_TRUE( st->warm() );
   EXPECT_EQ( st->xcvrState().state, 1 );
   // The transmitter is let on once the module is published present; this
   // module has no rate select, so RS0 and RS1 stay low.
   EXPECT_FALSE( rt()->txDisable() );
   EXPECT_FALSE( rt()->as0() );
   EXPECT_FALSE( rt()->as1() );
   // Thresholds and monitors from the module's A2h.
   EXPECT_NEAR( st->temperature(), 30.0, 0.5 );
   EXPECT_NEAR( st->voltage(), 3.3, 0.01 );
   EXPECT_NEAR( st->txBias(), 6.0, 0.01 );
   EXPECT_NEAR( st->txPower(), 0.5, 0.01 );
   EXPECT_NEAR( st->rxPower(), 0.4, 0.01 );
   EXPECT_EQ( st->registerData( Xcvr::sff8472RegisterKey( 0 ) ), std::uint8_t( 75 ) );
   EXPECT_GT( st->lastDomThresholdsUpdateTime(), 0.0 );
   EXPECT_GT( st->lastDomUpdateTime(), 0.0 );
   EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
}

// The bring-up's transfers as the bus sees them: A0h in one 256-byte read,
// A2h 110 and 118-119, then the soft TX-disable write (every soft signal, so
// soft TX disable is used only where the slot has no pin), the 40 threshold
// bytes and the DOM read (10 bytes at 96, then 6 flag bytes at 112).
TEST_F( SfpSlot, BringUpTransfersInternallyCalibrated ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   std::vector< std::pair< std::uint32_t, std::uint32_t > > a0 = { { 0, 256 } };
   EXPECT_EQ( reads( 0x50 ), a0 );
   auto a2 = reads( 0x51 );
   ASSERT_GE( a2.size(), 5u );
   std::vector< std::pair< std::uint32_t, std::uint32_t > > want = {
      { 110, 1 }, { 118, 2 }, { 0, 40 }, { 96, 10 }, { 112, 6 } };
   EXPECT_EQ( std::vector( a2.begin(), a2.begin() + 5 ), want );
   for ( auto const & e : ops() ) EXPECT_FALSE( e.write ) << "the slot's pin serves TX_DISABLE: no write";
}

TEST_F( SfpSlot, ExternallyCalibratedReadsNinetyTwoThresholdBytesAndFiftyDomBytes ) {
   startWith( sx1gExternal );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto a2 = reads( 0x51 );
   std::vector< std::pair< std::uint32_t, std::uint32_t > > want = {
      { 110, 1 }, { 118, 2 }, { 0, 92 }, { 56, 50 }, { 112, 6 } };
   ASSERT_GE( a2.size(), 5u );
   EXPECT_EQ( std::vector( a2.begin(), a2.begin() + 5 ), want );
   // Unit calibration: the same values as an internally calibrated module.
   EXPECT_NEAR( sstatus()->temperature(), 30.0, 0.5 );
   EXPECT_NEAR( sstatus()->rxPower(), 0.4, 0.01 );
}

struct ChunkCase {
   char const * caps;
   std::vector< std::pair< std::uint32_t, std::uint32_t > > a0;
};
std::ostream & operator<<( std::ostream & os, ChunkCase const & c ) { return os << c.caps; }

class SfpChunks : public SfpSlot, public ::testing::WithParamInterface< ChunkCase > {};

INSTANTIATE_TEST_SUITE_P(
   Sfp, SfpChunks,
   ::testing::Values( ChunkCase{ "blockRead=0", { { 0, 256 } } },
                      ChunkCase{ "blockRead=128", { { 0, 128 }, { 128, 128 } } },
                      ChunkCase{ "blockRead=32",
                                 { { 0, 32 }, { 32, 32 }, { 64, 32 }, { 96, 32 }, { 128, 32 },
                                   { 160, 32 }, { 192, 32 }, { 224, 32 } } },
                      // Not a divisor of 256: the last chunk stops at byte 255.
                      ChunkCase{ "blockRead=96", { { 0, 96 }, { 96, 96 }, { 192, 64 } } } ) );

TEST_P( SfpChunks, AzeroHIsReadInBlockReadSizeChunks ) {
   auto const & c = GetParam();
   startWith( sr10g, c.caps );
   host().runFor( 3.0 );
   EXPECT_EQ( reads( 0x50 ), c.a0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->vendorInfo().vendorPn, "FTLX8571D3BCL   " );
}

TEST_F( SfpSlot, DomIsReadEveryMonitoringPeriod ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   accel().clearLog();
   host().runFor( 20.0 );
   std::vector< double > dom;
   for ( auto const & e : ops() ) {
      EXPECT_FALSE( e.write );
      if ( e.device == 0x51 && e.offset == 96 ) dom.push_back( e.time );
   }
   ASSERT_GE( dom.size(), 9u );
   for ( std::size_t i = 1; i < dom.size(); ++i ) {
      EXPECT_GE( dom[ i ] - dom[ i - 1 ], 2.0 );
      EXPECT_LT( dom[ i ] - dom[ i - 1 ], 2.1 );
   }
}

// A slot without an RX_LOS pin and a module with soft RX_LOS: byte 110 is
// polled every 0.5 s, with one monitoring pass (the DOM read) per 2 s.
TEST_F( SfpSlot, SoftRxLosIsPolledEveryHalfSecond ) {
   startWith( sr10g, "noRxLosPin" );
   host().runFor( 3.0 );
   auto st = sstatus();
   EXPECT_EQ( st->resolvedSignalModes().rxLos, Xcvr::SfpSignalMode::sfpSignalModeSw );
   EXPECT_EQ( st->resolvedSignalModes().txFault, Xcvr::SfpSignalMode::sfpSignalModeHw );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   accel().clearLog();
   host().runFor( 10.0 );
   unsigned polls = 0, dom = 0;
   for ( auto const & e : ops() ) {
      if ( e.device == 0x51 && e.offset == 110 && !e.write ) ++polls;
      if ( e.device == 0x51 && e.offset == 96 ) ++dom;
   }
   EXPECT_GE( polls, 16u );
   EXPECT_LE( polls, 21u );
   EXPECT_GE( dom, 4u );
   EXPECT_LE( dom, 6u );
   // The soft RX_LOS bit counts one event per change.
   EXPECT_EQ( sfp()->rxLosEvents(), 0u );
   module()->rxLosIs( true );
   host().runFor( 1.0 );
   EXPECT_TRUE( sfp()->rxLosState() );
   EXPECT_EQ( sfp()->rxLosEvents(), 1u );
   host().runFor( 2.0 );
   EXPECT_EQ( sfp()->rxLosEvents(), 1u );
   // Byte 110 lands in the status's A2h copy although A2h was never read
   // whole: the copy is extended up to it.
   auto const & a2 = st->idEepromContents( 1 );
   ASSERT_GT( a2.size(), 110u );
   EXPECT_TRUE( a2[ 110 ] & 0x02 );
}

TEST_F( SfpSlot, SoftTxDisableWhereTheSlotHasNoPin ) {
   startWith( sr10g, "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeSw );
   // Disabled during bring-up, enabled once monitoring.
   expectSoftTxDisableOnThenOff();
   EXPECT_FALSE( module()->softTxDisabled() );
}

TEST_F( SfpSlot, PinEventsCountChangesOnly ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   // The handlers ran at initialisation and on insertion: nothing changed.
   EXPECT_EQ( sfp()->rxLosEvents(), 0u );
   EXPECT_EQ( sfp()->txFaultEvents(), 0u );
   module()->txFaultIs( true );
   host().runFor( 0.1 );
   EXPECT_EQ( sfp()->txFaultEvents(), 1u );
   EXPECT_TRUE( sfp()->txFaultState() );
   module()->txFaultIs( false );
   host().runFor( 0.1 );
   EXPECT_EQ( sfp()->txFaultEvents(), 2u );
}

TEST_F( SfpSlot, BadChecksumIsLoggedAndNeverPresent ) {
   startWith( shifted );
   host().runFor( 10.0 );
   auto st = sstatus();
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   ASSERT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
   auto const & recs = Vyr::LogSink::instance().records();
   auto it = std::find_if( recs.begin(), recs.end(),
                           []( auto const & r ) { return r.key == "TRANSCEIVER_EEPROM_CHECKSUM_ERROR"; } );
   EXPECT_NE( it->text.find( "pageA0" ), std::string::npos ) << it->text;
   EXPECT_NE( it->text.find( "Ethernet1" ), std::string::npos ) << it->text;
   EXPECT_GT( sfp()->badEepromChecksumEvents(), 0u );
   // Never published present: the transmitter stays off.
   EXPECT_TRUE( rt()->txDisable() );
}

// The WNC 25G loopback module is run with a bad checksum: published present
// once, like any module, though its ID EEPROM does not verify.
TEST_F( SfpSlot, LoopbackModuleWithABadChecksumIsPublishedPresent ) {
   startWith( shifted );
   auto st = sstatus();
   st->wnc25GLoopbackIs( true );
   host().runFor( 5.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->presenceChanges(), 1u );
   EXPECT_EQ( sfp()->badEepromChecksumEvents(), 0u );
   EXPECT_FALSE( rt()->txDisable() );
}

TEST_F( SfpSlot, RemovalPublishesNotPresentOnceWithTheGenerationRaised ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto gen = st->generationId();
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   EXPECT_EQ( state(), SfpCtrlState::coolingOff );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->presenceChanges(), 2u );
   EXPECT_EQ( st->generationId(), gen + 1 );
   EXPECT_EQ( st->vendorInfo().vendorPn, "" );
   EXPECT_TRUE( st->registerDataMap().empty() );
   host().runFor( 1.0 );
   EXPECT_EQ( state(), SfpCtrlState::notPresent );
   EXPECT_EQ( st->presenceChanges(), 2u );
   EXPECT_EQ( st->generationId(), gen + 1 );
   EXPECT_TRUE( rt()->txDisable() );
   // Another module comes up in its place.
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( level2 ), &err ) ) << err;
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->vendorInfo().vendorPn, "FTLX1871M3BCL   " );
   EXPECT_EQ( st->presenceChanges(), 3u );
}

// The event statistics count the presence changes the status publishes: an
// empty slot at start has seen none, its first module one, a removal and
// another insertion two more; the runs of the presence handler that find
// nothing changed (at start, at the end of cooling off) count nothing.
TEST_F( SfpSlot, EventStatisticsCountThePresenceChangesTheStatusCounts ) {
   startWith( "" );
   auto st = sstatus();
   ASSERT_TRUE( st );
   host().runFor( 4.0 );
   EXPECT_EQ( state(), SfpCtrlState::notPresent );
   EXPECT_EQ( st->presenceChanges(), 0u );
   EXPECT_EQ( st->xcvrStats().presenceChanges, 0u );
   std::string err;
   Vyr::Seconds const insertedAt = Vyr::System::currentTime();
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sr10g ), &err ) ) << err;
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presenceChanges(), 1u );
   EXPECT_EQ( st->xcvrStats().presenceChanges, 1u );
   EXPECT_EQ( sfp()->presenceCount(), 1u );
   EXPECT_NEAR( st->xcvrStats().lastPresenceChange, insertedAt, 0.01 );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::notPresent );
   EXPECT_EQ( st->presenceChanges(), 2u );
   EXPECT_EQ( st->xcvrStats().presenceChanges, 2u );
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sr10g ), &err ) ) << err;
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presenceChanges(), 3u );
   EXPECT_EQ( st->xcvrStats().presenceChanges, 3u );
}

TEST_F( SfpSlot, PresenceChangeWhileMonitoringReadsTheModuleAgain ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   accel().clearLog();
   sfp()->handleModAbs();
   EXPECT_EQ( state(), SfpCtrlState::coolingOff );
   host().runFor( 0.79 );
   EXPECT_TRUE( reads( 0x50 ).empty() ) << "0.5 s cooling off, then 0.3 s warm-up";
   host().runFor( 2.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( reads( 0x50 ).size(), 1u );
}

// The diagnostics mode of the run-time configuration: the controller stands
// aside (module published not present, nothing on the bus), and back in the
// ordinary mode it reads the module from byte 0 again, whatever the request
// held when the slot was lent out.
TEST_F( SfpSlot, DiagnosticsModeStandsAsideAndComesBack ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   host().runFor( 1.0 );  // the DOM read is the request's last content
   rt()->operationalModeIs( 1 );
   EXPECT_EQ( state(), SfpCtrlState::diags );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_TRUE( st->warm() );
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_TRUE( ops().empty() );
   EXPECT_EQ( state(), SfpCtrlState::diags );
   // A presence change in diagnostics changes nothing but the counts.
   sfp()->handleModAbs();
   EXPECT_EQ( state(), SfpCtrlState::diags );
   rt()->operationalModeIs( 0 );
   EXPECT_EQ( state(), SfpCtrlState::warmup );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   std::vector< std::pair< std::uint32_t, std::uint32_t > > const a0{ { 0, 256 } };
   EXPECT_EQ( reads( 0x50 ), a0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorPn, "FTLX8571D3BCL   " );
}

// An optical module without soft TX_DISABLE in a slot without the pin: the
// resolution says so for the slot type, and the bring-up once more.
TEST_F( SfpSlot, NoWayToDisableTheTransmitterIsLogged ) {
   startWith( sx1gExternal, "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeUnsupported );
   EXPECT_GE( logs( "TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED" ), 1u );
   EXPECT_EQ( logs( "TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED" ), 1u );
}

TEST_F( SfpSlot, FaultRetriesNineteenTimesThenStaysFaulty ) {
   startWith( sr10g );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 0.35 );
   EXPECT_EQ( state(), SfpCtrlState::faulty );
   host().runUntil( 200.0 );
   EXPECT_EQ( sfp()->faultCount(), 20u );
   EXPECT_EQ( state(), SfpCtrlState::faulty );
   // The first attempt and 19 retries, then nothing more.
   EXPECT_EQ( reads( 0x50 ).size(), 20u );
   host().runFor( 100.0 );
   EXPECT_EQ( reads( 0x50 ).size(), 20u );
   EXPECT_TRUE( sstatus()->warm() );
   EXPECT_NE( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // A presence change starts again.
   host().slotAccess( "Ethernet1" )->stopAnswering( false );
   swapIn( sr10g );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
}

TEST_F( SfpSlot, FailedDomReadIsRetriedFromFaulty ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   host().runFor( 2.1 );
   EXPECT_EQ( state(), SfpCtrlState::faulty );
   host().runFor( 6.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sfp()->faultCount(), 0u );
}

// The monitoring clock of a slot whose configuration names no period (0)
// runs at the default period instead of re-arming for the current time.
TEST_F( SfpSlot, ZeroMonitoringPeriodFallsBackToTheDefault ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "sfp";
   sw.slots.push_back( slot( "Ethernet1", SlotKind::sfp, sr10g ) );
   start( sw, {}, false );
   auto cfg = Vyr::ptrCast< Xcvr::SfpConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   cfg->updateStatusPeriodIs( 0.0 );
   Vyr::attributeSet( *host().rootSm(), "resetReady", true );
   invokeRoot( "handleReady" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   accel().clearLog();
   host().runFor( 10.0 );
   unsigned dom = 0;
   for ( auto const & e : ops() ) dom += e.device == 0x51 && e.offset == 96;
   EXPECT_GE( dom, 4u );
   EXPECT_LE( dom, 6u );
}

TEST_F( SfpSlot, CopperCableWithoutDiagnosticsReadsNoA2h ) {
   startWith( dac );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( reads( 0x51 ).empty() );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sstatus()->mediaType(), "10GBASE-CR" );
}

TEST_F( SfpSlot, SwappingForAModuleWithoutA2hForgetsSoftTxDisable ) {
   startWith( sr10g, "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_TRUE( sfp()->swTxDisableSupported() );
   swapIn( dac );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( sfp()->swTxDisableSupported() );
}

// The SFP slot holds start-up until its module is monitored.
TEST_F( SfpSlot, StartupWaitsForTheSfpModule ) {
   startWith( sr10g );
   host().runFor( 5.0 );
   ASSERT_TRUE( host().xcvrWarmAt() );
   EXPECT_GE( *host().xcvrWarmAt(), 0.3 );
}

// Event statistics: the DOM flags become condition statistics (module-wide
// for temperature and voltage, lane 0 for the others), the pin events lane
// 0's counters; a TX fault standing at removal is ended as one more event.
TEST_F( SfpSlot, EventStatisticsFollowFlagsAndPins ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   EXPECT_EQ( st->xcvrStats().presence, Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->xcvrStats().presenceChanges, sfp()->presenceCount() );
   {
      // A lane counter the status was given elsewhere goes back to the
      // controller's at the next poll, one that changes nothing else.
      auto const lane = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
      auto other = lane;
      other.rxLosEvents += 4;
      st->laneStatsIs( 0, other );
      host().runFor( 4.1 );
      EXPECT_EQ( st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ), lane );
   }
   module()->flagsIs( 0x80, 0x40, 0x00, 0x00 );  // temperature high, RX power low
   // Read at the next poll, counted at the refresh of the one after.
   host().runFor( 4.1 );
   EXPECT_TRUE( st->moduleConditionStats().tempHiAlarm.state );
   EXPECT_EQ( st->moduleConditionStats().tempHiAlarm.count, 1u );
   EXPECT_FALSE( st->moduleConditionStats().tempLoAlarm.state );
   auto lane = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   EXPECT_TRUE( lane.rxPowerLowAlarm.state );
   EXPECT_FALSE( lane.rxPowerHighAlarm.state );
   module()->flagsIs( 0, 0, 0, 0 );
   host().runFor( 4.1 );
   EXPECT_FALSE( st->moduleConditionStats().tempHiAlarm.state );
   EXPECT_EQ( st->moduleConditionStats().tempHiAlarm.count, 1u );
   module()->txFaultIs( true );
   host().runFor( 0.1 );
   lane = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   EXPECT_TRUE( lane.txFault );
   EXPECT_EQ( lane.txFaultEvents, 1u );
   EXPECT_EQ( lane.txFaultEventsSinceInsertion, 1u );
   // A pin event with the flags unchanged keeps the conditions as they were.
   EXPECT_FALSE( lane.rxPowerLowAlarm.state );
   EXPECT_EQ( lane.rxPowerLowAlarm.count, 1u );
   EXPECT_EQ( st->moduleConditionStats().tempHiAlarm.count, 1u );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   lane = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
   EXPECT_FALSE( lane.txFault );
   EXPECT_EQ( lane.txFaultEvents, 2u );
   EXPECT_EQ( lane.txFaultEventsSinceInsertion, 0u );
   EXPECT_EQ( st->xcvrStats().presence, Xcvr::XcvrPresence::xcvrNotPresent );
}

// Lane 0's statistics changed by a watcher in answer to the controller's own
// set: the controller does not take them for the ones it left, and its next
// pass sets its counters again.
TEST_F( SfpSlot, StatisticsChangedWhileBeingSetAreSetAgain ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   struct Meddler : Vyr::NotifieeConst {
      Xcvr::SfpNewStatus * st = nullptr;
      bool armed = false;
      void onAttribute( std::string_view attr, std::string const & ) override {
         if ( !armed || attr != Xcvr::SfpNewStatus::Attr::laneStats ) return;
         armed = false;
         auto l = st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
         l.rxLosEvents += 7;
         st->laneStatsIs( 0, l );
      }
   } meddler;
   meddler.st = st.ptr();
   meddler.notifierIs( st.ptr() );
   meddler.armed = true;
   module()->txFaultIs( true );  // a pin event: lane 0's counters set
   host().runFor( 0.1 );
   ASSERT_FALSE( meddler.armed );
   EXPECT_EQ( st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ).rxLosEvents, sfp()->rxLosEvents() + 7 );
   host().runFor( 4.1 );
   EXPECT_EQ( st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ).rxLosEvents, sfp()->rxLosEvents() );
   meddler.notifierIs( nullptr );
}

// Each status pin the slot serves counts its changes as lane 0's events: its
// level, the count and the count since insertion, each change one event,
// and a module taken out and put back starts the count since insertion
// again.
struct PinEventCase {
   char const * what;
   void ( Sim::SfpModule::*set )( bool );
   bool Xcvr::LaneEventStats::*level;
   std::uint32_t Xcvr::LaneEventStats::*events;
   std::uint32_t Xcvr::LaneEventStats::*sinceInsertion;
};
std::ostream & operator<<( std::ostream & os, PinEventCase const & c ) { return os << c.what; }

class SfpPinEvents : public SfpSlot, public ::testing::WithParamInterface< PinEventCase > {};

INSTANTIATE_TEST_SUITE_P(
   Pins, SfpPinEvents,
   ::testing::Values( PinEventCase{ "rxLos", &Sim::SfpModule::rxLosIs, &Xcvr::LaneEventStats::rxLos,
                                    &Xcvr::LaneEventStats::rxLosEvents,
                                    &Xcvr::LaneEventStats::rxLosEventsSinceInsertion },
                      PinEventCase{ "txFault", &Sim::SfpModule::txFaultIs, &Xcvr::LaneEventStats::txFault,
                                    &Xcvr::LaneEventStats::txFaultEvents,
                                    &Xcvr::LaneEventStats::txFaultEventsSinceInsertion } ),
   []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( SfpPinEvents, EachChangeOfThePinIsOneEventOfLaneZero ) {
   auto const & c = GetParam();
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   auto lane = [ & ] { return st->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ); };
   auto const before = lane();
   ASSERT_FALSE( before.*c.level );
   ( module().ptr()->*c.set )( true );
   host().runFor( 0.1 );
   EXPECT_TRUE( lane().*c.level );
   EXPECT_EQ( lane().*c.events, before.*c.events + 1 );
   EXPECT_EQ( lane().*c.sinceInsertion, before.*c.sinceInsertion + 1 );
   ( module().ptr()->*c.set )( false );
   host().runFor( 0.1 );
   EXPECT_FALSE( lane().*c.level );
   EXPECT_EQ( lane().*c.events, before.*c.events + 2 );
   EXPECT_EQ( lane().*c.sinceInsertion, before.*c.sinceInsertion + 2 );
   // Taken out and put back: the count goes on, the count since insertion
   // starts again.
   swapIn( sr10g );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto const again = lane();
   EXPECT_EQ( again.*c.sinceInsertion, 0u );
   ( module().ptr()->*c.set )( true );
   host().runFor( 0.1 );
   EXPECT_EQ( lane().*c.events, again.*c.events + 1 );
   EXPECT_EQ( lane().*c.sinceInsertion, 1u );
}

// The RX power high alarm as published (A2h bytes 32-33, 0.1 uW).
std::uint16_t rxPowerHighAlarm( Xcvr::SfpNewStatus const & st ) {
   return static_cast< std::uint16_t >( st.registerData( Xcvr::sff8472RegisterKey( 32 ) ).value_or( 0 ) << 8 |
                                        st.registerData( Xcvr::sff8472RegisterKey( 33 ) ).value_or( 0 ) );
}

// Operator overrides of the power thresholds: the module's vendor fields
// must begin with an entry's criteria (prefixes), entries apply in name
// order, and no matching entry means the module's own thresholds.
TEST_F( SfpSlot, DomThresholdOverridesMatchByPrefixInNameOrder ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto st = sstatus();
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( rxPowerHighAlarm( *st ), 15000 );  // the module's: 1.5 mW
   auto xgc = host().xgc();
   auto a = xgc->domThresholdOverrideIs( "a" );
   a->vendorNameIs( "FINISAR" );
   a->rxPowerIs( { 0.0, -20.0, -1.0, -19.0 } );  // 1 mW
   auto b = xgc->domThresholdOverrideIs( "b" );
   b->vendorPnIs( "FTLX85" );
   b->vendorSnPrefixIs( "MT8" );
   b->rxPowerIs( { 3.0103, -20.0, -1.0, -19.0 } );  // 2 mW
   auto other = xgc->domThresholdOverrideIs( "c" );
   other->vendorSnPrefixIs( "XX" );
   other->rxPowerIs( { -10.0, -20.0, -11.0, -19.0 } );
   xgc->domThresholdOverrideEnabledIs( true );
   host().runFor( 2.1 );
   EXPECT_TRUE( st->domThresholdOverridden() );
   EXPECT_NEAR( rxPowerHighAlarm( *st ), 20000, 2 );
   // Only a non-matching entry left: the module's thresholds again.
   xgc->domThresholdOverrideDel( "a" );
   xgc->domThresholdOverrideDel( "b" );
   host().runFor( 2.1 );
   EXPECT_FALSE( st->domThresholdOverridden() );
   EXPECT_EQ( rxPowerHighAlarm( *st ), 15000 );
}

// The override switched on for a module whose thresholds were never read
// (its A0h checksum is bad) processes nothing.
TEST_F( SfpSlot, DomThresholdOverrideWithoutThresholdsReadDoesNothing ) {
   startWith( shifted );
   host().runFor( 3.0 );
   auto xgc = host().xgc();
   xgc->domThresholdOverrideIs( "a" )->rxPowerIs( { 0.0, -20.0, -1.0, -19.0 } );
   xgc->domThresholdOverrideEnabledIs( true );
   sfp()->handleDomThresholdOverrideEnabled();
   host().runFor( 5.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->lastDomThresholdsUpdateTime(), 0.0 );
}

// A module declaring 1.5 W (power level 2) in a slot that allows 1 W: the
// power level is not switched, the transmitter is disabled in software, the
// log says why, and the module is published present with its change
// counted.
TEST_F( SfpSlot, HighPowerModuleTheSlotCannotFeedIsRejected ) {
   startWith( level2, "noTxDisablePin", 1.0 );
   host().runFor( 3.0 );
   auto st = sstatus();
   EXPECT_EQ( state(), SfpCtrlState::xcvrRejected );
   EXPECT_EQ( logs( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ), 1u );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->presenceChanges(), 1u );
   EXPECT_TRUE( st->warm() );
   for ( auto const & e : ops() ) EXPECT_FALSE( e.write && e.offset == 118 );
   EXPECT_TRUE( module()->softTxDisabled() );
   EXPECT_FALSE( module()->highPowerSelected() );
   auto cause = Vyr::ptrCast< Errdisable::CauseStatus >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrPowerUnsupportedCause" ) ) );
   ASSERT_TRUE( cause );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1" ) );
}

TEST_F( SfpSlot, HighPowerModuleIsSwitchedWhereTheSlotAllowsIt ) {
   startWith( level2, "", 2.0 );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( module()->highPowerSelected() );
   unsigned writes = 0;
   for ( auto const & e : ops() ) writes += e.write && e.device == 0x51 && e.offset == 118;
   EXPECT_EQ( writes, 1u );
   EXPECT_EQ( logs( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ), 0u );
}

// A slot read through the driver gets the platform's ethtool machine, not
// the SMBus controller; the machine reads the module and publishes it.
TEST_F( SfpSlot, EthtoolSlotGetsThePlatformMachine ) {
   startWith( sr10g, "ethtool" );
   EXPECT_FALSE( sfp() );
   auto m = agentRoot().sfpEthtoolSm( "Ethernet1" );
   ASSERT_TRUE( m );
   EXPECT_TRUE( m->started() );
   host().runFor( 1.0 );
   auto st = sstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorPn, "FTLX8571D3BCL   " );
   EXPECT_FALSE( rt()->txDisable() );
   EXPECT_EQ( agentRoot().timerWheel().ptr(), m->timerWheel() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_TRUE( rt()->txDisable() );
}

// The controller's SMBus buffers, each made by its allocator with the size
// its transfer needs: after a bring-up they hold what the last transfers
// read; a removal empties them (the threshold buffer goes, the status/control
// byte stays for the next module's soft TX_DISABLE write). The detectors are
// kept while they watch the same status.
TEST_F( SfpSlot, BuffersAreSizedByTheirAllocators ) {
   startWith( sr10g );
   auto c = sfp();
   ASSERT_TRUE( c );
   ASSERT_TRUE( c->tuningWriteBuf() );
   EXPECT_EQ( c->tuningWriteBuf()->size(), 2u );
   ASSERT_TRUE( c->tuningChannelBuf() );
   EXPECT_EQ( c->tuningChannelBuf()->size(), 2u );
   ASSERT_TRUE( c->domAlarmWarnFlagBuf() );
   EXPECT_EQ( c->domAlarmWarnFlagBuf()->size(), 6u );
   ASSERT_TRUE( c->eepromBuf() );
   EXPECT_EQ( c->eepromBuf()->size(), 256u );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto sizeOf = []( Vyr::Ptr< Hal::Buf > const & b ) { return b ? b->size() : 0xFFFFu; };
   EXPECT_EQ( sizeOf( c->eepromBuf() ), 256u );
   EXPECT_EQ( c->eepromBuf()->data(), sstatus()->idEepromContents( 0 ) );
   EXPECT_EQ( sizeOf( c->statusOrControlBuf() ), 1u );
   EXPECT_EQ( sizeOf( c->extStatusOrControlBuf() ), 2u );
   EXPECT_EQ( sizeOf( c->domThresholdBuf() ), 40u );
   EXPECT_EQ( sizeOf( c->domDataBuf() ), 10u );
   EXPECT_EQ( sizeOf( c->domAlarmWarnFlagBuf() ), 6u );
   EXPECT_TRUE( c->domDataBufAllocated() );
   EXPECT_TRUE( c->domAlarmWarnFlagBufAllocated() );
   EXPECT_TRUE( c->extStatusOrControlBufAllocated() );
   EXPECT_FALSE( c->tuningCapabilitiesBuf() ) << "not a tunable module";
   // The detectors: the same status keeps them, Del hands them out.
   auto const media = c->mediaTypeSm();
   auto const vendor = c->vendorInfoSm();
   ASSERT_TRUE( media );
   ASSERT_TRUE( vendor );
   EXPECT_EQ( c->mediaTypeSmIs( sstatus() ), media );
   EXPECT_EQ( c->vendorInfoSmIs( sstatus() ), vendor );

   ASSERT_TRUE( host().removeModule( slotName ) );
   host().runFor( 0.1 );
   EXPECT_EQ( sizeOf( c->eepromBuf() ), 0u );
   EXPECT_EQ( sizeOf( c->domDataBuf() ), 0u );
   EXPECT_EQ( sizeOf( c->extStatusOrControlBuf() ), 0u );
   EXPECT_FALSE( c->domThresholdBuf() );
   EXPECT_EQ( sizeOf( c->statusOrControlBuf() ), 1u );
   EXPECT_EQ( c->statusOrControlBuf()->at( 0 ), 0u );
   EXPECT_EQ( sizeOf( c->tuningWriteBuf() ), 0u );
   // Back in: the same bring-up on the bus, the buffers made again.
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().insertModule( slotName, moduleImage( sr10g ), &err ) ) << err;
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sizeOf( c->domThresholdBuf() ), 40u );
   EXPECT_EQ( sizeOf( c->eepromBuf() ), 256u );
   EXPECT_EQ( media, c->mediaTypeSm() );
   EXPECT_EQ( c->mediaTypeSmDel(), media );
   EXPECT_FALSE( c->mediaTypeSm() );
   EXPECT_EQ( c->vendorInfoSmDel(), vendor );
   EXPECT_FALSE( c->vendorInfoSm() );
}

// A module whose memory fails its checksums in a slot read through the
// driver is never published present; once it is removed the empty slot
// keeps nothing of it: no memory, vendor information or media type.
TEST_F( SfpSlot, EthtoolSlotKeepsNothingOfAnUnpublishedModuleAfterItsRemoval ) {
   auto img = loadImage( moduleImage( sr10g ) );
   img.lowerMutable()[ 63 ] ^= 0xFF;  // CC_BASE wrong
   VantrelHost::SwitchDesc sw;
   sw.name = "sfp";
   auto s = slot( "Ethernet1", SlotKind::sfp );
   s.module = VantrelHost::ModuleDesc{ writeImage( img, "sr10g-bad-ccbase.hex" ) };
   s.capabilities = "ethtool";
   sw.slots.push_back( s );
   start( sw );
   host().runFor( 1.0 );
   auto st = sstatus();
   ASSERT_TRUE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
   EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const changes = st->presenceChanges();
   auto const generation = st->generationId();
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( st->idEepromContents( 0 ).empty() );
   EXPECT_EQ( st->vendorInfo().vendorName, "" );
   EXPECT_EQ( st->vendorInfo().vendorPn, "" );
   EXPECT_EQ( st->vendorInfo().vendorSn, "" );
   EXPECT_EQ( st->mediaType(), "" );
   EXPECT_EQ( st->presenceChanges(), changes ) << "no presence change: it was never published present";
   EXPECT_EQ( st->generationId(), generation );
   EXPECT_TRUE( rt()->txDisable() );
}

// The slot capabilities change within one generation: the machine of the
// kind no longer selected is removed, so only one drives the pins.
TEST_F( SfpSlot, SwitchingToTheDriverRetiresTheSmbusController ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_TRUE( sfp() );
   auto cfg = Vyr::ptrCast< Xcvr::SfpConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   auto caps = cfg->sfpSlotCapabilities();
   caps.ethtoolSupported = true;
   cfg->sfpSlotCapabilitiesIs( caps );
   agentRoot().handleSfpPlus( "Ethernet1" );
   EXPECT_FALSE( sfp() );
   EXPECT_TRUE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
   caps.ethtoolSupported = false;
   cfg->sfpSlotCapabilitiesIs( caps );
   agentRoot().handleSfpPlus( "Ethernet1" );
   EXPECT_TRUE( sfp() );
   EXPECT_FALSE( agentRoot().sfpEthtoolSm( "Ethernet1" ) );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
}

// Every real SFP and SFP28 capture: identified as the index says, or, for
// the two shifted ones, logged with "pageA0" and never published present.

// The index names 1G media types its own way; ours follow the IEEE clause
// names ("1GBASE-LR" is 1000BASE-LX). Its "1GBASE-SRL" is an 850 nm module
// of 10.3 Gb/s nominal rate (byte 12), which we call a 10G SR of limited reach.
std::string ourMediaTypeName( std::string const & indexName ) {
   static std::map< std::string, std::string > const names = {
      { "1GBASE-SX", "1000BASE-SX" },
      { "1GBASE-LR", "1000BASE-LX" },
      { "1GBASE-T", "1000BASE-T" },
      { "1GBASE-SRL", "10GBASE-SRL" },
   };
   auto it = names.find( indexName );
   return it == names.end() ? indexName : it->second;
}
TEST_F( SfpSlot, EveryRealSfpCaptureComesUpAsTheIndexSays ) {
   auto rows = sffDbIndex( []( SffDbRow const & r ) { return r.form == "SFP" || r.form == "SFP28"; } );
   ASSERT_GE( rows.size(), 21u );
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      host_.reset();
      Vyr::LogSink::instance().clear();
      startWith( r.file );
      host().runFor( 10.0 );
      auto st = sstatus();
      ASSERT_TRUE( st );
      EXPECT_EQ( state(), SfpCtrlState::monitoring );
      bool shiftedCapture = r.file.rfind( "15-", 0 ) == 0 || r.file.rfind( "19-", 0 ) == 0;
      if ( shiftedCapture ) {
         EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
         continue;
      }
      EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st->vendorInfo().vendorName, r.vendor );
      EXPECT_EQ( st->vendorInfo().vendorPn, r.model );
      EXPECT_EQ( st->vendorInfo().vendorSn, r.serial );
      EXPECT_EQ( st->vendorInfo().vendorRev.size(), 4u );
      EXPECT_NE( st->vendorInfo().vendorRev, "    " );
      EXPECT_EQ( st->mediaType(), ourMediaTypeName( r.moduleType ) );
      EXPECT_FALSE( rt()->txDisable() );
   }
}

} // namespace
