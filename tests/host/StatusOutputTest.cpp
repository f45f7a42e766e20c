// What the host prints of what the agent published, end to end: beside the
// transceiver state (the agent's verdict, as published) the table and the
// JSON show the cage's own presence, the controller's condition and the age
// of the DOM values, so that a module that stopped answering, that its
// controller gave up or that its slot cannot power never looks usable.
#include "HostFixture.h"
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
std::vector< char const * > const tableTitles = { "slot",   "kind",   "state",  "condition", "usable",
                                                   "media",  "vendor", "part number", "module", "temp C",
                                                   "volt V", "rx dBm", "tx dBm",      "age" };
std::vector< char const * > const laneTitles = { "slot",    "lane", "interface", "rx mW", "rx dBm", "tx mW",
                                                 "tx dBm",  "bias mA", "los",    "fault", "cdr",    "alarms" };

std::map< std::string, std::string > cells( std::string const & header, std::string const & line,
                                            std::vector< char const * > const & titles = tableTitles ) {
   // Character offsets of each title in the header.
   std::vector< std::size_t > at;
   for ( auto const * t : titles ) {
      EXPECT_NE( header.find( t ), std::string::npos ) << t << " in " << header;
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
   // The lane view's line of a slot's lane, by its cells.
   std::map< std::string, std::string > laneRow( std::string const & slot, unsigned lane ) {
      auto const ls = lines( host().statusLanes() );
      for ( std::size_t i = 1; i < ls.size(); ++i ) {
         auto c = cells( ls[ 0 ], ls[ i ], laneTitles );
         if ( c[ "slot" ] == slot && c[ "lane" ] == std::to_string( lane ) ) return c;
      }
      ADD_FAILURE() << "no lane " << lane << " for " << slot;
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

// The interface on lane 0 of a slot.
std::string firstIntf( VantrelHost::Host & h, char const * slot ) {
   auto const c = h.xcvrConfigDir()->xcvrConfig( slot ).value_or( nullptr );
   if ( auto sfp = Vyr::ptrCast< Xcvr::SfpConfig >( c ) ) return sfp->intfName( 0 ).value_or( "" );
   if ( auto qsfp = Vyr::ptrCast< Xcvr::QsfpConfig >( c ) ) return qsfp->intfName( 0 ).value_or( "" );
   if ( auto cmis = Vyr::ptrCast< Xcvr::CmisConfig >( c ) ) return cmis->intfName( 0 ).value_or( "" );
   return {};
}

// Error-disables the slot's lane-0 interface in the cause status the root
// object names.
void errDisable( VantrelHost::Host & h, char const * cause, char const * slot ) {
   auto const & o = h.rootObjects().at( cause );
   auto cs = Vyr::ptrCast< Errdisable::CauseStatus >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( o ) );
   ASSERT_TRUE( cs ) << cause;
   std::string const intf = firstIntf( h, slot );
   ASSERT_FALSE( intf.empty() ) << slot;
   cs->intfStatusIs( intf, h.now() );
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
      // An SFP status carries the mark too: marked, the module stops,
      // whether or not its interfaces were error-disabled with it.
      Said{ "sfpOverheating", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrOverheatingIs( true ); }, "overheating",
            false },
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
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 0, 3 } ); }, "disabledByAgent",
            false },
      Said{ "enabledAsUnusable", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 1, 5 } ); }, "unusableByAgent",
            false },
      Said{ "noStateDerivedYet", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 0, 0 } ); }, "stateNotDerived",
            false },
      // Any error-disable cause on the module's interfaces stops it, by the
      // cause's name (power and heat by the names they always had).
      Said{ "cmisErrDisabled", "E3", []( auto & h ) { errDisable( h, "xcvrDisableCause", "E3" ); }, "xcvrDisable",
            false },
      Said{ "cmisMisconfigured", "E3", []( auto & h ) { errDisable( h, "xcvrMisconfiguredCause", "E3" ); },
            "xcvrMisconfigured", false },
      Said{ "sfpWithoutPower", "E1", []( auto & h ) { errDisable( h, "xcvrPowerUnsupportedCause", "E1" ); },
            "noPower", false },
      Said{ "qsfpOverheatDisabled", "E2", []( auto & h ) { errDisable( h, "overheatCauseStatus", "E2" ); },
            "overheatDisabled", false },
      Said{ "aCauseOfAnotherName", "E2",
            []( auto & h ) {
               h.rootObjectIs( "someOtherCause",
                               Vyr::Ptr< Vyr::PtrInterface >( Vyr::make< Errdisable::CauseStatus >( "linkFlap" ) ) );
               errDisable( h, "someOtherCause", "E2" );
            },
            "linkFlap", false },
      Said{ "enabledWithoutItsChecksumChecked", "E1",
            []( auto & h ) { statusOf< Xcvr::SfpNewStatus >( h, "E1" )->xcvrStateIs( { 1, 11 } ); }, "ok", true } ),
   []( ::testing::TestParamInfo< Said > const & i ) { return std::string( i.param.what ); } );

