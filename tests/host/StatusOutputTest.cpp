// What the host prints of what the agent published, end to end: beside the
// transceiver state (the agent's verdict, as published) the table and the
// JSON show the cage's own presence, the controller's condition and the age
// of the DOM values, so that a module that stopped answering, that its
// controller gave up or that its slot cannot power never looks usable.
#include "HostFixture.h"
#include "StatusOutput.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "host/Json.h"
#include "Xcvr/Cfp2.h"
#include "Vantrel/mbo/MboControllerSm.h"
#include "sim/MboModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// ---------------------------------------------------------------- a module that stops answering
struct Silent {
   char const * what;
   K kind;
   char const * image;  // a capture of sff-db
   char const * adapter;
   unsigned lanes;
   double maxPowerW;
   char const * condition;  // what the condition names once it stopped
   char const * logged;     // what the system log says of it, if anything
   char const * capabilities = "";
   // The image declares TX fault and RX LOS in its status/control byte
   // (SFF-8472 byte 93 bits 5 and 4).
   bool softSignalBits = false;
};

// An image of a sff-db capture, as the case wants it.
std::string silentImage( Silent const & c ) {
   if ( !c.softSignalBits ) return moduleImage( c.image );
   auto img = loadImage( moduleImage( c.image ) );
   auto & a0 = img.lowerMutable();
   a0[ 93 ] |= 0x30;
   unsigned sum = 0;
   for ( unsigned i = 64; i < 95; ++i ) sum += a0[ i ];
   a0[ 95 ] = static_cast< std::uint8_t >( sum );
   return writeImage( img, std::string( "soft-signals-" ) + c.image );
}

class StatusOfASilentModule : public StatusOutput, public ::testing::WithParamInterface< Silent > {};

