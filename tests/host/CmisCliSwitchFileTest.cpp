// The raw command-line configuration of a switch file, end to end: the host
// sets it at start and in timed events, the CMIS slot's sanitizer publishes
// it, the slot reactor turns it into its operation and the operation reaches
// the module over the bus.
#include "CaseName.h"
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "host/CliConfig.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

#include <algorithm>

namespace VantrelTest {
namespace {

std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples";

VantrelHost::SwitchDesc parse( std::string const & text, std::string * error = nullptr ) {
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "cli.json", examples, &err );
   if ( error ) *error = err;
   if ( !sw ) {
      ADD_FAILURE() << err;
      return {};
   }
   return *sw;
}

std::size_t traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

// A byte the host wrote to the module's page.
bool wrote( VantrelHost::Host & h, unsigned page, unsigned offset, std::uint8_t mask, std::uint8_t value ) {
   unsigned selected = 0;
   bool found = false;
   for ( auto const & [ id, a ] : h.accelerators() ) {
      for ( auto const & e : a->log() ) {
         if ( !e.write || e.data.empty() ) continue;
         if ( e.offset == 127 ) {
            selected = e.data[ 0 ];
            continue;
         }
         if ( selected != page || offset < e.offset || offset >= e.offset + e.data.size() ) continue;
         found = found || ( e.data[ offset - e.offset ] & mask ) == value;
      }
   }
   return found;
}

class CmisCliSwitchFile : public HostTest {
 protected:
   // A 400ZR module in a QSDP-DD cage, with the file's command-line sections
   // (text inside the top-level object) and events.
   VantrelHost::Host & run( std::string const & sections, std::string const & events = "",
                            std::string const & image = "modules/400zr-coherent.hex" ) {
      std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8,
                                                "maxPowerW": 25, "module": ")" + image + R"(" } ])" +
                               ( sections.empty() ? "" : ", " + sections ) + R"(, "events": [ )" + events + " ] }";
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 2 );
      tuneLasers_ = text.find( "tuningConfig" ) == std::string::npos;
      auto & h = start( parse( text ) );
      // The coherent data path is initialized, and the transmitter pass the
      // bring-up left to the monitor done, by then.
      h.runFor( 70 );
      return h;
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() ).osfpCtrlSm( "Ethernet1" );
   }
   void clearBus() {
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
   }
};

TEST_F( CmisCliSwitchFile, SectionsAtStartAreInPlaceBeforeTheAgentLooks ) {
   auto & h = run( R"("xgc": { "txDisabledIntf": { "Ethernet1/1": true },
                              "txPowerConfig": { "Ethernet1/1": { "targetPower": -9.5 } } },
                      "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig": { "valid": true,
                                                                                    "overrideApplied": true } } },
                      "phyCliCoherentConfig": { "Ethernet1/1": { "fecEncoding": 7 } })" );
   auto const c = ctrl();
   ASSERT_TRUE( c );
   auto const cli = c->cmisConfigCli();
   EXPECT_EQ( cli->laneTransmitOutputDisableMap(), 0x01 );
   EXPECT_TRUE( cli->cmisPrgOutputPowerCliConfig().valid );
   EXPECT_TRUE( cli->rxAutoSquelchConfig().valid );
   EXPECT_EQ( cli->coherentCliConfig().state, Xcvr::ResolvedConfigState::resolvedConfigValid );
   EXPECT_GE( traced( "O-FEC config not supported, configuring C-FEC" ), 1u ) << "the setting was read";
   EXPECT_TRUE( h.xgc()->txDisabledIntf( Quilo::IntfId( "Ethernet1/1" ) ).value_or( false ) );
   // The transmitter of the disabled interface is off in the module.
   auto & m = dynamic_cast< Sim::CmisModule & >( *h.slotHardware( "Ethernet1" )->module() );
   EXPECT_TRUE( m.peek( 0x50, 0, 0x10, 130 ) & 0x01 );
}

