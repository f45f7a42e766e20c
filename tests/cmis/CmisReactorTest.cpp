// The CMIS slot reactor, its lane reactors, the Korvid machines and the
// performance-monitoring share of the reactor. The controller is built the
// way start-up builds it (its reactor comes through the factory hook); its
// idle machine is a stand-in that keeps queued operations pending and counts
// the triggers it receives.
#include "Vantrel/cmis/CmisKorvidAutoTuningSm.h"
#include "Vantrel/cmis/CmisKorvidSm.h"
#include "Vantrel/cmis/CmisPerfMonHelper.h"
#include "Vantrel/cmis/CmisPerfMonReactorSm.h"
#include "Vantrel/cmis/OsfpReactorSm.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"
#include "Vantrel/core/XcvrLogCatalog.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace Moduvar;
using Op = OsfpOper::OsfpOperation;

// Stays active, keeps everything queued pending, counts triggers.
class IdleSm : public OsfpBaseSm {
 public:
   IdleSm( OsfpSubSmArgs const & a, int & events ) : OsfpBaseSm( a ), events_( events ) {
      typeIs( a.kind );
   }
   void enter() override {
      for ( auto op : osfpSubSmOperations( type() ) ) ctrlSm()->operDel( op );
   }
   void exit() override { ctrlSm()->transition(); }
   void handleEvent() override { ++events_; }

 private:
   int & events_;
};

