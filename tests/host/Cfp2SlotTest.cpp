// CFP2 slots end to end: the host's simulated CFP2 modules over MDIO, the
// agent's CFP2 controller, what it drives, writes and publishes.
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/Cfp2Module.h"
#include "sim/SlotHardware.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace VantrelTest {
namespace {

using VantrelHost::SlotKind;
using S = Moduvar::Cfp2CtrlState;

// A CFP2 slot of four lanes; a CFPX-capable one carries one 100G interface
// over them, a plain one four interfaces.
VantrelHost::SlotDesc cfp2Slot( std::string const & image, std::string caps = "cfp2" ) {
   bool const cfpx = caps.find( "cfpx" ) != std::string::npos;
   unsigned const interfaces = cfpx ? 1 : 4;
   VantrelHost::SlotDesc s;
   s.speedGbps = cfpx ? 100 : 0;
   s.name = "Ethernet1";
   s.kind = SlotKind::cfp2;
   s.lanes = 4;
   s.interfaces = interfaces;
   s.maxPowerW = 12;
   s.capabilities = std::move( caps );
   if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ image };
   return s;
}

VantrelHost::SwitchDesc oneSlot( VantrelHost::SlotDesc s ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "cfp2";
   sw.slots.push_back( std::move( s ) );
   return sw;
}

// A variant of an example image: its text with lines added (later lines
// win), written to a file of the test's own.
std::string imageVariant( std::string const & example, std::string const & extra ) {
   std::ifstream in( exampleImage( example ) );
   std::string text( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   auto const name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
   std::string path = ( std::filesystem::temp_directory_path() /
                        ( std::string( "cfp2-" ) + name + "-" + std::to_string( std::hash< std::string >{}( extra ) ) +
                          ".cfp2" ) )
                         .string();
   for ( char & c : path ) {
      if ( c == '/' && &c != &path[ 0 ] && path[ &c - &path[ 0 ] - 1 ] == '/' ) c = '_';
   }
   std::ofstream out( path );
   out << text << "\n" << extra << "\n";
   return path;
}

class Cfp2SlotTest : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      // Every host starts its clock at 0: repeats of an earlier test's
      // message are no repeats here.
      XcvrLog::TRANSCEIVER_INCOMPATIBLE.repeatStateClear();
      XcvrLog::TRANSCEIVER_FREQUENCY_MISCONFIGURED.repeatStateClear();
   }
   Vyr::Ptr< Moduvar::Cfp2CtrlSm > sm( std::string const & slot = "Ethernet1" ) {
      return agentRoot().cfp2CtrlSm( slot );
   }
   Vyr::Ptr< Xcvr::Cfp2NewStatus > st( std::string const & slot = "Ethernet1" ) {
      return Vyr::ptrCast< Xcvr::Cfp2NewStatus >( host().xcvrStatusDir()->entityPtr( slot ) );
   }
   Sim::Cfp2Module * module( std::string const & slot = "Ethernet1" ) {
      auto * hw = host().slotHardware( slot );
      return hw ? dynamic_cast< Sim::Cfp2Module * >( hw->module().ptr() ) : nullptr;
   }
   Vyr::Ptr< Hardware::Moduvar::Cfp2ControllerConfig > rt( std::string const & slot = "Ethernet1" ) {
      return host().hwConfigRt()->cfp2ControllerConfig( slot );
   }
   // Runs in small steps until the controller is in state s (at most limit
   // seconds); the time it got there.
   std::optional< Vyr::Seconds > runUntilState( S s, Vyr::Seconds limit = 60 ) {
      Vyr::Seconds const end = host().now() + limit;
      while ( host().now() < end ) {
         if ( sm() && sm()->ctrlState() == s ) return host().now();
         host().runFor( 0.005 );
      }
      return std::nullopt;
   }
   std::vector< std::uint16_t > writesTo( std::uint16_t reg ) {
      std::vector< std::uint16_t > out;
      for ( auto const & w : module()->writes() ) {
         if ( w.reg == reg ) out.push_back( w.value );
      }
      return out;
   }
};

