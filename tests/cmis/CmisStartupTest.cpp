// Start-up of the CMIS slot controller, presence and slot generation, the
// published status, and the core's own machines: reset and low-power
// initialisation, faulty module, media-type override.
//
// The slot's pins go through the platform pin layer onto a fake hardware
// that reports each reset edge after a delay the test picks (or never); the
// bus is a fake access object that records every transaction. Machines of
// other subsystems are replaced by stand-ins, so only the core runs.
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpInitSm.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace Moduvar;
using VantrelTest::caseName;
using Op = OsfpOper::OsfpOperation;
using Kind = OsfpOperSmType;
using P = Xcvr::XcvrPresence;
using Hardware::UbokOp;
using Hardware::UbokOps;
using Hardware::UbokRequest;
constexpr double inf = std::numeric_limits< double >::infinity();

class FakeUbok : public Hardware::UbokAccess {
 public:
   void submit( Vyr::Ptr< UbokRequest > const & r ) override {
      transactions.push_back( r->ops() );
      bool const ok = !failAll;
      Vyr::EventLoop::current()->post( [ r, ok ] { r->complete( ok ); } );
   }
   bool failAll = false;
   std::vector< UbokOps > transactions;
};

// The slot hardware: reports reset edges after a delay (never with inf) and
// records every pin the agent drives.
struct PinEvent {
   Vyr::Seconds at;
   std::string pin;
   bool value;
};
class FakePins : public Vyr::NotifieeConst {
 public:
   FakePins( Vyr::Ptr< Hardware::Moduvar::OsfpControllerConfig > cfg,
             Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus > st )
         : cfg_( std::move( cfg ) ), st_( std::move( st ) ) {
      notifierIs( cfg_.ptr() );
   }
   void onAttribute( std::string_view attr, std::string const & ) override {
      using Attr = Hardware::Moduvar::OsfpControllerConfig::Attr;
      if ( attr == Attr::lowPower ) events.push_back( { now(), "lowPower", cfg_->lowPower() } );
      if ( attr != Attr::reset ) return;
      bool const v = cfg_->reset();
      events.push_back( { now(), "reset", v } );
      Vyr::Seconds const d = v ? assertDelay : releaseDelay;
      if ( std::isinf( d ) ) return;
      auto st = st_;
      Vyr::EventLoop::current()->schedule( now() + d, [ st, v ] { st->resetStatusIs( v ); } );
   }
   std::vector< PinEvent > of( std::string const & pin ) const {
      std::vector< PinEvent > out;
      std::copy_if( events.begin(), events.end(), std::back_inserter( out ),
                    [ & ]( PinEvent const & e ) { return e.pin == pin; } );
      return out;
   }
   static Vyr::Seconds now() { return Vyr::System::currentTime(); }
   Vyr::Seconds assertDelay = 0.05;
   Vyr::Seconds releaseDelay = 0.05;
   std::vector< PinEvent > events;

 private:
   Vyr::Ptr< Hardware::Moduvar::OsfpControllerConfig > cfg_;
   Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus > st_;
};

struct Started {
   Op op;
   Vyr::Seconds at;
};

// Stand-in for a machine of another subsystem: records its start and stays.
class StandInSm : public OsfpBaseSm {
 public:
   StandInSm( OsfpSubSmArgs const & a, std::vector< Started > & log ) : OsfpBaseSm( a ) {
      typeIs( a.kind );
      log.push_back( { a.oper, Vyr::System::currentTime() } );
   }
   void enter() override {
      for ( auto op : osfpSubSmOperations( type() ) ) ctrlSm()->operDel( op );
   }
   void exit() override { ctrlSm()->transition(); }
};

class CmisStartFixture : public ::testing::Test {
 protected:
   void SetUp() override {
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().clearCaptured();
      savedReactor = OsfpCtrlSm::reactorFactory();
      OsfpCtrlSm::reactorFactory() = nullptr;  // the tests play the slot reactor
      for ( std::size_t k = 1; k < operSmTypeCount; ++k ) {
         auto const kind = static_cast< Kind >( k );
         if ( kind == Kind::initSm || kind == Kind::faultySm || kind == Kind::mediaTypeOverrideSm ) {
            continue;
         }
         bool const record =
            kind == Kind::eepromReadSm || kind == Kind::swizzlerSm || kind == Kind::diagSm;
         saved.emplace_back( kind, OsfpSubSmRegistry::factoryIs(
                                      kind, [ this, record ]( OsfpSubSmArgs const & a ) {
                                         if ( record ) {
                                            return Vyr::Ptr< OsfpBaseSm >(
                                               Vyr::make< StandInSm >( a, started ) );
                                         }
                                         return Vyr::Ptr< OsfpBaseSm >(
                                            Vyr::make< OsfpPlaceholderSm >( a ) );
                                      } ) );
      }

      ubok = Vyr::make< FakeUbok >();
      hwStatus = Vyr::make< Hardware::Moduvar::OsfpControllerStatus >( "Ethernet1" );
      hwConfig = Vyr::make< Hardware::Moduvar::OsfpControllerConfig >( "Ethernet1" );
      pins = std::make_unique< FakePins >( hwConfig, hwStatus );
      auto holder = Vyr::make< CmisHwSpecificControllerHolder >( "Ethernet1" );
      holder->hwStatusIs( hwStatus );
      holder->hwConfigIs( hwConfig );

      param = Vyr::make< Xcvr::CmisControllerParam >( "param" );
      config = Vyr::make< Xcvr::CmisConfig >( "Ethernet1" );
      config->paramIs( param );
      config->readyIs( true );
      config->resetHoldTimeIs( 0.1 );
      config->resetRecoveryTimeIs( 2.0 );
      config->intfNameIs( 0, "Ethernet1/1" );
      config->intfNameIs( 1, "Ethernet1/2" );
      lanes = Vyr::make< Xcvr::XcvrLaneConfigDir >( "Ethernet1" );
      lanes->xcvrLaneConfigReadyIs( true );
      xcvrStatus = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      configRt = Vyr::make< CmisHwAgnosticControllerConfig >( "Ethernet1" );
      pinStatus = Vyr::make< CmisHwAgnosticControllerStatus >( "Ethernet1" );
      for ( auto & c : causes ) c = Vyr::make< Errdisable::CauseStatus >( "cause" );

      ocsd = OsfpCommonSmData::OsfpCommonSmDataIs( "Ethernet1" );
      ocsd->statusIs( pinStatus );
      ocsd->configRtIs( configRt );
      ocsd->cmisHwControllerHolderIs( holder );
      ocsd->configIs( Vyr::make< Hardware::Moduvar::XcvrHwInputConfig >( "Ethernet1" ) );
      ocsd->xcvrStatusIs( xcvrStatus );
      ocsd->xcvrConfigIs( config );
      ocsd->xcvrLaneConfigDirIs( lanes );
      ocsd->xgcIs( Vyr::make< Xcvr::Xgc >( "xgc" ) );
      ocsd->smbusUbokIs( ubok );
      ocsd->cmisErrorStatusIs( Vyr::make< Xcvr::CmisErrorStatus >( "Ethernet1" ) );
      ocsd->xcvrDisableCauseIs( causes[ 0 ] );
      ocsd->xcvrOverheatCauseIs( causes[ 1 ] );
      ocsd->xcvrPowerUnsupportedCauseIs( causes[ 2 ] );
      ocsd->xcvrMisconfiguredCauseIs( causes[ 3 ] );
      ocsd->cmisConfigCliIs( "Ethernet1" );
   }
   void TearDown() override {
      ctrl = nullptr;
      pins.reset();
      for ( auto it = saved.rbegin(); it != saved.rend(); ++it ) {
         OsfpSubSmRegistry::factoryIs( it->first, it->second );
      }
      saved.clear();
      started.clear();
      OsfpCtrlSm::reactorFactory() = savedReactor;
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearLevels();
   }

