// The command line of CFP2 slots, end to end: the switch file's global and
// per-interface command-line sections reach the CFP2 controller (media-type
// override) and the performance-monitoring sanitizers of a CFP2-DCO module;
// the operational mode of the run-time configuration puts the slot into
// diagnostics mode and takes it out again.
#include "Cfp2Fixture.h"


#include "sim/Cfp2Module.h"
#include "sim/SlotHardware.h"
#include "Vantrel/cfp2/Cfp2CliConfigSanitizerSm.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

#include <algorithm>

namespace VantrelTest {
namespace {

using S = Moduvar::Cfp2CtrlState;
using Pm = Xcvr::PerformanceMonitoringConfigState;

std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples";

std::size_t traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

// Where the first trace line holding text was captured (npos: none).
std::size_t tracedAt( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   auto const it =
      std::find_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   return it == c.end() ? std::string::npos : static_cast< std::size_t >( it - c.begin() );
}

class Cfp2CliConfigTest : public Cfp2HostTest {
 protected:
   // One CFP2 slot of four lanes (slot text without its braces), with the
   // file's command-line sections and events.
   VantrelHost::Host & run( std::string const & slot, std::string const & sections, std::string const & events ) {
      std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "cfp2", "lanes": 4, )" + slot + " } ]" +
                               ( sections.empty() ? "" : ", " + sections ) + R"(, "events": [ )" + events + " ] }";
      std::string err;
      auto sw = VantrelHost::parseSwitchText( text, "cfp2-cli.json", examples, &err );
      EXPECT_TRUE( sw ) << err;
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "Cfp2MsaMis", 5 );
      return start( sw ? *sw : VantrelHost::SwitchDesc{} );
   }
   VantrelHost::Host & runDco( std::string const & sections, std::string const & events,
                               std::string const & interfaces = "1" ) {
      return run( R"("capabilities": "cfp2Dco", "interfaces": )" + interfaces +
                     R"(, "module": "modules/cfp2-dco.cfp2")",
                  sections, events );
   }
   // The two places the sanitizers publish: the module's performance-
   // monitoring status (none: the module has none) and the controller's
   // sanitized configuration.
   std::optional< std::uint8_t > statusState() {
      auto const & pm = st()->performanceMonitoringStatus();
      return pm ? std::optional< std::uint8_t >( pm->performanceMonitoringConfiguration() ) : std::nullopt;
   }
   std::optional< Pm > cliState() {
      auto const & c = sm()->cfp2CliConfig();
      return c ? std::optional< Pm >( c->performanceMonitoringCliConfig() ) : std::nullopt;
   }
   bool perInterfaceSanitizer() {
      auto const & s = sm()->cfp2CliConfigSanitizerSm();
      return s && s->cfp2CliPerfMonConfigSanitizerSm();
   }
   std::optional< Vyr::Seconds > runUntilState( S s, Vyr::Seconds limit ) {
      Vyr::Seconds const end = host().now() + limit;
      while ( host().now() < end ) {
         if ( sm() && sm()->ctrlState() == s ) return host().now();
         host().runFor( 0.005 );
      }
      return std::nullopt;
   }
};