// Members are public: the case tables act on the fixture.
class CmisReactorFixture : public ::testing::Test {
 public:
   void SetUp() override {
      auto & t = Vyr::TraceSink::instance();
      t.levelIs( "ModuvarSm", 1 );
      t.capture( true );
      t.clearCaptured();
      Vyr::LogSink::instance().clear();
      XcvrLog::TRANSCEIVER_INCOMPATIBLE.repeatStateClear();
      Xcvr::toggleStateDelAll();
      OsfpReactorSm::loopbackToggleForget();

      param = Vyr::make< Xcvr::CmisControllerParam >( "param" );
      config = Vyr::make< Xcvr::CmisConfig >( "Ethernet1" );
      config->paramIs( param );
      config->readyIs( true );
      config->intfNameIs( 0, "Ethernet1/1" );
      config->intfNameIs( 4, "Ethernet1/5" );
      laneDir = Vyr::make< Xcvr::XcvrLaneConfigDir >( "lanes" );
      laneDir->xcvrLaneConfigReadyIs( true );
      lanes = laneDir->xcvrLaneConfigIs( "Ethernet1" );
      xcvrStatus = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      pins = Vyr::make< CmisHwAgnosticControllerStatus >( "Ethernet1" );
      pins->modulePresentIs( true );
      errorStatus = Vyr::make< Xcvr::CmisErrorStatus >( "Ethernet1" );
      pmConfigDir = Vyr::make< Xcvr::PerfMonSmConfigDir >( "pmConfig" );
      pmStatusDir = Vyr::make< Xcvr::PerfMonSmStatusDir >( "pmStatus" );
      coherent = Vyr::make< Xcvr::CoherentCmis::CmisCoherentStatusDir >( "coherent" );
      coherent->fecDegradeStatusDirIs(
         Vyr::make< Xcvr::CoherentCmis::FecDegradeStatusDir >( "fecDegrade" ) );
      disableCause = Vyr::make< Errdisable::CauseStatus >( "xcvrDisable" );
      ocsd = OsfpCommonSmData::OsfpCommonSmDataIs( "Ethernet1" );
      ocsd->statusIs( pins );
      ocsd->configRtIs( Vyr::make< CmisHwAgnosticControllerConfig >( "Ethernet1" ) );
      ocsd->xcvrStatusIs( xcvrStatus );
      ocsd->xcvrConfigIs( config );
      ocsd->xcvrLaneConfigDirIs( laneDir );
      ocsd->xgcIs( Vyr::make< Xcvr::Xgc >( "xgc" ) );
      ocsd->cmisErrorStatusIs( errorStatus );
      ocsd->perfMonSmConfigDirIs( pmConfigDir );
      ocsd->perfMonSmStatusDirIs( pmStatusDir );
      ocsd->cmisCoherentStatusDirIs( coherent );
      ocsd->xcvrDisableCauseIs( disableCause );
      cli = ocsd->cmisConfigCliIs( "Ethernet1" );
      ocsd->localLineSystemCliConfigIs( "Ethernet1" );
      savedIdle = OsfpSubSmRegistry::factoryIs(
         OsfpOperSmType::monitorSm, [ this ]( OsfpSubSmArgs const & a ) {
            return Vyr::Ptr< OsfpBaseSm >( Vyr::make< IdleSm >( a, events ) );
         } );
      // The EEPROM read of a module found present has its own tests: here
      // it only hands the slot on.
      savedRead = OsfpSubSmRegistry::factoryIs(
         OsfpOperSmType::eepromReadSm, []( OsfpSubSmArgs const & a ) {
            return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( a ) );
         } );
   }
   void TearDown() override {
      ctrl = nullptr;
      reactor = nullptr;
      OsfpSubSmRegistry::factoryIs( OsfpOperSmType::monitorSm, savedIdle );
      OsfpSubSmRegistry::factoryIs( OsfpOperSmType::eepromReadSm, savedRead );
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
      Xcvr::toggleStateDelAll();
      OsfpReactorSm::loopbackToggleForget();
   }

   // The controller as start-up builds it. Started: its first transition ran
   // and the idle machine is active. The queue is emptied so that each test
   // sees only what it causes.
   void start( bool started = true ) {
      config->readyIs( started );
      ctrl = OsfpCtrlSm::OsfpCtrlSmIs( ocsd );
      reactor = Vyr::ptrCast< OsfpReactorSm >( ctrl->reactorSm() );
      ASSERT_TRUE( reactor ) << "start-up builds the slot reactor through the factory hook";
      ASSERT_EQ( ctrl->initialized(), started );
      // These tests write the sanitized configuration themselves.
      ctrl->xcvrConfigCliSanitizerSmDel();
      ctrl->operDelAll();
      events = 0;
   }
   std::set< Op > pending() const {
      std::set< Op > s;
      for ( auto const & [ op, flag ] : ctrl->operMap() ) s.insert( op );
      return s;
   }
   Vyr::Ptr< Xcvr::LaneConfig > lane( Xcvr::LaneId l, Xcvr::ChannelId channel = 0 ) {
      auto lc = lanes->laneConfigIs( l );
      ctrl->laneConfigSmIs( channel, lc, "Ethernet1", l, ctrl->laneConfigCallbackIs() );
      return lc;
   }
   static std::size_t traced( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::count_if( c.begin(), c.end(),
                            [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }

   Vyr::EventLoop loop;
   Vyr::Ptr< Xcvr::CmisControllerParam > param;
   Vyr::Ptr< Xcvr::CmisConfig > config;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > laneDir;
   Vyr::Ptr< Xcvr::XcvrLaneConfig > lanes;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus;
   Vyr::Ptr< CmisHwAgnosticControllerStatus > pins;
   Vyr::Ptr< Xcvr::CmisErrorStatus > errorStatus;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > pmConfigDir;
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir > pmStatusDir;
   Vyr::Ptr< Xcvr::CoherentCmis::CmisCoherentStatusDir > coherent;
   Vyr::Ptr< Errdisable::CauseStatus > disableCause;
   Vyr::Ptr< CmisCliConfig > cli;
   Vyr::Ptr< OsfpCommonSmData > ocsd;
   Vyr::Ptr< OsfpCtrlSm > ctrl;
   Vyr::Ptr< OsfpReactorSm > reactor;
   OsfpSubSmFactory savedIdle;
   OsfpSubSmFactory savedRead;
   int events = 0;
};

// ---------------------------------------------------------------- hardware and status

using CmisReactorEvents = CmisReactorFixture;

TEST_F( CmisReactorEvents, AnInterruptOnlyRetriggersAndNeverQueues ) {
   start( false );
   pins->interruptIs( true );
   EXPECT_TRUE( pending().empty() );
   ctrl = nullptr;
   start();
   pins->interruptIs( false );
   pins->interruptIs( true );
   EXPECT_TRUE( pending().empty() );
   EXPECT_EQ( events, 2 ) << "each interrupt change gives the active machine one look";
   EXPECT_EQ( traced( "Ethernet1 handleInt, notifications masked:false, relluReloadUnderway: false" ),
              2u );
}

struct StatusEventCase {
   char const * name;
   bool started;
   std::function< void( CmisReactorFixture & ) > act;
   std::set< Op > queued;
   int triggers;
};
void PrintTo( StatusEventCase const & c, std::ostream * os ) { *os << c.name; }

std::vector< StatusEventCase > statusEventCases() {
   auto disabled = []( std::uint8_t reason ) {
      return [ reason ]( CmisReactorFixture & f ) { f.xcvrStatus->xcvrStateIs( { 0, reason } ); };
   };
   return {
      { "module absent, started", true, []( auto & f ) { f.pins->modulePresentIs( false ); },
        { Op::modulePresenceChange }, 1 },
      { "module absent, not started", false, []( auto & f ) { f.pins->modulePresentIs( false ); },
        { Op::modulePresenceChange }, 0 },
      { "slot capabilities, started", true,
        []( auto & f ) { f.config->cmisSlotCapabilitiesIs( "400g" ); }, { Op::reinitialize }, 1 },
      { "slot capabilities, not started", false,
        []( auto & f ) { f.config->cmisSlotCapabilitiesIs( "400g" ); }, {}, 0 },
      { "overheating, not started", false, []( auto & f ) { f.xcvrStatus->overheatingIs( true ); },
        { Op::powerChange }, 0 },
      { "disabled state", true, disabled( 3 ), { Op::faulty }, 1 },
      { "enabled state", true, []( auto & f ) { f.xcvrStatus->xcvrStateIs( { 1, 3 } ); }, {}, 0 },
      { "disabled state, module absent", true,
        []( auto & f ) {
           f.xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
           f.ctrl->operDelAll();
           f.events = 0;
           f.xcvrStatus->xcvrStateIs( { 0, 1 } );
        },
        {}, 0 },
   };
}

class CmisReactorStatusEvent : public CmisReactorFixture,
                               public ::testing::WithParamInterface< StatusEventCase > {};

TEST_P( CmisReactorStatusEvent, StatusEventsQueueAsTheEventTableSays ) {
   auto const & k = GetParam();
   start( k.started );
   k.act( *this );
   EXPECT_EQ( pending(), k.queued );
   EXPECT_EQ( events, k.triggers );
   EXPECT_EQ( errorStatus->faultyState()->count(), 0u ) << "only reason 5 is recorded";
}

INSTANTIATE_TEST_SUITE_P( Events, CmisReactorStatusEvent, ::testing::ValuesIn( statusEventCases() ),
                          VantrelTest::caseName< StatusEventCase > );

TEST_F( CmisReactorEvents, UnresponsiveModuleIsRecordedBeforeFaulty ) {
   start();
   xcvrStatus->xcvrStateIs( { 0, 5 } );
   EXPECT_EQ( pending(), std::set< Op >{ Op::faulty } );
   EXPECT_EQ( errorStatus->faultyState()->count(), 1u );
   EXPECT_EQ( errorStatus->faultyState()->reason(), 4u );
}

TEST_F( CmisReactorEvents, ForcedRemovalQueuesOnlyWhenTheResolvedPresenceChanges ) {
   start();
   cli->forceModuleRemovedIs( true );
   EXPECT_EQ( pending(), std::set< Op >{ Op::modulePresenceChange } );
   EXPECT_FALSE( ctrl->modulePresent() );
   ctrl->operDelAll();
   reactor->handleForceModuleRemoved();  // same value again
   EXPECT_TRUE( pending().empty() );
   cli->forceModuleRemovedIs( false );
   EXPECT_EQ( pending(), std::set< Op >{ Op::modulePresenceChange } ) << "re-insertion";
   ctrl->operDelAll();
   pins->modulePresentIs( false );
   ctrl->operDelAll();
   cli->forceModuleRemovedIs( true );
   EXPECT_TRUE( pending().empty() ) << "empty cage: presence unchanged";
}

// ---------------------------------------------------------------- debounce

using CmisReactorDebounce = CmisReactorFixture;

TEST_F( CmisReactorDebounce, ABurstOfLinkModeChangesGivesOneSpeedChangeOneDelayAfterTheFirst ) {
   param->linkModeDebounceDelayIs( 2.0 );
   start();
   auto l0 = lane( 0 );
   auto l1 = lane( 1 );
   l0->linkModeIs( 5 );
   loop.runFor( 0.5 );
   l1->linkModeIs( 5 );
   loop.runFor( 1.0 );
   l0->linkModeIs( 7 );
   EXPECT_TRUE( reactor->linkModeWaiting() );
   EXPECT_DOUBLE_EQ( reactor->linkModeChangeDeadline(), 2.0 ) << "later changes never move it";
   loop.runUntil( 1.999 );
   EXPECT_TRUE( pending().empty() );
   loop.runUntil( 2.0 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::speedChange } );
   EXPECT_EQ( events, 1 );
   EXPECT_FALSE( reactor->linkModeWaiting() );
   EXPECT_EQ( traced( "setting linkModeChangeTimer for 2 seconds" ), 1u );

   ctrl->operDelAll();
   loop.runFor( 0.5 );
   l1->linkModeIs( 9 );
   loop.runFor( 10 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::speedChange } ) << "a new burst debounces afresh";
   EXPECT_EQ( events, 2 );
}