   // The module is in the cage (hardware) and what the kept status says.
   void slot( bool inCage, P kept ) {
      hwStatus->modAbsIs( !inCage );
      xcvrStatus->presenceIs( kept );
   }
   OsfpCtrlSm & start() {
      ctrl = OsfpCtrlSm::OsfpCtrlSmIs( ocsd );
      return *ctrl;
   }
   // What the slot reactor does on a change of the module-absent pin.
   void presenceChanged( bool inCage ) {
      hwStatus->modAbsIs( !inCage );
      if ( !inCage ) {
         ctrl->handleModAbs();
         return;
      }
      ctrl->operIs( Op::modulePresenceChange, true );
      ctrl->updateModulePresence();
      ctrl->maybeTriggerEvent();
   }
   Kind active() const { return ctrl->activeSm() ? ctrl->activeSm()->type() : Kind::undefined; }
   std::vector< Op > pending() const {
      std::vector< Op > out;
      for ( auto const & [ op, flag ] : ctrl->operMap() ) out.push_back( op );
      return out;
   }
   static std::size_t traced( std::string const & text ) {
      auto const & c = Vyr::TraceSink::instance().captured();
      return std::count_if( c.begin(), c.end(),
                            [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }
   // Warm start with the EEPROM reader's stand-in active; returns once it runs.
   OsfpCtrlSm & startWarm() {
      slot( true, P::xcvrPresent );
      auto & c = start();
      EXPECT_EQ( active(), Kind::eepromReadSm );
      return c;
   }
   // Ends the active stand-in so that the next pending operation runs.
   void finishActive() {
      Vyr::Ptr< OsfpBaseSm > keep = ctrl->activeSm();
      keep->exit();
   }

   Vyr::EventLoop loop;
   Vyr::Ptr< FakeUbok > ubok = Vyr::make< FakeUbok >();
   Vyr::Ptr< Hardware::Moduvar::OsfpControllerStatus > hwStatus;
   Vyr::Ptr< Hardware::Moduvar::OsfpControllerConfig > hwConfig;
   std::unique_ptr< FakePins > pins;
   Vyr::Ptr< Xcvr::CmisControllerParam > param;
   Vyr::Ptr< Xcvr::CmisConfig > config;
   Vyr::Ptr< Xcvr::XcvrLaneConfigDir > lanes;
   Vyr::Ptr< Xcvr::CmisStatus > xcvrStatus;
   Vyr::Ptr< CmisHwAgnosticControllerConfig > configRt;
   Vyr::Ptr< CmisHwAgnosticControllerStatus > pinStatus;
   std::array< Vyr::Ptr< Errdisable::CauseStatus >, 4 > causes;
   Vyr::Ptr< OsfpCommonSmData > ocsd;
   Vyr::Ptr< OsfpCtrlSm > ctrl;
   std::vector< Started > started;
   std::vector< std::pair< Kind, OsfpSubSmFactory > > saved;
   OsfpCtrlSm::ReactorFactory savedReactor;
};

// ---------------------------------------------------------------- start-up

using CmisStart = CmisStartFixture;

TEST_F( CmisStart, EmptyCageIsPublishedNotPresentAndFallsBackToMonitor ) {
   slot( false, P::xcvrPresent );  // a stale kept status
   xcvrStatus->vendorInfoIs( Xcvr::VendorInfo{ "Acme", "PN", "A", "SN", "" } );
   xcvrStatus->faultyIs( true );
   auto & c = start();
   EXPECT_EQ( xcvrStatus->presence(), P::xcvrNotPresent );
   EXPECT_EQ( xcvrStatus->vendorInfo(), Xcvr::VendorInfo() );
   EXPECT_FALSE( xcvrStatus->faulty() );
   EXPECT_TRUE( configRt->reset() );
   EXPECT_TRUE( configRt->lowPower() );
   EXPECT_TRUE( hwConfig->reset() ) << "the pin layer drives the hardware";
   EXPECT_EQ( pending(), std::vector< Op >{ Op::monitor } );
   EXPECT_EQ( active(), Kind::monitorSm );
   EXPECT_TRUE( c.initialized() );
   EXPECT_FALSE( c.eventNotificationMasked() );
   EXPECT_EQ( xcvrStatus->xcvrMgrCapabilities(), 0x0101 );
   EXPECT_EQ( xcvrStatus->xcvrState().value(), 0x100 ) << "the first look at the status";
   loop.runFor( 30 );
   EXPECT_EQ( active(), Kind::monitorSm );
   EXPECT_TRUE( ubok->transactions.empty() );
}

// The first operation by what the slot holds and what the kept status says.
// The configuration is held back so that the choice can be seen.
struct FirstOperCase {
   char const * name;
   bool reload;
   std::uint8_t startupMode;
   bool inCage;
   P kept;
   bool adapter;
   bool removalPending;
   bool nestedQsfp;
   std::vector< Op > queued;
   bool pinsAsserted;
   P presenceAfter;
};
void PrintTo( FirstOperCase const & c, std::ostream * os ) { *os << c.name; }

class CmisStartFirstOper : public CmisStartFixture,
                           public ::testing::WithParamInterface< FirstOperCase > {};

TEST_P( CmisStartFirstOper, ChoosesColdOrWarmByKeptStatusAndHardware ) {
   auto const & k = GetParam();
   lanes->xcvrLaneConfigReadyIs( false );
   slot( k.inCage, k.kept );
   ocsd->startupModeIs( k.startupMode );
   if ( k.reload ) {
      auto r = XcvrAgentRelluReloadStatus::XcvrAgentRelluReloadStatusIs();
      r->relluReloadUnderwayIs( true );
      ocsd->xcvrAgentRelluReloadStatusIs( r );
   }
   xcvrStatus->adapterPresentIs( k.adapter );
   xcvrStatus->qsfpSwizzleRemovalPendingIs( k.removalPending );
   if ( k.nestedQsfp ) xcvrStatus->qsfpStatusIs( "Ethernet1-qsfp" )->presenceIs( P::xcvrPresent );
   start();
   EXPECT_EQ( pending(), k.queued );
   EXPECT_EQ( configRt->reset(), k.pinsAsserted );
   EXPECT_EQ( configRt->lowPower(), k.pinsAsserted );
   EXPECT_EQ( xcvrStatus->presence(), k.presenceAfter );
   if ( k.nestedQsfp ) {
      EXPECT_TRUE( xcvrStatus->qsfpSwizzleRemovalPending() );
      EXPECT_EQ( xcvrStatus->qsfpStatus()->presence(), P::xcvrNotPresent );
   }
   EXPECT_FALSE( ctrl->activeSm() );
}

using V = std::vector< Op >;
INSTANTIATE_TEST_SUITE_P(
   Slots, CmisStartFirstOper,
   ::testing::Values(
      FirstOperCase{ "HitlessReload", true, 2, true, P::xcvrNotPresent, false, false, false,
                     V{ Op::eepromRead, Op::monitor }, false, P::xcvrNotPresent },
      FirstOperCase{ "StartupMode2KeptPresent", false, 2, true, P::xcvrPresent, false, false, false,
                     V{ Op::eepromRead, Op::monitor }, false, P::xcvrPresent },
      FirstOperCase{ "KeptPresent", false, 0, true, P::xcvrPresent, false, false, false,
                     V{ Op::eepromRead, Op::monitor }, false, P::xcvrPresent },
      FirstOperCase{ "AdapterRemovalPending", false, 0, true, P::xcvrPresent, true, true, false,
                     V{ Op::modulePresenceChange, Op::monitor }, true, P::xcvrNotPresent },
      FirstOperCase{ "Adapter", false, 0, true, P::xcvrPresent, true, false, false,
                     V{ Op::swizzler, Op::monitor }, false, P::xcvrPresent },
      FirstOperCase{ "ColdStart", false, 0, true, P::xcvrNotPresent, false, false, false,
                     V{ Op::modulePresenceChange, Op::monitor }, false, P::xcvrNotPresent },
      FirstOperCase{ "AdapterGone", false, 0, false, P::xcvrPresent, true, false, true,
                     V{ Op::eepromRead, Op::monitor }, false, P::xcvrPresent },
      FirstOperCase{ "Empty", false, 0, false, P::xcvrPresent, false, false, false, V{ Op::monitor },
                     true, P::xcvrNotPresent } ),
   caseName< FirstOperCase > );

// Acceptance: a hitless restart takes the module over; nothing resets it.
struct HitlessCase {
   char const * name;
   bool reload;
};
void PrintTo( HitlessCase const & c, std::ostream * os ) { *os << c.name; }

class CmisStartHitless : public CmisStartFixture,
                         public ::testing::WithParamInterface< HitlessCase > {};

TEST_P( CmisStartHitless, ReadsTheEepromFirstAndLeavesThePins ) {
   slot( true, P::xcvrPresent );
   ocsd->startupModeIs( 2 );
   auto r = XcvrAgentRelluReloadStatus::XcvrAgentRelluReloadStatusIs();
   r->relluReloadUnderwayIs( GetParam().reload );
   ocsd->xcvrAgentRelluReloadStatusIs( r );
   start();
   ASSERT_FALSE( started.empty() );
   EXPECT_EQ( started.front().op, Op::eepromRead );
   loop.runFor( 10 );
   EXPECT_EQ( started.size(), 1u );
   EXPECT_TRUE( pins->events.empty() ) << "no pin was driven";
   EXPECT_FALSE( configRt->reset() );
   EXPECT_EQ( ctrl->lastReset(), 0.0 );
   EXPECT_TRUE( ubok->transactions.empty() );
}

INSTANTIATE_TEST_SUITE_P( Restart, CmisStartHitless,
                          ::testing::Values( HitlessCase{ "ReloadUnderway", true },
                                             HitlessCase{ "StartupMode2", false } ),
                          caseName< HitlessCase > );

TEST_F( CmisStart, WaitsForTheConfigurationThenTransitionsOnce ) {
   slot( true, P::xcvrPresent );
   lanes->xcvrLaneConfigReadyIs( false );
   auto & c = start();
   EXPECT_EQ( traced( "Not ready to transition. Create configReadySm on Ethernet1" ), 1u );
   EXPECT_TRUE( c.configReadySm() );
   EXPECT_FALSE( c.initialized() );
   EXPECT_TRUE( c.eventNotificationMasked() );
   config->readyIs( false );
   lanes->xcvrLaneConfigReadyIs( true );
   EXPECT_FALSE( c.activeSm() ) << "both must be ready";
   config->readyIs( true );
   EXPECT_TRUE( c.initialized() );
   EXPECT_EQ( active(), Kind::eepromReadSm );
   config->readyIs( false );
   config->readyIs( true );
   lanes->xcvrLaneConfigReadyIs( false );
   lanes->xcvrLaneConfigReadyIs( true );
   EXPECT_EQ( traced( "Osfp transition to" ), 1u );
}

// ---------------------------------------------------------------- presence

using CmisPresence = CmisStartFixture;

TEST_F( CmisPresence, ResolvesHardwareAndForcedRemoval ) {
   struct Case { bool hw; bool cli; bool forced; bool resolved; };
   auto & c = start();
   for ( auto k : { Case{ true, true, false, true }, Case{ true, true, true, false },
                    Case{ false, true, false, false }, Case{ true, false, false, true },
                    Case{ false, false, false, false } } ) {
      if ( k.cli ) ocsd->cmisConfigCliIs( "Ethernet1" )->forceModuleRemovedIs( k.forced );
      else ocsd->cmisConfigCliDel();
      hwStatus->modAbsIs( !k.hw );
      EXPECT_EQ( c.updateModulePresence(), k.resolved );
      EXPECT_EQ( c.modulePresent(), k.resolved );
   }
   EXPECT_EQ( traced( "updateModulePresence VMQ presence: true, virtual forced remove: true" ), 1u );
}

TEST_F( CmisPresence, AbsentModuleReleasesEveryCauseOfItsInterfaces ) {
   auto & c = start();
   for ( auto & cause : causes ) {
      cause->intfStatusIs( "Ethernet1/1", 1.0 );
      cause->intfStatusIs( "Ethernet1/2", 1.0 );
      cause->intfStatusIs( "Ethernet9/1", 1.0 );  // another slot's
   }
   auto const changes = xcvrStatus->xcvrStateChanges();
   xcvrStatus->generationIdIs( xcvrStatus->generationId() + 1 );
   EXPECT_EQ( xcvrStatus->xcvrState().value(), 0x100 );
   EXPECT_EQ( xcvrStatus->xcvrStateChanges(), changes + 1 );
   for ( auto & cause : causes ) {
      EXPECT_EQ( cause->intfStatusMap().size(), 1u );
      EXPECT_TRUE( cause->intfStatus( "Ethernet9/1" ) );
   }
   (void)c;
}

// A module that turns usable again in place must not stay error-disabled;
// an entry this controller did not set is not its to remove.
TEST_F( CmisPresence, RecoveredModuleReleasesOnlyWhatThisSlotDisabled ) {
   auto & c = startWarm();
   auto const disable = causes[ 0 ];
   disable->intfStatusIs( "Ethernet1/2", 3.0 );  // set elsewhere, before
   loop.runFor( 5 );
   xcvrStatus->unresponsiveToSmbusIs( true );
   xcvrStatus->generationIdIs( xcvrStatus->generationId() + 1 );
   EXPECT_EQ( xcvrStatus->xcvrState().state, 0 );
   EXPECT_EQ( disable->intfStatus( "Ethernet1/1" ), 5.0 );
   EXPECT_EQ( disable->intfStatus( "Ethernet1/2" ), 3.0 ) << "kept its own time";
   EXPECT_EQ( traced( "Marking interface Ethernet1/1 errdisabled" ), 1u );
   EXPECT_EQ( traced( "Marking interface Ethernet1/2 errdisabled" ), 0u );

   xcvrStatus->generationIdIs( xcvrStatus->generationId() + 1 );  // still disabled: no change
   EXPECT_EQ( disable->intfStatus( "Ethernet1/1" ), 5.0 );

   xcvrStatus->unresponsiveToSmbusIs( false );
   xcvrStatus->generationIdIs( xcvrStatus->generationId() + 1 );
   EXPECT_EQ( xcvrStatus->xcvrState().state, 1 );
   EXPECT_FALSE( disable->intfStatus( "Ethernet1/1" ) );
   EXPECT_EQ( disable->intfStatus( "Ethernet1/2" ), 3.0 );
   EXPECT_TRUE( c.errdisabledIntfs().empty() );
}

TEST_F( CmisPresence, UnknownPresenceChangesNothing ) {
   start();
   xcvrStatus->presenceIs( P::xcvrPresenceUnknown );
   auto const before = xcvrStatus->xcvrState();
   auto const changes = xcvrStatus->xcvrStateChanges();
   xcvrStatus->generationIdIs( xcvrStatus->generationId() + 1 );
   EXPECT_EQ( xcvrStatus->xcvrState(), before );
   EXPECT_EQ( xcvrStatus->xcvrStateChanges(), changes );
   EXPECT_EQ( traced( "Xcvr Ethernet1 presence unknown." ), 1u );
}

TEST_F( CmisPresence, AReplacedStatusEntityIsFollowed ) {
   start();
   auto next = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   next->presenceIs( P::xcvrNotPresent );
   ocsd->xcvrStatusIs( next );
   EXPECT_EQ( next->xcvrStateChanges(), 1u ) << "looked at once when attached";
   next->generationIdIs( 7 );
   EXPECT_EQ( next->xcvrStateChanges(), 2u );
   auto const old = xcvrStatus->xcvrStateChanges();
   xcvrStatus->generationIdIs( 99 );
   EXPECT_EQ( xcvrStatus->xcvrStateChanges(), old ) << "the old entity is no longer watched";
}

// ---------------------------------------------------------------- published status

using CmisStatus = CmisStartFixture;

TEST_F( CmisStatus, ClearingForgetsTheModuleButKeepsPresenceStateAndStatistics ) {
   auto & c = startWarm();
   auto const raw = c.rawEeprom();
   raw->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), Pelin::Bytes( 128, 1 ) );
   auto const decoded = c.parsedEeprom();
   xcvrStatus->capabilitiesIs( Xcvr::Capabilities{ 8, true } );
   xcvrStatus->powerCharacteristicIs( 12.0 );
   xcvrStatus->adapterPresentIs( true );
   xcvrStatus->sfpStatusIs( Vyr::make< Xcvr::SfpNewStatus >( "nested" ) );
   xcvrStatus->idEepromChecksumValidIs( 0, false );
   auto lane = xcvrStatus->laneStatusIs( "0" );
   lane->rxLosIs( true );
   Xcvr::LaneFlags flags;
   flags.txFault = true;
   lane->flagDataIs( flags );
   Xcvr::LaneEventStats laneStats;
   laneStats.rxLosEvents = 3;
   xcvrStatus->laneStatsIs( 0, laneStats );
   xcvrStatus->laneMappingIs();
   xcvrStatus->applicationStatusIs();
   xcvrStatus->domThresholdValidIs( true );
   xcvrStatus->detectedDomThresholdIs( { { 75, -5, 70, 0 } } );
   xcvrStatus->lastDomThresholdsUpdateTimeIs( 4.5 );
   xcvrStatus->lastDomUpdateTimeIs( 6.0 );
   xcvrStatus->domInfoIs( 0, Xcvr::DomInfo{ 6.0, 41.0 } );
   xcvrStatus->detectedMediaTypeIs( 1 );
   xcvrStatus->cmisLoopbackStatusIs( Vyr::make< Xcvr::CmisLoopback::Status >( "Ethernet1" ) );
   Xcvr::XcvrEventStats stats;
   stats.resetCount = 4;
   xcvrStatus->xcvrStatsIs( stats );
   auto const state = xcvrStatus->xcvrState();