// ---------------------------------------------------------------- performance monitoring
// The lane-0 interface's entry drives both places: enabled 1, cleared 2,
// removed 2 with the per-interface sanitizer gone, added again 1.
TEST_F( Cfp2CliConfigTest, APerformanceMonitoringEntryOfTheLane0InterfaceIsSanitized ) {
   runDco( R"("xgc": { "performanceMonitoringConfig": { "Ethernet1/1": { "enabled": true } } })",
           R"({ "at": 20, "xgc": { "performanceMonitoringConfig": { "Ethernet1/1": { "enabled": false } } } },
              { "at": 30, "xgc": { "performanceMonitoringConfig": { "Ethernet1/1": null } } },
              { "at": 40, "xgc": { "performanceMonitoringConfig": { "Ethernet1/1": { "enabled": true } } } })" );
   // Before the hand-off there is nothing to sanitize.
   ASSERT_TRUE( runUntilState( S::warmup, 5 ) );
   EXPECT_FALSE( sm()->cfp2CliConfig() );
   EXPECT_FALSE( sm()->cfp2CliConfigSanitizerSm() );
   EXPECT_FALSE( st()->performanceMonitoringStatus() );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   struct Step {
      Vyr::Seconds until;
      std::uint8_t status;
      Pm cli;
      bool child;
   };
   for ( auto const & s : { Step{ 19, 1, Pm::enabled, true }, Step{ 29, 2, Pm::disabled, true },
                            Step{ 39, 2, Pm::disabled, false }, Step{ 49, 1, Pm::enabled, true } } ) {
      SCOPED_TRACE( s.until );
      host().runFor( s.until - host().now() );
      EXPECT_EQ( statusState(), s.status );
      EXPECT_EQ( cliState(), s.cli );
      EXPECT_EQ( perInterfaceSanitizer(), s.child );
   }
   EXPECT_EQ( sm()->ctrlState(), S::cfp2DcoMode );
   EXPECT_EQ( traced( "performanceMonitoringConfig does not exist, stop cfp2CliPerfMonConfigSanitizerSm" ), 1u );
   // The status JSON carries both.
   auto const json = host().statusJson();
   EXPECT_EQ( jsonAt( json, { "cfp2CliConfig", "Ethernet1", "performanceMonitoringCliConfig" } ), R"("enabled")" );
   EXPECT_EQ( jsonAt( json, { "xcvrStatus", "Ethernet1", "performanceMonitoringStatus",
                              "performanceMonitoringConfiguration" } ),
              "1" );
}

// Only the lane-0 interface carries the module's configuration: entries of
// the others, added or changed, change nothing.
TEST_F( Cfp2CliConfigTest, AnEntryOfAnotherInterfaceChangesNothing ) {
   runDco( "", R"({ "at": 20, "xgc": { "performanceMonitoringConfig": { "Ethernet1/2": { "enabled": true } } } },
                  { "at": 30, "xgc": { "performanceMonitoringConfig": { "Ethernet1/3": { "enabled": false } } } })",
           "4" );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   host().runFor( 1 );
   // No entry for the lane-0 interface: disabled, without a per-interface
   // sanitizer.
   EXPECT_EQ( statusState(), 2 );
   EXPECT_EQ( cliState(), Pm::disabled );
   Vyr::TraceSink::instance().clearCaptured();
   host().runFor( 20 );
   EXPECT_EQ( statusState(), 2 );
   EXPECT_EQ( cliState(), Pm::disabled );
   EXPECT_FALSE( perInterfaceSanitizer() );
   EXPECT_EQ( traced( "performanceMonitoringConfig" ), 0u );
}

// The stop of the hand-off (the module pulled) keeps the sanitized
// configuration, the module's performance-monitoring status and the
// sanitizer; the next start keeps them too.
TEST_F( Cfp2CliConfigTest, TheSanitizersOutliveARemovalAndAreKeptByTheNextStart ) {
   runDco( R"("xgc": { "performanceMonitoringConfig": { "Ethernet1/1": { "enabled": true } } })",
           R"({ "at": 15, "remove": "Ethernet1" },
              { "at": 18, "xgc": { "performanceMonitoringConfig": { "Ethernet1/1": { "enabled": false } } } },
              { "at": 20, "insert": "Ethernet1", "module": "modules/cfp2-dco.cfp2" })" );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   auto const cli = sm()->cfp2CliConfig();
   auto const sanitizer = sm()->cfp2CliConfigSanitizerSm();
   auto const pm = st()->performanceMonitoringStatus();
   ASSERT_TRUE( cli && sanitizer && pm );
   host().runFor( 17 - host().now() );
   EXPECT_EQ( sm()->ctrlState(), S::notPresent );
   EXPECT_EQ( sm()->cfp2CliConfig(), cli );
   EXPECT_EQ( sm()->cfp2CliConfigSanitizerSm(), sanitizer );
   EXPECT_EQ( st()->performanceMonitoringStatus(), pm );
   // A change while the module is out is still followed.
   host().runFor( 1.5 );
   EXPECT_EQ( cliState(), Pm::disabled );
   EXPECT_EQ( statusState(), 2 );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   EXPECT_EQ( sm()->cfp2CliConfig(), cli );
   EXPECT_EQ( sm()->cfp2CliConfigSanitizerSm(), sanitizer );
   EXPECT_EQ( st()->performanceMonitoringStatus(), pm );
   EXPECT_EQ( cliState(), Pm::disabled );
}

