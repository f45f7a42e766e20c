// How the host prints what the agent published, end to end: the table's
// columns and their width, the power figures, the lane view, the JSON's
// names, and the host binary's outputs and their failures.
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

// ---------------------------------------------------------------- the table
// Columns are as wide as their contents, counted in characters: long media
// names and long or non-ASCII slot names keep every column in line. Media
// names read alike for every kind; an absent slot shows no identity.
TEST_F( StatusOutput, TableColumnsFitTheirContentsAndNameMediaAlikeForEveryKind ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & q = sw.slots.emplace_back( slot( "Ethernet2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   auto & o = sw.slots.emplace_back( slot( "Ethernet\xc3\xa9-tr\xc3\xa8s-longue-3", K::osfp ) );
   o.module = VantrelHost::ModuleDesc{ exampleImage( "osfp-800g-2xdr4.hex" ) };
   o.lanes = 8;
   o.maxPowerW = 20;
   auto & d = sw.slots.emplace_back( slot( "Ethernet4", K::qsfpDd, "54-innolight-t-dp4cnh-n00.hex" ) );
   d.lanes = 8;
   d.maxPowerW = 12;
   sw.slots.push_back( slot( "Ethernet5", K::mbo ) );
   start( sw );
   host().runFor( 30 );
   auto const ls = lines( host().statusTable() );
   ASSERT_EQ( ls.size(), 6u );
   // A column is as wide as its widest cell, counted in characters: the
   // second title starts two blanks after the longest slot name (the
   // non-ASCII one, two bytes longer than it is wide).
   std::size_t widest = 0;
   for ( std::size_t i = 1; i < ls.size(); ++i ) {
      widest = std::max( widest, chars( ls[ i ].substr( 0, ls[ i ].find( "  " ) ) ) );
   }
   EXPECT_EQ( widest, chars( "Ethernet\xc3\xa9-tr\xc3\xa8s-longue-3" ) );
   EXPECT_EQ( ls[ 0 ].find( "kind" ), widest + 2 ) << ls[ 0 ];
   // cells() checks that every cell starts where its title does.
   std::map< std::string, std::map< std::string, std::string > > rows;
   for ( std::size_t i = 1; i < ls.size(); ++i ) {
      auto r = cells( ls[ 0 ], ls[ i ] );
      rows[ r[ "slot" ] ] = r;
   }
   EXPECT_EQ( rows[ "Ethernet1" ][ "media" ], "10GBASE-SR" );
   EXPECT_EQ( rows[ "Ethernet1" ][ "vendor" ], "FINISAR CORP." );
   EXPECT_EQ( rows[ "Ethernet2" ][ "media" ], "100G-PSM4" );
   EXPECT_EQ( rows[ "Ethernet\xc3\xa9-tr\xc3\xa8s-longue-3" ][ "media" ], "2x400GBASE-DR4" );
   EXPECT_EQ( rows[ "Ethernet4" ][ "media" ], "400GBASE-DR4" );
   EXPECT_EQ( rows[ "Ethernet4" ][ "module" ].rfind( "ready ", 0 ), 0u ) << rows[ "Ethernet4" ][ "module" ];
   EXPECT_EQ( rows[ "Ethernet1" ][ "module" ], "n/a" );
   // The JSON keeps the published value.
   auto j = json();
   EXPECT_STREQ( j[ "xcvrStatus" ][ "Ethernet4" ][ "mediaType" ].GetString(), "mediaType400gDr4" );
   // An absent mid-board slot: no identity, nothing measured or named.
   auto & mbo = rows[ "Ethernet5" ];
   EXPECT_EQ( mbo[ "state" ], "notPresent" );
   for ( char const * col : { "usable", "media", "vendor", "part number", "module", "temp C", "rx dBm", "age" } ) {
      EXPECT_EQ( mbo[ col ], "" ) << col;
   }
   // Every module here has its monitors read.
   for ( auto & [ name, r ] : rows ) {
      if ( name == "Ethernet5" ) continue;
      for ( char const * col : { "temp C", "volt V", "rx dBm", "tx dBm", "age" } ) {
         EXPECT_NE( r[ col ], "-" ) << name << " " << col;
         EXPECT_NE( r[ col ], "" ) << name << " " << col;
      }
      EXPECT_EQ( r[ "condition" ], "ok" ) << name;
   }
}

// Optical power in mW (small readings included) and in dBm, and the
// transmit bias; "-" only for what no reading measured.
TEST_F( StatusOutput, PowerShowsInMilliwattsAndDbmWithTheBiasCurrent ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   start( sw );
   host().runFor( 5 );
   auto st = Vyr::ptrCast< Xcvr::SfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st );
   st->rxPowerIs( 0.0041 );
   st->txPowerIs( 0.0 );
   st->txBiasIs( 6.25 );
   auto r = row( "Ethernet1" );
   EXPECT_EQ( r[ "rx dBm" ], "-23.87" );
   EXPECT_EQ( r[ "tx dBm" ], "dark" );
   EXPECT_EQ( r[ "volt V" ], "3.30" );
   auto l = laneRow( "Ethernet1", 0 );
   EXPECT_EQ( l[ "rx mW" ], "0.0041" );
   EXPECT_EQ( l[ "rx dBm" ], "-23.87" );
   EXPECT_EQ( l[ "tx mW" ], "0.0000" );
   EXPECT_EQ( l[ "tx dBm" ], "dark" );
   EXPECT_EQ( l[ "bias mA" ], "6.25" );

   // Before its first DOM read a module shows "-": not measured.
   st->lastDomUpdateTimeIs( 0.0 );
   r = row( "Ethernet1" );
   for ( char const * col : { "temp C", "volt V", "rx dBm", "tx dBm", "age" } ) {
      EXPECT_EQ( r[ col ], "-" ) << col;
   }
   l = laneRow( "Ethernet1", 0 );
   for ( char const * col : { "rx mW", "rx dBm", "tx mW", "tx dBm", "bias mA" } ) EXPECT_EQ( l[ col ], "-" ) << col;
   // A module without monitors says so.
   VantrelHost::SwitchDesc copper;
   copper.slots.push_back( slot( "Ethernet1", K::sfp, "01-amphenol-571540007.hex" ) );
   start( copper );
   host().runFor( 5 );
   r = row( "Ethernet1" );
   for ( char const * col : { "temp C", "volt V", "rx dBm", "age" } ) EXPECT_EQ( r[ col ], "none" ) << col;
   l = laneRow( "Ethernet1", 0 );
   for ( char const * col : { "rx mW", "bias mA" } ) EXPECT_EQ( l[ col ], "none" ) << col;
}

// ---------------------------------------------------------------- the JSON
// Enumerations by name from the table's names, null for what was never
// measured, lanes as published; written as it goes, the same text the
// string form gives.
TEST_F( StatusOutput, JsonNamesEnumerationsAndWritesNullForWhatWasNeverMeasured ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.push_back( slot( "Ethernet2", K::sfp ) );
   auto & d = sw.slots.emplace_back( slot( "Ethernet3", K::qsfpDd, "54-innolight-t-dp4cnh-n00.hex" ) );
   d.lanes = 8;
   d.maxPowerW = 12;
   sw.slots.push_back( slot( "Ethernet4", K::qsfpDd ) );
   start( sw );
   host().runFor( 30 );
   auto j = json();
   auto const & x = j[ "xcvrStatus" ];
   EXPECT_STREQ( x[ "Ethernet1" ][ "xcvrState" ][ "state" ].GetString(), "enabled" );
   EXPECT_STREQ( x[ "Ethernet1" ][ "xcvrState" ][ "reason" ].GetString(), "usable" );
   EXPECT_STREQ( x[ "Ethernet2" ][ "xcvrState" ][ "state" ].GetString(), "disabled" );
   EXPECT_STREQ( x[ "Ethernet3" ][ "moduleState" ].GetString(), "ready" );
   EXPECT_STREQ( x[ "Ethernet3" ][ "detectedMediaType" ].GetString(), "mediaType400gDr4" );
   EXPECT_STREQ( x[ "Ethernet4" ][ "moduleState" ].GetString(), "unknown" );
   EXPECT_STREQ( x[ "Ethernet1" ][ "sfpPhyProgramState" ].GetString(), "notProgrammed" );
   // A number never read is null, not -inf.
   EXPECT_TRUE( x[ "Ethernet4" ][ "powerCharacteristic" ].IsNull() );
   // Measured values are numbers; in an empty cage they are null.
   for ( char const * f : { "voltage", "txBias", "txPower", "rxPower", "temperature", "lastDomUpdateTime" } ) {
      EXPECT_TRUE( x[ "Ethernet1" ][ f ].IsNumber() ) << f;
      EXPECT_TRUE( x[ "Ethernet2" ][ f ].IsNull() ) << f;
   }
   // The lanes of a CMIS module, each as read.
   auto const & dom = x[ "Ethernet3" ][ "domInfo" ];
   ASSERT_TRUE( dom.IsObject() );
   EXPECT_EQ( dom.MemberCount(), 8u );
   for ( auto const & m : dom.GetObject() ) {
      EXPECT_TRUE( m.value[ "rxPower" ].IsNumber() ) << m.name.GetString();
      EXPECT_TRUE( m.value[ "updateTime" ].IsNumber() ) << m.name.GetString();
   }
   EXPECT_TRUE( x[ "Ethernet3" ][ "temperature" ].IsNull() ) << "the CMIS status keeps its temperature per lane";
   // The host's view of each slot.
   auto const & slots = j[ "slots" ];
   EXPECT_STREQ( slots[ "Ethernet1" ][ "hardwarePresence" ].GetString(), "present" );
   EXPECT_TRUE( slots[ "Ethernet1" ][ "domAge" ].IsNumber() );
   EXPECT_STREQ( slots[ "Ethernet2" ][ "hardwarePresence" ].GetString(), "absent" );
   EXPECT_TRUE( slots[ "Ethernet2" ][ "domAge" ].IsNull() );
   EXPECT_EQ( slots[ "Ethernet2" ][ "condition" ].Size(), 0u );

   // Written to a file as it goes: the same text.
   std::FILE * f = std::tmpfile();
   ASSERT_TRUE( f );
   host().writeStatusJson( f );
   std::string written( static_cast< std::size_t >( std::ftell( f ) ), '\0' );
   std::rewind( f );
   EXPECT_EQ( std::fread( written.data(), 1, written.size(), f ), written.size() );
   std::fclose( f );
   EXPECT_EQ( written, host().statusJson() );
}

// The writer hands its text on in chunks while the document is written, so
// it is never whole in memory.
TEST( JsonWriter, HandsItsTextOnInChunksAsItGoes ) {
   std::vector< std::size_t > chunks;
   std::string all;
   {
      VantrelHost::JsonWriter w( [ & ]( std::string_view s ) {
         chunks.push_back( s.size() );
         all += s;
      } );
      w.beginObject();
      for ( int i = 0; i < 5000; ++i ) {
         w.key( "slot" + std::to_string( i ) );
         w.fragment( "{\n  \"a\": [\n    1,\n    2\n  ]\n}" );
      }
      w.endObject();
      EXPECT_GT( chunks.size(), 1u ) << "chunks handed on before the end";
   }
   EXPECT_LT( *std::max_element( chunks.begin(), chunks.end() ), 70000u );
   rapidjson::Document d;
   d.Parse( all.c_str() );
   ASSERT_FALSE( d.HasParseError() );
   EXPECT_EQ( d.MemberCount(), 5000u );
   EXPECT_EQ( d[ "slot4999" ][ "a" ][ 1 ].GetInt(), 2 );
   // A fragment's lines are indented to its depth.
   EXPECT_NE( all.find( "\n  \"slot0\": {\n    \"a\": [\n      1," ), std::string::npos ) << all.substr( 0, 80 );
}


// A mid-board module with two names carries each on its own channels: each
// name's lanes, in the lane view and the table, are the channels it maps
// them to, not the first channels of the module.
TEST_F( StatusOutput, AMidBoardNameShowsTheChannelsItsLanesMapTo ) {
   auto sw = twoNameMboSwitch();
   start( sw );
   host().runFor( 30 );
   auto & module = dynamic_cast< Sim::MboModule & >( *host().slotHardware( "Mbo1" )->module() );
   module.laneRxLosIs( 13, true );  // Ethernet21's lane 1
   host().runFor( 15 );
   for ( unsigned lane = 0; lane < 12; ++lane ) {
      SCOPED_TRACE( lane );
      EXPECT_NE( laneRow( "Ethernet20", lane )[ "rx mW" ], "0.0000" );
      EXPECT_EQ( laneRow( "Ethernet21", lane )[ "rx mW" ] == "0.0000", lane == 1 );
   }
   // Each name has its own twelve lanes, no more.
   auto const ls = lines( host().statusLanes() );
   std::map< std::string, unsigned > count;
   for ( std::size_t i = 1; i < ls.size(); ++i ) ++count[ cells( ls[ 0 ], ls[ i ], laneTitles )[ "slot" ] ];
   EXPECT_EQ( count[ "Ethernet20" ], 12u );
   EXPECT_EQ( count[ "Ethernet21" ], 12u );
   // The table's lowest lane: the dark one is Ethernet21's.
   EXPECT_EQ( row( "Ethernet21" )[ "rx dBm" ], "dark" );
   EXPECT_NE( row( "Ethernet20" )[ "rx dBm" ], "dark" );
}

// ---------------------------------------------------------------- the lane view
// One line per lane, under the lane's interface: the lane's own power and
// bias as the JSON has them, its flags, and the alarms raised on it.
TEST_F( StatusOutput, TheLaneViewShowsEveryLaneWithItsInterfaceFlagsAndAlarms ) {
   VantrelHost::SwitchDesc sw;
   auto & q = sw.slots.emplace_back( slot( "Ethernet1", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   sw.slots.push_back( slot( "Ethernet2", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.push_back( slot( "Ethernet3", K::sfp ) );
   start( sw );
   host().runFor( 30 );
   auto st = statusOf< Xcvr::QsfpNewStatus >( host(), "Ethernet1" );
   ASSERT_TRUE( st );
   st->rxPowerIs( 2, 0.0002 );
   auto ls = st->laneStatus( "2" );
   ASSERT_TRUE( ls );
   auto f = ls->flagData();
   f.rxLos = true;
   f.rxPowerLowAlarm = true;
   f.rxPowerLowWarn = true;
   ls->flagDataIs( f );
   auto const j = json();
   std::string const intf = firstIntf( host(), "Ethernet1" );
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      SCOPED_TRACE( lane );
      auto l = laneRow( "Ethernet1", lane );
      EXPECT_EQ( l[ "interface" ], intf );
      double const rx = j[ "xcvrStatus" ][ "Ethernet1" ][ "rxPower" ][ std::to_string( lane ).c_str() ].GetDouble();
      EXPECT_EQ( l[ "rx mW" ], fmt::format( "{:.4f}", rx ) );
      EXPECT_NE( l[ "bias mA" ], "-" );
      EXPECT_EQ( l[ "fault" ], "no" );
      EXPECT_EQ( l[ "los" ], lane == 2 ? "rx" : "no" );
      EXPECT_EQ( l[ "alarms" ], lane == 2 ? "rxPowerLowAlarm,rxPowerLowWarn" : "none" );
   }
   EXPECT_EQ( laneRow( "Ethernet1", 2 )[ "rx mW" ], "0.0002" );
   EXPECT_EQ( laneRow( "Ethernet1", 2 )[ "rx dBm" ], "-36.99" );
   // The table shows the lowest lane.
   EXPECT_EQ( row( "Ethernet1" )[ "rx dBm" ], "-36.99" );
   EXPECT_EQ( laneRow( "Ethernet2", 0 )[ "interface" ], firstIntf( host(), "Ethernet2" ) );
   // An empty cage has no lanes to show.
   EXPECT_EQ( host().statusLanes().find( "Ethernet3" ), std::string::npos );
}

// A module of two interfaces: the lane view puts each lane under the
// interface it belongs to, and an error-disable of the second interface
// alone stops the module as one of the first would.
TEST_F( StatusOutput, AModuleOfTwoInterfacesShowsEachLaneUnderItsOwnAndStopsForEither ) {
   std::string const text = R"({ "slots": [
      { "name": "Ethernet1", "kind": "osfp", "lanes": 8, "interfaces": 2, "speed": 400, "maxPowerW": 15,
        "module": "modules/osfp-800g-2xdr4.hex" } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   start( *sw );
   host().runFor( 30 );
   ASSERT_EQ( row( "Ethernet1" )[ "usable" ], "yes" ) << row( "Ethernet1" )[ "condition" ];
   for ( unsigned lane = 0; lane < 8; ++lane ) {
      SCOPED_TRACE( lane );
      EXPECT_EQ( laneRow( "Ethernet1", lane )[ "interface" ], lane < 4 ? "Ethernet1/1" : "Ethernet1/5" );
   }
   auto cs = Vyr::ptrCast< Errdisable::CauseStatus >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrMisconfiguredCause" ) ) );
   ASSERT_TRUE( cs );
   cs->intfStatusIs( "Ethernet1/5", host().now() );
   auto const r = row( "Ethernet1" );
   EXPECT_EQ( r.at( "condition" ), "xcvrMisconfigured" );
   EXPECT_EQ( r.at( "usable" ), "no" );
   EXPECT_EQ( jsonCondition( "Ethernet1" ), std::vector< std::string >{ "xcvrMisconfigured" } );
}

// ---------------------------------------------------------------- names in the JSON
// The configuration state of a CMIS module's applications, its media type
// and the resolution states of its sanitized command-line values by name.
TEST_F( StatusOutput, JsonNamesTheCmisConfigurationStatesAndMediaType ) {
   VantrelHost::SwitchDesc sw;
   auto & d = sw.slots.emplace_back( slot( "Ethernet1", K::qsfpDd, "54-innolight-t-dp4cnh-n00.hex" ) );
   d.lanes = 8;
   d.maxPowerW = 12;
   start( sw );
   host().runFor( 30 );
   auto const j = json();
   auto const & x = j[ "xcvrStatus" ][ "Ethernet1" ];
   EXPECT_STREQ( x[ "cmisMediaType" ].GetString(), "mediaType400gDr4" );
   ASSERT_TRUE( x[ "applicationStatus" ].IsObject() );
   EXPECT_STREQ( x[ "applicationStatus" ][ "configState" ].GetString(), "noError" );
   EXPECT_STREQ( x[ "applicationStatus" ][ "configStateReason" ].GetString(), "configured" );
   EXPECT_TRUE( x[ "applicationStatus" ][ "configErrorCodes" ].IsObject() );
   auto const & cli = j[ "cmisCliConfig" ][ "Ethernet1" ];
   ASSERT_TRUE( cli.IsObject() );
   EXPECT_STREQ( cli[ "type" ].GetString(), "Moduvar::CmisCliConfig" );
   EXPECT_TRUE( cli[ "cmisFrequencyTuningCliConfig" ][ "state" ].IsString() );
   EXPECT_TRUE( cli[ "performanceMonitoringCliConfig" ][ "state" ].IsString() );
   EXPECT_TRUE( cli[ "coherentCliConfig" ][ "state" ].IsString() );
}

// ---------------------------------------------------------------- the host binary
struct Ran {
   int rc;
   std::string out, err;
};
// Runs the host binary from the top of the tree; stdout to out (a file
// name, or the text kept when empty).
Ran runHost( std::string const & args, std::string const & out = "" ) {
   std::string const base = ::testing::TempDir() + "/vantrel-status-" + std::to_string( ::getpid() );
   std::string const o = out.empty() ? base + ".out" : out, e = base + ".err";
   std::string const cmd = std::string( "cd " ) + VANTREL_SOURCE_DIR + " && " + VANTREL_HOST_BINARY + " " + args +
                           " > " + o + " 2> " + e;
   int const status = std::system( cmd.c_str() );
   auto slurp = []( std::string const & f ) {
      std::ifstream in( f );
      return std::string( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   };
   Ran r{ WIFEXITED( status ) ? WEXITSTATUS( status ) : -1, out.empty() ? slurp( o ) : "", slurp( e ) };
   if ( out.empty() ) std::remove( o.c_str() );
   std::remove( e.c_str() );
   return r;
}

// Every output the host writes, on a device that is full: exit 1 and the
// output named, as for a file that cannot be opened.
TEST( HostOutput, AWriteThatFailsIsAnErrorNamingTheOutput ) {
   if ( !std::ifstream( "/dev/full" ) ) GTEST_SKIP() << "no /dev/full";
   struct Case {
      char const * args;
      char const * out;  // where stdout goes
      char const * named;
   } const cases[] = {
      { "--syslog /dev/full", "/dev/null", "/dev/full" },
      { "--bus-log /dev/full", "/dev/null", "/dev/full" },
      { "--trace /dev/full", "/dev/null", "/dev/full" },
      { "", "/dev/full", "the standard output" },
      { "--status json", "/dev/full", "the standard output" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.args );
      // The mixed scenario logs within its first 3 s.
      auto const r = runHost( std::string( "--switch examples/mixed-scenario.json --run-for 5 " ) + c.args, c.out );
      EXPECT_EQ( r.rc, 1 ) << r.err;
      // The error where stdio still has it (a stream flushed at every
      // record, as the system log's is, has lost it by the end).
      EXPECT_NE( r.err.find( std::string( "vantrel-host: cannot write " ) + c.named + ": " ), std::string::npos )
         << r.err;
   }
   // The same runs to a device that takes them exit 0.
   auto const ok = runHost( "--switch examples/mixed-scenario.json --run-for 5 --syslog /dev/null --trace /dev/null",
                            "/dev/null" );
   EXPECT_EQ( ok.rc, 0 ) << ok.err;
}

// The table of every example fits a 160-column terminal, its units in
// its headers; at 120 s of the mixed scenario no row reads ok beside usable
// no, and none has no reason for not being usable.
TEST( HostOutput, TheTableOfEveryExampleFits160ColumnsAndSaysWhyAModuleIsNotUsable ) {
   for ( char const * sw : { "examples/switch.json", "examples/coherent.json", "examples/cli-config.json",
                             "examples/mbo.json", "examples/mixed-scenario.json" } ) {
      SCOPED_TRACE( sw );
      auto const r = runHost( std::string( "--switch " ) + sw + " --run-for 120" );
      ASSERT_EQ( r.rc, 0 ) << r.err;
      auto const ls = lines( r.out );
      ASSERT_GT( ls.size(), 2u );
      EXPECT_NE( ls[ 1 ].find( "temp C" ), std::string::npos ) << ls[ 1 ];
      EXPECT_NE( ls[ 1 ].find( "volt V" ), std::string::npos ) << ls[ 1 ];
      for ( auto const & l : ls ) EXPECT_LE( chars( l ), 160u ) << l;
      // The mixed scenario's table also fits while its mid-board cages are
      // empty beside its widest identities (the vendor and part number give
      // way), and late, when its silent modules' values are old and its
      // conditions many.
      if ( std::string( sw ) == "examples/mixed-scenario.json" ) {
         for ( char const * t : { "90", "300", "600" } ) {
            auto const at = runHost( std::string( "--switch " ) + sw + " --run-for " + t );
            ASSERT_EQ( at.rc, 0 ) << at.err;
            auto const late = lines( at.out );
            for ( auto const & l : late ) EXPECT_LE( chars( l ), 160u ) << t << " s: " << l;
            if ( std::string( t ) != "90" ) continue;
            // An empty mid-board cage's first condition and the count of
            // the rest, beside a vendor cut to make room.
            ASSERT_GT( late.size(), 2u );
            auto const mbo = std::find_if( late.begin(), late.end(),
                                           []( auto const & l ) { return l.rfind( "Ethernet22 ", 0 ) == 0; } );
            ASSERT_NE( mbo, late.end() );
            auto c = cells( late[ 1 ], *mbo );
            EXPECT_EQ( c[ "condition" ], "notInitialised,+1 more" ) << *mbo;
            EXPECT_EQ( c[ "vendor" ].back(), '~' ) << *mbo;
         }
      }
      for ( std::size_t i = 2; i + 1 < ls.size(); ++i ) {
         auto c = cells( ls[ 1 ], ls[ i ] );
         if ( c[ "usable" ] != "no" ) continue;
         EXPECT_FALSE( c[ "condition" ].empty() ) << ls[ i ];
         EXPECT_FALSE( has( c[ "condition" ], "ok" ) ) << ls[ i ];
      }
   }
}

// The vendor and part number give way as the slot names grow, no more than
// the 160 columns need, the one with more to spare first, and never below
// 8 characters or their title (the table is then wider): the titles stay
// whole and in line, the first condition whole, the other columns as they are.
TEST_F( StatusOutput, TheVendorAndPartNumberGiveWayToALongSlotNameDownToTheirFloors ) {
   struct Case {
      std::size_t nameChars;  // the second slot's name
      char const * vendor;
      char const * partNumber;
      std::size_t widest;  // the widest line
   } const cases[] = {
      { 18, "BRAMBLE OPTICS", "BO-OSFP800-2DR4", 160 },  // fits as it is
      { 22, "BRAMBLE OP~", "BO-OSFP800-2D~", 160 },      // both cut
      { 30, "BRAMBLE~", "BO-OSFP800~", 162 },            // both at their floors
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.nameChars );
      std::string const name = "Ethernet2-" + std::string( c.nameChars - 10, 'x' );
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
      auto & o = sw.slots.emplace_back( slot( name, K::osfp ) );
      o.module = VantrelHost::ModuleDesc{ exampleImage( "osfp-800g-2xdr4.hex" ) };
      o.lanes = 8;
      o.maxPowerW = 20;
      start( sw );
      host().runFor( 30 );
      ASSERT_TRUE( host().moduleTemperatureIs( "Ethernet1", 100 ) );
      host().runFor( 20 );
      auto const ls = lines( host().statusTable() );
      ASSERT_EQ( ls.size(), 3u );
      std::size_t widest = 0;
      for ( auto const & l : ls ) widest = std::max( widest, chars( l ) );
      EXPECT_EQ( widest, c.widest );
      auto const sfp = cells( ls[ 0 ], ls[ 1 ] );
      auto const osfp = cells( ls[ 0 ], ls[ 2 ] );
      EXPECT_EQ( sfp.at( "condition" ), "temperatureHighAlarm" );
      EXPECT_EQ( osfp.at( "vendor" ), c.vendor );
      EXPECT_EQ( osfp.at( "part number" ), c.partNumber );
      EXPECT_EQ( osfp.at( "media" ), "2x400GBASE-DR4" );
      EXPECT_EQ( osfp.at( "module" ), "ready 1 1" );
   }
}

// A 400ZR run without a frequency is error-disabled as misconfigured: the
// host shows it so, not usable.
TEST( HostOutput, A400zrWithoutAFrequencyIsMisconfiguredAndNotUsable ) {
   std::string const file = ::testing::TempDir() + "/vantrel-400zr-" + std::to_string( ::getpid() ) + ".json";
   std::ofstream( file ) << R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8, "maxPowerW": 20,
      "module": ")" << VANTREL_SOURCE_DIR << R"(/examples/modules/400zr-coherent.hex" } ] })";
   std::string const syslog = file + ".log";
   auto const r = runHost( "--switch " + file + " --run-for 30 --status json --syslog " + syslog );
   std::ifstream in( syslog );
   std::string const log( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   std::remove( file.c_str() );
   std::remove( syslog.c_str() );
   ASSERT_EQ( r.rc, 0 ) << r.err;
   EXPECT_NE( log.find( "TRANSCEIVER_FREQUENCY_MISCONFIGURED" ), std::string::npos ) << log;
   rapidjson::Document d;
   d.Parse( r.out.c_str() );
   ASSERT_FALSE( d.HasParseError() );
   auto const & v = d[ "slots" ][ "Ethernet1" ];
   std::vector< std::string > cond;
   for ( auto const & c : v[ "condition" ].GetArray() ) cond.push_back( c.GetString() );
   EXPECT_EQ( cond, std::vector< std::string >{ "xcvrMisconfigured" } );
   EXPECT_FALSE( v[ "usable" ].GetBool() );
}

// README names every top-level member of the status JSON.
TEST( HostOutput, TheReadmeNamesEveryTopLevelMemberOfTheJson ) {
   auto const r = runHost( "--switch examples/coherent.json --run-for 5 --status json" );
   ASSERT_EQ( r.rc, 0 ) << r.err;
   rapidjson::Document d;
   d.Parse( r.out.c_str() );
   ASSERT_FALSE( d.HasParseError() );
   std::ifstream in( std::string( VANTREL_SOURCE_DIR ) + "/README.md" );
   std::string const readme( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   auto const from = readme.find( "The JSON holds" );
   ASSERT_NE( from, std::string::npos );
   std::string const part = readme.substr( from, readme.find( "\n## ", from ) - from );
   for ( auto const & m : static_cast< rapidjson::Value const & >( d ).GetObject() ) {
      std::string const key = m.name.GetString();
      EXPECT_NE( part.find( "`" + key + "`" ), std::string::npos ) << key;
   }
}

} // namespace
} // namespace VantrelTest