TEST_F( CmisReactorDebounce, ATimeoutWithTheModuleGoneQueuesNothingButEndsTheWait ) {
   param->linkModeDebounceDelayIs( 1.0 );
   param->tuningDebounceDelayIs( 3.0 );
   start();
   lane( 0 )->linkModeIs( 5 );
   cli->slotTuningParamsIs( 0, Xcvr::CmisTuningParamValue{ false, 1, 2, 3, 4 } );
   xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   loop.runFor( 5 );
   EXPECT_TRUE( pending().empty() );
   EXPECT_FALSE( reactor->linkModeWaiting() );
   EXPECT_FALSE( reactor->tuningWaiting() );

   xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   cli->slotTuningParamsIs( 0, Xcvr::CmisTuningParamValue{ true, 1, 2, 3, 4 } );
   loop.runFor( 2.9 );
   EXPECT_TRUE( pending().empty() );
   loop.runFor( 0.1 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::tuningChange } ) << "the tuning delay is its own";
}

TEST_F( CmisReactorDebounce, TransmitterDisableConfiguresAtOnceAndEnableIsDebounced ) {
   param->linkModeDebounceDelayIs( 1.0 );
   start();
   auto l2 = lane( 2, 5 );
   auto l3 = lane( 3 );
   l3->linkModeIs( 4 );  // a burst is waiting
   l3->txEnableIs( false );
   EXPECT_EQ( ctrl->laneDisableMap(), 0x08 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::config } ) << "not held back by the waiting clock";
   ctrl->operDelAll();
   l2->txEnableIs( false );
   l2->txEnableIs( true );
   EXPECT_EQ( ctrl->laneDisableMap(), 0x0c ) << "an enable never clears a bit; lane, not channel";
   EXPECT_EQ( pending(), std::set< Op >{ Op::config } );

   loop.runFor( 2 );
   ctrl->operDelAll();
   ctrl->laneDisableMapIs( 0 );
   l2->txEnableIs( false );
   ctrl->operDelAll();
   ctrl->laneDisableMapIs( 0 );
   l2->txEnableIs( true );
   EXPECT_TRUE( pending().empty() );
   EXPECT_TRUE( reactor->linkModeWaiting() );
   EXPECT_EQ( traced( "setting linkModeChangeTimer txDis for 1 seconds" ), 1u );
   loop.runFor( 1 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::speedChange } );
}

struct LinkModeCase {
   char const * name;
   std::function< void( CmisReactorFixture & ) > setUp;
   bool txIgnored;
};
void PrintTo( LinkModeCase const & c, std::ostream * os ) { *os << c.name; }

std::vector< LinkModeCase > linkModeCases() {
   return {
      // An override holds back only the link mode: a disable still applies.
      { "application override", []( auto & f ) { f.cli->overrideApplicationIs( { { { 0, { 3, 0 } } } } ); }, false },
      { "line-system module", []( auto & f ) { f.xcvrStatus->cmisMediaTypeIs( 14 ); }, true },
      { "flat memory", []( auto & f ) { f.xcvrStatus->flatMemoryIs( true ); }, true },
      { "hitless reload",
        []( auto & f ) {
           f.ocsd->xcvrAgentRelluReloadStatusIs( Vyr::make< XcvrAgentRelluReloadStatus >() );
           f.ocsd->relluReloadUnderwayIs( true );
        },
        true },
   };
}

