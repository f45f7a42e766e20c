// Start-up of the agent through the host: creation by type name, readiness,
// the all-warm check and the "XcvrWarm" boot stage.
#include "HostFixture.h"

#include <cstdlib>
#include <fstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

TEST_F( HostTest, EmptyCagesCompleteXcvrWarmOneTimeoutAfterReady ) {
   auto & h = start( emptyCages() );
   h.runFor( 0.999 );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_FALSE( h.startupComplete() );
   h.runFor( 10 );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 1.0 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   EXPECT_TRUE( h.startupComplete() );
   // The timer is not re-armed once start-up is complete.
   EXPECT_EQ( h.loop().timersArmed(), 0u );
}

TEST_F( HostTest, WithoutResetReadyNothingHappens ) {
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 9 );
   Vyr::TraceSink::instance().capture( true );
   auto & h = start( emptyCages(), {}, false );
   h.hwConfigRt()->generationIdIs( 3 );
   invokeRoot( "handleReady" );
   h.runFor( 60 );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_EQ( h.hwConfigRt()->resets(), 0u );
   EXPECT_EQ( h.hwConfigRt()->generationId(), 3u );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_NE( std::find( lines.begin(), lines.end(), "ModuvarSm 5 handleReady chip reset ready false" ),
              lines.end() );
}

TEST_F( HostTest, XcvrWarmWaitsForTheTransceiverConfiguration ) {
   VantrelHost::HostOptions o;
   o.xcvrConfigReady = false;
   auto & h = start( emptyCages(), o );
   h.runFor( 30 );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_FALSE( h.startupComplete() );
   // The ready flag's change runs handleReady, which arms the timer again.
   h.runUntil( 40 );
   h.laneConfigDir()->xcvrLaneConfigReadyIs( true );
   h.xcvrConfigDir()->readyIs( true );
   h.runFor( 5 );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_LE( *h.xcvrWarmAt(), 41.0 );
   EXPECT_TRUE( h.startupComplete() );
}

TEST_F( HostTest, RuntimeConfigurationRenewedOnlyWhenGenerationsDiffer ) {
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
   Vyr::TraceSink::instance().capture( true );
   auto & h = start( emptyCages() );
   auto resets = h.hwConfigRt()->resets();
   h.hwConfigDir()->generationIdIs( 7 );
   h.hwConfigRt()->generationIdIs( 3 );
   invokeRoot( "handleReady" );
   EXPECT_EQ( h.hwConfigRt()->resets(), resets + 1 );
   EXPECT_EQ( h.hwConfigRt()->generationId(), 7u );
   invokeRoot( "handleReady" );
   EXPECT_EQ( h.hwConfigRt()->resets(), resets + 1 );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_NE( std::find( lines.begin(), lines.end(),
                         "ModuvarSm 7 Resetting configRt and incrementing generationId from 3 to 7" ),
              lines.end() );
}

TEST_F( HostTest, LaterHandleReadyReportsXcvrWarmAgain ) {
   auto & h = start( emptyCages() );
   h.runFor( 5 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   invokeRoot( "handleReady" );
   h.runFor( 5 );
   EXPECT_EQ( h.xcvrWarmCount(), 2u );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 6.0 );
}

TEST_F( HostTest, SameHandlesReuseTheRootAndOneNewHandleReplacesIt ) {
   auto & h = start( emptyCages() );
   auto first = h.rootSm();
   auto args = h.rootArgs();
   auto again = h.invoke( *h.agent(), "moduvarAgentSmIs", args );
   ASSERT_TRUE( again );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *again ).ptr(), first.ptr() );
   again.reset();

   // Replace the global configuration: a new root is built and initialised
   // completely, and only then is the first one let go.
   args[ 9 ] = Vyr::Ptr< Vyr::PtrInterface >( new Xcvr::Xgc( "xgc2" ) );
   auto second = h.invoke( *h.agent(), "moduvarAgentSmIs", args );
   ASSERT_TRUE( second );
   auto secondRoot = std::get< Vyr::Ptr< Vyr::PtrInterface > >( *second );
   EXPECT_NE( secondRoot.ptr(), first.ptr() );
   EXPECT_EQ( std::get< bool >( *Vyr::attributeGet( *secondRoot, "initialized" ) ), true );
   EXPECT_EQ( first->references(), 1 );  // only this test holds it now
   // The old root's reactors are gone: a change reaches one root only.
   EXPECT_EQ( h.hwStatusDir()->notifieeCount(), 2u );  // the old and the new until released
   first = nullptr;
   EXPECT_EQ( h.hwStatusDir()->notifieeCount(), 1u );
}

TEST_F( HostTest, WrongArgumentsAreRefusedNotCrashing ) {
   auto & h = start( emptyCages() );
   auto args = h.rootArgs();
   args[ 0 ] = Vyr::Ptr< Vyr::PtrInterface >( new Xcvr::Xgc( "notAStatusDir" ) );
   EXPECT_FALSE( h.invoke( *h.agent(), "moduvarAgentSmIs", args ) );
   args.pop_back();
   EXPECT_FALSE( h.invoke( *h.agent(), "moduvarAgentSmIs", args ) );
}