   for ( int run = 0; run < 2; ++run ) {
      c.clearXcvrStatus();
      EXPECT_EQ( c.rawEeprom(), raw ) << "same raw contents object";
      EXPECT_TRUE( raw->memoryMap().empty() );
      EXPECT_NE( c.parsedEeprom(), decoded );
      EXPECT_EQ( c.parsedEeprom()->name(), "Ethernet1" );
      EXPECT_EQ( xcvrStatus->capabilities().maxChannels, 0u );
      EXPECT_EQ( xcvrStatus->powerCharacteristic(), -inf );
      EXPECT_FALSE( xcvrStatus->adapterPresent() );
      EXPECT_FALSE( xcvrStatus->sfpStatus() );
      EXPECT_TRUE( xcvrStatus->idEepromChecksumValidMap().empty() );
      EXPECT_EQ( xcvrStatus->laneStatus( "0" ), lane ) << "lane entries stay";
      EXPECT_FALSE( lane->rxLos() );
      EXPECT_EQ( lane->flagData(), Xcvr::LaneFlags{} );
      EXPECT_EQ( xcvrStatus->laneStats( 0 ), Xcvr::LaneEventStats{} );
      EXPECT_FALSE( xcvrStatus->laneMapping() );
      EXPECT_FALSE( xcvrStatus->applicationStatus() );
      EXPECT_FALSE( xcvrStatus->cmisLoopbackStatus() );
      EXPECT_FALSE( xcvrStatus->domThresholdValid() );
      EXPECT_EQ( xcvrStatus->detectedDomThreshold().temperature.highAlarm, -inf );
      EXPECT_EQ( xcvrStatus->detectedDomThreshold(), xcvrStatus->overrideDomThreshold() );
      EXPECT_EQ( xcvrStatus->lastDomThresholdsUpdateTime(), 0.0 );
      EXPECT_EQ( xcvrStatus->lastDomUpdateTime(), inf );
      EXPECT_EQ( xcvrStatus->lastEnhancedDomUpdateTime(), inf );
      EXPECT_TRUE( xcvrStatus->domInfoMap().empty() );
      EXPECT_EQ( xcvrStatus->detectedMediaType(), 0 );
      EXPECT_EQ( xcvrStatus->prgOutputPowerCapabilities().maxPower, -inf );
      EXPECT_EQ( xcvrStatus->presence(), P::xcvrPresent );
      EXPECT_EQ( xcvrStatus->xcvrState(), state );
      EXPECT_EQ( xcvrStatus->xcvrStats(), stats );
      EXPECT_TRUE( c.isValidPwr() ) << "no module power once cleared";
   }
}

