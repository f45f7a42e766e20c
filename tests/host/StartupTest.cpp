// Start-up of the agent through the host: creation by type name, readiness,
// the all-warm check and the "XcvrWarm" boot stage.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Moduvar/SfpEthtool.h"
#include "sim/SlotAccess.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/mbo/MboControllerSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Phase = Moduvar::ModuvarStartupPhase;

// Remembers when a status first turned warm.
struct WarmWatch : Vyr::NotifieeConst {
   explicit WarmWatch( Vyr::Ptr< Xcvr::CmisStatus > s ) : status( std::move( s ) ) {
      notifierIs( status.ptr() );
   }
   ~WarmWatch() override { notifierIs( nullptr ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr == Xcvr::CmisStatus::Attr::warm && status->warm() && !warmAt ) warmAt = Vyr::System::currentTime();
   }
   Vyr::Ptr< Xcvr::CmisStatus > status;
   std::optional< Vyr::Seconds > warmAt;
};

TEST_F( HostTest, EmptyCagesCompleteXcvrWarmOneTimeoutAfterReady ) {
   auto & h = start( emptyCages() );
   h.runFor( 0.999 );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_FALSE( h.startupComplete() );
   h.runFor( 10 );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 1.0 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   EXPECT_TRUE( h.startupComplete() );
   // The timer is not re-armed once start-up is complete.
   EXPECT_EQ( h.loop().timersArmed(), 0u );
}

TEST_F( HostTest, WithoutResetReadyNothingHappens ) {
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 9 );
   Vyr::TraceSink::instance().capture( true );
   auto & h = start( emptyCages(), {}, false );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::waitingForReady );
   h.hwConfigRt()->generationIdIs( 3 );
   Vyr::TraceSink::instance().clearCaptured();
   invokeRoot( "handleReady" );
   // Its own trace and nothing else, not even a change of phase.
   EXPECT_EQ( Vyr::TraceSink::instance().captured(),
              std::vector< std::string >{ "ModuvarSm 5 handleReady chip reset ready false" } );
   h.runFor( 60 );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_EQ( h.hwConfigRt()->resets(), 0u );
   EXPECT_EQ( h.hwConfigRt()->generationId(), 3u );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::waitingForReady );
}

// A CMIS slot whose module is still being brought up holds "XcvrWarm" back:
// the stage follows at the first all-warm check after the slot's status is
// warm. A slot that is not warm at a later check holds it back again.
TEST_F( HostTest, XcvrWarmWaitsForEveryCmisSlotToBeWarm ) {
   auto sw = emptyCages();
   auto & cmis = sw.slots[ 4 ];
   ASSERT_EQ( cmis.kind, K::osfp );
   cmis.lanes = 8;
   cmis.maxPowerW = 20;
   cmis.module = VantrelHost::ModuleDesc{ std::string( VANTREL_SOURCE_DIR ) +
                                          "/examples/modules/osfp-800g-2xdr4.hex" };
   auto & h = start( sw );
   auto const st = Vyr::ptrCast< Xcvr::CmisStatus >( h.xcvrStatusDir()->entityPtr( cmis.name ) );
   ASSERT_TRUE( st );
   WarmWatch watch( st );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::pollingWarmth );
   h.runFor( 1.5 );
   EXPECT_FALSE( st->warm() ) << "the module is still held in reset";
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::pollingWarmth );
   h.runFor( 30 );
   ASSERT_TRUE( watch.warmAt );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_GE( *h.xcvrWarmAt(), *watch.warmAt );
   EXPECT_LE( *h.xcvrWarmAt(), *watch.warmAt + 1.0 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::startupComplete );

   st->warmIs( false );
   invokeRoot( "handleReady" );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::pollingWarmth );
   h.runFor( 5 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   st->warmIs( true );
   h.runFor( 1 );
   EXPECT_EQ( h.xcvrWarmCount(), 2u );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::startupComplete );
}

// An SFP module in an SFP-DD cage is run by the SFP controller behind the
// adapter: the cage's status in use is that controller's, so the cage counts
// as warm once it has the module warm, and start-up completes.
TEST_F( HostTest, AnSfpInAnSfpDdCageCompletesXcvrWarm ) {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc s;
   s.name = "Ethernet1";
   s.kind = K::sfpDd;
   s.lanes = 2;
   s.maxPowerW = 5.0;
   s.module = VantrelHost::ModuleDesc{ std::string( VANTREL_SOURCE_DIR ) +
                                       "/examples/modules/sff-db/37-finisar-corp-ftlx8571d3bcl.hex" };
   sw.slots.push_back( s );
   auto & h = start( sw );
   h.runFor( 30 );
   auto const st = Vyr::ptrCast< Xcvr::CmisStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st && st->sfpStatus() );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->typeInUse(), Xcvr::XcvrType::sfpPlus );
   EXPECT_EQ( st->statusInUse().ptr(), st->sfpStatus().ptr() );
   EXPECT_TRUE( st->sfpStatus()->warm() );
   EXPECT_NE( h.statusTable().find( "sfpDd>sfp" ), std::string::npos ) << h.statusTable();
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::startupComplete );
}