// One change of a raw input at run time: the operation the slot reactor
// queues for it, and where that operation writes the module, the byte.
struct ChangeCase {
   char const * name;
   char const * atStart;  // sections in place before it
   char const * change;   // the timed event's section
   char const * operation;  // empty: none queued, the trace says what happened
   char const * trace = "";
   int page = -1;
   unsigned offset = 0;
   std::uint8_t mask = 0, value = 0;
};
void PrintTo( ChangeCase const & c, std::ostream * os ) { *os << c.name; }
class CmisCliChange : public CmisCliSwitchFile, public ::testing::WithParamInterface< ChangeCase > {};

TEST_P( CmisCliChange, AChangeAtRunTimeReachesTheSlotReactorAsItsOperation ) {
   auto const & c = GetParam();
   auto & h = run( c.atStart, std::string( R"({ "at": 80, )" ) + c.change + " }" );
   ASSERT_TRUE( ctrl() );
   auto const before = traced( std::string( "Ethernet1 Osfp transition to " ) + c.operation );
   clearBus();
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 90 );
   EXPECT_EQ( h.eventFailures(), 0u );
   if ( *c.operation ) {
      EXPECT_GE( traced( std::string( "Ethernet1 Osfp transition to " ) + c.operation ), 1u )
         << "before the change: " << before;
   }
   if ( *c.trace ) {
      EXPECT_GE( traced( c.trace ), 1u ) << c.trace;
   }
   if ( c.page >= 0 ) {
      EXPECT_TRUE( wrote( h, static_cast< unsigned >( c.page ), c.offset, c.mask, c.value ) )
         << "page " << std::hex << c.page << " byte " << std::dec << c.offset;
   }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisCliChange,
   ::testing::Values(
      ChangeCase{ "XgcTransmitDisable", "", R"("xgc": { "txDisabledIntf": { "Ethernet1/1": true } })",
                  "txOutputDisableChange", "", 0x10, 130, 0x01, 0x01 },
      ChangeCase{ "XgcTransmitEnableAgain", R"("xgc": { "txDisabledIntf": { "Ethernet1/1": true } })",
                  R"("xgc": { "txDisabledIntf": { "Ethernet1/1": null } })", "txOutputDisableChange", "", 0x10,
                  130, 0x01, 0x00 },
      // These reach the reactor's handler; whether it queues an operation
      // depends on the module (what it runs already, what it offers).
      // From the module's lowest power to its highest.
      ChangeCase{ "XgcOutputPower", R"("xgc": { "txPowerConfig": { "Ethernet1/1": { "targetPower": -40 } } })",
                  R"("xgc": { "txPowerConfig": { "Ethernet1/1": { "targetPower": 40 } } })", "txOutputPowerChange" },
      ChangeCase{ "XgcFrequency", "", R"("xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193100000 } } })",
                  "frequencyTuningChange" },
      ChangeCase{ "XgcDomThresholdOverride", R"("xgc": { "domThresholdOverride": { "all": { "rxPower":
                    { "highAlarm": 3, "lowAlarm": -20, "highWarn": 2, "lowWarn": -18 } } } })",
                  R"("xgc": { "domThresholdOverrideEnabled": true })", "domThresholdChange" },
      ChangeCase{ "CliForceModuleRemoved", "", R"("xcvrConfigCli": { "Ethernet1/1": { "forceModuleRemoved": true } })",
                  "modulePresenceChange" },
      ChangeCase{ "CliEepromDump", "", R"("xcvrConfigCli": { "Ethernet1/1": { "idEepromDumpRequestTime": 40 } })",
                  "idpromDump" },
      ChangeCase{ "CliSignalTuning", "", R"("xcvrConfigCli": { "Ethernet1/1": { "overrideTuning": true,
                    "slotTuningParams": { "0": { "rxOutputAmplitude": { "valid": true, "value": 1 } } } } })",
                  "tuningChange" },
      ChangeCase{ "CliAutoSquelch", "", R"("xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                    { "valid": true, "autoSquelchEnabled": true, "overrideApplied": true } } })",
                  "", "Ethernet1 handleRxAutoSquelchConfig," },
      ChangeCase{ "CliFecDegrade", "", R"("xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                    { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } })",
                  "", "Ethernet1 handleFecDegradeConfig," },
      // The module offers C-FEC only: an O-FEC setting resolves to what it
      // runs already, and nothing is queued.
      ChangeCase{ "PhyCoherentFec", "", R"("phyCliCoherentConfig": { "Ethernet1/1": { "fecEncoding": 7 } })",
                  "", "O-FEC config not supported, configuring C-FEC" } ),
   caseName< ChangeCase > );