// ---------------------------------------------------------------- insertion
TEST_F( Cfp2SlotTest, ColdInsertionHoldsThePinsThenTimesResetAndWarmUp ) {
   struct Case {
      std::string caps;
      Vyr::Seconds warmup;
   };
   for ( auto const & c : { Case{ "cfp2,powerEnable", 2.75 }, Case{ "cfp2,cfp2Dco,powerEnable", 5.0 } } ) {
      SCOPED_TRACE( c.caps );
      start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ), c.caps ) ) );
      ASSERT_TRUE( sm() );
      // The slot waits for power good; the pins are held and nothing is
      // published yet.
      EXPECT_EQ( sm()->ctrlState(), S::waitForPower );
      EXPECT_TRUE( rt()->reset() );
      EXPECT_TRUE( rt()->txDisable() );
      EXPECT_TRUE( rt()->lowPower() );
      auto const resetAt = runUntilState( S::newModuleResetDelay, 2 );
      ASSERT_TRUE( resetAt );
      EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
      // Reset is released resetTimeout after the status showed it.
      Vyr::Seconds followed = 0;
      while ( rt()->reset() && host().now() < *resetAt + 1 ) {
         if ( !followed && host().hwStatusDir()->cfp2ControllerStatus( "Ethernet1" )->resetStatus() ) {
            followed = host().now();
         }
         host().runFor( 0.001 );
      }
      ASSERT_GT( followed, 0 );
      EXPECT_NEAR( host().now() - followed, 0.1, 0.003 );
      auto const warm = runUntilState( S::warmup, 1 );
      ASSERT_TRUE( warm );
      auto const typeAt = runUntilState( S::readXcvrType, 10 );
      ASSERT_TRUE( typeAt );
      EXPECT_NEAR( *typeAt - *warm, c.warmup, 0.01 );
      // Presence comes with the ready states only.
      EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
      ASSERT_TRUE( runUntilState( S::operating, 40 ) );
      EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   }
}

// Every example module is brought up and published, in a slot that runs it.
TEST_F( Cfp2SlotTest, EachExampleModuleIsBroughtUpAndPublished ) {
   struct Case {
      char const * image;
      char const * caps;
      S end;
      char const * vendorPn;
   };
   Case const cases[] = {
      { "cfp2-100g-sr4.cfp2", "cfp2", S::operating, "CFP2-SR4-100" },
      { "cfpx-100g-coherent.cfp2", "cfpx", S::operating, "CFPX-ACO-200" },
      { "cfp2-aco-locked.cfp2", "cfpx", S::operating, "TRB100LIN-ACO" },
      { "cfp2-dco.cfp2", "cfp2Dco", S::cfp2DcoMode, "CFP2-DCO-400" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.image );
      auto slot = cfp2Slot( exampleImage( c.image ), c.caps );
      slot.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 20 };
      start( oneSlot( slot ) );
      ASSERT_TRUE( runUntilState( c.end, 60 ) );
      host().runFor( 1.0 );
      EXPECT_EQ( sm()->ctrlState(), c.end );
      EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st()->vendorInfo().vendorPn, c.vendorPn );
      EXPECT_TRUE( st()->warm() || c.end == S::cfp2DcoMode );
      EXPECT_TRUE( host().startupComplete() || c.end == S::cfp2DcoMode );
      // The table and the JSON show the slot like the others.
      EXPECT_NE( host().statusTable().find( c.vendorPn ), std::string::npos ) << host().statusTable();
      EXPECT_NE( host().statusJson().find( c.vendorPn ), std::string::npos );
   }
}