// A slot read through the driver is run by the platform's machine, which the
// all-warm check does not ask: a module there that never answers (the
// machine reads it again every 5 s and never publishes it warm) does not
// keep "XcvrWarm" from completing.
TEST_F( HostTest, ADriverReadSfpThatNeverAnswersDoesNotHoldXcvrWarmBack ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.back().capabilities = "ethtool";
   auto & h = start( sw );
   h.slotAccess( "Ethernet1" )->stopAnswering( true );
   h.runFor( 12 );
   auto const m = agentRoot().sfpEthtoolSm( "Ethernet1" );
   ASSERT_TRUE( m );
   EXPECT_GE( m->reads(), 2u ) << "the machine keeps trying";
   auto const st = Vyr::ptrCast< Xcvr::SfpNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st );
   EXPECT_FALSE( st->warm() );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 1.0 );
   EXPECT_TRUE( h.startupComplete() );
}

// A mid-board controller is made faulty for good by the tenth failed
// transaction of its life, and a faulty one is not warm: a module silent at
// start-up holds "XcvrWarm" back, and still does once it answers again,
// since nothing asks it any more. The next start of the agent makes a new
// controller, which brings the module up and completes start-up.
TEST_F( HostTest, AMidBoardModuleThatSpentItsResetBudgetHoldsXcvrWarmBackUntilTheNextStart ) {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc mbo;
   mbo.name = "Mbo1";
   mbo.kind = K::mbo;
   VantrelHost::MboDesc d;
   std::vector< unsigned > lanes;
   for ( unsigned i = 0; i < VantrelHost::mboFamilyLanes( d.family ); ++i ) lanes.push_back( i );
   d.names.push_back( { "Ethernet10", lanes } );
   mbo.mbo = d;
   mbo.lanes = static_cast< unsigned >( lanes.size() );
   sw.slots.push_back( mbo );
   sw.slots.push_back( slot( "Ethernet2", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & h = start( sw );
   auto * access = h.slotAccess( "Mbo1" );
   ASSERT_TRUE( access );
   access->stopAnswering( true );
   h.runFor( 60 );
   auto const st = Vyr::ptrCast< Xcvr::MboNewStatus >( h.xcvrStatusDir()->entityPtr( "Ethernet10" ) );
   ASSERT_TRUE( st );
   EXPECT_FALSE( st->warm() );
   EXPECT_FALSE( h.xcvrWarmAt() );
   EXPECT_EQ( agentRoot().startupPhase(), Phase::pollingWarmth );

   access->stopAnswering( false );
   auto const asked = access->transactions();
   h.runFor( 60 );
   EXPECT_EQ( access->transactions(), asked ) << "a faulty controller asks the module nothing";
   EXPECT_FALSE( st->warm() );
   EXPECT_FALSE( h.xcvrWarmAt() );

   std::string err;
   double const restart = h.now();
   ASSERT_TRUE( h.restartAgent( 0, &err ) ) << err;
   h.runFor( 60 );
   EXPECT_TRUE( st->warm() );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_GT( *h.xcvrWarmAt(), restart );
   EXPECT_TRUE( h.startupComplete() );
}

// The all-warm check asks the controllers kind by kind, QSFP, SFP, CFP2,
// mid-board, CMIS; the first one not warm ends it, and the kinds after it
// are neither asked nor traced in that pass.
TEST_F( HostTest, TheAllWarmCheckAsksQsfpSfpCfp2MboCmisInThisOrder ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::qsfp, "05-oem-qsfp-40g-sr4.hex" ) );
   sw.slots.back().lanes = 4;
   sw.slots.push_back( slot( "Ethernet2", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   sw.slots.push_back( slot( "Ethernet3", K::cfp2 ) );
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "cfp2-100g-sr4.cfp2" ) };
   sw.slots.back().capabilities = "cfp2";
   sw.slots.back().lanes = 4;
   sw.slots.back().interfaces = 4;
   sw.slots.back().maxPowerW = 12;
   VantrelHost::SlotDesc mbo;
   mbo.name = "Mbo1";
   mbo.kind = K::mbo;
   VantrelHost::MboDesc d;
   d.family = 1;
   std::vector< unsigned > lanes;
   for ( unsigned i = 0; i < 12; ++i ) lanes.push_back( i );
   d.names.push_back( { "Ethernet10", lanes, 3, 100 } );
   mbo.mbo = d;
   sw.slots.push_back( mbo );
   sw.slots.push_back( slot( "Ethernet5", K::osfp, "" ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "osfp-800g-2xdr4.hex" ) };
   auto & h = start( sw );
   h.runFor( 60 );
   ASSERT_TRUE( h.startupComplete() );
   auto & r = agentRoot();
   ASSERT_TRUE( r.qsfpPlusCtrlSm( "Ethernet1" ) && r.sfpPlusCtrlSm( "Ethernet2" ) && r.cfp2CtrlSm( "Ethernet3" ) &&
                r.mboCtrlSm( "Mbo1" ) && r.osfpCtrlSm( "Ethernet5" ) && r.osfpCtrlSm( "Ethernet5" )->ocsd() );
   auto const cmis = r.osfpCtrlSm( "Ethernet5" )->ocsd()->xcvrStatus();
   ASSERT_TRUE( cmis );
   struct Kind {
      std::string line;  // what the check traces for the slot, up to the flag
      std::vector< Xcvr::XcvrNewStatus * > statuses;
   };
   std::vector< Kind > const kinds = {
      { "QSFP Ethernet1", { r.qsfpPlusCtrlSm( "Ethernet1" )->handles().xcvrStatus.ptr() } },
      { "SFP Ethernet2", { r.sfpPlusCtrlSm( "Ethernet2" )->handles().xcvrStatus.ptr() } },
      { "CFP2 Ethernet3", { r.cfp2CtrlSm( "Ethernet3" )->handles().xcvrStatus.ptr() } },
      { "MBO Mbo1", { r.mboCtrlSm( "Mbo1" )->xcvrStatus().ptr() } },
      { "CMIS Ethernet5", { cmis.ptr(), cmis->statusInUse().ptr() } },
   };
   auto const & lines = Vyr::TraceSink::instance().captured();
   auto traced = [ &lines ]( std::string const & l ) { return std::count( lines.begin(), lines.end(), l ); };
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   Vyr::TraceSink::instance().capture( true );
   for ( std::size_t first = 0; first < kinds.size(); ++first ) {
      SCOPED_TRACE( kinds[ first ].line );
      for ( std::size_t k = 0; k < kinds.size(); ++k ) {
         for ( auto * st : kinds[ k ].statuses ) {
            if ( st ) st->warmIs( k < first );
         }
      }
      Vyr::TraceSink::instance().clearCaptured();
      invokeRoot( "handleTimeout" );
      for ( std::size_t k = 0; k < kinds.size(); ++k ) {
         std::string const l = "ModuvarSm 5 " + kinds[ k ].line + " warm: ";
         EXPECT_EQ( traced( l + "true" ), k < first ? 1 : 0 ) << kinds[ k ].line;
         EXPECT_EQ( traced( l + "false" ), k == first ? 1 : 0 ) << kinds[ k ].line;
      }
   }
}

