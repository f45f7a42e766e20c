// Tindle-capable QSFP ports: the port controller selector keeps either the
// managed QSFP controller (the first interface's command line forces QSFP
// management) or the Tindle port updater, which publishes a fixed
// 100GBASE-CR4 connection and drives nothing over the bus.
#include "tests/qsfp/QsfpSlotTest.h"
#include "tests/host/AgentRoot.h"

#include "Interface/EthIntf.h"
#include "Vantrel/qsfp/QsfpPortControllerSelectorSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/qsfp/TindlePortUpdater.h"
#include "Xcvr/Sff8436.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;

std::string const sr4 = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/qsfp28-100g-sr4.hex";

class TindlePort : public QsfpSlotTest {
 protected:
   // A Tindle-capable QSFP slot "Ethernet1" with two interfaces, holding an
   // SR4 module; cliForced: the first interface's command line exists from
   // the start and forces QSFP management.
   void startPort( std::optional< bool > cliForced = std::nullopt, bool lineSystemConfig = false ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "tindle";
      auto s = slot( "Ethernet1", SlotKind::qsfp );
      s.module = VantrelHost::ModuleDesc{ sr4 };
      s.lanes = 4;
      s.interfaces = 2;
      s.capabilities = "tindlePort";
      sw.slots.push_back( s );
      start( sw, {}, false );
      if ( cliForced ) {
         cli_ = attachCli();
         cli_->forceQsfpManagementModeIs( *cliForced );
      }
      if ( lineSystemConfig ) {
         agentRoot().lineSystemCliConfigDir()->createEntity( "LineSystem::LineSystemCliConfig", "Port1" );
      }
      Vyr::attributeSet( root(), "resetReady", true );
      invokeRoot( "handleReady" );
   }
   Vyr::Ptr< Interface::Capabilities::InputCapabilities > caps( std::string const & intf ) {
      return Vyr::ptrCast< Interface::Capabilities::InputCapabilities >(
         rootObject< Vyr::Dir >( "capabilitiesDir" )->entityPtr( intf ) );
   }
   Vyr::Ptr< Moduvar::TindlePortUpdater > updater() { return agentRoot().tindlePortUpdater( "Ethernet1" ); }
   bool pinsHeld() {
      auto rt = host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
      return rt && rt->reset() && rt->lpMode();
   }
   void expectFixedConnection() {
      auto st = qstatus();
      ASSERT_TRUE( st );
      EXPECT_EQ( st->vendorInfo().vendorName, "Torlex Networks " );
      EXPECT_EQ( st->vendorInfo().vendorPn, "" );
      EXPECT_EQ( st->vendorInfo().vendorSn, std::string( 16, ' ' ) );
      EXPECT_EQ( st->vendorInfo().vendorRev, "  " );
      EXPECT_EQ( st->mediaType(), "100GBASE-CR4" );
      EXPECT_EQ( st->detectedMediaType(), "100GBASE-CR4" );
      EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaType100gCr4 );
      EXPECT_EQ( st->swappability(), Xcvr::XcvrSwappability::fixed );
      EXPECT_TRUE( st->tindleConnectorMode() );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_TRUE( st->warm() );
      EXPECT_TRUE( pinsHeld() );
      for ( auto const * intf : { "Ethernet1/1", "Ethernet1/3" } ) {
         SCOPED_TRACE( intf );
         auto e = intfXcvrStatus( intf );
         ASSERT_TRUE( e );
         EXPECT_EQ( e->xcvrType(), "100GBASE-CR4" );
         EXPECT_EQ( e->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
         EXPECT_TRUE( e->fixed() );
         auto c = caps( intf );
         ASSERT_TRUE( c );
         EXPECT_TRUE( c->valid() );
         EXPECT_EQ( c->mediaType(), "100GBASE-CR4" );
      }
   }
   Vyr::Ptr< Xcvr::XcvrConfigCli > cli_;
};

TEST_F( TindlePort, WithoutCommandLineTheUpdaterPublishesAFixedConnection ) {
   startPort();
   host().runFor( 20.0 );
   ASSERT_TRUE( agentRoot().qsfpPortControllerSelectorSm( "Ethernet1" ) );
   EXPECT_TRUE( updater() );
   EXPECT_FALSE( qsfp() );
   EXPECT_FALSE( agentRoot().adapterCreatorSm( "Ethernet1" ) );
   expectFixedConnection();
   // The module in the cage is never touched.
   EXPECT_TRUE( accel().log().empty() );
   // The unmanaged port does not hold start-up back.
   EXPECT_TRUE( host().startupComplete() );
}