TEST_F( CmisStatus, StatisticsArePublishedAndReloadedSaturating ) {
   auto & c = start();
   loop.runFor( 3 );
   xcvrStatus->presenceChangesIs( 5 );
   c.faultCountIs( 2 );
   c.interruptCountIs( 1 );
   c.smbusFailCountIs( 3 );
   c.lastSmbusFailIs( 1.5 );
   c.updateXcvrEventStats();
   auto const & s = xcvrStatus->xcvrStats();
   EXPECT_EQ( s.resetCount, 2u );
   EXPECT_EQ( s.interruptCount, 1u );
   EXPECT_EQ( s.smbusFailCount, 3u );
   EXPECT_EQ( s.lastSmbusFail, 1.5 );
   EXPECT_EQ( s.presence, xcvrStatus->presence() );
   EXPECT_EQ( s.presenceChanges, 5u );

   struct Case { std::uint32_t published; std::uint8_t kept; };
   for ( auto k : { Case{ 300, 255 }, Case{ 255, 255 }, Case{ 44, 44 }, Case{ 70000, 255 } } ) {
      Xcvr::XcvrEventStats p;
      p.resetCount = k.published;
      p.interruptCount = k.published;
      p.smbusFailCount = k.published;
      xcvrStatus->xcvrStatsIs( p );
      c.smbusConsecFailCountIs( 2 );
      c.resynchronizeXcvrStats();
      EXPECT_EQ( c.faultCount(), k.kept ) << k.published;
      EXPECT_EQ( c.interruptCount(), k.kept ) << k.published;
      EXPECT_EQ( c.smbusFailCount(), k.published );
      EXPECT_EQ( c.smbusConsecFailCount(), 2u ) << "not part of the statistics";
   }
}