// The all-warm check names what each cage carries: an SFP behind the
// adapter of a QSFP cage by its own status, and in a CMIS cage an SFP (in a
// DSFP or SFP-DD cage, or behind a QSA), a QSFP module or a CMIS module, each
// under its prefix.
TEST_F( HostTest, TheAllWarmCheckNamesTheModuleEachCageCarries ) {
   std::string const sfp = moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" );
   std::string const qsfp = moduleImage( "25-lumentum-lq210cr-caa1.hex" );
   VantrelHost::SwitchDesc sw;
   auto add = [ & ]( std::string name, K kind, unsigned lanes, std::string image, std::string adapter = {} ) {
      auto & s = sw.slots.emplace_back( slot( std::move( name ), kind ) );
      s.lanes = lanes;
      s.maxPowerW = 20;
      s.module = VantrelHost::ModuleDesc{ std::move( image ), std::move( adapter ) };
   };
   add( "Ethernet1", K::qsfp, 4, sfp, "qsa" );
   add( "Ethernet2", K::qsfp, 4, qsfp );
   add( "Ethernet3", K::sfpDd, 2, sfp );
   add( "Ethernet4", K::osfp, 8, sfp, "qsa" );
   add( "Ethernet5", K::osfp, 8, qsfp );
   add( "Ethernet6", K::qsfpDd, 8, exampleImage( "qsfpdd-400g-dr4.hex" ) );
   auto & h = start( sw );
   h.runFor( 30 );
   ASSERT_TRUE( h.startupComplete() );
   auto & sink = Vyr::TraceSink::instance();
   sink.levelIs( "ModuvarSm", 5 );
   sink.capture( true );
   sink.clearCaptured();
   invokeRoot( "handleTimeout" );
   auto const & lines = sink.captured();
   for ( char const * want : { "Swizzled SFP Ethernet1", "QSFP Ethernet2", "SFP in CMIS slot Ethernet3",
                               "SFP in CMIS slot Ethernet4", "QSFP in CMIS slot Ethernet5", "CMIS Ethernet6" } ) {
      std::string const l = "ModuvarSm 5 " + std::string( want ) + " warm: true";
      EXPECT_EQ( std::count( lines.begin(), lines.end(), l ), 1 ) << l;
   }
}

// Ready while the transceiver configuration is not: no slot has a
// controller, so the first all-warm check completes start-up; the
// configuration's ready flag then makes the controllers and runs the check
// again, which reports "XcvrWarm" once more when they are warm.
TEST_F( HostTest, XcvrWarmCompletesWhileNoControllerIsMadeAndAgainOnceTheyAreWarm ) {
   VantrelHost::HostOptions o;
   o.xcvrConfigReady = false;
   auto sw = emptyCages();
   ASSERT_EQ( sw.slots[ 0 ].kind, K::sfp );
   sw.slots[ 0 ].module = VantrelHost::ModuleDesc{ moduleImage( "37-finisar-corp-ftlx8571d3bcl.hex" ) };
   auto & h = start( sw, o );
   h.runFor( 30 );
   EXPECT_FALSE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 1.0 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   EXPECT_TRUE( h.startupComplete() );
   h.runUntil( 40 );
   h.laneConfigDir()->xcvrLaneConfigReadyIs( true );
   h.xcvrConfigDir()->readyIs( true );
   h.runFor( 0.5 );
   ASSERT_TRUE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   h.runFor( 30 );
   EXPECT_EQ( h.xcvrWarmCount(), 2u );
   ASSERT_TRUE( h.xcvrWarmAt() );
   EXPECT_GT( *h.xcvrWarmAt(), 40.0 );
   EXPECT_TRUE( agentRoot().sfpPlusCtrlSm( "Ethernet1" )->handles().xcvrStatus->warm() );
}

