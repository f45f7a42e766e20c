// PRBS test patterns and loopback of a CMIS module, end to end: the command
// line of a switch file asks for them, the slot's machines program pages 13h
// and 14h of the simulated module over the bus, and the checker results and
// the loopback the module reports are published.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "host/CliConfig.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/cmis/CmisLoopbackSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpTestPatternSm.h"
#include "Xcvr/TestPattern.h"

#include <algorithm>
#include <set>

namespace VantrelTest {
namespace {

using Op = Moduvar::OsfpOper::OsfpOperation;

std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples";

// The paged 400G-DR4 example (CMIS 5.0) with the diagnostic pages 13h and
// 14h (page 01h byte 142 bit 5): every loopback kind, per lane and on both
// sides at once; every
// pattern on every side; bit error ratios (selector 1) and error counting
// (selectors 2-5).
std::string diagImage() {
   auto img = loadImage( exampleImage( "qsfpdd-400g-dr4.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 142 - 128 ] |= 0x20;
   fixChecksum( p1, 130, 255 );
   auto & p13 = img.pageMutable( 0, 0x13 );
   p13[ 128 - 128 ] = 0x7F;
   p13[ 130 - 128 ] = 0x03;
   for ( unsigned b = 132; b < 140; ++b ) p13[ b - 128 ] = 0xFF;
   p13[ 140 - 128 ] = 0xFF;
   p13[ 141 - 128 ] = 0xFF;
   img.pageMutable( 0, 0x14 );
   return writeImage( img, "prbs.hex" );
}

// One transfer of the bus, with the page selected at the time.
struct Op13 {
   Vyr::Seconds time;
   bool write;
   unsigned page;
   unsigned offset;
   Pelin::Bytes data;
   unsigned len;
};

std::vector< Op13 > upperOps( Sim::SmbusAccelerator const & a, unsigned page, std::size_t from = 0 ) {
   std::vector< Op13 > v;
   unsigned selected = 0;
   auto const & log = a.log();
   for ( std::size_t i = 0; i < log.size(); ++i ) {
      auto const & e = log[ i ];
      if ( e.write && e.offset == 127 && !e.data.empty() ) {
         selected = e.data[ 0 ];
         continue;
      }
      if ( i < from || e.offset < 128 || selected != page ) continue;
      v.push_back( { e.time, e.write, selected, e.offset, e.data, e.len } );
   }
   return v;
}

// Writes as "offset:bytes", in order.
std::vector< std::string > writes( std::vector< Op13 > const & ops ) {
   std::vector< std::string > v;
   for ( auto const & o : ops ) {
      if ( !o.write ) continue;
      std::string s = std::to_string( o.offset ) + ":";
      for ( auto b : o.data ) s += fmt::format( "{:02x}", b );
      v.push_back( s );
   }
   return v;
}

bool traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::any_of( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

std::vector< std::string > logged( std::string const & key ) {
   std::vector< std::string > v;
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key == key ) v.push_back( r.text );
   }
   return v;
}

class CmisTestPattern : public HostTest {
 protected:
   // The module in a QSFP-DD cage, with the file's events (the command line
   // at run time); the bring-up is over at 30 s.
   VantrelHost::Host & run( std::string const & events ) {
      std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8,
                                                "maxPowerW": 20, "module": ")" +
                               diagImage() + R"(" } ], "events": [ )" + events + " ] }";
      std::string err;
      auto sw = VantrelHost::parseSwitchText( text, "prbs.json", examples, &err );
      EXPECT_TRUE( sw ) << err;
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 7 );
      auto & h = start( *sw );
      h.runFor( 30 );
      return h;
   }
   Sim::CmisModule & module() {
      return dynamic_cast< Sim::CmisModule & >( *host().slotHardware( "Ethernet1" )->module() );
   }
   Vyr::Ptr< Xcvr::TestPatternStatus > tpStatus() {
      auto const dir = ctrl()->ocsd()->testPatternStatusDir();
      return dir ? Xcvr::testPatternStatus( *dir, "Ethernet1/1" ) : nullptr;
   }
   Vyr::Ptr< Xcvr::XcvrTestPatternLaneStatus > hostLane( std::uint8_t lane ) {
      auto const st = tpStatus();
      auto const c = st ? st->hostCheckerStatus() : nullptr;
      return c ? c->testPatternLaneStatus( lane ) : nullptr;
   }
};

