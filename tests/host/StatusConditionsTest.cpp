// What the host prints beside the agent's verdict, end to end: the
// condition each thing a module's status says of it gives the slot, and
// whether the module still looks usable with it; the condition of a module
// being brought up, or taken as removed by the command line; and the monitor
// columns before a module's first DOM reading.
#include "HostFixture.h"
#include "StatusOutput.h"

#include "host/SwitchFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// A switch of an SFP in E1 and a QSFP in E2, both modules in service once
// started.
VantrelHost::SwitchDesc sfpAndQsfp() {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "E1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & q = sw.slots.emplace_back( slot( "E2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   return sw;
}

// One SMBus transfer of the QSFP module failed just now.
void oneFailedTransfer( VantrelHost::Host & h, char const * slot ) {
   auto st = statusOf< Xcvr::QsfpNewStatus >( h, slot );
   auto stats = st->xcvrStats();
   stats.smbusFailCount = 1;
   stats.lastSmbusFail = h.now();
   st->xcvrStatsIs( stats );
}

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
   auto sw = sfpAndQsfp();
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
            []( auto & h ) { oneFailedTransfer( h, "E2" ); },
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

// Beside a condition that only informs, the one that stops the module comes
// first in the table, so that the count of what does not fit never hides
// it; the JSON keeps the order they were found in.
TEST_F( StatusOutput, TheTableNamesWhatStopsAModuleBeforeWhatOnlyInforms ) {
   VantrelHost::SwitchDesc sw;
   auto & q = sw.slots.emplace_back( slot( "E2", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
   q.lanes = 4;
   q.maxPowerW = 3.5;
   start( sw );
   host().runFor( 30 );
   oneFailedTransfer( host(), "E2" );
   errDisable( host(), "xcvrDisableCause", "E2" );
   EXPECT_EQ( row( "E2" )[ "condition" ], "xcvrDisable,smbusFailing" );
   EXPECT_EQ( row( "E2" )[ "usable" ], "no" );
   EXPECT_EQ( jsonCondition( "E2" ), ( std::vector< std::string >{ "smbusFailing", "xcvrDisable" } ) );
}

// Old DOM values and failed transfers are found before the agent's own
// verdict: the table still names the verdict first, the JSON after them.
TEST_F( StatusOutput, TheTableNamesTheVerdictBeforeOldValuesAndFailedTransfers ) {
   auto sw = sfpAndQsfp();
   start( sw );
   host().runFor( 30 );
   auto sfp = statusOf< Xcvr::SfpNewStatus >( host(), "E1" );
   sfp->lastDomUpdateTimeIs( host().now() - 21 );
   sfp->xcvrStateIs( { 0, 3 } );
   oneFailedTransfer( host(), "E2" );
   statusOf< Xcvr::QsfpNewStatus >( host(), "E2" )->xcvrStateIs( { 0, 3 } );
   EXPECT_EQ( row( "E1" )[ "condition" ], "disabledByAgent,domStale" );
   EXPECT_EQ( row( "E2" )[ "condition" ], "disabledByAgent,smbusFailing" );
   EXPECT_EQ( jsonCondition( "E1" ), ( std::vector< std::string >{ "domStale", "disabledByAgent" } ) );
   EXPECT_EQ( jsonCondition( "E2" ), ( std::vector< std::string >{ "smbusFailing", "disabledByAgent" } ) );
}

// A module its temperature sensor marked overheating, then taken out: the
// mark stays on the status of the module gone, and the empty cage shows no
// condition for it.
TEST_F( StatusOutput, AnOverheatingModuleTakenOutLeavesNoConditionBehind ) {
   auto sw = sfpAndQsfp();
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

} // namespace
} // namespace VantrelTest