TEST_F( HostTest, RuntimeConfigurationRenewedOnlyWhenGenerationsDiffer ) {
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
   Vyr::TraceSink::instance().capture( true );
   auto & h = start( emptyCages() );
   auto resets = h.hwConfigRt()->resets();
   h.hwConfigDir()->generationIdIs( 7 );
   h.hwConfigRt()->generationIdIs( 3 );
   invokeRoot( "handleReady" );
   EXPECT_EQ( h.hwConfigRt()->resets(), resets + 1 );
   EXPECT_EQ( h.hwConfigRt()->generationId(), 7u );
   invokeRoot( "handleReady" );
   EXPECT_EQ( h.hwConfigRt()->resets(), resets + 1 );
   auto const & lines = Vyr::TraceSink::instance().captured();
   EXPECT_NE( std::find( lines.begin(), lines.end(),
                         "ModuvarSm 7 Resetting configRt and incrementing generationId from 3 to 7" ),
              lines.end() );
}

TEST_F( HostTest, LaterHandleReadyReportsXcvrWarmAgain ) {
   auto & h = start( emptyCages() );
   h.runFor( 5 );
   EXPECT_EQ( h.xcvrWarmCount(), 1u );
   invokeRoot( "handleReady" );
   h.runFor( 5 );
   EXPECT_EQ( h.xcvrWarmCount(), 2u );
   EXPECT_DOUBLE_EQ( *h.xcvrWarmAt(), 6.0 );
}

TEST_F( HostTest, SameHandlesReuseTheRootAndOneNewHandleReplacesIt ) {
   auto & h = start( emptyCages() );
   auto first = h.rootSm();
   auto objects = h.rootObjects();
   std::string err;
   auto again = h.invoke( *h.agent(), "moduvarAgentSmIs", objects, &err );
   ASSERT_TRUE( again ) << err;
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *again ).ptr(), first.ptr() );
   again.reset();

   // Replace the global configuration: a new root is built and initialised
   // completely, and only then is the first one let go.
   objects[ "xgc" ] = Vyr::Ptr< Vyr::PtrInterface >( new Xcvr::Xgc( "xgc2" ) );
   auto second = h.invoke( *h.agent(), "moduvarAgentSmIs", objects, &err );
   ASSERT_TRUE( second ) << err;
   auto secondRoot = std::get< Vyr::Ptr< Vyr::PtrInterface > >( *second );
   EXPECT_NE( secondRoot.ptr(), first.ptr() );
   EXPECT_EQ( std::get< bool >( *Vyr::attributeGet( *secondRoot, "initialized" ) ), true );
   EXPECT_EQ( first->references(), 1 );  // only this test holds it now
   // The old root's reactors are gone: a change reaches one root only.
   EXPECT_EQ( h.hwStatusDir()->notifieeCount(), 2u );  // the old and the new until released
   first = nullptr;
   EXPECT_EQ( h.hwStatusDir()->notifieeCount(), 1u );
}

// The root's operation publishes its 52 parameters in the order it takes
// them; the host hands over exactly those, by name.
TEST_F( HostTest, TheRootPublishesItsParametersAndTheHostHasAnObjectForEach ) {
   auto & h = start( emptyCages() );
   auto sig = h.agent()->fwkType()->signature( "moduvarAgentSmIs" );
   ASSERT_TRUE( sig );
   ASSERT_EQ( sig->size(), 52u );
   struct Case {
      std::size_t at;  // 1-based, as the root's table numbers them
      char const * name;
      char const * type;
   } const cases[] = {
      { 1, "moduvarStatusDir", "Hardware::Moduvar::AllStatusDir" },
      { 3, "moduvarConfigRt", "Hardware::Moduvar::ConfigDir" },
      { 15, "clock", "Vyr::Clock" },
      { 33, "statusHelper", "Xcvr::XcvrStatusHelper" },
      { 46, "cmisCoherentStatusDir", "Xcvr::CoherentCmis::CmisCoherentStatusDir" },
      { 47, "slotId", "string" },
      { 48, "topoDir", "Vyr::Dir" },
      { 52, "tuningExceptionData", "Xcvr::TuningExceptionData" },
   };
   for ( auto const & c : cases ) {
      auto const & p = ( *sig )[ c.at - 1 ];
      EXPECT_EQ( p.name, c.name ) << c.at;
      EXPECT_EQ( p.typeName(), c.type ) << c.at;
      EXPECT_EQ( p.handle, std::string( c.type ) != "string" ) << c.at;
   }
   std::set< std::string > params;
   for ( auto const & p : *sig ) params.insert( p.name );
   EXPECT_EQ( params.size(), 52u );  // no name twice
   std::set< std::string > held;
   for ( auto const & [ name, value ] : h.rootObjects() ) held.insert( name );
   EXPECT_EQ( held, params );
}