class CmisReactorLinkMode : public CmisReactorFixture,
                            public ::testing::WithParamInterface< LinkModeCase > {};

TEST_P( CmisReactorLinkMode, LinkModeChangesAreIgnoredWhereTheyCannotApply ) {
   auto const & k = GetParam();
   start();
   k.setUp( *this );
   ctrl->operDelAll();
   auto l = lane( 0 );
   l->linkModeIs( 5 );
   EXPECT_FALSE( reactor->linkModeWaiting() );
   loop.runFor( 5 );
   EXPECT_TRUE( pending().empty() );
   l->txEnableIs( false );
   EXPECT_EQ( ctrl->laneDisableMap(), k.txIgnored ? 0 : 1 );
}

INSTANTIATE_TEST_SUITE_P( Slots, CmisReactorLinkMode, ::testing::ValuesIn( linkModeCases() ),
                          VantrelTest::caseName< LinkModeCase > );

TEST_F( CmisReactorDebounce, SignalAndLineSystemChanges ) {
   start();
   lane( 1 )->signalChangeInc();
   EXPECT_EQ( pending(), std::set< Op >{ Op::signalChange } );
   ctrl->operDelAll();
   ocsd->localLineSystemCliConfig()->notify( "txPower" );
   EXPECT_TRUE( pending().empty() ) << "not a line-system module";
   xcvrStatus->cmisMediaTypeIs( 14 );
   ocsd->localLineSystemCliConfig()->notify( "txPower" );
   EXPECT_EQ( pending(), std::set< Op >{ Op::polsConfig } );
   ctrl->operDelAll();
   reactor->handlePolsTxEnable( 2 );
   EXPECT_TRUE( pending().empty() );
   reactor->handlePolsTxEnable( 1 );
   EXPECT_EQ( pending(), std::set< Op >{ Op::polsConfig } );
}

// ---------------------------------------------------------------- command line

using CmisReactorCli = CmisReactorFixture;

// Every item of the sanitized configuration, changed on a started controller.
struct CliItemCase {
   char const * name;
   std::function< void( CmisReactorFixture & ) > change;
   std::optional< Op > op;
};
void PrintTo( CliItemCase const & c, std::ostream * os ) { *os << c.name; }

std::vector< CliItemCase > cliItemCases() {
   using F = CmisReactorFixture;
   return {
      { "overrideMediaType", []( F & f ) { f.cli->overrideMediaTypeIs( Xcvr::MediaType::mediaType400gDr4 ); },
        Op::mediaTypeChange },
      { "eepromDumpRequest", []( F & f ) { f.cli->eepromDumpRequestIs( 12.0 ); }, Op::idpromDump },
      { "domThresholdOverrideEnabled", []( F & f ) { f.cli->domThresholdOverrideEnabledIs( true ); },
        std::nullopt },
      { "domThresholdOverrideData", []( F & f ) { f.cli->domThresholdOverrideDataIs( Vyr::make< Xcvr::DomThresholdOverride >( "override" ) ); },
        std::nullopt },
      { "domThresholdOverrideChanged", []( F & f ) { f.cli->domThresholdOverrideChangedInc( 1u ); },
        Op::domThresholdChange },
      { "cmisFrequencyTuningCliConfig",
        []( F & f ) {
           f.xcvrStatus->capabilitiesIs( { 8, true } );
           f.cli->cmisFrequencyTuningCliConfigIs( { .frequencyGhz = 193100.0, .state = 1 } );
        },
        Op::frequencyTuningChange },
      { "cmisFrequencyTuningCliConfig, not tunable",
        []( F & f ) { f.cli->cmisFrequencyTuningCliConfigIs( { .frequencyGhz = 193100.0, .state = 1 } ); }, std::nullopt },
      { "cmisFrequencyTuningCliConfig, state 0",
        []( F & f ) {
           f.xcvrStatus->capabilitiesIs( { 8, true } );
           f.cli->cmisFrequencyTuningCliConfigIs( { .frequencyGhz = 193100.0, .state = 0 } );
        },
        std::nullopt },
      { "coherentCliConfig, ignored state still queues",
        []( F & f ) { f.cli->coherentCliConfigIs( { Xcvr::CmisCoherentFec::coherentFecO, Xcvr::ResolvedConfigState::resolvedConfigNotRequested } ); }, Op::config },
      { "cmisPrgOutputPowerCliConfig", []( F & f ) { f.cli->cmisPrgOutputPowerCliConfigIs( { -20, true } ); },
        Op::txOutputPowerChange },
      { "cmisPrgOutputPowerCliConfig, invalid",
        []( F & f ) { f.cli->cmisPrgOutputPowerCliConfigIs( { -20, false } ); }, std::nullopt },
      { "laneTransmitOutputDisableMap", []( F & f ) { f.cli->laneTransmitOutputDisableMapIs( 3 ); },
        std::nullopt },
      { "testPatternConfig",
        []( F & f ) { f.cli->testPatternConfigIs( Vyr::make< Xcvr::TestPatternConfig >( "tp" ) ); },
        Op::testPatternChange },
      { "overrideApplication", []( F & f ) { f.cli->overrideApplicationIs( { { { 0, { 2, 0 } } } } ); }, Op::config },
      { "fwManagementConfig", []( F & f ) { f.cli->fwManagementConfigIs( { 2 } ); },
        Op::firmwareManagementRequest },
      { "rxAutoSquelchConfig",
        []( F & f ) {
           f.xcvrStatus->capabilitiesIs( { 2, false } );
           f.xcvrStatus->currentRxAutoSquelchIs( 0, true );
           f.cli->rxAutoSquelchConfigIs( { true, true, false, false } );
        },
        Op::squelchChange },
      { "rxAutoSquelchConfig, already applied",
        []( F & f ) {
           f.xcvrStatus->capabilitiesIs( { 2, false } );
           f.xcvrStatus->currentRxAutoSquelchIs( 0, true );
           f.xcvrStatus->currentRxAutoSquelchIs( 1, true );
           f.cli->rxAutoSquelchConfigIs( { true, true, false, false } );
        },
        std::nullopt },
      { "coherentCmisFecDegradeConfig",
        []( F & f ) {
           f.coherent->fecDegradeStatusDir()->capabilitiesIs( "Ethernet1/1", { false, true } );
           f.cli->coherentCmisFecDegradeConfigIs( { true, 1 } );
        },
        Op::fecDegradeChange },
      { "coherentCmisFecDegradeConfig, no capabilities",
        []( F & f ) { f.cli->coherentCmisFecDegradeConfigIs( { true } ); }, std::nullopt },
      { "pollingSlowdownFwUpdate", []( F & f ) { f.cli->pollingSlowdownFwUpdateIs( true ); },
        std::nullopt },
      { "cmisLoopbackConfig",
        []( F & f ) { f.cli->cmisLoopbackConfigIs( Vyr::make< Xcvr::CmisLoopback::Config >( "lb" ) ); },
        Op::loopbackConfig },
   };
}