// A module without a performance-monitoring status: the configuration is
// ignored (0, no per-interface sanitizer); the status appearing and going
// re-runs the pass.
TEST( Cfp2CliConfigSanitizer, FollowsThePerformanceMonitoringStatusOfTheModule ) {
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "Cfp2MsaMis", 5 );
   Vyr::TraceSink::instance().clearCaptured();
   auto status = Vyr::make< Xcvr::Cfp2NewStatus >( "Ethernet1" );
   status->hasNotificationActiveIs( true );
   auto config = Vyr::make< Xcvr::Cfp2Config >( "Ethernet1" );
   config->intfNameIs( 0, "Ethernet1/1" );
   config->intfNameIs( 1, "Ethernet1/2" );
   auto xgc = Vyr::make< Xcvr::Xgc >( "xgc" );
   xgc->hasNotificationActiveIs( true );
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( true );
   auto cli = Moduvar::cfp2CliConfigFactory( "Ethernet1" );
   auto sanitizer = Moduvar::cfp2CliConfigSanitizerSmFactory( status, config, xgc, cli );
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::notApplicable );
   EXPECT_FALSE( sanitizer->cfp2CliPerfMonConfigSanitizerSm() );
   EXPECT_EQ( traced( "Ethernet1 module does not support performance-monitoring, so performanceMonitoringConfig "
                      "changes ignored." ),
              1u );
   // A change of the entry is ignored too.
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( false );
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( true );
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::notApplicable );
   status->performanceMonitoringStatusIs( "Ethernet1" );
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::enabled );
   EXPECT_EQ( status->performanceMonitoringStatus()->performanceMonitoringConfiguration(), 1 );
   ASSERT_TRUE( sanitizer->cfp2CliPerfMonConfigSanitizerSm() );
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( false );
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::disabled );
   EXPECT_EQ( status->performanceMonitoringStatus()->performanceMonitoringConfiguration(), 2 );
   status->performanceMonitoringStatusDel();
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::notApplicable );
   EXPECT_FALSE( sanitizer->cfp2CliPerfMonConfigSanitizerSm() );
   // Switched off, the sanitizer follows nothing; going, it leaves what it
   // published as it is.
   status->performanceMonitoringStatusIs( "Ethernet1" );
   sanitizer->hasNotificationActiveIs( false );
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( true );
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::disabled );
   sanitizer = nullptr;
   EXPECT_EQ( cli->performanceMonitoringCliConfig(), Pm::disabled );
   xgc->performanceMonitoringConfigIs( "Ethernet1/1" )->enabledIs( false );
   Vyr::TraceSink::instance().capture( false );
   Vyr::TraceSink::instance().clearLevels();
}

// The entity comes named and with notification on, made directly or by the
// type registry (which refuses a name of another type).
TEST( Cfp2CliConfigSanitizer, TheCliConfigIsCreatedNamedWithNotificationOn ) {
   auto direct = Moduvar::Cfp2CliConfig::Cfp2CliConfigIs( "Ethernet1" );
   auto made = Vyr::ptrCast< Moduvar::Cfp2CliConfig >( Vyr::TypeRegistry::instance().create(
      "Moduvar::Cfp2CliConfig", Vyr::Args( { Vyr::Value( std::string( "Ethernet2" ) ) } ) ) );
   ASSERT_TRUE( made );
   for ( auto const & [ c, name ] : { std::pair{ direct, "Ethernet1" }, std::pair{ made, "Ethernet2" } } ) {
      EXPECT_EQ( c->name(), name );
      EXPECT_TRUE( c->hasNotificationActive() );
      EXPECT_EQ( c->performanceMonitoringCliConfig(), Pm::notApplicable );
   }
   EXPECT_THROW( Vyr::TypeRegistry::instance().create( "Moduvar::Cfp2CliConfig", Vyr::Args( { Vyr::Value( true ) } ) ),
                 Vyr::Args::ArgError );
}