TEST_F( CmisStatus, PowerCheckAgainstTheAllottedPower ) {
   struct Case { double allotted; double module; bool ok; };
   auto & c = start();
   double const nan = std::numeric_limits< double >::quiet_NaN();
   for ( auto k : { Case{ 12, 12, true }, Case{ 12, -inf, true }, Case{ 12, 12.5, false },
                    Case{ nan, 1, false }, Case{ 12, nan, false } } ) {
      config->allottedPowerWIs( k.allotted );
      xcvrStatus->powerCharacteristicIs( k.module );
      EXPECT_EQ( c.isValidPwr(), k.ok ) << k.allotted << " W for " << k.module << " W";
   }
}

TEST_F( CmisStatus, LowPowerSignalFollowsTheRevisionsRules ) {
   struct Case { std::uint8_t id; std::uint8_t version; std::uint8_t controls; bool pin; int lp; };
   auto sig = cmisLowPowerSignalFactory();
   for ( auto k : { Case{ 0x18, 0x50, 0x40, true, 1 }, Case{ 0x18, 0x50, 0x40, false, 0 },
                    Case{ 0x19, 0x50, 0x10, false, 1 }, Case{ 0x19, 0x50, 0x10, true, 1 },
                    Case{ 0x19, 0x50, 0x00, true, 0 }, Case{ 0x18, 0x30, 0x00, true, 0 },
                    Case{ 0x18, 0x30, 0x10, false, 1 }, Case{ 0x19, 0x30, 0x00, true, 1 },
                    Case{ 0x1e, 0x30, 0x00, true, 1 }, Case{ 0x1e, 0x30, 0x00, false, 0 } } ) {
      EXPECT_EQ( sig->lowPwrS( k.id, k.version, k.controls, k.pin ), k.lp )
         << std::hex << int( k.id ) << " " << int( k.version ) << " " << int( k.controls ) << " "
         << k.pin;
   }
   // The controller feeds it from the module's memory, the write shadow and
   // the pin layer.
   auto & c = startWarm();
   Pelin::Bytes lower( 128, 0 );
   lower[ 0 ] = 0x18;
   lower[ 1 ] = 0x50;
   c.rawEeprom()->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), lower );
   c.writeShadowIs()->globalControlIs( 0x40 );
   hwStatus->lowPowerStatusIs( true );
   EXPECT_EQ( c.lowPwrS(), 1 );
   hwStatus->lowPowerStatusIs( false );
   EXPECT_EQ( c.lowPwrS(), 0 );
}