class CmisReactorCliItem : public CmisReactorFixture,
                           public ::testing::WithParamInterface< CliItemCase > {};

TEST_P( CmisReactorCliItem, EachItemQueuesItsOperation ) {
   auto const & k = GetParam();
   start();
   k.change( *this );
   EXPECT_EQ( pending(), k.op ? std::set< Op >{ *k.op } : std::set< Op >{} );
   EXPECT_EQ( events, k.op ? 1 : 0 );
}

INSTANTIATE_TEST_SUITE_P( Items, CmisReactorCliItem, ::testing::ValuesIn( cliItemCases() ),
                          VantrelTest::caseName< CliItemCase > );

struct CliGateCase {
   char const * name;
   std::uint8_t startupMode;
   std::function< void( CmisReactorFixture & ) > change;
   std::optional< Op > op;
};
void PrintTo( CliGateCase const & c, std::ostream * os ) { *os << c.name; }

std::vector< CliGateCase > cliGateCases() {
   using F = CmisReactorFixture;
   return {
      { "any time", 0, []( F & f ) { f.cli->eepromDumpRequestIs( 1.0 ); }, Op::idpromDump },
      { "started", 0, []( F & f ) { f.cli->domThresholdOverrideChangedIs( 1 ); }, std::nullopt },
      { "started or mode 1, mode 0", 0,
        []( F & f ) { f.cli->testPatternConfigIs( Vyr::make< Xcvr::TestPatternConfig >( "tp" ) ); },
        std::nullopt },
      { "started or mode 1, mode 1", 1,
        []( F & f ) { f.cli->testPatternConfigIs( Vyr::make< Xcvr::TestPatternConfig >( "tp" ) ); },
        Op::testPatternChange },
      { "application override during a reload", 1,
        []( F & f ) {
           f.ocsd->xcvrAgentRelluReloadStatusIs( Vyr::make< XcvrAgentRelluReloadStatus >() );
           f.ocsd->relluReloadUnderwayIs( true );
           f.cli->overrideApplicationIs( { { { 0, { 1, 0 } } } } );
        },
        std::nullopt },
   };
}

class CmisReactorCliGate : public CmisReactorFixture,
                           public ::testing::WithParamInterface< CliGateCase > {};

TEST_P( CmisReactorCliGate, GatesBeforeTheControllerHasStarted ) {
   auto const & k = GetParam();
   ocsd->startupModeIs( k.startupMode );
   start( false );
   k.change( *this );
   EXPECT_EQ( pending(), k.op ? std::set< Op >{ *k.op } : std::set< Op >{} );
}

INSTANTIATE_TEST_SUITE_P( Gates, CmisReactorCliGate, ::testing::ValuesIn( cliGateCases() ),
                          VantrelTest::caseName< CliGateCase > );

TEST_F( CmisReactorCli, TransmitDisableMapOnlyMarksAPendingConfiguration ) {
   start( false );
   cli->laneTransmitOutputDisableMapIs( 0x0f );
   EXPECT_TRUE( ctrl->pendingTxConfigEvent() );
   EXPECT_TRUE( pending().empty() );
}

TEST_F( CmisReactorCli, ModulePowerIgnoreReinitializesOnlyAnOverBudgetModule ) {
   config->allottedPowerWIs( 10.0 );
   xcvrStatus->powerCharacteristicIs( 12.0 );
   start();
   cli->modulePowerIgnoreIs( true );
   EXPECT_EQ( pending(), std::set< Op >{ Op::reinitialize } );
   ctrl->operDelAll();
   xcvrStatus->xcvrSlotPowerIgnoredIs( true );
   reactor->handleModulePowerIgnore();
   EXPECT_TRUE( pending().empty() ) << "brought up with this setting already";
   config->allottedPowerWIs( 20.0 );
   cli->modulePowerIgnoreIs( false );
   EXPECT_TRUE( pending().empty() ) << "the module fits its budget";
   // The handler is live all along: over budget again, with the setting
   // other than at bring-up, the same call reinitializes.
   config->allottedPowerWIs( 10.0 );
   reactor->handleModulePowerIgnore();
   EXPECT_EQ( pending(), std::set< Op >{ Op::reinitialize } );
}

