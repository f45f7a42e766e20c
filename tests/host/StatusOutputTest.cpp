// What the host prints of what the agent published, end to end: beside the
// transceiver state (the agent's verdict, as published) the table and the
// JSON show the cage's own presence, the controller's condition and the age
// of the DOM values, so that a module that stopped answering, that its
// controller gave up or that its slot cannot power never looks usable.
#include "HostFixture.h"
#include "ImageFiles.h"

#include "host/Json.h"
#include "Vantrel/mbo/MboControllerSm.h"
#include "sim/SlotAccess.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

std::vector< std::string > lines( std::string const & text ) {
   std::vector< std::string > out;
   std::istringstream in( text );
   for ( std::string l; std::getline( in, l ); ) out.push_back( l );
   return out;
}

// Characters (not bytes) of UTF-8 text.
std::size_t chars( std::string_view s ) {
   std::size_t n = 0;
   for ( unsigned char c : s ) n += ( c & 0xc0 ) != 0x80;
   return n;
}

// The cells of a table line: the text between the starts of the header's
// titles, in characters, trimmed.
std::map< std::string, std::string > cells( std::string const & header, std::string const & line ) {
   static char const * const titles[] = { "slot",   "kind",    "hw",     "presence",    "state",  "reason",
                                          "condition", "usable", "media", "vendor", "part number", "serial", "module",
                                          "apps",   "temp",    "volt",   "rx mW",       "rx dBm", "tx mW",
                                          "tx dBm", "bias mA", "dom age" };
   // Character offsets of each title in the header.
   std::vector< std::size_t > at;
   for ( auto const * t : titles ) {
      auto const b = header.find( std::string( "  " ) + t + " " ) != std::string::npos
                        ? header.find( std::string( "  " ) + t + " " ) + 2
                        : header.find( t );
      at.push_back( chars( header.substr( 0, b ) ) );
   }
   // The line by characters.
   std::vector< std::string > cs;
   for ( std::size_t i = 0; i < line.size(); ) {
      std::size_t n = 1;
      while ( i + n < line.size() && ( static_cast< unsigned char >( line[ i + n ] ) & 0xc0 ) == 0x80 ) ++n;
      cs.push_back( line.substr( i, n ) );
      i += n;
   }
   std::map< std::string, std::string > out;
   for ( std::size_t k = 0; k < at.size(); ++k ) {
      std::size_t const from = at[ k ], to = k + 1 < at.size() ? at[ k + 1 ] : cs.size();
      std::string cell;
      for ( std::size_t i = from; i < to && i < cs.size(); ++i ) cell += cs[ i ];
      // A cell starts at its title: the character before it is a blank.
      if ( from > 0 && from < cs.size() ) {
         EXPECT_EQ( cs[ from - 1 ], " " ) << titles[ k ] << " in " << line;
      }
      while ( !cell.empty() && cell.back() == ' ' ) cell.pop_back();
      out[ titles[ k ] ] = cell;
   }
   return out;
}