// A module its temperature sensor marked overheating, then taken out: the
// mark stays on the status of the module gone, and the empty cage shows no
// condition for it.
TEST_F( StatusOutput, AnOverheatingModuleTakenOutLeavesNoConditionBehind ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "E1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & q = sw.slots.emplace_back( slot( "E2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   start( sw );
   host().runFor( 30 );
   statusOf< Xcvr::SfpNewStatus >( host(), "E1" )->xcvrOverheatingIs( true );
   statusOf< Xcvr::QsfpNewStatus >( host(), "E2" )->xcvrOverheatingIs( true );
   for ( auto const * s : { "E1", "E2" } ) {
      EXPECT_EQ( row( s )[ "condition" ], "overheating" ) << s;
      ASSERT_TRUE( host().removeModule( s ) ) << s;
   }
   host().runFor( 5 );
   EXPECT_TRUE( statusOf< Xcvr::SfpNewStatus >( host(), "E1" )->xcvrOverheating() );
   for ( auto const * s : { "E1", "E2" } ) {
      EXPECT_EQ( row( s )[ "condition" ], "" ) << s;
      EXPECT_TRUE( jsonCondition( s ).empty() ) << s;
   }
}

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
   char const * const monitors[] = { "temp C", "volt V", "rx dBm", "tx dBm", "age" };
   auto expectAll = [ & ]( char const * name, char const * mark ) {
      auto r = row( name );
      ASSERT_NE( r[ "usable" ], "" ) << name << ": published present";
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
   EXPECT_TRUE( std::regex_match( r[ "temp C" ], std::regex( "[0-9]+\\.[0-9]" ) ) ) << r[ "temp C" ];
   EXPECT_TRUE( std::regex_match( r[ "volt V" ], std::regex( "3\\.[0-9]{2}" ) ) ) << r[ "volt V" ];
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


// A switch of one mid-board slot, Mbo1, whose 24-channel module carries two
// names, Ethernet20 on channels 0-11 and Ethernet21 on 12-23, each of three
// 100G interfaces.
VantrelHost::SwitchDesc twoNameMboSwitch() {
   VantrelHost::SwitchDesc sw;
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
   return sw;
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
// run through the host binary, below.)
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

// ---------------------------------------------------------------- labels
// A module the cage holds and the agent has not published yet is being
// brought up, not refused; one the command line takes as removed says so.
// Neither reads as a damaged module, and neither is usable.
TEST_F( StatusOutput, AModuleBeingBroughtUpOrForcedRemovedHasItsOwnCondition ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp ) );
   auto & q = sw.slots.emplace_back( slot( "Ethernet2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   start( sw );
   host().runFor( 30 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ), &err ) ) << err;
   std::vector< std::string > seen;
   for ( int i = 0; i < 100; ++i ) {
      host().runFor( 0.1 );
      auto const r = row( "Ethernet1" );
      auto const shown = r.at( "state" ) + " " + r.at( "condition" ) + " " + r.at( "usable" );
      if ( seen.empty() || seen.back() != shown ) seen.push_back( shown );
   }
   EXPECT_EQ( seen, ( std::vector< std::string >{ "notPresent bringingUp ", "usable ok yes" } ) );

   // Taken as removed by the command line, which names the slot by its
   // lane-0 interface.
   auto cliDir = Vyr::ptrCast< Xcvr::XcvrConfigCliDir >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrConfigCliDir" ) ) );
   ASSERT_TRUE( cliDir );
   auto cli = Vyr::make< Xcvr::XcvrConfigCli >( firstIntf( host(), "Ethernet2" ) );
   cli->forceModuleRemovedIs( true );
   cliDir->entityIs( cli );
   host().runFor( 10 );
   auto r = row( "Ethernet2" );
   EXPECT_EQ( r[ "condition" ], "forcedRemoved" );
   EXPECT_NE( r[ "usable" ], "yes" );
   EXPECT_EQ( jsonCondition( "Ethernet2" ), std::vector< std::string >{ "forcedRemoved" } );
}