// Whoever builds the list, the agent refuses one that does not match what it
// publishes, and keeps the root it has.
TEST_F( HostTest, WrongArgumentsAreRefusedNotCrashing ) {
   auto & h = start( emptyCages() );
   auto const root = h.rootSm();
   std::string err;
   auto const good = VantrelHost::Host::arguments( *h.agent(), "moduvarAgentSmIs", h.rootObjects(), &err );
   ASSERT_TRUE( good ) << err;
   auto const & sig = *h.agent()->fwkType()->signature( "moduvarAgentSmIs" );
   auto at = [ & ]( std::string const & name ) {
      for ( std::size_t i = 0; i < sig.size(); ++i ) {
         if ( sig[ i ].name == name ) return i;
      }
      ADD_FAILURE() << "no parameter " << name;
      return std::size_t( 0 );
   };
   auto refused = [ & ]( std::vector< Vyr::Value > const & args, char const * error ) {
      try {
         Vyr::TypeRegistry::instance().invoke( *h.agent(), "moduvarAgentSmIs", Vyr::Args( args ) );
         ADD_FAILURE() << "taken: " << error;
      } catch ( Vyr::Args::ArgError const & e ) {
         EXPECT_STREQ( e.what(), error );
      }
      EXPECT_EQ( h.rootSm(), root ) << error;
   };
   Vyr::Value const xgc = Vyr::Ptr< Vyr::PtrInterface >( new Xcvr::Xgc( "notAStatusDir" ) );
   auto args = *good;
   args[ at( "moduvarStatusDir" ) ] = xgc;
   refused( args, "moduvarAgentSmIs: argument 1 (moduvarStatusDir) is Xcvr::Xgc, not "
                  "Hardware::Moduvar::AllStatusDir" );
   args = *good;
   args[ at( "slotId" ) ] = xgc;
   refused( args, "moduvarAgentSmIs: argument 47 (slotId) is Xcvr::Xgc, not string" );
   args = *good;
   args.pop_back();
   refused( args, "moduvarAgentSmIs takes 52 arguments, got 51" );
   args = *good;
   args.push_back( xgc );
   refused( args, "moduvarAgentSmIs takes 52 arguments, got 53" );
}

// The host does not start an agent it has no object for, or an object of a
// type that does not fit: the message names the parameter.
struct Refusal {
   char const * param;
   enum class Object { none, emptyHandle, xgc } object;
   char const * error;
   friend void PrintTo( Refusal const & r, std::ostream * os ) { *os << r.param; }
};

class HostRefusal : public HostTest, public ::testing::WithParamInterface< Refusal > {};

TEST_P( HostRefusal, NoAgentStartsAndTheMessageNamesTheParameter ) {
   auto const & c = GetParam();
   auto & h = start( emptyCages() );
   Vyr::Value object;
   if ( c.object == Refusal::Object::emptyHandle ) object = Vyr::Ptr< Vyr::PtrInterface >();
   if ( c.object == Refusal::Object::xgc ) object = Vyr::Ptr< Vyr::PtrInterface >( new Xcvr::Xgc( "stray" ) );
   h.rootObjectIs( c.param, object );
   std::string err;
   EXPECT_FALSE( h.restartAgent( 0, &err ) );
   EXPECT_EQ( err, c.error );
   EXPECT_FALSE( h.rootSm() );
}

using O = Refusal::Object;
INSTANTIATE_TEST_SUITE_P(
   Objects, HostRefusal,
   ::testing::Values(
      Refusal{ "gpoDir", O::none, "moduvarAgentSmIs: no object for parameter gpoDir (Vyr::Dir)" },
      Refusal{ "clock", O::emptyHandle, "moduvarAgentSmIs: no object for parameter clock (Vyr::Clock)" },
      Refusal{ "slotId", O::none, "moduvarAgentSmIs: no object for parameter slotId (string)" },
      Refusal{ "moduvarStatusDir", O::xgc,
               "moduvarAgentSmIs: the object for parameter moduvarStatusDir is Xcvr::Xgc, not "
               "Hardware::Moduvar::AllStatusDir" },
      Refusal{ "slotId", O::xgc, "moduvarAgentSmIs: the object for parameter slotId is Xcvr::Xgc, not string" } ),
   []( auto const & info ) {
      return std::string( info.param.param ) + "_" +
             ( info.param.object == O::xgc ? "mistyped" : info.param.object == O::none ? "missing" : "empty" );
   } );


// The root's trace at its finest, captured from now on.
Vyr::TraceSink & captureGenerationTraces() {
   auto & sink = Vyr::TraceSink::instance();
   sink.levelIs( "ModuvarSm", 9 );
   sink.capture( true );
   return sink;
}