TEST_F( CmisStatus, ApplyMaskCoversTheModulesLanes ) {
   auto & c = start();
   struct Case { std::uint32_t lanes; std::uint8_t mask; };
   for ( auto k : { Case{ 2, 0x03 }, Case{ 4, 0x0f }, Case{ 8, 0xff }, Case{ 1, 0x01 },
                    Case{ 0, 0x00 }, Case{ 16, 0xff } } ) {
      xcvrStatus->capabilitiesIs( Xcvr::Capabilities{ k.lanes, false } );
      EXPECT_EQ( c.getDesiredApplyDataPathInit(), k.mask ) << k.lanes;
   }
}

// ---------------------------------------------------------------- initialisation

using CmisInit = CmisStartFixture;

// Acceptance: a cold start with a module asserts reset and low power,
// releases reset one hold time after the pin layer reports it, and queues
// the EEPROM read one recovery time after the release shows; all by pin.
TEST_F( CmisInit, ColdStartResetsByPinOnTheModulesTime ) {
   slot( true, P::xcvrNotPresent );
   start();
   EXPECT_EQ( active(), Kind::initSm );
   loop.runFor( 10 );
   auto const reset = pins->of( "reset" );
   ASSERT_EQ( reset.size(), 2u );
   EXPECT_TRUE( reset[ 0 ].value );
   EXPECT_DOUBLE_EQ( reset[ 0 ].at, 0.0 );
   EXPECT_FALSE( reset[ 1 ].value );
   EXPECT_DOUBLE_EQ( reset[ 1 ].at, 0.05 + 0.1 ) << "one hold time after the report";
   auto const lp = pins->of( "lowPower" );
   ASSERT_EQ( lp.size(), 1u );
   EXPECT_TRUE( lp[ 0 ].value ) << "low power stays for the later machines to release";
   ASSERT_EQ( started.size(), 1u );
   EXPECT_EQ( started[ 0 ].op, Op::eepromRead );
   EXPECT_DOUBLE_EQ( started[ 0 ].at, 0.15 + 0.05 + 2.0 ) << "one recovery time after the release";
   EXPECT_TRUE( ubok->transactions.empty() ) << "no SMBus traffic";
   EXPECT_FALSE( ctrl->performingModuleReset() );
   EXPECT_DOUBLE_EQ( ctrl->lastReset(), 0.0 );
}

// An insertion into a cage start-up left in reset: the report is already
// there, so the hold time runs twice before the release.
TEST_F( CmisInit, InsertionIntoAnEmptyCage ) {
   slot( false, P::xcvrNotPresent );
   start();
   loop.runFor( 1 );
   EXPECT_EQ( active(), Kind::monitorSm );
   presenceChanged( true );
   EXPECT_EQ( active(), Kind::initSm );
   EXPECT_TRUE( configRt->reset() );
   EXPECT_TRUE( configRt->lowPower() );
   loop.runFor( 10 );
   auto const reset = pins->of( "reset" );
   ASSERT_EQ( reset.size(), 2u );
   EXPECT_DOUBLE_EQ( reset[ 1 ].at, 1.0 + 0.2 );
   ASSERT_EQ( started.size(), 1u );
   EXPECT_DOUBLE_EQ( started[ 0 ].at, 1.2 + 0.05 + 2.0 );
   EXPECT_DOUBLE_EQ( ctrl->lastReset(), 1.0 );
   EXPECT_TRUE( ubok->transactions.empty() );
}

// A pin layer that never reports an edge must not hold the slot: after the
// bounded wait the sequence goes on as if the edge had shown.
struct ResetReportCase {
   char const * name;
   Vyr::Seconds assertDelay;
   Vyr::Seconds releaseDelay;
   Vyr::Seconds eepromReadAt;
};
void PrintTo( ResetReportCase const & c, std::ostream * os ) { *os << c.name; }

class CmisInitResetReport : public CmisStartFixture,
                            public ::testing::WithParamInterface< ResetReportCase > {};

TEST_P( CmisInitResetReport, AResetStatusThatNeverComesDoesNotWedgeTheSlot ) {
   auto const & k = GetParam();
   pins->assertDelay = k.assertDelay;
   pins->releaseDelay = k.releaseDelay;
   slot( true, P::xcvrNotPresent );
   Vyr::Seconds const t0 = loop.now();
   start();
   loop.runFor( 30 );
   ASSERT_EQ( started.size(), 1u );
   EXPECT_NEAR( started[ 0 ].at - t0, k.eepromReadAt, 1e-9 );
   EXPECT_FALSE( configRt->reset() ) << "reset was released";
}

constexpr Vyr::Seconds waitLimit = OsfpInitSm::resetStatusWaitLimit;
INSTANTIATE_TEST_SUITE_P(
   Pins, CmisInitResetReport,
   ::testing::Values( ResetReportCase{ "ReleaseNeverShows", 0.05, inf, 0.15 + waitLimit + 2.0 },
                      ResetReportCase{ "ResetNeverShows", inf, 0.05,
                                       waitLimit + 0.2 + waitLimit + 2.0 } ),
   caseName< ResetReportCase > );

struct InitOperCase {
   char const * name;
   Op op;
};
void PrintTo( InitOperCase const & c, std::ostream * os ) { *os << c.name; }

class CmisInitOper : public CmisStartFixture, public ::testing::WithParamInterface< InitOperCase > {};

