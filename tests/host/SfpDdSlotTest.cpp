// SFP-DD slots under the root: the CMIS controller over the slot's own input
// configuration, status and eight-pin run-time configuration; new
// generations, removal, the hitless take-over of the pins, and the slot's
// auto-tuning machine going with its controller.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "host/SwitchFile.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Xcvr/Tuning.h"

#include <algorithm>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Hardware::Moduvar::SfpDdControllerConfig;
using Hardware::Moduvar::SfpDdControllerStatus;

class SfpDdSlot : public HostTest {
 protected:
   VantrelHost::SwitchDesc oneSfpDd( bool withModule = true ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfpdd";
      sw.slots.push_back( slot( "Ethernet1", K::sfpDd ) );
      sw.slots.back().lanes = 2;
      sw.slots.back().maxPowerW = 20;
      if ( withModule ) sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "sfpdd-100g-dr.hex" ) };
      return sw;
   }
   Vyr::Ptr< SfpDdControllerConfig > rt() { return host().hwConfigRt()->sfpDdControllerConfig( "Ethernet1" ); }
   Vyr::Ptr< SfpDdControllerStatus > hw() { return host().hwStatusDir()->sfpDdControllerStatus( "Ethernet1" ); }
   void handleSfpDd() { host().invoke( root(), "handleSfpDd", { std::string( "Ethernet1" ) } ); }
};

// The module in the SFP-DD cage comes up through the CMIS controller, which
// drives the slot's SFP-DD pins (and nothing of the CMIS collections).
TEST_F( SfpDdSlot, ModuleComesUpThroughTheCmisControllerOnTheSlotsOwnPins ) {
   start( oneSfpDd() );
   host().runFor( 10 );
   auto & r = agentRoot();
   auto c = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( c );
   EXPECT_TRUE( r.adapterCreatorSm( "Ethernet1" ) );
   ASSERT_TRUE( rt() );
   EXPECT_EQ( rt()->generationId(), 1u );
   EXPECT_FALSE( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" ) );
   auto holder = c->ocsd()->cmisHwControllerHolder();
   ASSERT_TRUE( holder );
   EXPECT_EQ( holder->sfpDdHwConfig(), rt() );
   EXPECT_EQ( holder->hwStatus().ptr(), hw().ptr() );
   EXPECT_FALSE( holder->hwConfig() );

   auto s = status();
   ASSERT_TRUE( s );
   EXPECT_EQ( s->xcvrType(), Xcvr::XcvrType::sfpDd );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->vendorInfo().vendorPn, "VTVS-SDD100-DR" );
   // Out of reset, and the controller's pins reached the cage.
   EXPECT_FALSE( rt()->reset() );
   EXPECT_FALSE( hw()->resetStatus() );
   EXPECT_EQ( hw()->lowPowerStatus(), rt()->lowPower() );
   EXPECT_EQ( c->ocsd()->configRt()->lowPower(), rt()->lowPower() );
   EXPECT_TRUE( host().xcvrWarmAt() );

   // Nothing changed: a further pass keeps the controller.
   handleSfpDd();
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" ), c );
}