// A command-line value equal to the largest the module advertises is in
// range: published and written without the override switch. Here the
// receiver output pre-cursor of lane 0 (page 01h byte 162 bit 3, largest
// code 7 in byte 154 bits 3-0).
TEST_F( CmisCliSwitchFile, ATuningValueAtTheModulesLargestIsAppliedWithoutTheOverride ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 154 - 128 ] = 0x07;
   p1[ 162 - 128 ] = static_cast< std::uint8_t >( p1[ 162 - 128 ] | 0x08 );
   fixChecksum( p1, 130, 255 );
   auto const image = writeImage( img, "400zr-pre-cursor-7.hex" );
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "slotTuningParams":
                              { "0": { "rxOutputPreEmphasis": { "valid": true, "value": 7 } } } } } })",
                   image );
   ASSERT_TRUE( ctrl() );
   clearBus();
   h.runUntil( 90 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const v = ctrl()->cmisConfigCli()->slotTuningParams( 0 );
   ASSERT_TRUE( v );
   EXPECT_EQ( v->rxOutputPreEmphasis, 7 );
   EXPECT_TRUE( wrote( h, 0x10, 162, 0x0F, 0x07 ) ) << "lane 0's pre-cursor target";
}

TEST_F( CmisCliSwitchFile, AnInterfacesCommandLineCanBeWithdrawnAndComeBack ) {
   auto & h = run( R"("xcvrConfigCli": { "Ethernet1/1": { "modulePowerIgnore": true } })",
                   R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": null } },
                      { "at": 85, "xcvrConfigCli": { "Ethernet1/1": { "modulePowerIgnore": true } } })" );
   auto const cli = ctrl()->cmisConfigCli();
   EXPECT_TRUE( cli->modulePowerIgnore() );
   h.runUntil( 82 );
   EXPECT_FALSE( cli->modulePowerIgnore() );
   h.runUntil( 87 );
   EXPECT_TRUE( cli->modulePowerIgnore() );
}

// The reader refuses what the entities do not have, with the line.
struct RefusalCase {
   char const * name;
   char const * member;  // a top-level member
   char const * why;
};
void PrintTo( RefusalCase const & c, std::ostream * os ) { *os << c.name; }
class CmisCliRefusal : public ::testing::TestWithParam< RefusalCase > {};