TEST_F( Cfp2SlotTest, RemovalCoolsOffAndPublishesTheSlotEmpty ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   // The module temperature monitor (1/256 degrees C), published with the
   // module's volatile table.
   module()->registerOverrideIs( 0xA02F, 45 * 256 );
   host().runFor( 1.5 );
   EXPECT_NEAR( st()->temperature(), 45.0, 0.01 );
   host().removeModule( "Ethernet1" );
   host().runFor( 0.05 );
   EXPECT_EQ( sm()->ctrlState(), S::coolingOff );
   host().runFor( 0.6 );
   EXPECT_EQ( sm()->ctrlState(), S::notPresent );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st()->temperature(), 0.0 ) << "no temperature of a module gone";
   EXPECT_TRUE( rt()->reset() );
   EXPECT_TRUE( rt()->txDisable() );
   // A module put back is brought up again.
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( "cfp2-100g-sr4.cfp2" ), &err ) ) << err;
   EXPECT_TRUE( runUntilState( S::operating, 20 ) );
}

// A module removed before it was published present leaves no identity
// behind: neither one taken out during its bring-up nor one whose 0x8000
// table failed its checksum (reset over and over, never published).
TEST_F( Cfp2SlotTest, AModuleRemovedBeforeItWasPublishedLeavesNoIdentity ) {
   struct Case {
      char const * what;
      std::string extra;  // lines added to the image
      bool reset;         // removed once the module is reset
   };
   Case const cases[] = {
      { "during its bring-up", "", false },
      // Byte 1 changed after the checksum was computed.
      { "after a failed checksum", "0x8001: 0001", true },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      start( oneSlot( cfp2Slot( imageVariant( "cfp2-100g-sr4.cfp2", c.extra ) ) ) );
      // Removed as soon as the identity is published (and, after the failed
      // checksum, the reset has begun).
      double const end = host().now() + 20;
      while ( host().now() < end && !( st()->vendorInfo().vendorPn == "CFP2-SR4-100" &&
                                       ( !c.reset || sm()->ctrlState() == S::reset ) ) ) {
         host().runFor( 0.005 );
      }
      ASSERT_EQ( st()->vendorInfo().vendorPn, "CFP2-SR4-100" ) << "the tables were read";
      ASSERT_EQ( sm()->ctrlState() == S::reset, c.reset );
      ASSERT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent ) << "never published present";
      host().removeModule( "Ethernet1" );
      host().runFor( 0.6 );
      EXPECT_EQ( sm()->ctrlState(), S::notPresent );
      auto const v = st()->vendorInfo();
      EXPECT_EQ( v.vendorName, "" );
      EXPECT_EQ( v.vendorPn, "" );
      EXPECT_EQ( v.vendorSn, "" );
      EXPECT_EQ( st()->mediaType(), "" );
      EXPECT_EQ( st()->detectedMediaTypeId(), 0 );
      EXPECT_EQ( host().statusJson().find( "CFP2-SR4-100" ), std::string::npos );
      EXPECT_EQ( host().statusTable().find( "ACME" ), std::string::npos ) << host().statusTable();
   }
}

// ---------------------------------------------------------------- resets
TEST_F( Cfp2SlotTest, ANonAnsweringModuleIsFaultyAtTheTenthResetRequest ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::warmup, 2 ) );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   unsigned resets = 0;
   S last = sm()->ctrlState();
   while ( host().now() < 120 && sm()->ctrlState() != S::faulty ) {
      host().runFor( 0.005 );
      if ( sm()->ctrlState() != last && sm()->ctrlState() == S::reset ) ++resets;
      last = sm()->ctrlState();
   }
   ASSERT_EQ( sm()->ctrlState(), S::faulty );
   // Nine resets are carried out; the tenth request gives faulty.
   EXPECT_EQ( resets, 9u );
   EXPECT_TRUE( rt()->txDisable() );
   EXPECT_FALSE( sm()->cfp2Enabled() );
   auto cause = Vyr::ptrCast< Errdisable::CauseStatus >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrDisableCause" ) ) );
   ASSERT_TRUE( cause );
   EXPECT_EQ( cause->intfStatusMap().size(), 4u );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INCOMPATIBLE" ), 1u );
   // A faulty slot counts as warm.
   host().runFor( 2 );
   EXPECT_TRUE( host().startupComplete() );
}