class StatusOutput : public HostTest {
 protected:
   // The table line of a slot, by its cells.
   std::map< std::string, std::string > row( std::string const & slot ) {
      auto const ls = lines( host().statusTable() );
      for ( std::size_t i = 1; i < ls.size(); ++i ) {
         if ( ls[ i ].rfind( slot + " ", 0 ) == 0 ) return cells( ls[ 0 ], ls[ i ] );
      }
      ADD_FAILURE() << "no line for " << slot;
      return {};
   }
   rapidjson::Document json() {
      rapidjson::Document d;
      d.Parse( host().statusJson().c_str() );
      EXPECT_FALSE( d.HasParseError() );
      return d;
   }
   std::vector< std::string > jsonCondition( std::string const & slot ) {
      auto d = json();
      std::vector< std::string > out;
      for ( auto const & c : d[ "slots" ][ slot.c_str() ][ "condition" ].GetArray() ) out.push_back( c.GetString() );
      return out;
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

bool has( std::string const & cell, std::string const & what ) {
   std::istringstream in( cell );
   for ( std::string c; std::getline( in, c, ',' ); ) {
      if ( c == what ) return true;
   }
   return false;
}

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
   EXPECT_EQ( before[ "hw" ], "present" );
   EXPECT_EQ( before[ "presence" ], "present" );
   EXPECT_EQ( before[ "condition" ], "ok" );
   EXPECT_EQ( before[ "usable" ], "yes" );
   EXPECT_NE( before[ "dom age" ], "-" );
   EXPECT_EQ( jsonCondition( "Ethernet1" ), std::vector< std::string >{ "ok" } );
   EXPECT_TRUE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );

   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 90 );
   if ( *c.logged ) {
      EXPECT_EQ( logs( c.logged ), 1u ) << c.logged;
   }
   auto after = row( "Ethernet1" );
   // The verdict stays the agent's; beside it the condition says what it is.
   EXPECT_EQ( after[ "hw" ], "present" );
   EXPECT_TRUE( has( after[ "condition" ], c.condition ) ) << after[ "condition" ];
   EXPECT_FALSE( has( after[ "condition" ], "ok" ) ) << after[ "condition" ];
   // Published enabled and usable, it never looks usable beside its condition.
   EXPECT_EQ( after[ "usable" ], "no" ) << after[ "state" ] << " " << after[ "reason" ];
   EXPECT_FALSE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );
   auto const cond = jsonCondition( "Ethernet1" );
   EXPECT_NE( std::find( cond.begin(), cond.end(), c.condition ), cond.end() );
   EXPECT_EQ( std::find( cond.begin(), cond.end(), "ok" ), cond.end() );
   // Values still shown are old, and say so.
   if ( after[ "dom age" ] != "-" && after[ "dom age" ] != "none" ) {
      EXPECT_GT( std::stod( after[ "dom age" ] ), 60.0 ) << after[ "dom age" ];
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
      // Behind the adapter of a CMIS cage, held faulty by the SFP controller
      // the adapter runs it with.
      Silent{ "sfpInSfpDd", K::sfpDd, "37-finisar-corp-ftlx8571d3bcl.hex", "", 2, 5, "faulty", "" },
      Silent{ "sfpInDsfp", K::dsfp, "37-finisar-corp-ftlx8571d3bcl.hex", "", 2, 5, "faulty", "" },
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
   EXPECT_EQ( r[ "dom age" ], "none" );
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
   EXPECT_EQ( r[ "hw" ], "present" );
   EXPECT_TRUE( has( r[ "condition" ], "noPower" ) ) << r[ "condition" ];
   EXPECT_FALSE( has( r[ "condition" ], "ok" ) ) << r[ "condition" ];
   auto const cond = jsonCondition( "Ethernet1" );
   EXPECT_NE( std::find( cond.begin(), cond.end(), "noPower" ), cond.end() );
   // Its published state stays the agent's; refused, it is not usable.
   EXPECT_EQ( r[ "usable" ], "no" ) << r[ "state" ] << " " << r[ "reason" ];
   EXPECT_FALSE( json()[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, StatusOfAnUnpoweredModule,
   ::testing::Values( Unpowered{ "qsfp5WIn3W5", K::qsfp, "qsfp28-100g-er4-class7.hex", 4, 3.5 },
                      Unpowered{ "cmisIn2W", K::qsfpDd, "qsfpdd-400g-dr4.hex", 8, 2 },
                      Unpowered{ "sfp10gBaseTIn1W", K::sfp, "sfp-10gbase-t.hex", 1, 1 } ),
   []( ::testing::TestParamInfo< Unpowered > const & i ) { return std::string( i.param.what ); } );

// ---------------------------------------------------------------- every condition beside the verdict
// A module in service, then one thing its status says of it, read at once
// (before any controller acts on it): the condition it shows, and whether
// the module still looks usable. What stops a module (faulty, unresponsive,
// its own fault, overheating, not initialised, no longer in the cage, a
// verdict other than enabled as usable) shows it not usable; what only
// informs (old DOM values, failed SMBus transfers) leaves it usable.
struct Said {
   char const * what;
   char const * slot;  // E1 an SFP, E2 a QSFP, E3 a CMIS module
   std::function< void( VantrelHost::Host & ) > change;
   char const * condition;  // the condition the slot shows ("" none)
   bool usable;
};

class StatusOfWhatTheStatusSays : public StatusOutput, public ::testing::WithParamInterface< Said > {};

TEST_P( StatusOfWhatTheStatusSays, ShowsTheConditionAndWhetherTheModuleIsUsable ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "E1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & q = sw.slots.emplace_back( slot( "E2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   auto & d = sw.slots.emplace_back( slot( "E3", K::qsfpDd, "54-innolight-t-dp4cnh-n00.hex" ) );
   d.lanes = 8;
   d.maxPowerW = 12;
   start( sw );
   host().runFor( 30 );
   ASSERT_EQ( row( c.slot )[ "condition" ], "ok" );
   ASSERT_EQ( row( c.slot )[ "usable" ], "yes" );
   c.change( host() );
   auto const r = row( c.slot );
   EXPECT_EQ( r.at( "condition" ), c.condition ) << c.what;
   EXPECT_EQ( r.at( "usable" ), c.usable ? "yes" : "no" ) << c.what;
   auto const j = json();
   auto const & v = j[ "slots" ][ c.slot ];
   std::string cond;
   for ( auto const & x : v[ "condition" ].GetArray() ) cond += ( cond.empty() ? "" : "," ) + std::string( x.GetString() );
   EXPECT_EQ( cond, c.condition ) << c.what;
   EXPECT_EQ( v[ "usable" ].GetBool(), c.usable ) << c.what;
}

template< typename S >
Vyr::Ptr< S > statusOf( VantrelHost::Host & h, char const * slot ) {
   return Vyr::ptrCast< S >( h.xcvrStatusDir()->entityPtr( slot ) );
}

INSTANTIATE_TEST_SUITE_P(
   Conditions, StatusOfWhatTheStatusSays,
   ::testing::Values(
      Said{ "cmisFaulty", "E3",
            []( auto & h ) { statusOf< Xcvr::CmisStatus >( h, "E3" )->faultyIs( true ); }, "faulty", false },
      Said{ "cmisUnresponsive", "E3",
            []( auto & h ) { statusOf< Xcvr::CmisStatus >( h, "E3" )->unresponsiveToSmbusIs( true ); },
            "unresponsive", false },
      Said{ "cmisModuleFault", "E3",
            []( auto & h ) {
               statusOf< Xcvr::CmisStatus >( h, "E3" )->moduleStateIs(
                  static_cast< std::uint8_t >( Xcvr::CmisModuleState::moduleFault ) );
            },
            "moduleFault", false },
      Said{ "cmisOverheating", "E3",
            []( auto & h ) { statusOf< Xcvr::CmisStatus >( h, "E3" )->overheatingIs( true ); }, "overheating",
            false },
      Said{ "qsfpOverheating", "E2",
            []( auto & h ) { statusOf< Xcvr::QsfpNewStatus >( h, "E2" )->xcvrOverheatingIs( true ); },
            "overheating", false },
      Said{ "qsfpNotInitialised", "E2",
            []( auto & h ) { statusOf< Xcvr::QsfpNewStatus >( h, "E2" )->initCompleteIs( false ); },
            "notInitialised", false },
      Said{ "qsfpSmbusFailing", "E2",
            []( auto & h ) {
               auto st = statusOf< Xcvr::QsfpNewStatus >( h, "E2" );
               auto stats = st->xcvrStats();
               stats.smbusFailCount = 1;
               stats.lastSmbusFail = h.now();
               st->xcvrStatsIs( stats );
            },
            "smbusFailing", true },
      Said{ "sfpDomStale", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->lastDomUpdateTimeIs( h.now() - 21 ); },
            "domStale", true },
      Said{ "sfpDomNotYetStale", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->lastDomUpdateTimeIs( h.now() - 19 ); },
            "ok", true },
      // The module gone from its cage while the status still describes it
      // as before (the agent has not taken the removal in yet).
      Said{ "cageEmptied", "E1",
            []( auto & h ) {
               auto st = statusOf< Xcvr::SfpNewStatus >( h, "E1" );
               auto const state = st->xcvrState();
               h.removeModule( "E1" );
               st->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
               st->xcvrStateIs( state );
            },
            "cageEmpty", false },
      Said{ "disabledAsUsable", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 0, 3 } ); }, "ok", false },
      Said{ "enabledAsUnusable", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 1, 5 } ); }, "ok", false },
      Said{ "enabledWithoutItsChecksumChecked", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 1, 11 } ); }, "ok", true } ),
   []( ::testing::TestParamInfo< Said > const & i ) { return std::string( i.param.what ); } );