std::string const hostCheckerAndMediaGenerator =
   R"({ "at": 40, "xcvrConfigCli": { "Ethernet1/1": { "testPatternConfig": {
          "hostChecker": { "enabled": true, "pattern": 4 },
          "mediaGenerator": { "enabled": true, "pattern": 6, "inverted": true } } } } })";

TEST_F( CmisTestPattern, ConfigurationIsClearedWrittenEnabledAndReadBack ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   ASSERT_TRUE( ctrl() );
   accel().clearLog();
   h.runUntil( 42 );
   EXPECT_EQ( h.eventFailures(), 0u );
   ASSERT_TRUE( ctrl()->cmisConfigCli()->testPatternConfig() ) << "sanitized";
   auto const ops = upperOps( accel(), 0x13 );
   auto const w = writes( ops );
   // Clear: enable bytes (host generator, host checker, media generator,
   // media checker), their configuration blocks, the clocking controls,
   // zeros over the loopback controls, the masks and the user pattern.
   std::vector< std::string > const clear = {
      "144:00", "160:00", "152:00", "168:00", "145:00000000000000", "161:00000000000000",
      "153:00000000000000", "169:00000000000000", "176:00000000", "180:00000000" };
   ASSERT_GE( w.size(), clear.size() + 7 ) << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( std::vector< std::string >( w.begin(), w.begin() + clear.size() ), clear );
   // Then the configured sides (side order: media generator before host
   // checker), the generator and checker clocks first; then their enables.
   std::vector< std::string > const tail = { "176:00000000", "153:ff000066666666", "161:00000044444444",
                                             "152:ff", "160:ff" };
   EXPECT_EQ( std::vector< std::string >( w.end() - tail.size(), w.end() ), tail )
      << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_TRUE( traced( "Ethernet1 Skipping writing side hostGenerator as that side's config is disabled" ) );
   // The clear stage also zeroes the loss-of-lock masks and the user pattern.
   EXPECT_NE( std::find( w.begin(), w.end(), "206:0000" ), w.end() ) << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_NE( std::find( w.begin(), w.end(), "208:" + std::string( 64, '0' ) ), w.end() );
   EXPECT_TRUE( traced( "Ethernet1 Not toggling side mediaChecker as that side's config is disabled" ) );
   // The control area is read back and published per side.
   EXPECT_TRUE( std::any_of( ops.begin(), ops.end(),
                             []( Op13 const & o ) { return !o.write && o.offset == 144 && o.len == 36; } ) );
   auto const st = tpStatus();
   ASSERT_TRUE( st && st->hostCheckerStatus() && st->mediaGeneratorStatus() );
   auto const hc = st->hostCheckerStatus()->operationalConfig();
   EXPECT_TRUE( hc.enabled );
   EXPECT_EQ( hc.pattern, 4 );
   EXPECT_TRUE( st->mediaGeneratorStatus()->operationalConfig().inverted );
   EXPECT_FALSE( st->mediaCheckerStatus()->operationalConfig().enabled );
   EXPECT_TRUE( traced( "Ethernet1 Config in eeprom for side hostChecker matches expected config" ) );
   EXPECT_NEAR( st->hostCheckerStatus()->lastClear(), 41.0, 1.0 );
   EXPECT_NEAR( st->mediaCheckerStatus()->lastClear(), 41.0, 1.0 ) << "both checkers, not running too";
   // The running pattern holds the slot: the poller is its child.
   auto const * tp = dynamic_cast< Moduvar::OsfpTestPatternSm * >( ctrl()->activeSm().ptr() );
   ASSERT_TRUE( tp );
   EXPECT_TRUE( tp->testPatternPollerSm() );
}