TEST_P( StatusOfASilentModule, IsShownWithItsConditionAndTheAgeOfItsValues ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back( slot( "Ethernet1", c.kind ) );
   s.module = VantrelHost::ModuleDesc{ silentImage( c ), c.adapter };
   s.lanes = c.lanes;
   s.maxPowerW = c.maxPowerW;
   s.capabilities = c.capabilities;
   start( sw );
   host().runFor( 30 );
   auto before = row( "Ethernet1" );
   EXPECT_STREQ( json()[ "slots" ][ "Ethernet1" ][ "hardwarePresence" ].GetString(), "present" );
   EXPECT_EQ( before[ "condition" ], "ok" );
   EXPECT_EQ( before[ "usable" ], "yes" );
   EXPECT_NE( before[ "age" ], "-" );
   EXPECT_EQ( jsonCondition( "Ethernet1" ), std::vector< std::string >{ "ok" } );
   EXPECT_TRUE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );

   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 90 );
   if ( *c.logged ) {
      EXPECT_EQ( logs( c.logged ), 1u ) << c.logged;
   }
   auto after = row( "Ethernet1" );
   // The verdict stays the agent's; beside it the condition says what it is.
   EXPECT_STREQ( json()[ "slots" ][ "Ethernet1" ][ "hardwarePresence" ].GetString(), "present" );
   EXPECT_TRUE( has( after[ "condition" ], c.condition ) ) << after[ "condition" ];
   EXPECT_FALSE( has( after[ "condition" ], "ok" ) ) << after[ "condition" ];
   // Published enabled and usable, it never looks usable beside its condition.
   EXPECT_EQ( after[ "usable" ], "no" ) << after[ "state" ];
   EXPECT_FALSE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );
   auto const cond = jsonCondition( "Ethernet1" );
   EXPECT_NE( std::find( cond.begin(), cond.end(), c.condition ), cond.end() );
   EXPECT_EQ( std::find( cond.begin(), cond.end(), "ok" ), cond.end() );
   // Values still shown are old, and say so.
   if ( after[ "age" ] != "-" && after[ "age" ] != "none" ) {
      EXPECT_GT( std::stod( after[ "age" ] ), 60.0 ) << after[ "age" ];
      auto d = json();
      EXPECT_GT( d[ "slots" ][ "Ethernet1" ][ "domAge" ].GetDouble(), 60.0 );
   }

   // Answering again and seated anew, the module is taken up again.
   host().slotAccess( "Ethernet1" )->stopAnswering( false );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 10 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", silentImage( c ), &err, c.adapter ) ) << err;
   host().runFor( 60 );
   auto back = row( "Ethernet1" );
   EXPECT_EQ( back[ "condition" ], "ok" ) << c.what;
   EXPECT_EQ( back[ "usable" ], "yes" ) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
   Modules, StatusOfASilentModule,
   ::testing::Values(
      // Its controller holds it faulty: the SFP's after its DOM read failed
      // (and every retry since), the QSFP's once five resets failed.
      Silent{ "sfp", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex", "", 1, 1.5, "faulty", "" },
      Silent{ "qsfp", K::qsfp, "45-innolight-tr-vc13t-n00.hex", "", 4, 3.5, "faulty",
              "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" },
      Silent{ "sfpBehindQsa", K::qsfp, "37-finisar-corp-ftlx8571d3bcl.hex", "qsa", 4, 3.5, "faulty", "" },
      Silent{ "sfpBehindQsa28", K::qsfp, "37-finisar-corp-ftlx8571d3bcl.hex", "qsa28", 4, 3.5, "faulty", "" },
      // Behind a QSA in a CMIS cage: the nested QSFP controller's adapter
      // runs it.
      Silent{ "sfpBehindQsaInOsfp", K::osfp, "37-finisar-corp-ftlx8571d3bcl.hex", "qsa", 8, 15, "faulty", "" },
      // Behind the adapter of a CMIS cage, held faulty by the SFP controller
      // the adapter runs it with.
      Silent{ "sfpInSfpDd", K::sfpDd, "37-finisar-corp-ftlx8571d3bcl.hex", "", 2, 5, "faulty", "" },
      Silent{ "sfpInDsfp", K::dsfp, "37-finisar-corp-ftlx8571d3bcl.hex", "", 2, 5, "faulty", "" },
      // Behind a QSFP-to-SFP adapter in a CMIS cage, the adapter run by a
      // nested QSFP controller: held faulty by the SFP controller of that
      // adapter, as in a QSFP cage; a QSFP module there by the nested QSFP
      // controller itself.
      Silent{ "sfpBehindQsa28InQsfpDd", K::qsfpDd, "37-finisar-corp-ftlx8571d3bcl.hex", "qsa28", 8, 14, "faulty",
              "" },
      Silent{ "qsfpInQsfpDd", K::qsfpDd, "45-innolight-tr-vc13t-n00.hex", "", 8, 14, "faulty", "" },
      // Without monitors, an SFP whose signals are read over the bus.
      Silent{ "sfpWithoutDomReadForItsSignals", K::sfp, "01-amphenol-571540007.hex", "", 1, 1.5, "faulty", "",
              "noTxFaultPin,noRxLosPin", true },
      Silent{ "cmis", K::qsfpDd, "54-innolight-t-dp4cnh-n00.hex", "", 8, 12, "faulty",
              "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" } ),
   []( ::testing::TestParamInfo< Silent > const & i ) { return std::string( i.param.what ); } );

// An SFP without monitors whose signals come on pins is not read in
// service: that it stopped answering is nobody's finding, and the host
// claims none.
TEST_F( StatusOutput, AnSfpNothingReadsInServiceStaysOkWhenItStopsAnswering ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp ) );
   sw.slots.back().module = VantrelHost::ModuleDesc{ moduleImage( "01-amphenol-571540007.hex" ) };
   start( sw );
   host().runFor( 30 );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 90 );
   auto r = row( "Ethernet1" );
   EXPECT_EQ( r[ "condition" ], "ok" );
   EXPECT_EQ( r[ "age" ], "none" );
}

// ---------------------------------------------------------------- a slot that cannot power its module
struct Unpowered {
   char const * what;
   K kind;
   char const * image;  // an example image
   unsigned lanes;
   double maxPowerW;
};

class StatusOfAnUnpoweredModule : public StatusOutput, public ::testing::WithParamInterface< Unpowered > {};