TEST_F( SfpDdSlot, NewGenerationRebuildsTheControllerAndKeepsTheRuntimeConfiguration ) {
   start( oneSfpDd() );
   host().runFor( 5 );
   auto & r = agentRoot();
   auto first = r.osfpCtrlSm( "Ethernet1" );
   auto const keptRt = rt();
   ASSERT_TRUE( first && keptRt );

   hw()->generationIdIs( 2 );  // the status moves ahead: stale
   EXPECT_FALSE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( r.adapterCreatorSm( "Ethernet1" ) );
   EXPECT_EQ( rt(), keptRt );
   EXPECT_EQ( keptRt->generationId(), 1u );
   host().runFor( 1 );

   host().hwConfigDir()->sfpDdControllerInputConfig( "Ethernet1" )->generationIdIs( 2 );
   handleSfpDd();
   auto second = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( second );
   EXPECT_NE( second, first );
   EXPECT_EQ( rt(), keptRt );
   EXPECT_EQ( keptRt->generationId(), 2u );
   host().runFor( 10 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

TEST_F( SfpDdSlot, SlotLeavingTheInputConfigurationLosesItsMachinesAndRuntimeConfiguration ) {
   start( oneSfpDd() );
   host().runFor( 5 );
   auto & r = agentRoot();
   ASSERT_TRUE( r.osfpCtrlSm( "Ethernet1" ) );
   host().hwConfigDir()->sfpDdControllerInputConfigDel( "Ethernet1" );
   EXPECT_FALSE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( r.adapterCreatorSm( "Ethernet1" ) );
   EXPECT_FALSE( rt() );
   EXPECT_TRUE( r.osfpCommonSmData( "Ethernet1" ) );  // the record stays
   host().runFor( 5 );
}

// After a hitless upgrade all eight pins are taken from what the cage shows,
// before the controller exists; a cold start leaves the fresh run-time
// configuration as it is.
struct TakeOver {
   unsigned startupMode;
   bool copied;
};
class SfpDdTakeOver : public SfpDdSlot, public ::testing::WithParamInterface< TakeOver > {};
INSTANTIATE_TEST_SUITE_P( Modes, SfpDdTakeOver,
                          ::testing::Values( TakeOver{ 2, true }, TakeOver{ 0, false } ),
                          []( auto const & i ) { return "mode" + std::to_string( i.param.startupMode ); } );

TEST_P( SfpDdTakeOver, PinsOfTheCageAreCopiedOnlyAfterAHitlessUpgrade ) {
   start( oneSfpDd() );
   host().runFor( 10 );
   auto const before = status()->presence();
   ASSERT_EQ( before, Xcvr::XcvrPresence::xcvrPresent );
   std::string err;
   // While the agent is away its run-time configuration is lost; the cage
   // keeps showing the pins as they were driven.
   ASSERT_TRUE( host().restartAgent( GetParam().startupMode, &err, [ this ] {
      host().hwConfigRt()->sfpDdControllerConfigDel( "Ethernet1" );
      hw()->txDisableIs( true );
      hw()->txDisableDdIs( false );
      hw()->speed1Is( true );
      hw()->speed1DdIs( true );
      hw()->speed2Is( false );
      hw()->speed2DdIs( true );
   } ) ) << err;
   ASSERT_TRUE( agentRoot().osfpCtrlSm( "Ethernet1" ) );
   ASSERT_TRUE( rt() );
   bool const c = GetParam().copied;
   EXPECT_EQ( rt()->txDisable(), c );
   EXPECT_FALSE( rt()->txDisableDd() );
   EXPECT_EQ( rt()->speed1(), c );
   EXPECT_EQ( rt()->speed1Dd(), c );
   EXPECT_FALSE( rt()->speed2() );
   EXPECT_EQ( rt()->speed2Dd(), c );
   EXPECT_EQ( rt()->reset(), hw()->resetStatus() && c );
   EXPECT_EQ( rt()->generationId(), 1u );
   if ( c ) {
      // Taken over running: the module was never put back into reset.
      EXPECT_FALSE( rt()->reset() );
      host().runFor( 5 );
      EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_TRUE( rt()->speed2Dd() );
   }
}

// A slot that auto-tunes gets its auto-tuning machine at every set-up: the
// machine of the previous set-up goes with the controller, so a new
// generation or a removal followed by a new input configuration sets the
// slot up again without a re-instantiation error.
TEST_F( SfpDdSlot, AutoTuningMachineGoesWithTheControllerAndIsMadeAgain ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto cfg = Vyr::ptrCast< Xcvr::CmisConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   cfg->korvidAutoTuningIs( true );
   auto korvid = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->createEntity(
      "Xcvr::CmisStatus", Xcvr::korvidXcvrNameFromParentXcvrName( "Ethernet1" ) ) );
   ASSERT_TRUE( korvid );

   for ( std::uint32_t gen : { 2u, 3u } ) {
      hw()->generationIdIs( gen );
      EXPECT_FALSE( r.osfpCtrlSm( "Ethernet1" ) );
      EXPECT_FALSE( r.cmisKorvidAutoTuningSm( "Ethernet1" ) ) << "generation " << gen;
      host().runFor( 1 );
      host().hwConfigDir()->sfpDdControllerInputConfig( "Ethernet1" )->generationIdIs( gen );
      EXPECT_NO_THROW( handleSfpDd() );
      EXPECT_TRUE( r.osfpCtrlSm( "Ethernet1" ) );
      EXPECT_TRUE( r.cmisKorvidAutoTuningSm( "Ethernet1" ) ) << "generation " << gen;
   }

   auto in = host().hwConfigDir()->sfpDdControllerInputConfig( "Ethernet1" );
   host().hwConfigDir()->sfpDdControllerInputConfigDel( "Ethernet1" );
   EXPECT_FALSE( r.cmisKorvidAutoTuningSm( "Ethernet1" ) );
   host().runFor( 1 );
   EXPECT_NO_THROW( {
      auto fresh = host().hwConfigDir()->sfpDdControllerInputConfigIs( "Ethernet1" );
      fresh->ubokDescIs( in->ubokDesc() );
      fresh->generationIdIs( in->generationId() );
      handleSfpDd();
   } );
   EXPECT_TRUE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_TRUE( r.cmisKorvidAutoTuningSm( "Ethernet1" ) );
}

// Both generations move on while the configuration directory is not ready,
// so no pass sees them differ: the pass after it is ready again finds the
// controller of the old generation and renews it (the agent goes on).
TEST_F( SfpDdSlot, GenerationsThatMovedOnTogetherRenewTheController ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto old = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( old );
   host().xcvrConfigDir()->readyIs( false );
   hw()->generationIdIs( 2 );
   host().hwConfigDir()->sfpDdControllerInputConfig( "Ethernet1" )->generationIdIs( 2 );
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" ), old );
   host().xcvrConfigDir()->readyIs( true );
   handleSfpDd();
   auto fresh = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( fresh );
   EXPECT_NE( fresh, old );
   EXPECT_EQ( rt()->generationId(), 2u );
   host().runFor( 10 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// An SFP module behind the adapter of an SFP-DD cage: the adapter creator
// builds the adapter and has the root assemble the nested SFP controller,
// which works on the adapter's SFP entities, the cage's nested SFP status
// and configuration, the cage's SMBus access and the cage's first
// interface; a new adapter generation without SFP takes the nested
// controller away, the slot's removal only the adapter.
TEST_F( SfpDdSlot, SfpModuleBehindTheAdapterGetsTheNestedController ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto cmis = status();
   ASSERT_TRUE( cmis );
   auto nestedStatus = cmis->sfpStatusIs();
   auto nestedConfig = cmis->sfpConfigIs();
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( 7, true );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   auto adapter = creator->cmisToSfpAdapter();
   ASSERT_TRUE( adapter );
   EXPECT_EQ( creator->currentAdaptedXcvrType(), Xcvr::XcvrType::sfpPlus );
   // The slot's adapter status says which adapter is in use.
   auto const & inUse = creator->adapterStatus();
   ASSERT_TRUE( inUse );
   EXPECT_EQ( inUse->adapterTypeInUseMap().size(), 1u );
   EXPECT_EQ( inUse->adapterTypeInUse( Xcvr::AdapterType::cmisToSfp ), true );
   // The nested controller configuration carries the slot's input generation.
   auto const & input = r.osfpCtrlSm( "Ethernet1" )->ocsd()->config();
   ASSERT_TRUE( input );
   EXPECT_NE( input->generationId(), 0u );
   EXPECT_EQ( adapter->sfpHwConfig()->generationId(), input->generationId() );
   auto sm = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto const & q = sm->handles();
   EXPECT_TRUE( q.swizzled );
   EXPECT_FALSE( q.qsa28 );
   EXPECT_EQ( q.slotType, Xcvr::XcvrType::sfpDd );
   EXPECT_EQ( q.status.ptr(), adapter->sfpHwStatus().ptr() );
   EXPECT_EQ( q.configRt.ptr(), adapter->sfpHwConfig().ptr() );
   EXPECT_EQ( q.xcvrStatus.ptr(), nestedStatus.ptr() );
   EXPECT_EQ( q.xcvrConfig.ptr(), nestedConfig.ptr() );
   EXPECT_EQ( q.smbusUbokDesc.ptr(), r.osfpCtrlSm( "Ethernet1" )->smbusUbokDesc().ptr() );
   ASSERT_TRUE( q.ethIntfConfig );
   EXPECT_EQ( q.ethIntfConfig->name(), "Ethernet1/1" );
   // The SFP slot collections are not the adapter's.
   EXPECT_FALSE( host().hwConfigRt()->sfpPlusControllerConfig( "Ethernet1" ) );

   adapter = nullptr;
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::unknown );
   config->generationIs( 8, true );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_TRUE( inUse->adapterTypeInUseMap().empty() );
   // The adapter's going took the nested entities out of the cage's status.
   EXPECT_FALSE( cmis->sfpStatus() );
   EXPECT_FALSE( cmis->sfpConfig() );

   cmis->sfpStatusIs();
   cmis->sfpConfigIs();
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( 9, true );
   ASSERT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   host().hwConfigDir()->sfpDdControllerInputConfigDel( "Ethernet1" );
   EXPECT_FALSE( r.adapterCreatorSm( "Ethernet1" ) );
   // The creator's going takes its adapter and the nested SFP entities, not
   // the root's SFP controller of the slot.
   EXPECT_FALSE( cmis->sfpStatus() );
   EXPECT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   host().runFor( 1 );
}

// The nested controller starts with the command-line configuration of the
// cage's first interface (not of the slot's name). Later entries reach it
// only while the cage's adapter machine runs it (a real module:
// ConfigRoutingAdapter); here nothing runs the adapter, so none does.
TEST_F( SfpDdSlot, NestedControllerGetsTheCagesInterfaceConfiguration ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto cliDir = Vyr::ptrCast< Vyr::Dir >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrConfigCliDir" ) ) );
   ASSERT_TRUE( cliDir );
   auto bySlot = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
   auto byIntf = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1/1" );
   ASSERT_TRUE( status() );
   status()->sfpStatusIs();  // what the module showed makes the nested entities
   status()->sfpConfigIs();
   cliDir->entityIs( bySlot );
   cliDir->entityIs( byIntf );
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( 7, true );
   auto sm = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   EXPECT_EQ( sm->xcvrConfigCli(), byIntf.ptr() );
   auto next = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1/1" );
   cliDir->entityIs( next );
   EXPECT_EQ( sm->xcvrConfigCli(), byIntf.ptr() );
   host().runFor( 1 );
}

// A slot whose transceiver configuration is gone when the adapter is asked
// for: the adapter and the SFP controller are made all the same, the nested
// lane 0 has no interface name and the controller no command-line
// configuration; nothing reads through the missing configuration.
TEST_F( SfpDdSlot, AdapterOverASlotWithoutTransceiverConfiguration ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto cmis = status();
   ASSERT_TRUE( cmis );
   cmis->sfpStatusIs();
   auto nestedConfig = cmis->sfpConfigIs();
   nestedConfig->intfNameIs( 0, "stale" );
   host().xcvrConfigDir()->xcvrConfigDel( "Ethernet1" );
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( 7, true );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   EXPECT_EQ( nestedConfig->intfName( 0 ).value_or( "?" ), "" );
   auto sm = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   EXPECT_EQ( sm->xcvrConfigCli(), nullptr );
   host().runFor( 2 );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::unknown );
   config->generationIs( 8, true );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   host().runFor( 1 );
}

// The adapter says SFP but the cage's status carries no nested SFP
// entities (what the module showed did not make them): refused, traced, no
// controller, and the agent goes on.
TEST_F( SfpDdSlot, AdapterWithoutNestedSfpEntitiesIsRefused ) {
   start( oneSfpDd() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( 7, true );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_EQ( r.adapterCreatorSm( "Ethernet1" )->currentAdaptedXcvrType(), Xcvr::XcvrType::unknown );
   host().runFor( 5 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// A tunable coherent module that can program its output power, in an SFP-DD
// cage whose 5 W it exceeds: refused for its power until the operator sets
// modulePowerIgnore, then taken in afresh and configured, its output power
// written; the agent goes on serving the slot.
TEST_F( SfpDdSlot, ACoherentModuleTakenInWithModulePowerIgnoreIsConfigured ) {
   std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "sfpDd", "lanes": 2, "module": ")" +
                            exampleImage( "400zr-coherent.hex" ) + R"(" } ],
      "events": [ { "at": 20, "xcvrConfigCli": { "Ethernet1/1": { "modulePowerIgnore": true } } } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "sfpdd-zr.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
   ASSERT_TRUE( sw ) << err;
   auto & sink = Vyr::TraceSink::instance();
   sink.capture( true );
   sink.levelIs( "ModuvarSm", 2 );
   start( *sw );
   host().runFor( 19 );
   ASSERT_TRUE( status() );
   ASSERT_TRUE( status()->capabilities().programmableOutputPower );
   EXPECT_FALSE( status()->xcvrSlotPowerIgnored() );
   accel().clearLog();
   host().runFor( 60 );
   EXPECT_EQ( host().eventFailures(), 0u );
   EXPECT_TRUE( status()->xcvrSlotPowerIgnored() );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // The target power went to page 12h byte 200.
   unsigned page = 0;
   bool powerWritten = false;
   for ( auto const & e : accel().log() ) {
      if ( !e.write || e.device != 0x50 || e.data.empty() ) continue;
      if ( e.offset == 127 ) page = e.data[ 0 ];
      else if ( page == 0x12 && e.offset == 200 && e.ok ) powerWritten = true;
   }
   EXPECT_TRUE( powerWritten );
   // The cage's register map has no laser tuning registers either: the
   // configuration goes on without tuning the laser.
   auto const & c = sink.captured();
   EXPECT_TRUE( std::any_of( c.begin(), c.end(), []( auto const & l ) {
      return l.find( "Ethernet1 no laser tuning in a sfpDd slot, frequency tuning skipped" ) != std::string::npos;
   } ) );
   // Still served: the monitor polls the module.
   auto const before = accel().log().size();
   host().runFor( 10 );
   EXPECT_GT( accel().log().size(), before );
}

// A module the CMIS controller takes in is taken to high power and its data
// path configured, in an SFP-DD cage as in a QSFP-DD one: the SFP-DD memory
// map has the lane control and status pages the configuration reads. Cases:
// the cage's own module within its budget, and a 400ZR over the budget
// that the operator's modulePowerIgnore lets in afresh (the same in a
// QSFP-DD cage).
TEST_F( SfpDdSlot, ATakenInModuleGoesToHighPowerAsInAQsfpDdCage ) {
   struct Case {
      char const * what;
      K kind;
      unsigned lanes;
      char const * image;
      int maxPowerW;
      bool powerIgnore;
   };
   for ( auto const & k : { Case{ "SFP-DD module in its cage", K::sfpDd, 2, "sfpdd-100g-dr.hex", 20, false },
                            Case{ "400ZR in an SFP-DD cage", K::sfpDd, 2, "400zr-coherent.hex", 5, true },
                            Case{ "400ZR in a QSFP-DD cage", K::qsfpDd, 8, "400zr-coherent.hex", 5, true } } ) {
      SCOPED_TRACE( k.what );
      std::string const kind = k.kind == K::sfpDd ? "sfpDd" : "qsfpDd";
      std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": ")" + kind + R"(", "lanes": )" +
                               std::to_string( k.lanes ) + R"(, "maxPowerW": )" + std::to_string( k.maxPowerW ) +
                               R"(, "module": ")" + exampleImage( k.image ) + R"(" } ], "events": [ )" +
                               ( k.powerIgnore ? R"({ "at": 20, "xcvrConfigCli": { "Ethernet1/1": { "modulePowerIgnore": true } } })"
                                               : "" ) +
                               " ] }";
      std::string err;
      auto sw = VantrelHost::parseSwitchText( text, "cage.json", std::string( VANTREL_SOURCE_DIR ) + "/examples", &err );
      ASSERT_TRUE( sw ) << err;
      start( *sw );
      host().runFor( 19 );
      auto const * hw = host().slotHardware( "Ethernet1" );
      auto const * m = hw ? dynamic_cast< Sim::CmisModule const * >( hw->module().ptr() ) : nullptr;
      ASSERT_TRUE( m );
      if ( k.powerIgnore ) {
         EXPECT_EQ( m->moduleState(), Sim::CmisModule::ModuleState::lowPwr ) << "refused for its power";
      }
      host().runFor( 40 );
      EXPECT_EQ( host().eventFailures(), 0u );
      EXPECT_EQ( m->moduleState(), Sim::CmisModule::ModuleState::ready );
      ASSERT_TRUE( status() );
      EXPECT_EQ( status()->moduleState(), 3 ) << "ModuleReady published";
      EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   }
}

} // namespace
} // namespace VantrelTest