// The controller of a Tindle port is not handed the port's line-system
// configuration when it is made.
TEST_F( TindlePort, ForcedManagementAtSetUpRunsTheController ) {
   startPort( true, true );
   host().runFor( 15.0 );
   EXPECT_FALSE( updater() );
   ASSERT_TRUE( qsfp() );
   EXPECT_EQ( qsfp()->xcvrConfigCli(), cli_.ptr() );
   EXPECT_FALSE( qsfp()->lineSystemCliConfig() );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->mediaType(), "100GBASE-SR4" );
   EXPECT_FALSE( qstatus()->tindleConnectorMode() );
   EXPECT_FALSE( agentRoot().adapterCreatorSm( "Ethernet1" ) );
}

// The flag switched on takes the updater away first, then the controller
// comes and brings the module up; switched off, the updater comes back and
// the controller goes: one presence change for the module going, one for the
// fixed connection coming.
TEST_F( TindlePort, TheFlagSwitchesBetweenTheTwoMachines ) {
   startPort( false );
   host().runFor( 5.0 );
   ASSERT_TRUE( updater() );
   ASSERT_FALSE( qsfp() );
   expectFixedConnection();
   cli_->forceQsfpManagementModeIs( true );
   EXPECT_FALSE( updater() );
   ASSERT_TRUE( qsfp() );
   EXPECT_EQ( qsfp()->xcvrConfigCli(), cli_.ptr() );
   EXPECT_FALSE( qstatus()->tindleConnectorMode() );
   EXPECT_EQ( qstatus()->swappability(), Xcvr::XcvrSwappability::pluggable );
   EXPECT_FALSE( intfXcvrStatus( "Ethernet1/1" )->fixed() );
   host().runFor( 15.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qstatus()->mediaType(), "100GBASE-SR4" );
   // Another attribute changes nothing.
   auto const sm = qsfp();
   cli_->overrideTuningIs( true );
   EXPECT_EQ( qsfp(), sm );
   auto const changes = qstatus()->presenceChanges();
   cli_->forceQsfpManagementModeIs( false );
   EXPECT_FALSE( qsfp() );
   ASSERT_TRUE( updater() );
   expectFixedConnection();
   EXPECT_EQ( qstatus()->presenceChanges(), changes + 2 );
   // The configuration removed: still unmanaged, the same updater.
   auto const u = updater();
   rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityDel( "Ethernet1/1" );
   EXPECT_EQ( updater(), u );
   EXPECT_FALSE( qsfp() );
   host().runFor( 5.0 );
   expectFixedConnection();
}

// The configuration removed while managed: the port goes unmanaged.
TEST_F( TindlePort, CommandLineRemovedWhileManagedGoesUnmanaged ) {
   startPort( true );
   host().runFor( 15.0 );
   ASSERT_TRUE( qsfp() );
   rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityDel( "Ethernet1/1" );
   EXPECT_FALSE( qsfp() );
   ASSERT_TRUE( updater() );
   host().runFor( 5.0 );
   expectFixedConnection();
}

// A selector that goes takes its port's machine with it; the updater's
// withdrawal says "no transceiver" and keeps the vendor information.
TEST_F( TindlePort, RemovedSelectorLeavesNoMachineAndNoTransceiver ) {
   startPort();
   host().runFor( 5.0 );
   ASSERT_TRUE( updater() );
   auto const gen = qstatus()->generationId();
   agentRoot().qsfpPortControllerSelectorSmDel( "Ethernet1" );
   EXPECT_FALSE( updater() );
   EXPECT_FALSE( qsfp() );
   auto st = qstatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->swappability(), Xcvr::XcvrSwappability::pluggable );
   EXPECT_EQ( st->mediaType(), "" );
   EXPECT_EQ( st->mediaTypeCode(), 0u );
   EXPECT_FALSE( st->tindleConnectorMode() );
   EXPECT_FALSE( st->warm() );
   EXPECT_EQ( st->vendorInfo().vendorName, "Torlex Networks " );
   EXPECT_GT( st->generationId(), gen );
   for ( auto const * intf : { "Ethernet1/1", "Ethernet1/3" } ) {
      SCOPED_TRACE( intf );
      auto e = intfXcvrStatus( intf );
      EXPECT_EQ( e->xcvrType(), "Unknown" );
      EXPECT_EQ( e->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
      EXPECT_FALSE( e->fixed() );
      ASSERT_TRUE( caps( intf ) );
      EXPECT_TRUE( caps( intf )->isSwappableXcvr() );
   }
}