TEST_P( CmisCliRefusal, TheFileIsRefusedWithItsLine ) {
   auto const & c = GetParam();
   std::string const text = std::string( "{ \"slots\": [],\n" ) + c.member + "\n}";
   std::string err;
   EXPECT_FALSE( VantrelHost::parseSwitchText( text, "cli.json", examples, &err ) );
   EXPECT_NE( err.find( "cli.json:2: " ), std::string::npos ) << err;
   EXPECT_NE( err.find( c.why ), std::string::npos ) << err;
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisCliRefusal,
   ::testing::Values(
      RefusalCase{ "UnknownXgcMember", R"("xgc": { "txDisabled": {} })", "unknown xgc member \"txDisabled\"" },
      RefusalCase{ "UnknownCliMember", R"("xcvrConfigCli": { "Ethernet1/1": { "bogus": 1 } })",
                   "unknown xcvrConfigCli member \"bogus\"" },
      RefusalCase{ "WrongType", R"("xcvrConfigCli": { "Ethernet1/1": { "forceModuleRemoved": 1 } })",
                   "\"forceModuleRemoved\" must be a boolean" },
      RefusalCase{ "AFraction", R"("xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 1.5 } } })",
                   "\"frequency\" must be a whole number" },
      RefusalCase{ "OutOfRange", R"("phyCliCoherentConfig": { "Ethernet1/1": { "fecEncoding": 300 } })",
                   "\"fecEncoding\" is out of range" },
      RefusalCase{ "ABadLane", R"("xcvrConfigCli": { "Ethernet1/1": { "applicationOverride": { "x": {} } } })",
                   "must be a lane number" },
      RefusalCase{ "ABadLaneRemoved", R"("xcvrConfigCli": { "Ethernet1/1": { "slotTuningParams": { "x": null } } })",
                   "must be a lane number" },
      RefusalCase{ "AnUnknownSide", R"("xcvrConfigCli": { "Ethernet1/1": { "testPatternConfig": { "up": {} } } })",
                   "unknown test-pattern side" },
      RefusalCase{ "ALoopbackModeOutOfRange",
                   R"("xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": { "mediaLoopback": { "0": 257 } } } })",
                   "a loopback mode is a whole number" },
      RefusalCase{ "ALoopbackModeNotANumber",
                   R"("xcvrConfigCli": { "Ethernet1/1": { "cmisLoopbackConfig": { "hostLoopback": { "0": "in" } } } })",
                   "a loopback mode must be a number" },
      RefusalCase{ "ANestedUnknownMember",
                   R"("lineSystemCliConfig": { "Port1": { "booster": { "enable": true } } })",
                   "unknown \"booster\" member \"enable\"" },
      RefusalCase{ "InAnEvent", R"("events": [ { "at": 1, "xcvrCmisCdbCli": { "Ethernet1": { "fw": 1 } } } ])",
                   "unknown xcvrCmisCdbCli member \"fw\"" },
      RefusalCase{ "TwoActions", R"("events": [ { "at": 1, "xgc": {}, "xcvrConfigCli": {} } ])",
                   "an event takes one action" } ),
   caseName< RefusalCase > );

// The example switch file runs as written.
TEST_F( CmisCliSwitchFile, TheExampleRunsAsWritten ) {
   std::string err;
   auto sw = VantrelHost::loadSwitchFile( examples + "/cli-config.json", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 90 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const c = dynamic_cast< Moduvar::ModuvarAgentSm & >( *h.rootSm() ).osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( c );
   EXPECT_EQ( c->cmisConfigCli()->laneTransmitOutputDisableMap(), 0x00 ) << "enabled again at 60 s";
   EXPECT_EQ( c->cmisConfigCli()->coherentCliConfig().state, Xcvr::ResolvedConfigState::resolvedConfigValid );
}

// A change counter goes before the value it counts, whatever the order of
// the text: an SFP's controller takes the forced removal only when the count
// says the operator changed it.
TEST_F( HostTest, AChangeCounterIsSetBeforeTheValueItCountsWhateverTheOrder ) {
   for ( char const * members : { R"("forceModuleRemoved": true, "forceModuleRemovedChanges": 1)",
                                  R"("forceModuleRemovedChanges": 1, "forceModuleRemoved": true)" } ) {
      std::string const text =
         R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp", "maxPowerW": 1.5,
                           "module": "modules/sff-db/37-finisar-corp-ftlx8571d3bcl.hex" } ],
              "events": [ { "at": 40, "xcvrConfigCli": { "Ethernet1": { )" +
         std::string( members ) + " } } } ] }";
      auto & h = start( parse( text ) );
      h.runFor( 30 );
      auto st = Vyr::ptrCast< Xcvr::SfpNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet1" ) );
      ASSERT_TRUE( st );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent ) << members;
      h.runUntil( 45 );
      EXPECT_EQ( h.eventFailures(), 0u );
      EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent ) << members;
   }
}

} // namespace
} // namespace VantrelTest