// The status-generation lines of the root's trace captured so far.
std::vector< std::string > generationLines() {
   std::vector< std::string > out;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      if ( l.find( "StatusGenerationId" ) != std::string::npos ) out.push_back( l );
   }
   return out;
}
// A new generation id of a slot's hardware status is traced, with the
// slot's name, by the status reactor of the slot's kind once the root is
// initialised; before that the change is ignored.
TEST_F( HostTest, ANewStatusGenerationIsTracedByTheSlotsKindOnceInitialised ) {
   auto & h = start( emptyCages() );
   h.runFor( 2 );
   auto & sd = *h.hwStatusDir();
   struct Case {
      char const * handler;
      std::string slot;
      Hardware::Moduvar::ControllerStatus * status;
   };
   std::vector< Case > const cases = {
      { "handleSfpStatusGenerationId", "Ethernet1", sd.sfpPlusControllerStatus( "Ethernet1" ).ptr() },
      { "handleQsfpStatusGenerationId", "Ethernet2", sd.qsfpPlusControllerStatus( "Ethernet2" ).ptr() },
      { "handleMboStatusGenerationId", "Ethernet3", sd.mboControllerStatus( "Ethernet3" ).ptr() },
      { "handleCfp2StatusGenerationId", "Ethernet4", sd.cfp2ControllerStatus( "Ethernet4" ).ptr() },
      { "handleCmisStatusGenerationId", "Ethernet5", sd.osfpControllerStatus( "Ethernet5" ).ptr() },
      { "handleSfpDdStatusGenerationId", "Ethernet9", sd.sfpDdControllerStatus( "Ethernet9" ).ptr() },
   };
   auto & sink = captureGenerationTraces();
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.handler );
      ASSERT_TRUE( c.status );
      ASSERT_TRUE( Vyr::attributeSet( root(), "initialized", false ) );
      sink.clearCaptured();
      c.status->generationIdIs( c.status->generationId() + 1 );
      EXPECT_TRUE( generationLines().empty() );
      ASSERT_TRUE( Vyr::attributeSet( root(), "initialized", true ) );
      sink.clearCaptured();
      c.status->generationIdIs( c.status->generationId() + 1 );
      EXPECT_EQ( generationLines(),
                 std::vector< std::string >{ "ModuvarSm 5 " + std::string( c.handler ) + ": intf: " + c.slot } );
   }
}

// The platform may publish a slot's hardware status anew, a new object
// under the same name, in one change of the directory (a delete and a create
// that reach the agent as one). The slot's status reactor then follows the
// new object and takes it as news of the slot's generation: it traces it as
// for a new generation id and reruns the slot's handler. From then on the
// new object's generation ids count, the old object's no longer.
TEST_F( HostTest, AStatusPublishedAnewIsFollowedAndTracedAsANewGeneration ) {
   auto & h = start( emptyCages() );
   h.runFor( 2 );
   auto & sd = *h.hwStatusDir();
   using Dir = Hardware::Moduvar::AllStatusDir;
   using Status = Vyr::Ptr< Hardware::Moduvar::ControllerStatus >;
   struct Case {
      char const * handler;
      std::string slot;
      std::string_view collection;
      std::function< Status() > current;
      std::function< Status() > anew;
   };
#define VANTREL_STATUS_CASE( handler, slot, coll )                                  \
   Case{ handler, slot, Dir::Attr::coll, [ & ] { return Status( sd.coll( slot ) ); },   \
         [ & ] {                                                                       \
            sd.coll##Del( slot );                                                      \
            return Status( sd.coll##Is( std::string( slot ) ) );                       \
         } }
   std::vector< Case > const cases = {
      VANTREL_STATUS_CASE( "handleSfpStatusGenerationId", "Ethernet1", sfpPlusControllerStatus ),
      VANTREL_STATUS_CASE( "handleQsfpStatusGenerationId", "Ethernet2", qsfpPlusControllerStatus ),
      VANTREL_STATUS_CASE( "handleMboStatusGenerationId", "Ethernet3", mboControllerStatus ),
      VANTREL_STATUS_CASE( "handleCfp2StatusGenerationId", "Ethernet4", cfp2ControllerStatus ),
      VANTREL_STATUS_CASE( "handleCmisStatusGenerationId", "Ethernet5", osfpControllerStatus ),
      VANTREL_STATUS_CASE( "handleSfpDdStatusGenerationId", "Ethernet9", sfpDdControllerStatus ),
   };
#undef VANTREL_STATUS_CASE
   auto & sink = captureGenerationTraces();
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.handler );
      Status const old = c.current();
      ASSERT_TRUE( old );
      std::vector< std::string > const traced{ "ModuvarSm 5 " + std::string( c.handler ) + ": intf: " + c.slot };
      // The same object announced again changes nothing.
      sink.clearCaptured();
      sd.notify( c.collection, c.slot );
      EXPECT_TRUE( generationLines().empty() );
      // Made anew while the directory told nobody, then announced once.
      sd.hasNotificationActiveIs( false );
      Status const fresh = c.anew();
      fresh->generationIdIs( old->generationId() );
      sd.hasNotificationActiveIs( true );
      ASSERT_NE( fresh.ptr(), old.ptr() );
      sink.clearCaptured();
      sd.notify( c.collection, c.slot );
      EXPECT_EQ( generationLines(), traced );
      // The reactor watches the new object alone.
      sink.clearCaptured();
      old->generationIdIs( old->generationId() + 1 );
      EXPECT_TRUE( generationLines().empty() );
      fresh->generationIdIs( fresh->generationId() + 1 );
      EXPECT_EQ( generationLines(), traced );
   }
}