// A cage of lanes is named on the command line by its lane-0 interface
// (SLOT/1): a module taken as removed there from the start reads so all
// along, never as one being brought up or not identified, and once given
// back it is brought up as after an insertion.
TEST_F( StatusOutput, AModuleForcedRemovedInACageOfLanesSaysSoFromTheStart ) {
   std::string const text = R"({ "slots": [
      { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8, "maxPowerW": 12, "module": "modules/qsfpdd-400g-dr4.hex" },
      { "name": "Ethernet2", "kind": "qsfp", "lanes": 4, "maxPowerW": 5, "module": "modules/qsfp28-100g-sr4.hex" } ],
      "xcvrConfigCli": { "Ethernet1/1": { "forceModuleRemoved": true },
                         "Ethernet2/1": { "forceModuleRemovedChanges": 1, "forceModuleRemoved": true } },
      "events": [ { "at": 30, "xcvrConfigCli": { "Ethernet1/1": { "forceModuleRemoved": false } } } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   start( *sw );
   while ( host().now() < 29.5 ) {
      host().runFor( 0.5 );
      for ( char const * s : { "Ethernet1", "Ethernet2" } ) {
         auto const r = row( s );
         ASSERT_EQ( r.at( "condition" ), "forcedRemoved" ) << s << " at " << host().now();
         EXPECT_NE( r.at( "usable" ), "yes" ) << s;
      }
   }
   EXPECT_EQ( jsonCondition( "Ethernet1" ), std::vector< std::string >{ "forcedRemoved" } );
   // Given back at 30 s.
   host().runFor( 1.5 );
   EXPECT_EQ( row( "Ethernet1" ).at( "condition" ), "bringingUp" );
   host().runFor( 20 );
   EXPECT_EQ( row( "Ethernet1" ).at( "condition" ), "ok" );
}

// Every kind's controller takes its time to publish a good module, at the
// agent's start and after an insertion: a CFP2 module in a slot that also
// runs CFP2-DCO modules (5 s of warm-up) the longest. Until then each is
// being brought up, never shown as a module the agent does not take.
TEST_F( StatusOutput, AGoodModuleOfEveryKindIsBroughtUpUntilPublishedNeverNotIdentified ) {
   std::string const text = R"({ "slots": [
      { "name": "Ethernet1", "kind": "cfp2", "lanes": 4, "maxPowerW": 12, "capabilities": "cfp2",
        "module": "modules/cfp2-100g-sr4.cfp2" },
      { "name": "Ethernet2", "kind": "cfp2", "lanes": 4, "maxPowerW": 12, "capabilities": "cfp2,cfp2Dco",
        "module": "modules/cfp2-100g-sr4.cfp2" },
      { "name": "Ethernet3", "kind": "qsfp", "lanes": 4, "maxPowerW": 3.5,
        "module": "modules/sff-db/45-innolight-tr-vc13t-n00.hex" },
      { "name": "Ethernet4", "kind": "qsfpDd", "lanes": 8, "maxPowerW": 12,
        "module": "modules/sff-db/54-innolight-t-dp4cnh-n00.hex" },
      { "name": "Ethernet5", "kind": "sfp", "module": "modules/sff-db/37-finisar-corp-ftlx8571d3bcl.hex" },
      { "name": "Ethernet6", "kind": "cfp2", "lanes": 4, "maxPowerW": 12, "capabilities": "cfp2,cfp2Dco" },
      { "name": "Ethernet7", "kind": "qsfp", "lanes": 4, "maxPowerW": 3.5 },
      { "name": "Mbo1", "kind": "mbo",
        "mbo": { "family": "AvagoAFBRXXRxyZ", "deviceIds": [ 80, 81 ],
                 "transceivers": [ { "name": "Ethernet10", "channels": [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 ],
                                     "interfaces": 3, "speed": 100 } ] } } ] })";
   std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", examples, &err );
   ASSERT_TRUE( sw ) << err;
   start( *sw );
   // What each row shows, each change once.
   std::map< std::string, std::vector< std::string > > seen;
   auto watch = [ & ]( std::vector< std::string > const & slots, double span ) {
      for ( double t = 0; t < span; t += 0.25 ) {
         host().runFor( 0.25 );
         for ( auto const & s : slots ) {
            auto const r = row( s );
            auto const shown = r.at( "condition" ) + " " + r.at( "usable" );
            auto & v = seen[ s ];
            if ( v.empty() || v.back() != shown ) v.push_back( shown );
         }
      }
   };
   std::vector< std::string > const atStart = { "Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4", "Ethernet5",
                                                "Ethernet10" };
   watch( atStart, 30 );
   for ( auto const & s : { "Ethernet6", "Ethernet7" } ) {
      std::string const image = std::string( s ) == "Ethernet6" ? "/modules/cfp2-100g-sr4.cfp2"
                                                                : "/modules/sff-db/45-innolight-tr-vc13t-n00.hex";
      ASSERT_TRUE( host().insertModule( s, examples + image, &err ) ) << err;
   }
   watch( { "Ethernet6", "Ethernet7" }, 30 );
   // (A QSFP module's extra reset on a good signal, a mid-board module
   // published before it is warm, show it not initialised for a while.)
   EXPECT_EQ( seen.size(), 8u );
   for ( auto const & [ s, v ] : seen ) {
      SCOPED_TRACE( s );
      ASSERT_FALSE( v.empty() );
      EXPECT_EQ( v.front(), "bringingUp " );
      EXPECT_EQ( v.back(), "ok yes" );
      for ( auto const & x : v ) EXPECT_EQ( x.find( "notIdentified" ), std::string::npos ) << x;
   }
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