// What is published per side is what the module holds, not what was asked:
// a lane the module did not enable, patterns and a clock it kept, a lane of
// a side nobody configured left running.
TEST_F( CmisTestPattern, TheModulesOwnControlsArePublished ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   auto & d = module().diagnostics();
   d.controlBitsStuckIs( 152, 0x20, 0x00 );  // media generator lane 5 stays off
   d.controlBitsStuckIs( 157, 0x0F, 0x01 );  // its lane 2 keeps pattern 1
   d.controlBitsStuckIs( 159, 0x0F, 0x03 );  // its lane 6 keeps pattern 3
   d.controlBitsStuckIs( 177, 0x0C, 0x04 );  // the host checker keeps the host recovered clock
   d.controlBitsStuckIs( 168, 0x08, 0x08 );  // media checker lane 3 stays on
   h.runUntil( 42 );
   auto const st = tpStatus();
   ASSERT_TRUE( st && st->hostGeneratorStatus() && st->mediaGeneratorStatus() && st->hostCheckerStatus() &&
                st->mediaCheckerStatus() );
   EXPECT_EQ( st->hostGeneratorStatus()->operationalConfig(), Xcvr::TestPatternSideConfig{} );
   auto const mg = st->mediaGeneratorStatus()->operationalConfig();
   EXPECT_FALSE( mg.enabled ) << "one lane off";
   EXPECT_TRUE( mg.inverted );
   EXPECT_EQ( mg.pattern, 3 ) << "the highest lane that differs";
   auto const hc = st->hostCheckerStatus()->operationalConfig();
   EXPECT_TRUE( hc.enabled );
   EXPECT_EQ( hc.pattern, 4 );
   EXPECT_EQ( hc.clockSource, Xcvr::TestPatternClockSource::hostRecoveredClock );
   auto const mc = st->mediaCheckerStatus()->operationalConfig();
   EXPECT_TRUE( mc.enabled ) << "not asked for, running on the module";
   EXPECT_EQ( mc.pattern, 0 );
   EXPECT_TRUE( traced( "Ethernet1 Config in eeprom for side hostGenerator matches expected config" ) );
   for ( auto const * side : { "mediaGenerator", "hostChecker", "mediaChecker" } ) {
      EXPECT_TRUE( traced( fmt::format( "Ethernet1 Config in eeprom for side {} doesn't match expected config", side ) ) )
         << side;
   }
   EXPECT_EQ( h.eventFailures(), 0u );
}

// The media checker's results come from its own selectors (4, 5) and flags;
// the host checker, not running, has no lanes.
TEST_F( CmisTestPattern, MediaCheckerResultsArePublished ) {
   auto & h = run( R"({ "at": 40, "xcvrConfigCli": { "Ethernet1/1": { "testPatternConfig": {
                         "mediaChecker": { "enabled": true, "pattern": 2 } } } } })" );
   h.runUntil( 42 );
   auto const * tp = dynamic_cast< Moduvar::OsfpTestPatternSm * >( ctrl()->activeSm().ptr() );
   ASSERT_TRUE( tp && tp->testPatternPollerSm() );
   EXPECT_EQ( tp->testPatternPollerSm()->selectorsToRead(),
              ( std::set< Xcvr::TestPatternDiagnosticSelector >{ 1, 4, 5 } ) );
   module().diagnostics().checkerErrorsAdd( true, 5, 700 );
   module().diagnostics().checkerErrorsAdd( false, 5, 900 );
   module().diagnostics().lockLostIs( true, 0x02 );
   h.runFor( 10 );
   auto const st = tpStatus();
   ASSERT_TRUE( st && st->mediaCheckerStatus() && st->hostCheckerStatus() );
   auto const media = [ & ]( std::uint8_t l ) { return st->mediaCheckerStatus()->testPatternLaneStatus( l ); };
   for ( std::uint8_t l = 0; l < 8; ++l ) {
      ASSERT_TRUE( media( l ) ) << int( l );
      EXPECT_FALSE( st->hostCheckerStatus()->testPatternLaneStatus( l ) ) << int( l );
      EXPECT_GT( media( l )->totalBits(), 0u ) << int( l );
   }
   EXPECT_EQ( media( 5 )->errors(), 700u );
   EXPECT_GT( media( 5 )->ber(), 0.0 );
   EXPECT_EQ( media( 4 )->errors(), 0u );
   EXPECT_TRUE( media( 1 )->lockLost() );
   EXPECT_GE( media( 1 )->lockLostCount(), 1u );
   EXPECT_FALSE( media( 0 )->lockLost() );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// One command-line change, one sanitized configuration: the pattern starts
// once and is not restarted by a second publication of the same setting.
TEST_F( CmisTestPattern, ACommandLineChangeIsSanitizedAndStartedOnce ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   auto count = []( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   };
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 50 );
   EXPECT_EQ( h.eventFailures(), 0u );
   EXPECT_EQ( count( "PRBS Config marked as active, starting SM for Ethernet1" ), 1 );
   EXPECT_EQ( count( "Ethernet1 Osfp transition to testPatternChange" ), 1 );
}