TEST_P( StatusOfAnUnpoweredModule, SaysItIsHeldForLackOfPower ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back( slot( "Ethernet1", c.kind ) );
   s.module = VantrelHost::ModuleDesc{ exampleImage( c.image ) };
   s.lanes = c.lanes;
   s.maxPowerW = c.maxPowerW;
   start( sw );
   host().runFor( 30 );
   EXPECT_GE( logs( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ), 1u );
   auto r = row( "Ethernet1" );
   EXPECT_STREQ( json()[ "slots" ][ "Ethernet1" ][ "hardwarePresence" ].GetString(), "present" );
   EXPECT_TRUE( has( r[ "condition" ], "noPower" ) ) << r[ "condition" ];
   EXPECT_FALSE( has( r[ "condition" ], "ok" ) ) << r[ "condition" ];
   auto const cond = jsonCondition( "Ethernet1" );
   EXPECT_NE( std::find( cond.begin(), cond.end(), "noPower" ), cond.end() );
   // Its published state stays the agent's; refused, it is not usable.
   EXPECT_EQ( r[ "usable" ], "no" ) << r[ "state" ];
   EXPECT_FALSE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, StatusOfAnUnpoweredModule,
   ::testing::Values( Unpowered{ "qsfp5WIn3W5", K::qsfp, "qsfp28-100g-er4-class7.hex", 4, 3.5 },
                      Unpowered{ "cmisIn2W", K::qsfpDd, "qsfpdd-400g-dr4.hex", 8, 2 },
                      Unpowered{ "sfp10gBaseTIn1W", K::sfp, "sfp-10gbase-t.hex", 1, 1 } ),
   []( ::testing::TestParamInfo< Unpowered > const & i ) { return std::string( i.param.what ); } );

// ---------------------------------------------------------------- a passing SFP fault
// One failed DOM read: the SFP controller holds the module faulty until its
// retry reads the module again (notInitialised while it does, its status
// still present), then monitors it as before.
TEST_F( StatusOutput, AnSfpWhoseReadFailedOnceIsFaultyThenReadAgainThenOk ) {
   VantrelHost::SwitchDesc sw;
   auto & s = sw.slots.emplace_back( slot( "Ethernet1", K::qsfp ) );
   s.lanes = 4;
   s.maxPowerW = 3.5;
   s.module = VantrelHost::ModuleDesc{ moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ), "qsa" };
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   sw.slots.back().module = VantrelHost::ModuleDesc{ moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) };
   start( sw );
   host().runFor( 30 );
   for ( char const * name : { "Ethernet1", "Ethernet2" } ) {
      ASSERT_EQ( row( name )[ "condition" ], "ok" ) << name;
      host().slotAccess( name )->failNext( 1 );
   }
   // Every distinct condition each slot shows, in order, at 0.1 s steps.
   std::map< std::string, std::vector< std::string > > seen;
   for ( int i = 0; i < 150; ++i ) {
      host().runFor( 0.1 );
      for ( char const * name : { "Ethernet1", "Ethernet2" } ) {
         auto const r = row( name );
         auto const shown = r.at( "condition" ) + " " + r.at( "usable" );
         auto & v = seen[ name ];
         if ( v.empty() || v.back() != shown ) v.push_back( shown );
      }
   }
   for ( char const * name : { "Ethernet1", "Ethernet2" } ) {
      EXPECT_EQ( seen[ name ], ( std::vector< std::string >{ "ok yes", "faulty no", "notInitialised no", "ok yes" } ) )
         << name;
   }
}

// After a restart of the agent the SFP controller reads and configures the
// module again while its status still says present: not initialised all
// the while (every bring-up step, sampled each millisecond), then ok.
TEST_F( StatusOutput, AfterAnAgentRestartAnSfpIsNotInitialisedUntilItIsReadAgain ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   start( sw );
   host().runFor( 30 );
   ASSERT_EQ( row( "Ethernet1" )[ "condition" ], "ok" );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 0, &err ) ) << err;
   std::vector< std::string > seen;
   for ( int i = 0; i < 1000; ++i ) {
      auto const r = row( "Ethernet1" );
      auto const shown = r.at( "state" ) + " " + r.at( "condition" ) + " " + r.at( "usable" );
      if ( seen.empty() || seen.back() != shown ) seen.push_back( shown );
      host().runFor( 0.001 );
   }
   EXPECT_EQ( seen, ( std::vector< std::string >{ "usable notInitialised no", "usable ok yes" } ) );
}