TEST_F( HostTest, EverySlotGetsItsStatusEntity ) {
   auto & h = start( emptyCages() );
   struct Case {
      char const * slot;
      char const * type;
   } const cases[] = {
      { "Ethernet1", "Xcvr::SfpNewStatus" },   { "Ethernet2", "Xcvr::QsfpNewStatus" },
      { "Ethernet3", "Xcvr::MboNewStatus" },   { "Ethernet4", "Xcvr::Cfp2NewStatus" },
      { "Ethernet5", "Xcvr::OsfpStatus" },     { "Ethernet6", "Xcvr::QsfpDdStatus" },
      { "Ethernet7", "Xcvr::QsfpCmisStatus" }, { "Ethernet8", "Xcvr::DsfpStatus" },
      { "Ethernet9", "Xcvr::SfpDdStatus" },    { "Ethernet10", "Xcvr::Rj45NewStatus" },
   };
   for ( auto const & c : cases ) {
      auto e = h.xcvrStatusDir()->entityPtr( c.slot );
      ASSERT_TRUE( e ) << c.slot;
      ASSERT_TRUE( e->fwkType() ) << c.slot;
      EXPECT_EQ( e->fwkType()->name, c.type ) << c.slot;
   }
}

TEST_F( HostTest, SameScenarioGivesTheSameOutput ) {
   auto run = [ this ] {
      auto sw = emptyCages();
      sw.slots[ 0 ].module = VantrelHost::ModuleDesc{ moduleImage( "00-finisar-corp-ftrj8519p1bnl.hex" ) };
      auto & h = start( sw );
      h.runFor( 3600 );
      std::string out = h.statusJson();
      host_.reset();
      return out;
   };
   EXPECT_EQ( run(), run() );
}

// ---------------------------------------------------------------- bad input
TEST( SwitchFile, BadFilesAreRefusedWithFileAndLine ) {
   struct Case {
      char const * text;
      char const * error;
   } const cases[] = {
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" }, ] }", "f.json:1: unexpected character ']'" },
      { "{\n \"slots\": [\n  { \"name\": \"E1\",\n    \"kind\": \"tengig\" } ] }",
        "f.json:4: unknown slot kind 'tengig' (sfp, qsfp, mbo, cfp2, osfp, qsfpDd, qsfpCmis, dsfp, sfpDd, rj45)" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" },\n { \"name\": \"E1\", \"kind\": \"sfp\" } ] }",
        "f.json:2: slot 'E1' is named twice" },
      { "{ \"slots\": [ { \"kind\": \"sfp\" } ] }", "f.json:1: a slot needs a \"name\"" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\", \"lanes\": 300 } ] }",
        "f.json:1: \"lanes\" is out of range (1 to 16)" },
      { "{ \"slots\": [], \"events\": [ { \"at\": 1, \"remove\": \"E9\" } ] }",
        "f.json:1: unknown slot 'E9'" },
      { "{ \"slots\": \"E1\" }", "f.json:1: \"slots\" must be an array" },
      { "", "f.json:1: unexpected end of file" },
      { "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\" } ] } trailing",
        "f.json:1: unexpected text after the document" },
   };
   for ( auto const & c : cases ) {
      std::string err;
      EXPECT_FALSE( VantrelHost::parseSwitchText( c.text, "f.json", ".", &err ) ) << c.text;
      EXPECT_EQ( err, c.error ) << c.text;
   }
}

TEST( SwitchFile, HostBinaryRefusesBadInputWithNonZeroExit ) {
   std::string dir = ::testing::TempDir();
   std::string bad = dir + "/bad-switch.json";
   std::ofstream( bad ) << "{ \"slots\": [ { \"name\": \"E1\", \"kind\": \"sfp\", \"module\": \"img.hex\" } ] }";
   std::ofstream( dir + "/img.hex" ) << "0x0000:\t\t03 04 zz\n";
   std::string host = std::string( VANTREL_HOST_BINARY );
   std::string cmd = host + " --switch " + bad + " > " + dir + "/out.txt 2>&1";
   int rc = std::system( cmd.c_str() );
   EXPECT_NE( rc, 0 );
   std::ifstream in( dir + "/out.txt" );
   std::string out( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   EXPECT_NE( out.find( "img.hex:1:" ), std::string::npos ) << out;
}

TEST( SwitchFile, DefaultSwitchLoads ) {
   std::string err;
   auto sw = VantrelHost::loadSwitchFile( std::string( VANTREL_SOURCE_DIR ) + "/examples/switch.json", &err );
   ASSERT_TRUE( sw ) << err;
   EXPECT_GE( sw->slots.size(), 6u );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// Interfaces of a CMIS slot spelt out in the switch file reach the lane
// manager's FRU configuration and the slot's lane names.
TEST_F( HostTest, SwitchFileInterfacesReachTheLaneManager ) {
   std::string const text = R"({ "slots": [ { "name": "Ethernet6", "kind": "osfp", "lanes": 8,
      "interfaceConfig": [
        { "name": "Ethernet6/1", "speedConfigs": [
            { "id": 0, "lanes": [ 0, 1, 2, 3, 4, 5, 6, 7 ], "speeds": [ 20 ], "subordinates": [ "Ethernet6/5" ] },
            { "id": 1, "lanes": [ 0, 1, 2, 3 ], "speeds": [ 19 ] } ] },
        { "name": "Ethernet6/5", "speedConfigs": [ { "id": 0, "lanes": [ 4, 5, 6, 7 ], "speeds": [ 19 ] } ] } ] } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", ".", &err );
   ASSERT_TRUE( sw ) << err;
   auto & h = start( *sw );
   h.runFor( 3 );
   auto cfg = Vyr::ptrCast< Xcvr::CmisConfig >( h.xcvrConfigDir()->xcvrConfig( "Ethernet6" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   EXPECT_EQ( cfg->intfName( 0 ).value_or( "" ), "Ethernet6/1" );
   EXPECT_EQ( cfg->intfName( 7 ).value_or( "" ), "Ethernet6/1" );
   EXPECT_TRUE( h.laneConfigDir()->xcvrLaneConfigReady() );
   auto lanes = h.laneConfigDir()->xcvrLaneConfig( "Ethernet6" );
   ASSERT_TRUE( lanes );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_TRUE( lanes->laneConfig( l ) ) << int( l );
   EXPECT_TRUE( h.xcvrWarmAt() );

   std::string const bad = R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 4,
      "interfaceConfig": [ { "name": "E1/1", "speedConfigs": [ { "lanes": [ 0, 9 ] } ] } ] } ] })";
   EXPECT_FALSE( VantrelHost::parseSwitchText( bad, "b.json", ".", &err ) );
   EXPECT_EQ( err, "b.json:2: \"lanes\" entry is out of range (0 to 3)" );
}