TEST_F( CmisTestPattern, ResultsArePolledSelectorBySelectorAndPublished ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   h.runUntil( 41 );
   // From here on, with the page selected before (the module keeps page 14h
   // selected between cycles, and the agent does not select it again).
   std::size_t const from = accel().log().size();
   h.runUntil( 60 );
   auto const ops = upperOps( accel(), 0x14, from );
   // Selector writes, each followed 0.5 s later by one request reading the
   // data, then the host and media loss-of-lock flags.
   std::vector< std::pair< Vyr::Seconds, unsigned > > selectors;
   for ( std::size_t i = 0; i < ops.size(); ++i ) {
      if ( !ops[ i ].write || ops[ i ].offset != 128 ) continue;
      selectors.emplace_back( ops[ i ].time, ops[ i ].data.at( 0 ) );
      ASSERT_GE( ops.size(), i + 4 );
      EXPECT_FALSE( ops[ i + 1 ].write );
      EXPECT_EQ( ops[ i + 1 ].offset, 192u );
      EXPECT_EQ( ops[ i + 1 ].len, 64u );
      EXPECT_EQ( ops[ i + 2 ].offset, 138u );
      EXPECT_EQ( ops[ i + 3 ].offset, 139u );
      EXPECT_NEAR( ops[ i + 1 ].time - ops[ i ].time, 0.5, 0.05 );
      EXPECT_NEAR( ops[ i + 3 ].time, ops[ i + 1 ].time, 0.05 ) << "one request";
   }
   // Only the host checker runs: selectors 1, 2, 3 a cycle; the next cycle
   // 6.0 s after the last read of the one before. The window may open inside
   // a cycle: counted from the first cycle that starts in it.
   selectors.erase( selectors.begin(), std::find_if( selectors.begin(), selectors.end(),
                                                     []( auto const & s ) { return s.second == 1; } ) );
   ASSERT_GE( selectors.size(), 6u );
   for ( std::size_t i = 0; i < 6; ++i ) EXPECT_EQ( selectors[ i ].second, i % 3 + 1 ) << i;
   auto const lastRead = std::find_if( ops.begin(), ops.end(), [ & ]( Op13 const & o ) {
      return !o.write && o.offset == 139 && o.time > selectors[ 2 ].first;
   } );
   ASSERT_NE( lastRead, ops.end() );
   EXPECT_NEAR( selectors[ 3 ].first - lastRead->time, 6.0, 0.05 );

   // The bits counted show; errors the module adds show in the next cycle.
   auto const lane2 = hostLane( 2 );
   ASSERT_TRUE( lane2 );
   for ( std::uint8_t l = 0; l < 8; ++l ) EXPECT_TRUE( hostLane( l ) ) << int( l );
   EXPECT_GT( lane2->totalBits(), 0u );
   EXPECT_EQ( lane2->errors(), 0u );
   EXPECT_FALSE( ctrl()->ocsd()->testPatternStatusDir() &&
                 tpStatus()->mediaCheckerStatus()->testPatternLaneStatus( 0 ) )
      << "a checker that does not run has no lanes";
   module().diagnostics().checkerErrorsAdd( false, 2, 5000 );
   module().diagnostics().lockLostIs( false, 0x08 );
   h.runFor( 10 );
   EXPECT_EQ( lane2->errors(), 5000u );
   EXPECT_GT( lane2->ber(), 0.0 );
   EXPECT_EQ( hostLane( 1 )->errors(), 0u );
   EXPECT_TRUE( hostLane( 3 )->lockLost() );
   EXPECT_GE( hostLane( 3 )->lockLostCount(), 1u );
   EXPECT_FALSE( hostLane( 1 )->lockLost() );
   // What --status json shows.
   auto const json = h.statusJson();
   auto const at = json.find( "\"testPatternStatus\"" );
   ASSERT_NE( at, std::string::npos );
   EXPECT_NE( json.find( "\"Ethernet1/1/status\"", at ), std::string::npos );
   EXPECT_TRUE( json.find( "\"errors\": 5000", at ) != std::string::npos ||
                json.find( "\"errors\":5000", at ) != std::string::npos )
      << json.substr( at, 3000 );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A selector the capabilities mark supported without a reading rule is
// module data: skipped with a trace, the others read as ever.
TEST_F( CmisTestPattern, ASelectorWithoutARuleIsSkipped ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   auto const dir = ctrl()->ocsd()->testPatternStatusDir();
   ASSERT_TRUE( dir );
   auto const caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities >(
      dir->entityPtr( Xcvr::testPatternCapabilitiesKey( "Ethernet1/1" ) ) );
   ASSERT_TRUE( caps );
   caps->diagnosticDataSupportedIs( 9, true );
   caps->diagnosticDataSupportedIs( 30, true );
   std::size_t const mark = accel().log().size();
   h.runUntil( 48 );
   EXPECT_TRUE( traced( "Ethernet1 Skipping diagnostic selector 9 without a reading rule" ) );
   EXPECT_TRUE( traced( "Ethernet1 Skipping diagnostic selector 30 without a reading rule" ) );
   auto const * tp = dynamic_cast< Moduvar::OsfpTestPatternSm * >( ctrl()->activeSm().ptr() );
   ASSERT_TRUE( tp && tp->testPatternPollerSm() );
   EXPECT_EQ( tp->testPatternPollerSm()->selectorsToRead(),
              ( std::set< Xcvr::TestPatternDiagnosticSelector >{ 1, 2, 3 } ) );
   EXPECT_GT( accel().log().size(), mark );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A failed stage does not leave the module half programmed: the stage, or
// (when the failure's accounting has the sanitizer publish the request
// again, which queues testPatternChange) the whole run, is sent again.
TEST_F( CmisTestPattern, FailedStageIsSentAgainWhole ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   h.runUntil( 40 );
   accel().failNext( 1 );
   std::size_t const mark = accel().log().size();
   h.runUntil( 45 );
   EXPECT_GE( accel().failures(), 1u );
   auto const w = writes( upperOps( accel(), 0x13, mark ) );
   std::vector< std::string > const tail = { "176:00000000", "153:ff000066666666", "161:00000044444444",
                                             "152:ff", "160:ff" };
   ASSERT_GE( w.size(), tail.size() );
   EXPECT_EQ( std::vector< std::string >( w.end() - tail.size(), w.end() ), tail )
      << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( std::count( w.begin(), w.end(), "160:ff" ), 1 );
   EXPECT_TRUE( hostLane( 0 ) ) << "polling";
}

// A failed results read that may be retried restarts the cycle from its
// first selector after the controller's retry interval, not after 6.0 s.
TEST_F( CmisTestPattern, RetriedReadRestartsTheCycle ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   h.runUntil( 45 );
   std::size_t mark = 0;
   auto const lastSelector = [ & ]() -> int {
      auto const ops = upperOps( accel(), 0x14, mark );
      for ( auto it = ops.rbegin(); it != ops.rend(); ++it ) {
         if ( it->write && it->offset == 128 ) return it->data.at( 0 );
      }
      return -1;
   };
   mark = accel().log().size();
   for ( int i = 0; i < 400 && lastSelector() != 3; ++i ) h.runFor( 0.05 );
   ASSERT_EQ( lastSelector(), 3 );
   accel().failNext( 1 );
   std::size_t const from = accel().log().size();
   h.runFor( 3 );
   auto const & log = accel().log();
   auto const failed = std::find_if( log.begin() + static_cast< std::ptrdiff_t >( from ), log.end(),
                                     []( auto const & e ) { return !e.ok; } );
   ASSERT_NE( failed, log.end() );
   auto const ops = upperOps( accel(), 0x14, from );
   auto const next = std::find_if( ops.begin(), ops.end(), [ & ]( Op13 const & o ) {
      return o.write && o.offset == 128 && o.time > failed->time;
   } );
   ASSERT_NE( next, ops.end() ) << "polled again within 3 s";
   EXPECT_EQ( next->data.at( 0 ), 1 );
   EXPECT_LT( next->time - failed->time, ctrl()->smbusRetryInterval() + 0.5 ) << "not after the poll period";
   EXPECT_TRUE( hostLane( 0 ) ) << "still polling";
}

// A diagnostics operation ends the running pattern between two cycles and
// has it configured again after it: testPatternChange waits behind it.
TEST_F( CmisTestPattern, DiagnosticsInterruptAndThePatternWaitsBehind ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   h.runUntil( 45 );
   Vyr::TraceSink::instance().clearCaptured();
   ctrl()->operIs( Op::diag, true );
   ctrl()->maybeTriggerEvent();
   h.runFor( 7 );
   EXPECT_TRUE( traced( "Ethernet1 Osfp transition to diag" ) );
   EXPECT_TRUE( ctrl()->hasOper( Op::testPatternChange ) );
   ASSERT_TRUE( ctrl()->activeSm() );
   EXPECT_EQ( ctrl()->activeSm()->type(), Moduvar::OsfpOperSmType::diagSm ) << "the pattern and its poller ended";
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A pending powerChange ends the running pattern between two cycles, and
// (unlike diag) does not queue it again.
TEST_F( CmisTestPattern, PowerChangeEndsThePattern ) {
   auto & h = run( hostCheckerAndMediaGenerator );
   h.runUntil( 45 );
   ASSERT_TRUE( dynamic_cast< Moduvar::OsfpTestPatternSm * >( ctrl()->activeSm().ptr() ) );
   Vyr::TraceSink::instance().clearCaptured();
   ctrl()->operIs( Op::powerChange, true );
   ctrl()->maybeTriggerEvent();
   h.runFor( 7 );
   EXPECT_TRUE( traced( "Ethernet1 Osfp transition to powerChange" ) );
   EXPECT_FALSE( dynamic_cast< Moduvar::OsfpTestPatternSm * >( ctrl()->activeSm().ptr() ) );
   EXPECT_FALSE( ctrl()->hasOper( Op::testPatternChange ) );
   EXPECT_EQ( h.eventFailures(), 0u );
}

TEST_F( CmisTestPattern, RemovedConfigurationClearsAndReinitializes ) {
   auto & h = run( hostCheckerAndMediaGenerator +
                   R"(, { "at": 50, "xcvrConfigCli": { "Ethernet1/1": { "testPatternConfig": null } } })" );
   h.runUntil( 49 );
   ASSERT_TRUE( hostLane( 0 ) );
   accel().clearLog();
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 52 );
   EXPECT_FALSE( ctrl()->cmisConfigCli()->testPatternConfig() );
   EXPECT_TRUE( traced( "Ethernet1 No active config detected in Prbs SM, skipping to read" ) );
   EXPECT_TRUE( traced( "Ethernet1 Osfp transition to reinitialize" ) );
   auto const w = writes( upperOps( accel(), 0x13 ) );
   EXPECT_NE( std::find( w.begin(), w.end(), "160:00" ), w.end() ) << "the checker is stopped";
   EXPECT_EQ( std::find( w.begin(), w.end(), "160:ff" ), w.end() );
   auto const st = tpStatus();
   ASSERT_TRUE( st );
   EXPECT_FALSE( st->hostCheckerStatus()->operationalConfig().enabled );
   // No more polling.
   accel().clearLog();
   h.runFor( 20 );
   auto const later = upperOps( accel(), 0x14 );
   EXPECT_TRUE( std::none_of( later.begin(), later.end(), []( Op13 const & o ) { return o.write && o.offset == 128; } ) );
}

TEST_F( CmisTestPattern, LoopbackIsWrittenLoggedAndReadBack ) {
   auto & h = run( R"({ "at": 40, "xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": {
                         "mediaLoopback": { "0": 1, "2": 1 }, "hostLoopback": { "7": 2 } } } } },
                      { "at": 50, "xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": {
                         "hostLoopback": { "0": 1, "1": 1, "5": 1 } } } } })" );
   auto const st = status();
   ASSERT_TRUE( st );
   accel().clearLog();
   h.runUntil( 45 );
   EXPECT_EQ( writes( upperOps( accel(), 0x13 ) ), std::vector< std::string >{ "180:05000080" } );
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 5, 0, 0, 0x80 } ) );
   auto const lb = st->cmisLoopbackStatus();
   ASSERT_TRUE( lb );
   EXPECT_EQ( lb->name(), "Ethernet1" );
   EXPECT_EQ( lb->mediaLoopback( 0 ), Xcvr::CmisLoopback::Mode::output );
   EXPECT_EQ( lb->mediaLoopback( 1 ), Xcvr::CmisLoopback::Mode::none );
   EXPECT_EQ( lb->hostLoopback( 7 ), Xcvr::CmisLoopback::Mode::input );
   std::string const pre = "Loopback for transceiver in slot Ethernet1 with traffic source ";
   EXPECT_EQ( logged( "TRANSCEIVER_LOOPBACK_CONF" ),
              ( std::vector< std::string >{ pre + "system on Media side has been configured on lane(s) 1,3",
                                            pre + "system on Host side has been configured on lane(s) 8" } ) );
   Vyr::LogSink::instance().clear();
   accel().clearLog();
   h.runUntil( 55 );
   EXPECT_EQ( writes( upperOps( accel(), 0x13 ) ), std::vector< std::string >{ "180:00002300" } );
   EXPECT_EQ( logged( "TRANSCEIVER_LOOPBACK_CONF" ),
              std::vector< std::string >{ pre + "network on Host side has been configured on lane(s) 1,2,6" } );
   EXPECT_EQ( logged( "TRANSCEIVER_LOOPBACK_UNCONF" ),
              ( std::vector< std::string >{ pre + "system on Media side has been unconfigured on lane(s) 1,3",
                                            pre + "system on Host side has been unconfigured on lane(s) 8" } ) );
   EXPECT_EQ( lb->hostLoopback( 5 ), Xcvr::CmisLoopback::Mode::output );
   EXPECT_EQ( lb->mediaLoopback( 0 ), Xcvr::CmisLoopback::Mode::none );
   auto const json = h.statusJson();
   auto const lbAt = json.find( "\"cmisLoopbackStatus\"" );
   ASSERT_NE( lbAt, std::string::npos );
   EXPECT_EQ( json.substr( lbAt, 30 ).find( "null" ), std::string::npos ) << json.substr( lbAt, 200 );
   EXPECT_NE( json.find( "hostLoopback", lbAt ), std::string::npos );
   // In agreement: the next configuration run reads and writes nothing.
   accel().clearLog();
   Vyr::LogSink::instance().clear();
   ctrl()->operIs( Op::loopbackConfig, true );
   ctrl()->maybeTriggerEvent();
   h.runFor( 2 );
   EXPECT_TRUE( writes( upperOps( accel(), 0x13 ) ).empty() );
   EXPECT_TRUE( traced( "Ethernet1 current loopback controls match configured, exiting" ) );
   EXPECT_TRUE( Vyr::LogSink::instance().records().empty() );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A failed loopback write that may be retried: sent again after the retry