// ---------------------------------------------------------------- a module never published present
// A damaged image, or one of another kind than its cage's: the agent never
// publishes it present; the cage's own presence shows it is there.
TEST_F( StatusOutput, AModuleInTheCageThatIsNotPublishedPresentShowsBesideAbsent ) {
   auto img = loadImage( moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   img.lowerMutable()[ 63 ] ^= 0xff;
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp ) );
   sw.slots.back().module = VantrelHost::ModuleDesc{ writeImage( img, "sfp-bad-cc-base.hex" ) };
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "qsfp28-100g-sr4.hex" ) };
   sw.slots.push_back( slot( "Ethernet3", K::sfp ) );
   start( sw );
   host().runFor( 30 );
   for ( char const * slot : { "Ethernet1", "Ethernet2" } ) {
      auto r = row( slot );
      EXPECT_EQ( r[ "condition" ], "notIdentified" ) << slot;
      EXPECT_EQ( r[ "vendor" ], "" ) << slot;
      auto d = json();
      EXPECT_STREQ( d[ "slots" ][ slot ][ "hardwarePresence" ].GetString(), "present" );
   }
   auto empty = row( "Ethernet3" );
   EXPECT_EQ( empty[ "state" ], "notPresent" );
   EXPECT_EQ( empty[ "condition" ], "" );
   // The damaged image's checksum error is logged once per completed read:
   // the first, and one for each retry of the fault budget, then no more.
   host().runFor( 200 );
   std::size_t const logged = logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" );
   EXPECT_GT( logged, 1u );
   host().runFor( 200 );
   EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), logged );
}