// ---------------------------------------------------------------- media-type override
// An override the status accepts re-identifies the module under it; one it
// does not accept, or the one in force, changes nothing; removing the
// command line reverts it.
TEST_F( Cfp2CliConfigTest, AMediaTypeOverrideReidentifiesTheModuleAndIsRevertedWithTheEntry ) {
   run( R"("interfaces": 4, "module": "modules/cfp2-100g-sr4.cfp2")", "",
        R"({ "at": 20, "xcvrConfigCli": { "Ethernet1/1": { "overrideMediaType": "100GBASE-LR4" } } },
           { "at": 30, "xcvrConfigCli": { "Ethernet1/1": { "overrideMediaType": "32" } } },
           { "at": 35, "xcvrConfigCli": { "Ethernet1/1": { "overrideMediaType": "NOT-A-MEDIA-TYPE" } } },
           { "at": 40, "xcvrConfigCli": { "Ethernet1/1": null } })" );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   EXPECT_EQ( st()->mediaType(), "100GBASE-SR4" );
   auto const presence = sm()->presenceCount();
   host().runFor( 20.01 - host().now() );
   EXPECT_EQ( traced( "Override mediaType of Ethernet1 from 34 to 32" ), 1u );
   EXPECT_EQ( st()->mediaType(), "100GBASE-LR4" );
   EXPECT_EQ( st()->overrideMediaTypeId(), Xcvr::Cfp2MediaType::lr4 );
   // Presence is evaluated again: the module goes through the cooling-off
   // and is brought up anew.
   EXPECT_EQ( sm()->ctrlState(), S::coolingOff );
   EXPECT_GT( sm()->presenceCount(), presence );
   ASSERT_TRUE( runUntilState( S::operating, 9 ) );
   EXPECT_EQ( st()->mediaType(), "100GBASE-LR4" );
   // The same type by number, then one the status does not accept.
   host().runFor( 39 - host().now() );
   EXPECT_EQ( sm()->ctrlState(), S::operating );
   EXPECT_EQ( traced( "Override mediaType" ), 1u );
   EXPECT_EQ( st()->mediaType(), "100GBASE-LR4" );
   host().runFor( 1.01 );
   EXPECT_EQ( traced( "Revert mediaType of Ethernet1 to its original value: 34" ), 1u );
   EXPECT_EQ( st()->overrideMediaTypeId(), 0 );
   EXPECT_EQ( sm()->ctrlState(), S::coolingOff );
   // The module's own type is known again once its tables are read anew.
   ASSERT_TRUE( runUntilState( S::operating, 10 ) );
   EXPECT_EQ( st()->mediaType(), "100GBASE-SR4" );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// A configuration there when the controller is made runs the forced-removal
// handler and then the media-type handler; its removal reverts the override
// first and then runs the forced-removal handler again.
TEST_F( Cfp2CliConfigTest, TheCommandLineHandlersRunInOrderOnArrivalAndOnRemoval ) {
   run( R"("interfaces": 4, "module": "modules/cfp2-100g-sr4.cfp2")",
        R"("xcvrConfigCli": { "Ethernet1/1": { "overrideMediaType": "100GBASE-LR4" } })",
        R"({ "at": 30, "xcvrConfigCli": { "Ethernet1/1": null } })" );
   auto const removal = tracedAt( "Ethernet1 command-line configuration does not change presence" );
   auto const override = tracedAt( "Override mediaType of Ethernet1 from 0 to 32" );
   ASSERT_NE( removal, std::string::npos );
   ASSERT_NE( override, std::string::npos );
   EXPECT_LT( removal, override );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   EXPECT_EQ( st()->mediaType(), "100GBASE-LR4" );
   Vyr::TraceSink::instance().clearCaptured();
   host().runFor( 30.01 - host().now() );
   auto const revert = tracedAt( "Revert mediaType of Ethernet1 to its original value: 34" );
   auto const again = tracedAt( "Ethernet1 no command-line configuration; presence unchanged" );
   ASSERT_NE( revert, std::string::npos );
   ASSERT_NE( again, std::string::npos );
   EXPECT_LT( revert, again );
   EXPECT_EQ( st()->overrideMediaTypeId(), 0 );
}

// A presence evaluation while a module is handed over and still in (here
// after an override of its media type) stops the platform controller but
// keeps what the module's initialisation published; the module is then
// identified and handed over again.
TEST_F( Cfp2CliConfigTest, AnOverrideOfAHandedOverModuleStopsThePlatformControllerAndKeepsItInitialised ) {
   runDco( "", R"({ "at": 20, "xcvrConfigCli": { "Ethernet1/1": { "overrideMediaType": "100G-DWDM-DCO" } } })" );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   host().runFor( 19 - host().now() );
   ASSERT_TRUE( sm()->cfp2DcoCtrlSm() );
   ASSERT_TRUE( st()->cfp2DcoInitialized() );
   host().runFor( 1.01 );
   EXPECT_EQ( traced( "Override mediaType of Ethernet1" ), 1u );
   EXPECT_EQ( traced( "Ethernet1 stop cfp2DcoCtrlSm" ), 1u );
   EXPECT_FALSE( sm()->cfp2DcoCtrlSm() );
   EXPECT_TRUE( st()->cfp2DcoInitialized() );
   EXPECT_EQ( sm()->ctrlState(), S::coolingOff );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 15 ) );
   EXPECT_TRUE( sm()->cfp2DcoCtrlSm() );
}