// interval with the bytes of the configuration at that moment; or, with a
// reinitialize queued meanwhile, the run ends there.
class CmisLoopbackRetry : public CmisTestPattern {
 protected:
   Moduvar::CmisLoopback::Sm * loopbackSm() {
      return dynamic_cast< Moduvar::CmisLoopback::Sm * >( ctrl()->activeSm().ptr() );
   }
   // Up to the failed write of a standalone run, now waiting for its retry.
   VantrelHost::Host & failTheWrite() {
      auto & h = run( R"({ "at": 40, "xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": {
                            "mediaLoopback": { "0": 1, "2": 1 } } } } })" );
      h.runUntil( 40 );
      for ( int i = 0; i < 200 && !( loopbackSm() && loopbackSm()->stage() == Moduvar::CmisLoopback::Stages::INIT );
            ++i ) {
         h.runFor( 0.0005 );
      }
      EXPECT_TRUE( loopbackSm() );
      auto const failed = accel().failures();
      accel().failNext( 1 );
      for ( int i = 0; i < 200 && accel().failures() == failed; ++i ) h.runFor( 0.0005 );
      EXPECT_EQ( accel().failures(), failed + 1 );
      EXPECT_TRUE( loopbackSm() && loopbackSm()->stage() == Moduvar::CmisLoopback::Stages::CONFIG );
      return h;
   }
};