TEST_F( HostTest, EverySlotGetsItsStatusEntity ) {
   auto & h = start( emptyCages() );
   struct Case {
      char const * slot;
      char const * type;
   } const cases[] = {
      { "Ethernet1", "Xcvr::SfpNewStatus" },   { "Ethernet2", "Xcvr::QsfpNewStatus" },
      { "Ethernet3", "Xcvr::MboNewStatus" },   { "Ethernet4", "Xcvr::Cfp2NewStatus" },
      { "Ethernet5", "Xcvr::OsfpStatus" },     { "Ethernet6", "Xcvr::QsfpDdStatus" },
      { "Ethernet7", "Xcvr::QsfpCmisStatus" }, { "Ethernet8", "Xcvr::DsfpStatus" },
      { "Ethernet9", "Xcvr::SfpDdStatus" },    { "Ethernet10", "Xcvr::Rj45NewStatus" },
   };
   for ( auto const & c : cases ) {
      auto e = h.xcvrStatusDir()->entityPtr( c.slot );
      ASSERT_TRUE( e ) << c.slot;
      ASSERT_TRUE( e->fwkType() ) << c.slot;
      EXPECT_EQ( e->fwkType()->name, c.type ) << c.slot;
   }
}

TEST_F( HostTest, SameScenarioGivesTheSameOutput ) {
   auto run = [ this ] {
      auto sw = emptyCages();
      sw.slots[ 0 ].module = VantrelHost::ModuleDesc{ moduleImage( "00-finisar-corp-ftrj8519p1bnl.hex" ) };
      auto & h = start( sw );
      h.runFor( 3600 );
      std::string out = h.statusJson();
      host_.reset();
      return out;
   };
   EXPECT_EQ( run(), run() );
}

// ---------------------------------------------------------------- bad input
TEST( SwitchFile, BadFilesAreRefusedWithFileAndLine ) {
   struct Case {
      char const * text;
      char const * error;
   } const cases[] = {
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" }, ] }", "f.json:1: unexpected character ']'" },
      { "{\n \"slots\": [\n  { \"name\": \"E1\",\n    \"kind\": \"tengig\" } ] }",
        "f.json:4: unknown slot kind 'tengig'" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" },\n { \"name\": \"E1\", \"kind\": \"sfp\" } ] }",
        "f.json:2: slot 'E1' is named twice" },
      { "{ \"slots\": [ { \"kind\": \"sfp\" } ] }", "f.json:1: a slot needs a \"name\"" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\", \"lanes\": 300 } ] }",
        "f.json:1: \"lanes\" is out of range" },
      { "{ \"slots\": [], \"events\": [ { \"at\": 1, \"remove\": \"E9\" } ] }",
        "f.json:1: unknown slot 'E9'" },
      { "{ \"slots\": \"E1\" }", "f.json:1: \"slots\" must be an array" },
      { "", "f.json:1: unexpected end of file" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" } ] } trailing",
        "f.json:1: unexpected text after the document" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( VantrelHost::parseSwitchText( c.text, "f.json", ".", &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( SwitchFile, HostBinaryRefusesBadInputWithNonZeroExit ) {
   std::string dir = ::testing::TempDir();
   std::string bad = dir + "/bad-switch.json";
   std::ofstream( bad ) << "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\", \"module\": \"img.hex\" } ] }";
   std::ofstream( dir + "/img.hex" ) << "0x0000:\t\t03 04 zz\n";
   std::string host = std::string( VANTREL_HOST_BINARY );
   std::string cmd = host + " --switch " + bad + " > " + dir + "/out.txt 2>&1";
   int rc = std::system( cmd.c_str() );
   EXPECT_NE( rc, 0 );
   std::ifstream in( dir + "/out.txt" );
   std::string out( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   EXPECT_NE( out.find( "img.hex:1:" ), std::string::npos ) << out;
}

TEST( SwitchFile, DefaultSwitchLoads ) {
   std::string err;
   auto sw = VantrelHost::loadSwitchFile( std::string( VANTREL_SOURCE_DIR ) + "/examples/switch.json", &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_GE( sw->slots.size(), 6u );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// Interfaces of a CMIS slot spelt out in the switch file reach the lane
// manager's FRU configuration and the slot's lane names.
TEST_F( HostTest, SwitchFileInterfacesReachTheLaneManager ) {
   std::string const text = R"({ "slots": [ { "name": "Ethernet6", "kind": "osfp", "lanes": 8,
      "interfaceConfig": [
        { "name": "Ethernet6/1", "speedConfigs": [
            { "id": 0, "lanes": [ 0, 1, 2, 3, 4, 5, 6, 7 ], "speeds": [ 20 ], "subordinates": [ "Ethernet6/5" ] },
            { "id": 1, "lanes": [ 0, 1, 2, 3 ], "speeds": [ 19 ] } ] },
        { "name": "Ethernet6/5", "speedConfigs": [ { "id": 0, "lanes": [ 4, 5, 6, 7 ], "speeds": [ 19 ] } ] } ] } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", ".", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 3 );
   auto cfg = Vyr::ptrCast< Xcvr::CmisConfig >( h.xcvrConfigDir()->xcvrConfig( "Ethernet6" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   EXPECT_EQ( cfg->intfName( 0 ).value_or( "" ), "Ethernet6/1" );
   EXPECT_EQ( cfg->intfName( 7 ).value_or( "" ), "Ethernet6/1" );
   EXPECT_TRUE( h.laneConfigDir()->xcvrLaneConfigReady() );
   auto lanes = h.laneConfigDir()->xcvrLaneConfig( "Ethernet6" );
   ASSERT_TRUE( lanes );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_TRUE( lanes->laneConfig( l ) ) << int( l );
   EXPECT_TRUE( h.xcvrWarmAt() );

   std::string const bad = R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 4,
      "interfaceConfig": [ { "name": "E1/1", "speedConfigs": [ { "lanes": [ 0, 9 ] } ] } ] } ] })";
   EXPECT_FALSE( VantrelHost::parseSwitchText( bad, "b.json", ".", &err ) );
   EXPECT_EQ( err, "b.json:2: \"lanes\" entry is out of range" );
}

} // namespace
} // namespace VantrelTest