// ---------------------------------------------------------------- password
TEST_F( Cfp2SlotTest, ALockedModuleGetsOnePasswordWriteThenTheSequenceGoesOn ) {
   struct Case {
      char const * what;
      std::string extra;
      std::size_t passwordWrites;  // to 0xA000
      std::size_t unlockWrites;    // 0x0001 to 0xAC00
      std::uint32_t lockReads;     // of 0x8420
   };
   Case const cases[] = {
      { "not locked", "", 0, 0, 1 },
      { "revision 22", "lock 0x0000 0x0000\n0x8069: 0016\nchecksum 0x8000", 1, 1, 2 },
      { "revision 23", "lock 0x0000 0x0000\n0x8069: 0017\nchecksum 0x8000", 1, 0, 2 },
      // Still locked after the password: on to 0x8080 all the same.
      { "wrong password", "lock 0x1234 0x5678\n0x8069: 0020\nchecksum 0x8000", 1, 0, 2 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      start( oneSlot( cfp2Slot( imageVariant( "cfp2-100g-sr4.cfp2", c.extra ) ) ) );
      ASSERT_TRUE( runUntilState( S::waitXcvrReady, 10 ) );
      EXPECT_EQ( writesTo( 0xA000 ).size(), c.passwordWrites );
      EXPECT_EQ( writesTo( 0xAC00 ).size(), c.unlockWrites );
      if ( c.unlockWrites ) {
         ASSERT_FALSE( writesTo( 0xAC00 ).empty() );
         EXPECT_EQ( writesTo( 0xAC00 )[ 0 ], 0x0001 );
      }
      EXPECT_EQ( module()->readsOf( 0x8420 ), c.lockReads );
      EXPECT_GE( module()->readsOf( 0x8080 ), 1u );
      EXPECT_EQ( sm()->passwordAttempt(), Moduvar::Cfp2MisPassword::defaultMisPassword );
   }
}

// The password candidates are configuration: written to the module, never
// traced or logged.
TEST_F( Cfp2SlotTest, PasswordCandidatesNeverReachTracesOrLogs ) {
   Vyr::TraceSink::instance().levelIs( "Cfp2MsaMis", 9 );
   Vyr::TraceSink::instance().capture( true );
   start( oneSlot( cfp2Slot( imageVariant( "cfp2-100g-sr4.cfp2", "lock 0xBEEF 0xCAFE" ) ) ) );
   sm()->misPasswordCandidatesIs( { Moduvar::Cfp2MisPasswordWords{ 0xBEEF, 0xCAFE }, { 0xFACE, 0xD00D } } );
   host().removeModule( "Ethernet1" );
   host().runFor( 1 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", imageVariant( "cfp2-100g-sr4.cfp2", "lock 0xBEEF 0xCAFE" ), &err ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   EXPECT_FALSE( module()->locked() );
   auto const w = writesTo( 0xA000 );
   ASSERT_EQ( w.size(), 1u );
   EXPECT_EQ( w[ 0 ], 0xBEEF );
   for ( auto const & line : Vyr::TraceSink::instance().captured() ) {
      for ( char const * secret : { "beef", "BEEF", "48879", "cafe", "CAFE", "51966" } ) {
         EXPECT_EQ( line.find( secret ), std::string::npos ) << line;
      }
   }
   for ( auto const & r : Vyr::LogSink::instance().records() ) EXPECT_EQ( r.text.find( "beef" ), std::string::npos );
}

// ---------------------------------------------------------------- lanes
TEST_F( Cfp2SlotTest, PortEnableWritesTheLaneMapAndFollowsTheInterfaces ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   auto const w = writesTo( 0xA013 );
   ASSERT_EQ( w.size(), 2u );
   EXPECT_EQ( w[ 0 ], 0x03ff );  // the port disable of the bring-up
   EXPECT_EQ( w[ 1 ], 0x03f0 );  // four interfaces on lanes 0-3
   EXPECT_TRUE( writesTo( 0xB010 ).empty() );
   EXPECT_FALSE( rt()->txDisable() );
   host().runFor( 0.5 );
   module()->clearWrites();
   auto cfg = Vyr::ptrCast< Interface::EthPhyIntfConfig >( host().ethIntfConfigDir()->entityPtr( "Ethernet1/3" ) );
   ASSERT_TRUE( cfg );
   cfg->enabledIs( false );
   host().runFor( 2 );
   EXPECT_EQ( writesTo( 0xA013 ), std::vector< std::uint16_t >{ 0x03f4 } );
   EXPECT_EQ( sm()->ctrlState(), S::operating );
}

TEST_F( Cfp2SlotTest, ACfpxModuleDisablesAndEnablesItsPortsThroughB010 ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfpx-100g-coherent.cfp2" ), "cfpx" ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 60 ) );
   auto const w = writesTo( 0xB010 );
   ASSERT_GE( w.size(), 2u );
   EXPECT_EQ( w.front(), 0x2000 );
   EXPECT_EQ( w.back(), 0x0000 );
   EXPECT_TRUE( writesTo( 0xA013 ).empty() );
}

// ---------------------------------------------------------------- operating
TEST_F( Cfp2SlotTest, OperatingPollsTheTablesEverySecondAndCountsLaneLos ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   host().runFor( 0.5 );
   auto const before = module()->readsOf( 0xA000 );
   host().runFor( 5.0 );
   auto const passes = module()->readsOf( 0xA000 ) - before;
   EXPECT_GE( passes, 5u );
   EXPECT_LE( passes, 6u );
   EXPECT_EQ( st()->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ).rxLosEvents, 0u );
   module()->laneRxLosIs( 0, true );
   module()->laneRxLosIs( 1, true );
   host().runFor( 2.5 );
   for ( Xcvr::LaneId lane = 0; lane < 4; ++lane ) {
      SCOPED_TRACE( unsigned( lane ) );
      auto const s = st()->laneStats( lane ).value_or( Xcvr::LaneEventStats{} );
      EXPECT_EQ( s.rxLosEvents, lane < 2 ? 1u : 0u );
      EXPECT_EQ( s.rxLos, lane < 2 );
   }
   EXPECT_EQ( sm()->rxLos(), 0x0003 );
   // A plain CFP2 module reports the loss as a local fault of the interface.
   auto eixs = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( eixs );
   EXPECT_EQ( eixs->localFaultStatus(), Interface::LocalFaultStatus::localFaultDetected );
}

// ---------------------------------------------------------------- tuning
TEST_F( Cfp2SlotTest, TiaVoltagesAreWrittenAsValueBy25 ) {
   auto slot = cfp2Slot( exampleImage( "cfpx-100g-coherent.cfp2" ), "cfpx" );
   slot.cfpxTune = VantrelHost::CfpxTuneDesc{ { 24, 25, 1638399, 1638400 }, 20 };
   start( oneSlot( slot ) );
   ASSERT_TRUE( runUntilState( S::operating, 60 ) );
   std::pair< std::uint16_t, std::uint16_t > const expected[] = {
      { 0xBBCC, 0 }, { 0xBBCD, 1 }, { 0xBBCE, 0xFFFF }, { 0xBBCF, 0xFFFF } };
   for ( auto const & [ reg, v ] : expected ) {
      SCOPED_TRACE( reg );
      EXPECT_EQ( writesTo( reg ), std::vector< std::uint16_t >{ v } );
   }
   // Channel 20 on both channel registers; the laser was tuned.
   EXPECT_EQ( writesTo( 0xB400 ), std::vector< std::uint16_t >{ 20 } );
   EXPECT_EQ( writesTo( 0xB420 ), std::vector< std::uint16_t >{ 20 } );
   EXPECT_EQ( st()->channel(), 20u );
   EXPECT_EQ( module()->readsOf( 0xBB0A ) > 0, true );
}

// An invalid channel error-disables the interfaces for the frequency and is
// written all the same; a module of identifier 0x14 then keeps its lanes off.
TEST_F( Cfp2SlotTest, AnInvalidTuningErrdisablesAndStillWritesTheChannel ) {
   struct Case {
      char const * image;
      std::uint16_t lastPortWrite;
   };
   for ( auto const & c : { Case{ "cfpx-100g-coherent.cfp2", 0x0000 }, Case{ "cfp2-aco-locked.cfp2", 0x2000 } } ) {
      SCOPED_TRACE( c.image );
      XcvrLog::TRANSCEIVER_FREQUENCY_MISCONFIGURED.repeatStateClear();
      Vyr::LogSink::instance().clear();
      auto slot = cfp2Slot( exampleImage( c.image ), "cfpx" );
      slot.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 200 };
      start( oneSlot( slot ) );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      EXPECT_EQ( writesTo( 0xB400 ), std::vector< std::uint16_t >{ 200 } );
      auto cause = Vyr::ptrCast< Errdisable::CauseStatus >(
         std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrMisconfiguredCause" ) ) );
      ASSERT_TRUE( cause );
      EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_FREQUENCY_MISCONFIGURED" ), 1u );
      ASSERT_FALSE( writesTo( 0xB010 ).empty() );
      EXPECT_EQ( writesTo( 0xB010 ).back(), c.lastPortWrite );
   }
}

// The external PHY's signal reaches the controller through the relay: a
// loss takes a CFPX module through the host RF disable and holds it in low
// power with its lanes off; the signal back brings it up again.
TEST_F( Cfp2SlotTest, AnExternalPhySignalLossTakesACfpxModuleDownAndBack ) {
   using P = Interface::PhySignalStatus;
   auto slot = cfp2Slot( exampleImage( "cfpx-100g-coherent.cfp2" ), "cfpx" );
   slot.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 20 };
   start( oneSlot( slot ) );
   auto cfg = Vyr::ptrCast< Xcvr::XcvrConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   cfg->extPhyPresentIs( true );
   ASSERT_TRUE( runUntilState( S::operating, 60 ) );
   host().runFor( 1 );
   module()->clearWrites();
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   EXPECT_TRUE( sm()->pendingExtPhySignalInterrupt() );
   ASSERT_TRUE( runUntilState( S::readingEeprom, 10 ) );
   EXPECT_EQ( writesTo( 0xBB54 ), std::vector< std::uint16_t >{ 0x0000 } );
   // The lane's bit is off in the map the interfaces ask for.
   EXPECT_EQ( sm()->cfgLaneDisabledMap(), 0x03ff );
   host().runFor( 3 );
   EXPECT_EQ( sm()->ctrlState(), S::readingEeprom );
   EXPECT_TRUE( rt()->lowPower() );
   EXPECT_FALSE( st()->warm() );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalReady );
   ASSERT_TRUE( runUntilState( S::operating, 30 ) );
   EXPECT_FALSE( rt()->lowPower() );
   ASSERT_FALSE( writesTo( 0xBB54 ).empty() );
   EXPECT_EQ( writesTo( 0xBB54 ).back(), 0xF000 );
   ASSERT_FALSE( writesTo( 0xB010 ).empty() );
   EXPECT_EQ( writesTo( 0xB010 ).back(), 0x0000 );
   EXPECT_TRUE( st()->warm() );
}