TEST_F( CmisReactorCli, LoopbackToggleOffSilencesTheHandler ) {
   Xcvr::toggleStateIs( "CmisLoopback", false );
   start();
   cli->cmisLoopbackConfigIs( Vyr::make< Xcvr::CmisLoopback::Config >( "lb" ) );
   EXPECT_TRUE( pending().empty() );
   EXPECT_EQ( traced( "handleLoopbackConfig" ), 0u );
   Xcvr::toggleStateIs( "CmisLoopback", true );
   cli->cmisLoopbackConfigIs( nullptr );
   EXPECT_TRUE( pending().empty() ) << "read once per process";
}

// ---------------------------------------------------------------- lane reactors

using CmisLaneConfig = CmisReactorFixture;

TEST_F( CmisLaneConfig, ReactorsAreKeptPerLaneAndStopForwardingWhenRemoved ) {
   start();
   auto cb = ctrl->laneConfigCallbackIs();
   EXPECT_EQ( ctrl->laneConfigCallbackIs(), cb );
   auto lc = lanes->laneConfigIs( 2 );
   auto first = ctrl->laneConfigSmIs( 5, lc, "Ethernet1", 2, cb );
   EXPECT_EQ( ctrl->laneConfigSmIs( 5, lc, "Ethernet1", 2, cb ), first );
   EXPECT_FALSE( ctrl->laneConfigSmDel( 6 ) );
   EXPECT_EQ( ctrl->laneConfigSmCount(), 1u );

   auto bare = LaneConfigSm::LaneConfigSmIs( 0, nullptr, "Ethernet1", 7, cb );
   EXPECT_FALSE( bare->laneConfig() );

   lc->signalChangeInc();
   EXPECT_EQ( pending(), std::set< Op >{ Op::signalChange } );
   ctrl->operDelAll();
   first = nullptr;
   ctrl->laneConfigSmDelAll();
   lc->signalChangeInc();
   lc->txEnableIs( false );
   EXPECT_TRUE( pending().empty() );
   EXPECT_EQ( ctrl->laneDisableMap(), 0 );
}

// ---------------------------------------------------------------- Korvid

class CmisKorvidFixture : public CmisReactorFixture {
 protected:
   void startKorvid() {
      start();
      xcvrStatus->cmisMediaTypeIs( Xcvr::mediaTypeKorvid );
      xcvrStatus->mediaTypeIs( "korvid" );
      xcvrStatus->vendorInfoIs( { "  Acme  ", "", "", "", "" } );
      ocsd->configRt()->lowPowerIs( true );
      ctrl->operIs( Op::korvid, true );
      ctrl->activeSm()->exit();  // the idle machine gives way
   }
};

using CmisKorvid = CmisKorvidFixture;

TEST_F( CmisKorvid, AKorvidModuleIsMarkedWarmAndLeavesLowPowerWithoutConfiguration ) {
   config->korvidSupportedIs( true );
   startKorvid();
   ASSERT_TRUE( ctrl->korvidSm() );
   EXPECT_EQ( ctrl->activeSm(), ctrl->korvidSm() );
   EXPECT_TRUE( xcvrStatus->warm() );
   EXPECT_FALSE( ocsd->configRt()->lowPower() );
   EXPECT_FALSE( ctrl->hasOper( Op::korvid ) );
   EXPECT_TRUE( disableCause->intfStatusMap().empty() );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INCOMPATIBLE" ), 0u );
   for ( auto op : { Op::reinitialize, Op::config, Op::powerChange } ) {
      ctrl->operIs( op, true );
      ctrl->maybeTriggerEvent();
   }
   EXPECT_EQ( ctrl->activeSm(), ctrl->korvidSm() ) << "nothing configures the module meanwhile";
}

TEST_F( CmisKorvid, AnUnsupportedSlotErrdisablesItsInterfacesUntilTheModuleGoes ) {
   loop.runFor( 3 );
   startKorvid();
   EXPECT_TRUE( xcvrStatus->warm() );
   EXPECT_FALSE( ocsd->configRt()->lowPower() );
   EXPECT_EQ( disableCause->intfStatus( "Ethernet1/1" ), 3.0 );
   EXPECT_EQ( disableCause->intfStatus( "Ethernet1/5" ), 3.0 );
   auto const & logs = Vyr::LogSink::instance().records();
   ASSERT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_INCOMPATIBLE" ), 1u );
   EXPECT_NE( logs.back().text.find( "Ethernet1 has been disabled" ), std::string::npos );
   EXPECT_NE( logs.back().text.find( "transceiver type korvid manufacturer Acme model n/a serial "
                                     "number n/a" ),
              std::string::npos )
      << logs.back().text;

   ctrl->operIs( Op::modulePresenceChange, true );
   ctrl->maybeTriggerEvent();
   EXPECT_FALSE( ctrl->korvidSm() );
   EXPECT_TRUE( disableCause->intfStatusMap().empty() );
   EXPECT_FALSE( ctrl->hasOper( Op::korvid ) );
}

TEST_F( CmisKorvid, ADiagnosticRequestRunsFirstAndTheMachineResumes ) {
   config->korvidSupportedIs( true );
   startKorvid();
   ctrl->operIs( Op::diag, true );
   ctrl->maybeTriggerEvent();
   EXPECT_FALSE( ctrl->hasOper( Op::diag ) ) << "the diagnostic runs";
   ctrl->exitDiag();  // diagnostics hold the slot until they are left
   EXPECT_TRUE( ctrl->korvidSm() ) << "and the Korvid machine started again";
   ctrl->operIs( Op::modulePresenceChange, true );
   ctrl->operIs( Op::idpromDump, true );
   ctrl->korvidSm()->handleEvent();
   EXPECT_FALSE( ctrl->hasOper( Op::korvid ) ) << "presence change wins";
}