TEST_P( CmisInitOper, EitherOperationStartsItAndBothLeaveTheQueue ) {
   Op const op = GetParam().op;
   auto & c = startWarm();
   c.operIs( op, true );
   c.operIs( op == Op::reinitialize ? Op::modulePresenceChange : Op::reinitialize, true );
   if ( op == Op::modulePresenceChange ) c.operDel( Op::reinitialize );
   finishActive();
   EXPECT_EQ( active(), Kind::initSm );
   EXPECT_EQ( c.performingModuleReset(), op == Op::reinitialize );
   EXPECT_FALSE( c.hasOper( Op::reinitialize ) );
   EXPECT_FALSE( c.hasOper( Op::modulePresenceChange ) );
}

INSTANTIATE_TEST_SUITE_P( Operations, CmisInitOper,
                          ::testing::Values( InitOperCase{ "Reinitialize", Op::reinitialize },
                                             InitOperCase{ "ModulePresenceChange",
                                                           Op::modulePresenceChange } ),
                          caseName< InitOperCase > );

// Removal while the module recovers: the running sequence is dropped, the
// new one finds no module, clears the counts and hands the slot to the
// EEPROM reader, whose clean-up takes away what the module left (the
// reader's stand-in here).
TEST_F( CmisInit, RemovalDuringRecoveryEndsInTheReadersCleanUpWithClearedCounts ) {
   slot( true, P::xcvrNotPresent );
   auto & c = start();
   loop.runFor( 1 );
   c.smbusFailCountIs( 4 );
   c.faultCountIs( 1 );
   presenceChanged( false );
   EXPECT_EQ( active(), Kind::initSm ) << "a new sequence";
   loop.runFor( 10 );
   EXPECT_EQ( active(), Kind::eepromReadSm );
   ASSERT_EQ( started.size(), 1u );
   EXPECT_EQ( started[ 0 ].op, Op::eepromRead );
   EXPECT_EQ( c.faultCount(), 0 );
   EXPECT_EQ( c.smbusFailCount(), 0u );
   EXPECT_EQ( c.lastReset(), 0.0 );
   EXPECT_EQ( xcvrStatus->xcvrStats().smbusFailCount, 0u );
   EXPECT_TRUE( configRt->reset() );
   EXPECT_TRUE( configRt->lowPower() );
}

// ---------------------------------------------------------------- faulty

using CmisFaulty = CmisStartFixture;

TEST_F( CmisFaulty, ALeftoverVerdictForAnEmptyCageIsDropped ) {
   slot( false, P::xcvrNotPresent );
   auto & c = start();
   c.operIs( Op::faulty, true );
   c.maybeTriggerEvent();
   EXPECT_EQ( active(), Kind::monitorSm );
   EXPECT_FALSE( c.hasOper( Op::faulty ) );
   EXPECT_EQ( xcvrStatus->presence(), P::xcvrNotPresent );
   EXPECT_FALSE( xcvrStatus->faulty() );
   EXPECT_FALSE( xcvrStatus->warm() );
   loop.runFor( 1 );
   EXPECT_TRUE( ubok->transactions.empty() );
}

struct FaultyLowPowerCase {
   char const * name;
   std::uint8_t id;
   std::uint8_t version;
   bool pin;
   std::uint8_t written;
};
void PrintTo( FaultyLowPowerCase const & c, std::ostream * os ) { *os << c.name; }

class CmisFaultyLowPower : public CmisStartFixture,
                           public ::testing::WithParamInterface< FaultyLowPowerCase > {};

TEST_P( CmisFaultyLowPower, LowPowerByPinAndRequestAsTheRevisionWants ) {
   auto const & k = GetParam();
   auto & c = startWarm();
   Pelin::Bytes lower( 128, 0 );
   lower[ 0 ] = k.id;
   lower[ 1 ] = k.version;
   c.rawEeprom()->memoryIs( Xcvr::CmisBankAndPage::lowerMemory(), lower );
   c.writeShadowIs()->globalControlIs( 0x01 );
   c.operIs( Op::faulty, true );
   finishActive();
   EXPECT_EQ( active(), Kind::faultySm );
   EXPECT_TRUE( xcvrStatus->faulty() );
   EXPECT_TRUE( xcvrStatus->warm() );
   EXPECT_FALSE( xcvrStatus->unresponsiveToSmbus() );
   EXPECT_EQ( configRt->lowPower(), k.pin );
   EXPECT_TRUE( c.eventNotificationMasked() ) << "while the request is out";
   loop.runPending();
   ASSERT_EQ( ubok->transactions.size(), 1u );
   ASSERT_EQ( ubok->transactions[ 0 ].size(), 1u );
   auto const & w = ubok->transactions[ 0 ][ 0 ];
   EXPECT_EQ( w.addr, ( 0x50ull << 32 ) | 26 );
   EXPECT_EQ( w.data, Pelin::Bytes{ k.written } );
   EXPECT_FALSE( c.eventNotificationMasked() );
   EXPECT_EQ( c.writeShadow()->globalControl(), k.written );
   EXPECT_EQ( active(), Kind::faultySm ) << "parked";
}

INSTANTIATE_TEST_SUITE_P(
   Revisions, CmisFaultyLowPower,
   ::testing::Values( FaultyLowPowerCase{ "QsfpDdOnCmis30", 0x18, 0x30, false, 0x11 },
                      FaultyLowPowerCase{ "OsfpOnCmis40", 0x19, 0x40, true, 0x51 } ),
   caseName< FaultyLowPowerCase > );

TEST_F( CmisFaulty, SpentLimitsMarkTheModuleUnresponsiveAndSendNothing ) {
   param->maxConsecutiveFaultCountIs( 2 );
   param->maxSmbusConsecFailIs( 3 );
   auto & c = startWarm();
   c.faultCountIs( 2 );
   c.smbusConsecFailCountIs( 2 );
   c.operIs( Op::faulty, true );
   finishActive();
   EXPECT_EQ( c.smbusConsecFailCount(), 3u );
   EXPECT_TRUE( xcvrStatus->unresponsiveToSmbus() );
   EXPECT_EQ( xcvrStatus->xcvrState().state, 0 ) << "the state was derived again";
   EXPECT_TRUE( causes[ 0 ]->intfStatus( "Ethernet1/1" ) );
   loop.runPending();
   EXPECT_TRUE( ubok->transactions.empty() );
   EXPECT_FALSE( c.eventNotificationMasked() );
}

struct FaultyFreedCase {
   char const * name;
   std::vector< Op > queued;
   bool leaves;
   bool faultyAgain;
};
void PrintTo( FaultyFreedCase const & c, std::ostream * os ) { *os << c.name; }