// ---------------------------------------------------------------- restarts
TEST_F( Cfp2SlotTest, AHitlessRestartTakesTheModuleOverWithoutReset ) {
   struct Case {
      char const * image;
      char const * caps;
   };
   for ( auto const & c : { Case{ "cfp2-100g-sr4.cfp2", "cfp2" }, Case{ "cfpx-100g-coherent.cfp2", "cfpx" } } ) {
      SCOPED_TRACE( c.image );
      auto slot = cfp2Slot( exampleImage( c.image ), c.caps );
      slot.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 20 };
      start( oneSlot( slot ) );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      // Long enough in service that every bring-up bound counted from the
      // first start would have run out.
      host().runFor( std::max( 1.0, 50.0 - host().now() ) );
      module()->clearWrites();
      std::string err;
      ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
      EXPECT_FALSE( rt()->reset() );
      EXPECT_FALSE( rt()->txDisable() );
      bool everReset = false;
      Vyr::Seconds const end = host().now() + 60;
      while ( host().now() < end && sm()->ctrlState() != S::operating ) {
         everReset = everReset || rt()->reset() || sm()->ctrlState() == S::reset;
         host().runFor( 0.005 );
      }
      ASSERT_EQ( sm()->ctrlState(), S::operating );
      EXPECT_FALSE( everReset );
      host().runFor( 2 );
      EXPECT_FALSE( rt()->reset() );
      EXPECT_FALSE( rt()->txDisable() );
      // Channel and frequency are not written again, and a plain CFP2 module
      // gets no port-disable write.
      for ( std::uint16_t reg : { 0xB400, 0xB420, 0xB430, 0xB440, 0xA013 } ) {
         SCOPED_TRACE( reg );
         if ( reg == 0xA013 && std::string( c.caps ) == "cfp2" ) {
            // Only the port enable, with the map it already holds.
            for ( auto v : writesTo( reg ) ) EXPECT_NE( v, 0x03ff );
         } else {
            EXPECT_TRUE( writesTo( reg ).empty() );
         }
      }
      EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      // The take-over is no presence change.
      EXPECT_EQ( sm()->presenceCount(), 0u );
   }
}