// A mid-board module, whose controller publishes no transceiver state and
// whose status names only the board maker: both of its names show the state
// derived from the status the controller publishes, the module's own vendor,
// part number and serial number, and whether it is usable as its controller
// holds it: not while it is brought up (again), taken out of service or
// given up.
TEST_F( StatusOutput, AMidBoardModuleShowsItsStateIdentityAndWhetherItIsUsable ) {
   auto sw = twoNameMboSwitch();
   sw.name = "mbo";
   auto & h = start( sw );
   h.loop().runPending();
   auto sm = [ this ] { return agentRoot().mboCtrlSm( "Mbo1" ); };
   auto slot = []( char const * n, rapidjson::Document const & d ) -> rapidjson::Value const & {
      return d[ "slots" ][ n ];
   };
   char const * const names[] = { "Ethernet20", "Ethernet21" };
   auto usable = [ & ]( char const * n ) {
      auto const d = json();
      return slot( n, d )[ "usable" ].GetBool();
   };
   auto hasCondition = [ & ]( char const * n, std::string const & c ) {
      auto const v = jsonCondition( n );
      return std::find( v.begin(), v.end(), c ) != v.end();
   };
   auto runUntil = [ & ]( auto done, double limit ) {
      double const end = h.now() + limit;
      while ( h.now() < end && !done() ) h.runFor( 0.05 );
      return done();
   };

   // Held in reset, memory not read: nothing is present yet.
   h.runFor( 2 );
   for ( auto n : names ) {
      SCOPED_TRACE( n );
      auto r = row( n );
      EXPECT_EQ( r[ "state" ], "notPresent" );
      auto const d = json();
      EXPECT_STREQ( slot( n, d )[ "xcvrState" ][ "reason" ].GetString(), "notPresent" );
      EXPECT_TRUE( slot( n, d )[ "xcvrState" ][ "derived" ].GetBool() );
      EXPECT_TRUE( slot( n, d )[ "vendorInfo" ].IsNull() ) << "nothing published present";
      EXPECT_FALSE( usable( n ) );
   }

   // In service: enabled and usable, the module's own identity.
   ASSERT_TRUE( runUntil( [ & ] { return sm()->ctrlState() == Moduvar::MboCtrlState::operating; }, 30 ) );
   h.runFor( 1 );
   for ( auto n : names ) {
      SCOPED_TRACE( n );
      auto r = row( n );
      EXPECT_EQ( r[ "state" ], "usable" );
      EXPECT_EQ( r[ "condition" ], "ok" );
      EXPECT_EQ( r[ "usable" ], "yes" );
      EXPECT_EQ( r[ "vendor" ], "SIMOPTICS" );
      EXPECT_EQ( r[ "part number" ], "Finisar300m" );
      auto const d = json();
      auto const & v = slot( n, d );
      EXPECT_STREQ( v[ "xcvrState" ][ "state" ].GetString(), "enabled" );
      EXPECT_STREQ( v[ "xcvrState" ][ "reason" ].GetString(), "usable" );
      EXPECT_TRUE( v[ "xcvrState" ][ "derived" ].GetBool() );
      EXPECT_STREQ( v[ "vendorInfo" ][ "vendorName" ].GetString(), "SIMOPTICS" );
      EXPECT_STREQ( v[ "vendorInfo" ][ "vendorPn" ].GetString(), "Finisar300m" );
      EXPECT_STREQ( v[ "vendorInfo" ][ "vendorSn" ].GetString(), "MBO80X81" );
      EXPECT_TRUE( v[ "vendorInfo" ][ "fromPageContents" ].GetBool() );
      EXPECT_TRUE( v[ "usable" ].GetBool() );
      // What the agent published stays as published beside it.
      EXPECT_STREQ( d[ "xcvrStatus" ][ n ][ "xcvrState" ][ "reason" ].GetString(), "none" );
      EXPECT_STREQ( d[ "xcvrStatus" ][ n ][ "vendorInfo" ][ "vendorName" ].GetString(), "Torlex Networks" );
   }

   // A failed transfer resets the module: not usable until it is warm again.
   host().slotAccess( "Mbo1" )->failNext( 1 );
   ASSERT_TRUE( runUntil( [ & ] { return sm()->ctrlState() == Moduvar::MboCtrlState::reset; }, 10 ) );
   for ( auto n : names ) {
      SCOPED_TRACE( n );
      EXPECT_TRUE( hasCondition( n, "notInitialised" ) );
      EXPECT_FALSE( usable( n ) );
      EXPECT_EQ( row( n )[ "state" ], "usable" ) << "the module is the same; the state says so";
   }
   ASSERT_TRUE( runUntil( [ & ] { return sm()->ctrlState() == Moduvar::MboCtrlState::operating; }, 30 ) );
   for ( auto n : names ) EXPECT_TRUE( usable( n ) ) << n;

   // Taken out of service by a client, then back.
   sm()->doChangeState( Moduvar::MboCtrlState::diagnostics );
   for ( auto n : names ) {
      EXPECT_TRUE( hasCondition( n, "outOfService" ) ) << n;
      EXPECT_FALSE( usable( n ) ) << n;
   }
   sm()->doChangeState( Moduvar::MboCtrlState::operating );
   for ( auto n : names ) EXPECT_TRUE( usable( n ) ) << n;

   // The module stops answering: given up after its tenth failure, and
   // never usable, though its status still says present and enabled.
   host().slotAccess( "Mbo1" )->failNext( 1000 );
   ASSERT_TRUE( runUntil( [ & ] { return sm()->ctrlState() == Moduvar::MboCtrlState::faulty; }, 120 ) );
   for ( auto n : names ) {
      SCOPED_TRACE( n );
      auto r = row( n );
      EXPECT_NE( r[ "media" ], "" ) << "published present";
      EXPECT_NE( r[ "state" ].rfind( "disabled", 0 ), 0u ) << r[ "state" ];
      EXPECT_EQ( r[ "usable" ], "no" );
      EXPECT_TRUE( hasCondition( n, "faulty" ) );
      EXPECT_FALSE( hasCondition( n, "notInitialised" ) ) << "given up, not being brought up";
      EXPECT_FALSE( usable( n ) );
   }
}