// ---------------------------------------------------------------- the updater alone

struct UpdaterParts {
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > rt =
      Vyr::make< Hardware::Moduvar::QsfpPlusControllerConfig >( "Ethernet9" );
   Vyr::Ptr< Xcvr::QsfpNewStatus > st = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet9" );
   Vyr::Ptr< Xcvr::QsfpConfig > cfg = Vyr::make< Xcvr::QsfpConfig >( "Ethernet9" );
   Vyr::Ptr< Interface::EthIntfXcvrStatusDirEntry > eixs =
      Vyr::make< Interface::EthIntfXcvrStatusDirEntry >( "intfXcvrStatus" );
   Vyr::Ptr< Interface::Capabilities::InputCapabilitiesDir > caps =
      Vyr::make< Interface::Capabilities::InputCapabilitiesDir >( "capabilities" );
   Vyr::Ptr< Moduvar::TindlePortUpdater > make() {
      return Moduvar::tindlePortUpdaterFactory( "Ethernet9", rt, st, cfg, eixs, caps );
   }
};

// What an earlier updater published before an agent restart (present, fixed,
// warm) is left as it is; a present, warm status of a pluggable module is not
// that, and is published over.
TEST( TindlePortUpdater, WarmRestartPublishesNothingAgain ) {
   UpdaterParts p;
   p.st->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   p.st->swappabilityIs( Xcvr::XcvrSwappability::fixed );
   p.st->warmIs( true );
   auto const gen = p.st->generationId();
   auto u = p.make();
   u->start();
   EXPECT_EQ( p.st->generationId(), gen );
   EXPECT_EQ( p.st->presenceChanges(), 0u );
   EXPECT_FALSE( p.rt->reset() );
   UpdaterParts q;
   q.st->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   q.st->warmIs( true );
   auto v = q.make();
   v->start();
   EXPECT_EQ( q.st->presenceChanges(), 1u );
   EXPECT_EQ( q.st->swappability(), Xcvr::XcvrSwappability::fixed );
   EXPECT_TRUE( q.rt->reset() );
   EXPECT_TRUE( q.rt->lpMode() );
}

// After resetPresence the start counts two presence changes and two
// generations; an interface without a transceiver status entry is passed
// over; a port naming no interface is still published in full.
TEST( TindlePortUpdater, ResetPresenceThenStartCountsTwoChanges ) {
   UpdaterParts p;
   p.cfg->intfNameIs( 0, "Ethernet9/1" );
   p.cfg->intfNameIs( 2, "Ethernet9/3" );
   p.eixs->entityIs( Vyr::make< Interface::EthIntfXcvrStatus >( "Ethernet9/1" ) );
   auto u = p.make();
   auto const gen = p.st->generationId();
   u->resetPresence();
   u->start();
   EXPECT_EQ( p.st->presenceChanges(), 2u );
   EXPECT_EQ( p.st->generationId(), gen + 2 );
   EXPECT_TRUE( Vyr::ptrCast< Interface::EthIntfXcvrStatus >( p.eixs->entityPtr( "Ethernet9/1" ) )->fixed() );
   EXPECT_TRUE( Interface::Capabilities::intfCapabilities( *p.caps, Quilo::IntfId( "Ethernet9/1" ) ) );
   EXPECT_TRUE( Interface::Capabilities::intfCapabilities( *p.caps, Quilo::IntfId( "Ethernet9/3" ) ) );
   UpdaterParts none;
   auto w = none.make();
   w->start();
   EXPECT_TRUE( none.st->warm() );
   EXPECT_EQ( none.st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( none.caps->entities().empty() );
}

} // namespace