// ---------------------------------------------------------------- diagnostics mode
TEST_F( Cfp2CliConfigTest, DiagnosticsModeStandsTheControllerAsideAndEndsThroughNotPresent ) {
   run( R"("interfaces": 4, "module": "modules/cfp2-100g-sr4.cfp2")", "", "" );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   host().runFor( 1 );
   // Mode 0 outside diagnostics changes nothing.
   rt()->operationalModeIs( 2 );
   rt()->operationalModeIs( 0 );
   host().runFor( 0.5 );
   EXPECT_EQ( sm()->ctrlState(), S::operating );
   EXPECT_EQ( traced( "diags" ), 0u );
   rt()->operationalModeIs( 1 );
   EXPECT_EQ( sm()->ctrlState(), S::diags );
   EXPECT_EQ( traced( "Ethernet1 diags on" ), 1u );
   // The controller leaves the module alone meanwhile: no poll, no write.
   auto * hw = host().slotHardware( "Ethernet1" );
   auto * mod = hw ? dynamic_cast< Sim::Cfp2Module * >( hw->module().ptr() ) : nullptr;
   ASSERT_TRUE( mod );
   auto const reads = mod->readsOf( 0xA000 );
   mod->clearWrites();
   host().runFor( 5 );
   EXPECT_EQ( sm()->ctrlState(), S::diags );
   EXPECT_EQ( mod->readsOf( 0xA000 ), reads );
   EXPECT_TRUE( mod->writes().empty() );
   EXPECT_FALSE( rt()->reset() );
   rt()->operationalModeIs( 0 );
   EXPECT_EQ( traced( "Ethernet1 diags off" ), 1u );
   // Out through notPresent with the pins asserted, then presence is
   // evaluated from scratch: the module is reset and brought up again.
   EXPECT_TRUE( rt()->reset() );
   EXPECT_TRUE( rt()->txDisable() );
   EXPECT_TRUE( rt()->lowPower() );
   EXPECT_EQ( sm()->ctrlState(), S::newModuleResetDelay );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   EXPECT_FALSE( rt()->reset() );
}

// Entering diagnostics mode publishes the status at once: the module is
// shown absent under a new generation, also when the slot already is in
// diagnostics mode.
TEST_F( Cfp2CliConfigTest, DiagnosticsModeIsPublishedAtOnce ) {
   run( R"("interfaces": 4, "module": "modules/cfp2-100g-sr4.cfp2")", "", "" );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   ASSERT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const generation = st()->generationId();
   rt()->operationalModeIs( 1 );
   EXPECT_EQ( sm()->ctrlState(), S::diags );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_GT( st()->generationId(), generation );
   auto const again = st()->generationId();
   rt()->operationalModeIs( 2 );
   rt()->operationalModeIs( 1 );
   EXPECT_EQ( sm()->ctrlState(), S::diags );
   EXPECT_EQ( traced( "Ethernet1 diags on" ), 2u );
   EXPECT_GT( st()->generationId(), again );
}

} // namespace
} // namespace VantrelTest