// Before a module's first DOM reading every monitor column shows "-" (not
// measured), whatever the module declares: its controller publishes what
// each reading holds, monitors the module leaves undeclared among them, so
// none of them is claimed missing until a reading lacked it. A module that
// declares no monitors at all shows none throughout.
TEST_F( StatusOutput, BeforeTheFirstReadingEveryMonitorIsNotMeasured ) {
   VantrelHost::SwitchDesc sw;
   auto cmis = [ & ]( char const * name, char const * image, double watts ) {
      auto & s = sw.slots.emplace_back( slot( name, K::qsfpDd ) );
      s.module = VantrelHost::ModuleDesc{ exampleImage( image ) };
      s.lanes = 8;
      s.maxPowerW = watts;
   };
   cmis( "E1", "qsfpdd-400g-cr8-2m.hex", 20 );  // passive copper: no monitors
   cmis( "E2", "400zr-coherent.hex", 20 );      // in low power, not read yet
   cmis( "E3", "qsfpdd-400g-dr4.hex", 0 );      // refused: never read
   auto & q = sw.slots.emplace_back( slot( "E4", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   start( sw );
   char const * const monitors[] = { "temp", "volt", "rx mW", "rx dBm", "tx mW", "tx dBm", "bias mA", "dom age" };
   auto expectAll = [ & ]( char const * name, char const * mark ) {
      auto r = row( name );
      ASSERT_EQ( r[ "presence" ], "present" ) << name;
      for ( char const * col : monitors ) EXPECT_EQ( r[ col ], mark ) << name << " " << col;
   };
   host().runFor( 3 );
   expectAll( "E1", "none" );
   expectAll( "E2", "-" );
   expectAll( "E3", "-" );
   // The QSFP module is identified, its first DOM poll is due later.
   host().runFor( 5 );
   expectAll( "E4", "-" );
   // In the JSON what no reading measured yet is null, not 0.
   {
      auto const j = json();
      auto const & q4 = j[ "xcvrStatus" ][ "E4" ];
      for ( char const * f : { "temperature", "voltage", "lastDomUpdateTime" } ) {
         EXPECT_TRUE( q4[ f ].IsNull() ) << f;
      }
      for ( char const * f : { "rxPower", "txPower", "txBias" } ) {
         ASSERT_TRUE( q4[ f ].IsObject() ) << f;
         for ( auto const & lane : q4[ f ].GetObject() ) EXPECT_TRUE( lane.value.IsNull() ) << f;
      }
      EXPECT_TRUE( j[ "slots" ][ "E4" ][ "domAge" ].IsNull() );
   }
   host().runFor( 22 );
   // Read, every lane of the module shows its reading, each under its own
   // lane number.
   {
      auto const j = json();
      auto const & q4 = j[ "xcvrStatus" ][ "E4" ];
      for ( char const * f : { "rxPower", "txPower", "txBias" } ) {
         ASSERT_TRUE( q4[ f ].IsObject() ) << f;
         std::vector< std::string > lanes;
         for ( auto const & lane : q4[ f ].GetObject() ) {
            lanes.emplace_back( lane.name.GetString() );
            EXPECT_TRUE( lane.value.IsNumber() ) << f << " " << lanes.back();
         }
         EXPECT_EQ( lanes, ( std::vector< std::string >{ "0", "1", "2", "3" } ) ) << f;
      }
   }
   expectAll( "E1", "none" );
   expectAll( "E3", "-" );
   auto r = row( "E4" );
   // The QSFP module declares neither temperature nor supply voltage
   // monitoring, and its readings hold both.
   EXPECT_TRUE( std::regex_match( r[ "temp" ], std::regex( "[0-9]+\\.[0-9]" ) ) ) << r[ "temp" ];
   EXPECT_TRUE( std::regex_match( r[ "volt" ], std::regex( "3\\.[0-9]{2}" ) ) ) << r[ "volt" ];
}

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
      auto const shown = r.at( "presence" ) + " " + r.at( "condition" ) + " " + r.at( "usable" );
      if ( seen.empty() || seen.back() != shown ) seen.push_back( shown );
      host().runFor( 0.001 );
   }
   EXPECT_EQ( seen, ( std::vector< std::string >{ "present notInitialised no", "present ok yes" } ) );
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
      EXPECT_EQ( r[ "hw" ], "present" ) << slot;
      EXPECT_EQ( r[ "presence" ], "absent" ) << slot;
      EXPECT_EQ( r[ "condition" ], "notIdentified" ) << slot;
      EXPECT_EQ( r[ "vendor" ], "" ) << slot;
      auto d = json();
      EXPECT_STREQ( d[ "slots" ][ slot ][ "hardwarePresence" ].GetString(), "present" );
   }
   auto empty = row( "Ethernet3" );
   EXPECT_EQ( empty[ "hw" ], "absent" );
   EXPECT_EQ( empty[ "presence" ], "absent" );
   EXPECT_EQ( empty[ "condition" ], "" );
   // The damaged image's checksum error is logged once per completed read:
   // the first, and one for each retry of the fault budget, then no more.
   host().runFor( 200 );
   std::size_t const logged = logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" );
   EXPECT_GT( logged, 1u );
   host().runFor( 200 );
   EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), logged );
}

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
   EXPECT_EQ( rows[ "Ethernet4" ][ "module" ], "ready" );
   EXPECT_EQ( rows[ "Ethernet1" ][ "module" ], "n/a" );
   // The JSON keeps the published value.
   auto j = json();
   EXPECT_STREQ( j[ "xcvrStatus" ][ "Ethernet4" ][ "mediaType" ].GetString(), "mediaType400gDr4" );
   // An absent mid-board slot: no identity, nothing measured or named.
   auto & mbo = rows[ "Ethernet5" ];
   EXPECT_EQ( mbo[ "presence" ], "absent" );
   for ( char const * col : { "media", "vendor", "part number", "serial", "module", "temp", "rx mW", "dom age" } ) {
      EXPECT_EQ( mbo[ col ], "" ) << col;
   }
   // Every module here has its monitors read.
   for ( auto & [ name, r ] : rows ) {
      if ( name == "Ethernet5" ) continue;
      for ( char const * col : { "temp", "volt", "rx mW", "rx dBm", "tx mW", "tx dBm", "bias mA", "dom age" } ) {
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
   EXPECT_EQ( r[ "rx mW" ], "0.0041" );
   EXPECT_EQ( r[ "rx dBm" ], "-23.87" );
   EXPECT_EQ( r[ "tx mW" ], "0.0000" );
   EXPECT_EQ( r[ "tx dBm" ], "-inf" );
   EXPECT_EQ( r[ "bias mA" ], "6.25" );
   EXPECT_EQ( r[ "volt" ], "3.30" );

   // Before its first DOM read a module shows "-": not measured.
   st->lastDomUpdateTimeIs( 0.0 );
   r = row( "Ethernet1" );
   for ( char const * col : { "temp", "volt", "rx mW", "rx dBm", "tx mW", "tx dBm", "bias mA", "dom age" } ) {
      EXPECT_EQ( r[ col ], "-" ) << col;
   }
   // A module without monitors says so.
   VantrelHost::SwitchDesc copper;
   copper.slots.push_back( slot( "Ethernet1", K::sfp, "01-amphenol-571540007.hex" ) );
   start( copper );
   host().runFor( 5 );
   r = row( "Ethernet1" );
   for ( char const * col : { "temp", "volt", "rx mW", "bias mA", "dom age" } ) EXPECT_EQ( r[ col ], "none" ) << col;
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


// A mid-board module, whose controller publishes no transceiver state and
// whose status names only the board maker: both of its names show the state
// derived from the status the controller publishes, the module's own vendor,
// part number and serial number, and whether it is usable as its controller
// holds it: not while it is brought up (again), taken out of service or
// given up.
TEST_F( StatusOutput, AMidBoardModuleShowsItsStateIdentityAndWhetherItIsUsable ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "mbo";
   VantrelHost::SlotDesc s;
   s.name = "Mbo1";
   s.kind = VantrelHost::SlotKind::mbo;
   VantrelHost::MboDesc m;
   m.family = 2;  // 24 channels, twelve a name
   std::vector< unsigned > lo, hi;
   for ( unsigned i = 0; i < 12; ++i ) {
      lo.push_back( i );
      hi.push_back( 12 + i );
   }
   m.names.push_back( { "Ethernet20", lo, 3, 100 } );
   m.names.push_back( { "Ethernet21", hi, 3, 100 } );
   s.mbo = m;
   sw.slots.push_back( s );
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
      EXPECT_EQ( r[ "state" ], "disabled" );
      EXPECT_EQ( r[ "reason" ], "notPresent" );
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
      EXPECT_EQ( r[ "state" ], "enabled" );
      EXPECT_EQ( r[ "reason" ], "usable" );
      EXPECT_EQ( r[ "condition" ], "ok" );
      EXPECT_EQ( r[ "usable" ], "yes" );
      EXPECT_EQ( r[ "vendor" ], "SIMOPTICS" );
      EXPECT_EQ( r[ "part number" ], "Finisar300m" );
      EXPECT_EQ( r[ "serial" ], "MBO80X81" );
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
      EXPECT_EQ( row( n )[ "reason" ], "usable" ) << "the module is the same; the state says so";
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
      EXPECT_EQ( r[ "presence" ], "present" );
      EXPECT_EQ( r[ "state" ], "enabled" );
      EXPECT_EQ( r[ "usable" ], "no" );
      EXPECT_TRUE( hasCondition( n, "faulty" ) );
      EXPECT_FALSE( hasCondition( n, "notInitialised" ) ) << "given up, not being brought up";
      EXPECT_FALSE( usable( n ) );
   }
}

} // namespace
} // namespace VantrelTest