// ---------------------------------------------------------------- hardening
TEST_F( Cfp2SlotTest, OutsideStateChangesAndTableWritesAreRefused ) {
   Vyr::TraceSink::instance().levelIs( "Cfp2MsaMis", 0 );
   Vyr::TraceSink::instance().capture( true );
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   struct Case {
      double state;
      bool accepted;
   };
   for ( auto const & c : { Case{ 54, false }, Case{ 99, false }, Case{ -1, false }, Case{ 1.5, false },
                            Case{ 15, false }, Case{ 7, false } } ) {
      SCOPED_TRACE( c.state );
      auto r = host().invoke( *sm(), "doChangeState", { c.state } );
      ASSERT_TRUE( r );
      EXPECT_EQ( std::get< bool >( *r ), c.accepted );
      EXPECT_EQ( sm()->ctrlState(), S::operating );
   }
   EXPECT_FALSE( Vyr::TraceSink::instance().captured().empty() );
   auto r = host().invoke( *sm(), "idEepromContentsIs", { 200.0, std::string( "00" ) } );
   ASSERT_TRUE( r );
   EXPECT_FALSE( std::get< bool >( *r ) );
   r = host().invoke( *sm(), "idEepromContentsIs", { 5.0, std::string( "zz" ) } );
   ASSERT_TRUE( r );
   EXPECT_FALSE( std::get< bool >( *r ) );
   // A good call goes through.
   r = host().invoke( *sm(), "doChangeState", { 53.0 } );
   ASSERT_TRUE( r );
   EXPECT_TRUE( std::get< bool >( *r ) );
   EXPECT_EQ( sm()->ctrlState(), S::diags );
}

// Vendor text reaches the log as an argument: printf directives in it are
// text, never the message's format.
TEST_F( Cfp2SlotTest, VendorTextIsALogArgumentNotTheFormat ) {
   auto const image = imageVariant( "cfp2-100g-sr4.cfp2", "text 0x8021 16 \"%s%n%x%s%s\"\nchecksum 0x8000" );
   start( oneSlot( cfp2Slot( image, "cfpx" ) ) );
   ASSERT_TRUE( runUntilState( S::faulty, 20 ) );
   ASSERT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INCOMPATIBLE" ), 1u );
   auto const & text = Vyr::LogSink::instance().records().back().text;
   EXPECT_NE( text.find( "manufacturer %s%n%x%s%s model CFP2-SR4-100" ), std::string::npos ) << text;
}

} // namespace
} // namespace VantrelTest