TEST_F( CmisLoopbackRetry, FailedWriteIsBuiltAgainFromTheConfiguration ) {
   auto & h = failTheWrite();
   auto changed = Vyr::make< Xcvr::CmisLoopback::Config >( "Ethernet1" );
   changed->hostLoopbackIs( static_cast< Xcvr::LaneId >( 3 ), Xcvr::CmisLoopback::Mode::output );
   ctrl()->cmisConfigCli()->cmisLoopbackConfigIs( changed );
   Vyr::LogSink::instance().clear();
   std::size_t const mark = accel().log().size();
   h.runFor( 1 );
   auto const w = writes( upperOps( accel(), 0x13, mark ) );
   ASSERT_FALSE( w.empty() );
   EXPECT_EQ( w.front(), "180:00000800" ) << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 0, 0, 0x08, 0 } ) );
   EXPECT_EQ( logged( "TRANSCEIVER_LOOPBACK_CONF" ),
              std::vector< std::string >{ "Loopback for transceiver in slot Ethernet1 with traffic source network on "
                                          "Host side has been configured on lane(s) 4" } );
   EXPECT_EQ( status()->cmisLoopbackStatus()->hostLoopback( 3 ), Xcvr::CmisLoopback::Mode::output );
   EXPECT_EQ( h.eventFailures(), 0u );
}