class CmisFaultyFreed : public CmisStartFixture,
                        public ::testing::WithParamInterface< FaultyFreedCase > {};

TEST_P( CmisFaultyFreed, WhatFreesTheSlotAndWhatBorrowsIt ) {
   auto const & k = GetParam();
   xcvrStatus->flatMemoryIs( true );  // no software request: the test stays off the bus
   auto & c = startWarm();
   c.operIs( Op::faulty, true );
   finishActive();
   ASSERT_EQ( active(), Kind::faultySm );
   for ( auto op : k.queued ) c.operIs( op, true );
   Vyr::Ptr< OsfpBaseSm > keep = c.activeSm();
   keep->handleEvent();
   EXPECT_EQ( active() != Kind::faultySm, k.leaves );
   EXPECT_EQ( c.hasOper( Op::faulty ), k.faultyAgain );
   EXPECT_EQ( xcvrStatus->faulty(), !k.leaves );
   EXPECT_EQ( xcvrStatus->warm(), !k.leaves );
}

INSTANTIATE_TEST_SUITE_P(
   Operations, CmisFaultyFreed,
   ::testing::Values(
      FaultyFreedCase{ "InsertionAndDiagnostics", { Op::modulePresenceChange, Op::diag }, true, false },
      FaultyFreedCase{ "MediaTypeOverride", { Op::mediaTypeChange }, true, false },
      FaultyFreedCase{ "Diagnostics", { Op::diag }, true, true },
      FaultyFreedCase{ "Configuration", { Op::config }, false, false } ),
   caseName< FaultyFreedCase > );

// ---------------------------------------------------------------- media-type override

using CmisMediaOverride = CmisStartFixture;

TEST_F( CmisMediaOverride, TheSlotLooksReinsertedWithTheNewTypeAlreadyPublished ) {
   auto & c = startWarm();
   loop.runFor( 4 );
   struct Seen : Vyr::NotifieeConst {
      Vyr::Ptr< Xcvr::CmisStatus > st;
      std::vector< std::string > order;
      void onAttribute( std::string_view a, std::string const & ) override {
         if ( a == "presence" ) order.push_back( "presence with " + st->overrideMediaType() );
         if ( a == "generationId" ) order.push_back( "generation" );
      }
   } seen;
   seen.st = xcvrStatus;
   seen.notifierIs( xcvrStatus.ptr() );
   auto const gen = xcvrStatus->generationId();
   auto const changes = xcvrStatus->presenceChanges();
   ocsd->cmisConfigCli()->overrideMediaTypeIs( Xcvr::MediaType::mediaType400gFr4 );
   c.operIs( Op::mediaTypeChange, true );
   finishActive();
   EXPECT_EQ( xcvrStatus->overrideMediaType(), "mediaType400gFr4" );
   EXPECT_EQ( seen.order, ( std::vector< std::string >{ "presence with mediaType400gFr4", "generation" } ) );
   EXPECT_EQ( xcvrStatus->presenceChanges(), changes + 1 );
   EXPECT_EQ( xcvrStatus->lastPresenceChange(), 4.0 );
   EXPECT_EQ( xcvrStatus->generationId(), gen + 1 );
   EXPECT_EQ( active(), Kind::initSm ) << "the re-insertion resets the module";
   seen.notifierIs( nullptr );
}

TEST_F( CmisMediaOverride, DuringAReloadOnlyTheOverrideIsWritten ) {
   auto r = XcvrAgentRelluReloadStatus::XcvrAgentRelluReloadStatusIs();
   r->relluReloadUnderwayIs( true );
   ocsd->xcvrAgentRelluReloadStatusIs( r );
   auto & c = startWarm();
   auto const gen = xcvrStatus->generationId();
   ocsd->cmisConfigCli()->overrideMediaTypeIs( Xcvr::MediaType::mediaType400gDr4 );
   c.operIs( Op::mediaTypeChange, true );
   finishActive();
   EXPECT_EQ( xcvrStatus->overrideMediaType(), "mediaType400gDr4" );
   EXPECT_EQ( xcvrStatus->presence(), P::xcvrPresent );
   EXPECT_EQ( xcvrStatus->generationId(), gen );
   EXPECT_EQ( traced( "Ethernet1 RELLU underway, transitioning without reset" ), 1u );
   // The override's trace names the machine's own function.
   EXPECT_EQ( traced( "ModuvarSm 0 virtual void Moduvar::OsfpMediaTypeOverrideSm::enter() Ethernet1 "
                      "relluReloadUnderway: true, override mediaType from  to mediaType400gDr4" ),
              1u );
   EXPECT_EQ( active(), Kind::monitorSm );
   EXPECT_FALSE( c.hasOper( Op::modulePresenceChange ) );
}

// The pin status reads the hardware status the holder has at each report,
// as what that object is: an SFP-DD status put in the place of another gives
// its six extra lines, and the other put back gives none (they stay).
TEST( CmisPinManager, AReplacedHardwareStatusIsReadAsItsOwnKind ) {
   auto const osfp = Vyr::make< Hardware::Moduvar::OsfpControllerStatus >( "Ethernet1" );
   auto const dd = Vyr::make< Hardware::Moduvar::SfpDdControllerStatus >( "Ethernet1" );
   osfp->generationIdIs( 3 );
   dd->generationIdIs( 4 );
   dd->txDisableIs( true );
   dd->speed2Is( true );
   auto const holder = Vyr::make< CmisHwSpecificControllerHolder >( "Ethernet1" );
   holder->hwStatusIs( osfp );
   auto const status = Vyr::make< CmisHwAgnosticControllerStatus >( "Ethernet1" );
   auto const sm = CmisHwPinManagerCreatorSm::CmisHwPinManagerCreatorSmIs(
      "Ethernet1", Xcvr::XcvrType::osfp, nullptr, status, holder );
   EXPECT_EQ( status->generationId(), 3u );
   EXPECT_FALSE( status->txDisable() );

   holder->hwStatusIs( dd );
   sm->handleHwStatus();
   EXPECT_EQ( status->generationId(), 4u );
   EXPECT_TRUE( status->txDisable() );
   EXPECT_TRUE( status->speed2() );

   dd->txDisableIs( false );
   holder->hwStatusIs( osfp );
   sm->handleHwStatus();
   EXPECT_EQ( status->generationId(), 3u );
   EXPECT_TRUE( status->txDisable() );
}

} // namespace