// ---------------------------------------------------------------- modules the agent disables
// What the agent error-disables or gives up never looks usable, end to end:
// a CFP2 module that stopped answering (its controller faulty, its
// interfaces error-disabled); a mid-board module of the family the agent
// logs as unsupported is run, and says so. (A 400ZR without a frequency is
// run through the host binary, in StatusViewsTest.cpp.)
TEST_F( StatusOutput, AModuleTheAgentDisablesOrGivesUpIsNotUsable ) {
   std::string const text = R"({ "slots": [
      { "name": "Ethernet2", "kind": "cfp2", "lanes": 4, "maxPowerW": 12, "capabilities": "cfp2",
        "module": "modules/cfp2-100g-sr4.cfp2" },
      { "name": "Ethernet3", "kind": "cfp2", "lanes": 4, "maxPowerW": 12, "capabilities": "cfp2",
        "module": "modules/cfp2-100g-sr4.cfp2" },
      { "name": "Mbo1", "kind": "mbo",
        "mbo": { "family": "FBOxD1xSL1Lxx", "deviceIds": [ 80, 81 ],
                 "transceivers": [ { "name": "Ethernet20", "channels": [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 ],
                                     "interfaces": 3, "speed": 100 } ] } } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   start( *sw );
   // A CFP2 module that never answers: given up before it was ever
   // published, its interfaces error-disabled all the same.
   host().slotAccess( "Ethernet3" )->stopAnswering( true );
   host().runFor( 30 );
   ASSERT_EQ( row( "Ethernet2" )[ "usable" ], "yes" ) << row( "Ethernet2" )[ "condition" ];

   // Marked overheating by its temperature sensor, the module stops; the
   // mark cleared, it is usable again.
   auto const cfp2 = Vyr::ptrCast< Xcvr::Cfp2NewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet2" ) );
   ASSERT_TRUE( cfp2 );
   cfp2->xcvrOverheatingIs( true );
   EXPECT_EQ( row( "Ethernet2" )[ "condition" ], "overheating" );
   EXPECT_EQ( row( "Ethernet2" )[ "usable" ], "no" );
   cfp2->xcvrOverheatingIs( false );
   EXPECT_EQ( row( "Ethernet2" )[ "usable" ], "yes" ) << row( "Ethernet2" )[ "condition" ];

   EXPECT_GE( logs( "TRANSCEIVER_UNSUPPORTED" ), 1u );
   auto mbo = row( "Ethernet20" );
   EXPECT_TRUE( has( mbo[ "condition" ], "unsupported" ) ) << mbo[ "condition" ];
   EXPECT_EQ( mbo[ "usable" ], "yes" ) << "the agent runs it";

   auto const incompatible = logs( "TRANSCEIVER_INCOMPATIBLE" );
   host().slotAccess( "Ethernet2" )->stopAnswering( true );
   host().runFor( 120 );
   EXPECT_EQ( logs( "TRANSCEIVER_INCOMPATIBLE" ), incompatible + 1 );
   auto dead = row( "Ethernet2" );
   EXPECT_TRUE( has( dead[ "condition" ], "faulty" ) ) << dead[ "condition" ];
   EXPECT_TRUE( has( dead[ "condition" ], "xcvrDisable" ) ) << dead[ "condition" ];
   EXPECT_EQ( dead[ "usable" ], "no" );
   auto const cond = jsonCondition( "Ethernet2" );
   EXPECT_NE( std::find( cond.begin(), cond.end(), "xcvrDisable" ), cond.end() );
   auto silent = row( "Ethernet3" );
   EXPECT_TRUE( has( silent[ "condition" ], "faulty" ) ) << silent[ "condition" ];
   EXPECT_TRUE( has( silent[ "condition" ], "xcvrDisable" ) ) << silent[ "condition" ];
   EXPECT_NE( silent[ "usable" ], "yes" );
   auto const silentCond = jsonCondition( "Ethernet3" );
   EXPECT_NE( std::find( silentCond.begin(), silentCond.end(), "xcvrDisable" ), silentCond.end() );
}

} // namespace
} // namespace VantrelTest