TEST_F( CmisLoopbackRetry, ReinitializeEndsTheRunWhileTheRetryWaits ) {
   auto & h = failTheWrite();
   std::size_t const mark = accel().log().size();
   Vyr::LogSink::instance().clear();
   ctrl()->operIs( Op::reinitialize, true );
   ctrl()->maybeTriggerEvent();
   EXPECT_FALSE( loopbackSm() ) << "ended at once";
   ASSERT_TRUE( ctrl()->activeSm() );
   EXPECT_NE( ctrl()->activeSm()->type(), Moduvar::OsfpOperSmType::loopbackConfigSm );
   h.runFor( 0.5 );
   auto const w = writes( upperOps( accel(), 0x13, mark ) );
   EXPECT_EQ( std::find( w.begin(), w.end(), "180:05000000" ), w.end() ) << "no retried write";
   EXPECT_TRUE( logged( "TRANSCEIVER_LOOPBACK_CONF" ).empty() );
}

// A loopback asked for before the module is read is judged once the module's
// lane counts are known, and written; pulled and put back, the module gets it
// again from the same request.
TEST_F( CmisTestPattern, LoopbackAskedBeforeTheModuleIsReadIsWritten ) {
   auto & h = run( R"({ "at": 0, "xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": {
                         "mediaLoopback": { "0": 1, "2": 1 } } } } },
                      { "at": 40, "remove": "Ethernet1" },
                      { "at": 45, "insert": "Ethernet1", "module": ")" +
                   diagImage() + R"(" })" );
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 5, 0, 0, 0 } ) );
   ASSERT_TRUE( status()->cmisLoopbackStatus() );
   EXPECT_EQ( status()->cmisLoopbackStatus()->mediaLoopback( 2 ), Xcvr::CmisLoopback::Mode::output );
   h.runUntil( 80 );
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 5, 0, 0, 0 } ) );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A test pattern's clear stage zeroes the loopback controls whatever the
// loopback configuration; the loopback status keeps what was last read until
// the next loopback run. Without a pattern the slot is reinitialized, and the
// configuration chain of its bring-up reads the controls again.
TEST_F( CmisTestPattern, PatternClearsTheLoopbackControls ) {
   auto & h = run( R"({ "at": 40, "xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": {
                         "mediaLoopback": { "1": 2 } } } } })" + std::string( ", " ) +
                   std::string( hostCheckerAndMediaGenerator ).replace( hostCheckerAndMediaGenerator.find( "40" ), 2, "50" ) +
                   R"(, { "at": 60, "xcvrConfigCli": { "Ethernet1/1": { "testPatternConfig": null } } })" );
   h.runUntil( 45 );
   auto const lb = status()->cmisLoopbackStatus();
   ASSERT_TRUE( lb );
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 0, 0x02, 0, 0 } ) );
   h.runUntil( 55 );
   ASSERT_TRUE( hostLane( 0 ) ) << "the pattern runs";
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{} ) );
   EXPECT_EQ( status()->cmisLoopbackStatus()->mediaLoopback( 1 ), Xcvr::CmisLoopback::Mode::input )
      << "as last read";
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 90 );
   EXPECT_TRUE( traced( "Ethernet1 Osfp transition to reinitialize" ) );
   // The configuration chain of the new bring-up reads the loopback controls
   // again: the status shows the module's bytes once more.
   EXPECT_TRUE( traced( "Ethernet1 current loopback controls are: 0x0 0x0 0x0 0x0" ) );
   // The loopback still asked for is judged against the module read anew and
   // written again.
   EXPECT_EQ( module().diagnostics().loopbackControls(), ( std::array< std::uint8_t, 4 >{ 0, 0x02, 0, 0 } ) );
   EXPECT_EQ( status()->cmisLoopbackStatus()->mediaLoopback( 1 ), Xcvr::CmisLoopback::Mode::input );
   EXPECT_EQ( h.eventFailures(), 0u );
}

} // namespace
} // namespace VantrelTest