// The interfaces' speed in the switch file is their link mode: set in the
// interface configuration and status, handed by the lane manager to every
// lane of the slot's lane configuration, which the application selection
// reads. A speed no link mode runs over the interface's lanes is refused.
TEST_F( HostTest, SwitchFileSpeedsReachTheLaneConfiguration ) {
   std::string const text = R"({ "slots": [
      { "name": "Ethernet1", "kind": "osfp", "lanes": 8, "interfaces": 2, "speed": 400 },
      { "name": "Ethernet2", "kind": "qsfpDd", "lanes": 8, "interfaceConfig": [
        { "name": "Ethernet2/1", "speed": 100, "speedConfigs": [ { "lanes": [ 0, 1 ] } ] },
        { "name": "Ethernet2/3", "speedConfigs": [ { "lanes": [ 2, 3 ] } ] } ] },
      { "name": "Ethernet3", "kind": "qsfpDd", "lanes": 8 } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "s.json", ".", &err );
   ASSERT_TRUE( sw ) << err;
   ASSERT_EQ( sw->slots.size(), 3u );
   EXPECT_EQ( sw->slots[ 0 ].speedGbps, 400u );
   ASSERT_FALSE( sw->slots[ 1 ].interfaceConfig.empty() );
   EXPECT_EQ( sw->slots[ 1 ].interfaceConfig[ 0 ].speedGbps, 100u );
   auto & h = start( *sw );
   h.runFor( 3 );
   struct Lane {
      char const * slot;
      Xcvr::LaneId lane;
      Interface::EthLinkMode mode;
   };
   for ( Lane const & l : { Lane{ "Ethernet1", 0, 20 }, Lane{ "Ethernet1", 7, 20 },  // 400G-4
                            Lane{ "Ethernet2", 1, 16 },                               // 100G-2
                            Lane{ "Ethernet2", 2, 0 }, Lane{ "Ethernet3", 0, 0 } } ) {
      auto lanes = h.laneConfigDir()->xcvrLaneConfig( l.slot );
      ASSERT_TRUE( lanes ) << l.slot;
      auto lc = lanes->laneConfig( l.lane );
      ASSERT_TRUE( lc ) << l.slot << " lane " << int( l.lane );
      EXPECT_EQ( lc->linkMode(), l.mode ) << l.slot << " lane " << int( l.lane );
   }

   struct Bad {
      char const * text;
      char const * error;
   } const bads[] = {
      { R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 8, "interfaces": 2, "speed": 300 } ] })",
        "b.json:1: slot E1: no link mode for 300 Gb/s over 4 lanes" },
      { R"({ "slots": [ { "name": "E1", "kind": "qsfp", "lanes": 4, "speed": 100 } ] })",
        "b.json:1: only CMIS and CFP2 slots take \"speed\"" },
      { R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 8, "speed": 2.5 } ] })",
        "b.json:1: \"speed\" must be a whole number" },
      { R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 2, "interfaceConfig": [
           { "name": "E1/1", "speed": 400, "speedConfigs": [ { "lanes": [ 0, 1 ] } ] } ] } ] })",
        "b.json:2: interface E1/1: no link mode for 400 Gb/s over 2 lanes" },
      { R"({ "slots": [ { "name": "E1", "kind": "osfp", "lanes": 2, "speed": 100, "interfaceConfig": [
           { "name": "E1/1", "speedConfigs": [ { "lanes": [ 0, 1 ] } ] } ] } ] })",
        "b.json:1: slot E1: \"speed\" goes with each interface of \"interfaceConfig\"" },
   };
   for ( auto const & b : bads ) {
      EXPECT_FALSE( VantrelHost::parseSwitchText( b.text, "b.json", ".", &err ) ) << b.text;
      EXPECT_EQ( err, b.error ) << b.text;
   }
}

} // namespace
} // namespace VantrelTest
