// CMIS slots under the root: set-up, new generations, removal, renewal of the
// run-time configuration.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

class CmisDispatch : public HostTest {
 protected:
   VantrelHost::SwitchDesc oneOsfp() {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
      sw.slots.back().lanes = 8;
      sw.slots.push_back( slot( "Ethernet2", K::qsfpDd ) );
      return sw;
   }
};

TEST_F( CmisDispatch, EveryCmisSlotGetsOneControllerOverItsRecord ) {
   start( oneOsfp() );
   host().runFor( 1 );
   auto & r = agentRoot();
   ASSERT_TRUE( r.osfpCtrlSm( "Ethernet1" ) );
   ASSERT_TRUE( r.osfpCtrlSm( "Ethernet2" ) );
   auto ocsd = r.osfpCommonSmData( "Ethernet1" );
   ASSERT_TRUE( ocsd );
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" )->ocsd(), ocsd );
   EXPECT_EQ( ocsd->xcvrStatus()->name(), "Ethernet1" );
   EXPECT_TRUE( ocsd->smbusUbok() );  // real (simulated) SMBus access
   EXPECT_TRUE( ocsd->cmisConfigCli() );
   EXPECT_TRUE( ocsd->cmisErrorStatus() );
   EXPECT_TRUE( ocsd->busySmbusAccelStatus() );
   EXPECT_EQ( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" )->generationId(), 1u );
   EXPECT_TRUE( r.adapterCreatorSm( "Ethernet1" ) );
}

// The slot's machines are kept for the same inputs and refused others; the
// root's platform helpers are rebuilt for others.
TEST_F( CmisDispatch, SlotMachinesAreReusedForTheSameInputsAndRefusedOthers ) {
   start( oneOsfp() );
   host().runFor( 1 );
   auto & r = agentRoot();
   auto const ctrl = r.osfpCtrlSm( "Ethernet1" );
   auto const record = r.osfpCommonSmData( "Ethernet1" );
   ASSERT_TRUE( ctrl && record );
   EXPECT_EQ( r.osfpCtrlSmIs( record ), ctrl );
   // Another record over the same slot status: the key is taken.
   auto other = Vyr::make< Moduvar::OsfpCommonSmData >( "Ethernet1" );
   other->statusIs( record->status() );
   EXPECT_THROW( r.osfpCtrlSmIs( other ), Vyr::ReinstantiationError );
   EXPECT_THROW( r.osfpCtrlSmIs( Vyr::Ptr< Moduvar::OsfpCommonSmData >() ), Vyr::NullArgumentError );
   EXPECT_EQ( r.osfpCtrlSm( "Ethernet1" ), ctrl );

   auto const creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   EXPECT_EQ( r.adapterCreatorSmIs( "Ethernet1", &r, creator->config(), creator->adapterStatus() ),
              creator );
   auto const otherStatus = Vyr::make< Xcvr::XcvrAdapterStatus >( "Ethernet1" );
   EXPECT_THROW( r.adapterCreatorSmIs( "Ethernet1", &r, creator->config(), otherStatus ),
                 Vyr::ReinstantiationError );
   auto const gone = r.adapterCreatorSmDel( "Ethernet1" );
   EXPECT_EQ( gone, creator );
   EXPECT_FALSE( gone->hasNotificationActive() );

   auto const slots = r.slotStatusXcvrCreator();
   ASSERT_TRUE( slots );
   EXPECT_EQ( r.slotStatusXcvrCreatorIs( slots->slotId, slots->topoDir, slots->xcvrStatusDir,
                                         slots->xcvrConfigDir, slots->intfXcvrStatusDir ),
              slots );
   auto const renewed = r.slotStatusXcvrCreatorIs( "2", slots->topoDir, slots->xcvrStatusDir,
                                                   slots->xcvrConfigDir, slots->intfXcvrStatusDir );
   EXPECT_NE( renewed, slots );
   EXPECT_EQ( renewed->slotId, "2" );
   EXPECT_TRUE( renewed->hasNotificationActive() );
}

TEST_F( CmisDispatch, NewGenerationRebuildsTheMachinesOverTheSameRecord ) {
   start( oneOsfp() );
   host().runFor( 1 );
   auto & r = agentRoot();
   auto first = r.osfpCtrlSm( "Ethernet1" );
   auto record = r.osfpCommonSmData( "Ethernet1" );
   auto cli = record->cmisConfigCli();
   auto rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );

   // The status moves ahead: stale, the machines go, the run-time config stays.
   host().hwStatusDir()->osfpControllerStatus( "Ethernet1" )->generationIdIs( 2 );
   EXPECT_FALSE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( r.adapterCreatorSm( "Ethernet1" ) );
   EXPECT_EQ( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" ), rt );
   host().runFor( 1 );  // the old machines leave through the loop

   // Input catches up: a new controller over the same record.
   auto in = host().hwConfigDir()->cmisControllerInputConfig( "Ethernet1" );
   in->generationIdIs( 2 );
   host().invoke( *host().rootSm(), "handleCmis", { std::string( "Ethernet1" ) } );
   auto second = r.osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( second );
   EXPECT_NE( second, first );
   EXPECT_EQ( second->ocsd(), record );
   EXPECT_EQ( record->cmisConfigCli(), cli );
   EXPECT_EQ( rt->generationId(), 2u );
   EXPECT_EQ( first->references(), 1 );  // only this test holds the old one
}

TEST_F( CmisDispatch, SlotLeavingTheInputConfigurationLosesItsRuntimeConfiguration ) {
   start( oneOsfp() );
   host().runFor( 1 );
   auto & r = agentRoot();
   host().hwConfigDir()->cmisControllerInputConfigDel( "Ethernet1" );
   EXPECT_FALSE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( host().hwConfigRt()->osfpControllerConfig( "Ethernet1" ) );
   EXPECT_TRUE( r.osfpCommonSmData( "Ethernet1" ) );  // the record stays
   EXPECT_TRUE( r.osfpCtrlSm( "Ethernet2" ) );
   host().runFor( 5 );
}

TEST_F( CmisDispatch, RenewedRuntimeConfigurationRebuildsControllersOverFreshObjects ) {
   start( oneOsfp() );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto first = r.osfpCtrlSm( "Ethernet1" );
   auto oldRt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   host().hwConfigDir()->generationIdIs( 5 );
   host().hwConfigDir()->cmisControllerInputConfig( "Ethernet1" )->generationIdIs( 1 );
   host().invoke( *host().rootSm(), "handleReady" );
   auto newRt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( newRt );
   EXPECT_NE( newRt, oldRt );
   EXPECT_EQ( newRt->generationId(), 1u );
   ASSERT_TRUE( r.osfpCtrlSm( "Ethernet1" ) );
   EXPECT_NE( r.osfpCtrlSm( "Ethernet1" ), first );
   // A further pass finds everything consistent (no generation assertion).
   host().invoke( *host().rootSm(), "handleCmis" );
   host().runFor( 5 );
   EXPECT_TRUE( host().xcvrWarmAt() );
}

TEST_F( CmisDispatch, EmptyCmisCagesReachWarmAndCompleteStartup ) {
   start( oneOsfp() );
   host().runFor( 5 );
   ASSERT_TRUE( host().xcvrWarmAt() );
   auto s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( s );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_TRUE( s->warm() );
   auto c = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( c->activeSm() );
   EXPECT_EQ( c->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// After a hitless upgrade the pins the hardware shows are copied into the
// run-time configuration once, before the slot's controller exists; later
// passes leave the controller's pins alone.
TEST_F( CmisDispatch, HitlessPinCopyHappensOnlyWhenTheControllerIsCreated ) {
   start( oneOsfp() );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 1 );
   auto rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   ASSERT_TRUE( agentRoot().osfpCtrlSm( "Ethernet1" ) );
   bool const reset = rt->reset();
   // The hardware now shows the other level; a further pass must not copy it.
   host().hwStatusDir()->osfpControllerStatus( "Ethernet1" )->resetStatusIs( !reset );
   host().invoke( *host().rootSm(), "handleCmis", { std::string( "Ethernet1" ) } );
   EXPECT_EQ( rt->reset(), reset );
}

} // namespace
} // namespace VantrelTest
