// The switch file's mid-board module, temperature configuration and
// temperature events: what is taken, what is refused with its line, and the
// examples that use them.
#include "HostFixture.h"

namespace VantrelTest {
namespace {

std::string examples() { return std::string( VANTREL_SOURCE_DIR ) + "/examples"; }

std::optional< VantrelHost::SwitchDesc > parse( std::string const & text, std::string * err ) {
   err->clear();
   return VantrelHost::parseSwitchText( text, "f.json", examples(), err );
}

std::string mboSlot( std::string const & mbo ) {
   return R"({ "slots": [ { "name": "Mbo1", "kind": "mbo", "mbo": )" + mbo + " } ] }";
}

std::string twelve( unsigned from ) {
   std::string s = "[";
   for ( unsigned i = 0; i < 12; ++i ) s += ( i ? ", " : " " ) + std::to_string( from + i );
   return s + " ]";
}

TEST( MboSwitchFile, AModuleIsReadWithItsNamesAndChannels ) {
   std::string err;
   auto sw = parse( mboSlot( R"({ "family": "Finisar300m", "deviceIds": [ 96, 97 ], "temperature": 55,
        "transceivers": [ { "name": "Ethernet20", "channels": )" + twelve( 0 ) + R"(, "interfaces": 3, "speed": 100 },
                          { "name": "Ethernet21", "channels": )" + twelve( 12 ) + R"( } ] })" ),
                    &err );
   ASSERT_TRUE( sw ) << err;
   auto const & m = *sw->slots.at( 0 ).mbo;
   EXPECT_EQ( m.family, 2u );
   EXPECT_EQ( m.txDevice, 96u );
   EXPECT_EQ( m.rxDevice, 97u );
   EXPECT_EQ( m.temperature, 55.0 );
   ASSERT_EQ( m.names.size(), 2u );
   ASSERT_FALSE( m.names[ 1 ].channels.empty() );
   EXPECT_EQ( m.names[ 1 ].channels.front(), 12u );
   EXPECT_EQ( m.names[ 0 ].interfaces, 3u );
   // Without transceivers: one, named after the slot, on every channel.
   sw = parse( mboSlot( R"({ "family": 1 })" ), &err );
   ASSERT_TRUE( sw ) << err;
   ASSERT_EQ( sw->slots.at( 0 ).mbo->names.size(), 1u );
   EXPECT_EQ( sw->slots.at( 0 ).mbo->names[ 0 ].name, "Mbo1" );
   EXPECT_EQ( sw->slots.at( 0 ).mbo->names[ 0 ].channels.size(), 12u );
}

TEST( MboSwitchFile, BadModulesAreRefusedWithTheirLine ) {
   struct Case {
      std::string text;
      char const * error;
   } const cases[] = {
      { mboSlot( R"({ "family": "Avago" })" ),
        "f.json:1: unknown mid-board family 'Avago' (AvagoAFBRXXRxyZ, FBOxD1xSL1Lxx, Finisar300m or 0..2)" },
      { mboSlot( R"({ "family": 3 })" ), "f.json:1: \"family\" is out of range (0 to 2)" },
      { mboSlot( R"({ "deviceIds": [ 80 ] })" ), "f.json:1: \"deviceIds\" takes two device ids (transmitter, receiver)" },
      { mboSlot( R"({ "deviceIds": [ 80, 80 ] })" ), "f.json:1: \"deviceIds\": the two devices need two ids" },
      { mboSlot( R"({ "deviceIds": [ 80, 256 ] })" ), "f.json:1: \"deviceIds\" entry is out of range (0 to 255)" },
      { mboSlot( R"({ "lanes": 4 })" ), "f.json:1: unknown mid-board member \"lanes\"" },
      { mboSlot( R"({ "transceivers": [] })" ), "f.json:1: a mid-board module carries one or two transceivers" },
      { mboSlot( R"({ "transceivers": [ { "name": "E1", "channels": [ 0, 1 ] } ] })" ),
        "f.json:1: channel 2 of the 12 the family has is carried by no lane" },
      { mboSlot( R"({ "transceivers": [ { "name": "E1", "channels": [ 0, 0 ] } ] })" ),
        "f.json:1: channel 0 is carried twice" },
      { mboSlot( R"({ "transceivers": [ { "name": "E1", "channels": [ 12 ] } ] })" ),
        "f.json:1: \"channels\" entry is out of range (0 to 11)" },
      { mboSlot( R"({ "transceivers": [ { "channels": [ 0 ] } ] })" ), "f.json:1: a transceiver needs a \"name\"" },
      { mboSlot( R"({ "transceivers": [ { "name": "E1", "channels": )" + twelve( 0 ) + R"(, "interfaces": 5 } ] })" ),
        "f.json:1: transceiver E1: 12 lanes do not split into 5 interfaces" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp", "mbo": {} } ] })", "f.json:1: only mid-board slots take \"mbo\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp" }, { "name": "Mbo1", "kind": "mbo", "mbo":
           { "transceivers": [ { "name": "E1", "channels": )" + twelve( 0 ) + R"( } ] } } ] })",
        "f.json:1: transceiver 'E1' is named twice" },
      { R"({ "slots": [ { "name": "Mbo1", "kind": "mbo", "mbo": {} } ], "events": [ { "at": 1, "insert": "Mbo1",
           "module": "modules/osfp-800g-2xdr4.hex" } ] })",
        "f.json:1: slot Mbo1 is a mid-board slot: its module is on the board" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( parse( c.text, &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( MboSwitchFile, TemperatureConfigurationAndEvents ) {
   std::string err;
   auto sw = parse( R"({ "temperature": { "errDisableOnOverheat": true, "lenientDelay": 90000,
        "criticalThreshold": 70, "targetTemperature": 40, "limits": { "E1": 60 } },
      "slots": [ { "name": "E1", "kind": "sfp" } ],
      "events": [ { "at": 5, "temperature": "E1", "celsius": -20.5 } ] })",
                    &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_TRUE( sw->temperature.errDisableOnOverheat );
   EXPECT_EQ( sw->temperature.lenientDelay.value_or( 0 ), 90000.0 ) << "the agent judges the delay";
   EXPECT_EQ( sw->temperature.criticalThreshold, 70.0 );
   ASSERT_EQ( sw->temperature.limits.size(), 1u );
   EXPECT_EQ( sw->events.at( 0 ).action, VantrelHost::EventDesc::Action::temperature );
   EXPECT_EQ( sw->events.at( 0 ).celsius, -20.5 );
   struct Case {
      std::string text;
      char const * error;
   } const cases[] = {
      { R"({ "temperature": { "errDisableOnOverheat": 1 } })", "f.json:1: \"errDisableOnOverheat\" must be a boolean" },
      { R"({ "temperature": { "limit": 1 } })", "f.json:1: unknown temperature member \"limit\"" },
      { R"({ "temperature": { "limits": { "E1": 300 } } })", "f.json:1: the limit of E1 is out of range (-40 to 200)" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp" } ], "events": [ { "at": 5, "temperature": "E1" } ] })",
        "f.json:1: a temperature event needs \"celsius\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "sfp" } ], "events": [ { "at": 5, "remove": "E1", "celsius": 3 } ] })",
        "f.json:1: only a temperature event takes \"celsius\"" },
   };
   for ( auto const & c : cases ) {
      EXPECT_FALSE( parse( c.text, &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( MboSwitchFile, TheExamplesLoad ) {
   for ( char const * f : { "/switch.json", "/mbo.json" } ) {
      std::string err;
      auto sw = VantrelHost::loadSwitchFile( examples() + f, &err );
      ASSERT_TRUE( sw ) << err;
      bool mbo = false;
      for ( auto const & s : sw->slots ) mbo = mbo || s.mbo.has_value();
      EXPECT_TRUE( mbo ) << f;
   }
}

// The mid-board example end to end: every transceiver of both modules in
// service with a line and a sensor of its own; the module heated past its
// limit is marked overheating and error-disabled, and cooled it is cleared.
TEST_F( HostTest, TheMidBoardExampleRunsAndShowsEveryTransceiver ) {
   std::string err;
   auto sw = VantrelHost::loadSwitchFile( examples() + "/mbo.json", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 100 );
   auto table = h.statusTable();
   for ( char const * n : { "Ethernet10 ", "Ethernet20 ", "Ethernet21 " } ) {
      EXPECT_NE( table.find( std::string( "\n" ) + n ), std::string::npos ) << n << "\n" << table;
   }
   EXPECT_EQ( table.find( "\nMbo1 " ), std::string::npos ) << "a mid-board slot shows as its transceivers";
   auto mbo = Vyr::ptrCast< Xcvr::MboNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet10" ) );
   ASSERT_TRUE( mbo );
   EXPECT_TRUE( mbo->xcvrOverheating() ) << "95 degrees C from 40 s on, 30 s lenient";
   EXPECT_TRUE( h.overheatCauseStatus()->intfStatus( "Ethernet10/1" ).has_value() );
   auto const json = h.statusJson();
   for ( char const * n : { "DomTemperatureSensorEthernet1\"", "DomTemperatureSensorEthernet10\"",
                            "DomTemperatureSensorEthernet20\"", "DomTemperatureSensorEthernet21\"" } ) {
      EXPECT_NE( json.find( n ), std::string::npos ) << n;
   }
   h.runFor( 40 );  // cooled at 120 s
   EXPECT_FALSE( mbo->xcvrOverheating() );
   auto e21 = Vyr::ptrCast< Xcvr::MboNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet21" ) );
   auto e20 = Vyr::ptrCast< Xcvr::MboNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet20" ) );
   EXPECT_TRUE( e21->warm() );
   EXPECT_TRUE( e20->warm() );
   EXPECT_TRUE( h.xcvrWarmAt().has_value() );
}

} // namespace
} // namespace VantrelTest