// ---------------------------------------------------------------- Korvid auto-tuning

class CmisKorvidAutoTuningFixture : public ::testing::Test {
 protected:
   void SetUp() override {
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 0 );
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().clearCaptured();
      korvid->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
      korvid->cmisMediaTypeIs( Xcvr::mediaTypeKorvid );
      intf->linkModeIs( 21 );
   }
   void TearDown() override {
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
   }
   bool filled() const {
      if ( set->rxOutputAmplitudeMap().size() != 8 ) return false;
      for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
         if ( set->rxOutputPostEmphasis( l ) != 0 || set->rxOutputPreEmphasis( l ) != 4 ||
              set->rxOutputAmplitude( l ) != 3 ) {
            return false;
         }
      }
      return true;
   }
   bool empty() const {
      return set->rxOutputPostEmphasisMap().empty() && set->rxOutputPreEmphasisMap().empty() &&
             set->rxOutputAmplitudeMap().empty();
   }
   static bool traced( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::any_of( c.begin(), c.end(),
                          [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }

   Vyr::EventLoop loop;
   Vyr::Ptr< Xcvr::CmisStatus > korvid = Vyr::make< Xcvr::CmisStatus >( "Ethernet1/Korvid" );
   Vyr::Ptr< Interface::EthPhyIntfStatus > intf = Vyr::make< Interface::EthPhyIntfStatus >( "Ethernet1/1" );
   Vyr::Ptr< Xcvr::CmisTuningSetConfig > set = Xcvr::cmisTuningSetConfigFactory( "Ethernet1" );
};

using CmisKorvidAutoTuning = CmisKorvidAutoTuningFixture;

TEST_F( CmisKorvidAutoTuning, WritesTheSettingsWhileTheyApplyAndWithdrawsThemOnce ) {
   auto sm = CmisKorvidAutoTuningSm::CmisKorvidAutoTuningSmIs( "Ethernet1", korvid, intf, set );
   EXPECT_TRUE( filled() ) << "construction evaluates once";
   EXPECT_EQ( set->generationId(), 1u );
   EXPECT_TRUE( set->generationValid() );
   EXPECT_TRUE( traced( "writing valid generation: 1" ) );

   korvid->presenceIs( Xcvr::XcvrPresence::xcvrPresent );  // no change: no evaluation
   intf->linkModeIs( 21 );
   EXPECT_EQ( set->generationId(), 1u );
   korvid->presenceIs( Xcvr::XcvrPresence::xcvrPresenceUnknown );
   korvid->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( set->generationId(), 3u ) << "withdrawn, then written again";
   EXPECT_TRUE( traced( "writing invalid generation: 2" ) );
   EXPECT_TRUE( traced( "writing valid generation: 3" ) );

   intf->linkModeIs( 20 );
   EXPECT_TRUE( empty() );
   EXPECT_EQ( set->generationId(), 4u );
   EXPECT_FALSE( set->generationValid() );
   korvid->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( set->generationId(), 4u ) << "already invalid: left unchanged";
}

TEST_F( CmisKorvidAutoTuning, MissingInputsOrAnotherMediaTypeNeverFillTheSet ) {
   korvid->cmisMediaTypeIs( 3 );
   auto a = CmisKorvidAutoTuningSm::CmisKorvidAutoTuningSmIs( "Ethernet1", korvid, intf, set );
   EXPECT_TRUE( empty() );
   korvid->cmisMediaTypeIs( Xcvr::mediaTypeKorvid );
   auto b = cmisKorvidAutoTuningSmFactory( "Ethernet1", korvid, nullptr, set );
   auto c = cmisKorvidAutoTuningSmFactory( "Ethernet1", nullptr, intf, set );
   korvid->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_TRUE( empty() );
   EXPECT_EQ( set->generationId(), 0u );
   auto d = cmisKorvidAutoTuningSmFactory( "Ethernet1", korvid, intf, nullptr );  // no set: no-op
}

// ---------------------------------------------------------------- performance monitoring

class CmisPerfMonFixture : public CmisReactorFixture {
 protected:
   void withPm() {

      pm = xcvrStatus->performanceMonitoringStatusIs( "pm" );
      xcvrStatus->capabilitiesIs( { 2, false } );
      // Two lanes of one parameter with statistics and one of another.
      auto const dom = xcvrStatus->enhancedDomIs( "dom" );
      dom->domInfoIs( { Xcvr::EnhancedDomParam::esnrMedia, 0 }, {} );
      dom->domInfoIs( { Xcvr::EnhancedDomParam::esnrMedia, 1 }, {} );
      dom->domInfoIs( { Xcvr::EnhancedDomParam::preFecBerMedia, 0 }, {} );
   }
   Vyr::Ptr< Xcvr::XcvrPerfMonStatus > pm;
};

using CmisPerfMon = CmisPerfMonFixture;

TEST_F( CmisPerfMon, AValidConfigurationRegistersAndRequestsAPoll ) {
   withPm();
   start();
   cli->performanceMonitoringCliConfigIs( { 1 } );
   auto entry = pmConfigDir->perfMonSmConfig( "Ethernet1" );
   ASSERT_TRUE( entry );
   EXPECT_EQ( entry->perfMonParamConfigMap().size(), 2u );
   EXPECT_EQ( entry->generation(), 1u );
   EXPECT_EQ( pending(), std::set< Op >{ Op::perfMonPollingRequest } );
   EXPECT_EQ( pm->performanceMonitoringConfiguration(), 1 );

   ctrl->operDelAll();
   cli->performanceMonitoringCliConfigIs( { 3 } );
   EXPECT_FALSE( pmConfigDir->perfMonSmConfig( "Ethernet1" ) );
   EXPECT_TRUE( pending().empty() );
   EXPECT_EQ( pm->performanceMonitoringConfiguration(), 3 );
}

// One registration per identifier, none for a parameter without a
// counterpart; values per instance from the identifier's three types (first
// from its second, second from its first), 0 where one is missing; only the
// parameters the agent lists.
TEST_F( CmisPerfMon, TheHelperRegistersOncePerIdentifierAndPollsEveryInstance ) {
   namespace P = Xcvr::EnhancedDomParam;
   withPm();
   auto const dom = xcvrStatus->enhancedDom();
   dom->domInfoIs( { P::laserAge, 0 }, {} );
   Xcvr::EnhancedDomParameterHelper const ids( xcvrStatus->xcvrType() );
   ASSERT_EQ( ids.perfMonParamId( P::laserAge ).first, Xcvr::noPerfMonParam );
   auto const id = ids.perfMonParamId( P::esnrMedia );
   auto const valueIs = [ & ]( Xcvr::EnhancedDomParamType t, std::uint8_t lane, double v ) {
      Xcvr::CmisEnhancedDomInfo i;
      i.value = v;
      dom->domInfoIs( { t, lane }, i );
   };
   valueIs( id.first, 1, 10.0 );
   valueIs( id.second, 1, 20.0 );
   auto const config = pmConfigDir->perfMonSmConfigIs( "Ethernet1" );
   cmisPerfMonHelperFactory( nullptr, xcvrStatus, config )->registerPerfMonParameters();
   EXPECT_TRUE( config->perfMonParamConfig( P::esnrMedia ) );
   EXPECT_TRUE( config->perfMonParamConfig( P::preFecBerMedia ) );
   EXPECT_FALSE( config->perfMonParamConfig( P::laserAge ) );
   std::size_t const registered = config->perfMonParamConfigMap().size();
   cmisPerfMonHelperFactory( nullptr, xcvrStatus, config )->registerPerfMonParameters();
   EXPECT_EQ( config->generation(), 2u );
   EXPECT_EQ( config->perfMonParamConfigMap().size(), registered );

   auto const entry = Vyr::make< Xcvr::PerfMonParameterDirEntry >( "parameters" );
   entry->parameterIs( P::esnrMedia, true );
   cmisPerfMonHelperFactory( entry, xcvrStatus, config )->updatePolledObservables();
   auto const lane0 = config->polledObservables( { P::esnrMedia, 0 } );
   auto const lane1 = config->polledObservables( { P::esnrMedia, 1 } );
   ASSERT_TRUE( lane0 && lane1 );
   EXPECT_EQ( *lane0, ( Xcvr::PerfMonStatisticsObservables{ 0.0, 0.0, 0.0 } ) );
   EXPECT_EQ( *lane1, ( Xcvr::PerfMonStatisticsObservables{ 20.0, 10.0, 0.0 } ) );
   EXPECT_FALSE( config->polledObservables( { P::preFecBerMedia, 0 } ) ) << "not listed by the agent";
}

TEST_F( CmisPerfMon, AModuleWithoutSupportOnlyDropsALeftOverEntry ) {
   start();
   pmConfigDir->perfMonSmConfigIs( "Ethernet1" );
   cli->performanceMonitoringCliConfigIs( { 1 } );
   EXPECT_FALSE( pmConfigDir->perfMonSmConfig( "Ethernet1" ) );
   EXPECT_TRUE( pending().empty() );
}

TEST_F( CmisPerfMon, TheOutsideAgentsEntryBindsTheReactor ) {
   withPm();
   start( false );
   pmStatusDir->perfMonSmStatusIs( "Ethernet1" );
   EXPECT_TRUE( pending().empty() ) << "not started";
   EXPECT_FALSE( reactor->perfMonReactorSm() );
   pmStatusDir->perfMonSmStatusDel( "Ethernet1" );
   ctrl = nullptr;
   reactor = nullptr;

   start();
   pmStatusDir->perfMonSmStatusIs( "Ethernet2" );
   EXPECT_TRUE( pending().empty() ) << "another slot's entry";
   auto status = pmStatusDir->perfMonSmStatusIs( "Ethernet1" );
   EXPECT_EQ( pending(), std::set< Op >{ Op::perfMonPollingRequest } );
   auto bound = reactor->perfMonReactorSm();
   ASSERT_TRUE( bound );
   reactor->handlePerfMonSmStatus( "Ethernet1" );
   EXPECT_EQ( reactor->perfMonReactorSm(), bound ) << "same entry: same reactor";

   ctrl->operDelAll();
   status->pollingRequestIs( { 1, false } );
   EXPECT_TRUE( pending().empty() ) << "an open interval needs no freeze";
   status->pollingRequestIs( { 1, true } );
   EXPECT_EQ( pending(), std::set< Op >{ Op::perfMonPollingRequest } );

   pm->performanceMonitoringEnabledIs( true );
   pmStatusDir->perfMonSmStatusDel( "Ethernet1" );
   EXPECT_FALSE( pm->performanceMonitoringEnabled() );
   EXPECT_FALSE( reactor->perfMonReactorSm() );
   EXPECT_FALSE( bound->hasNotificationActive() );
   ctrl->operDelAll();
   status->pollingRequestIs( { 2, true } );
   EXPECT_TRUE( pending().empty() ) << "a detached reactor is silent";
}

} // namespace
