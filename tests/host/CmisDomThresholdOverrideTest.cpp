// The DOM threshold override end to end through the host: a module in
// service, the sanitized configuration switching the override on and off,
// the thresholds published in the slot's CMIS status.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "sim/SmbusAccelerator.h"

#include <algorithm>
#include <cmath>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

class CmisDomThresholdOverride : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = K::qsfpDd;
      s.lanes = 8;
      s.maxPowerW = 20;
      s.module = VantrelHost::ModuleDesc{ std::string( VANTREL_SOURCE_DIR ) +
                                          "/examples/modules/qsfpdd-400g-dr4.hex" };
      sw.slots.push_back( s );
      start( std::move( sw ) );
      host().runFor( 30 );
      ASSERT_TRUE( ctrl() );
      ASSERT_TRUE( status() );
      ASSERT_TRUE( status()->domThresholdValid() ) << "the example's page 02h thresholds";
      // These tests publish the override themselves, as the sanitizer would.
      ctrl()->xcvrConfigCliSanitizerSmDel();
      // Only the runs the tests cause count.
      Vyr::TraceSink::instance().clearCaptured();
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() ).osfpCtrlSm( "Ethernet1" );
   }
   Vyr::Ptr< Xcvr::CmisStatus > status() {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Vyr::Ptr< Moduvar::CmisCliConfig > cli() { return ctrl()->ocsd()->cmisConfigCli(); }
   // What the sanitizer publishes: the override and its values, then the
   // change counter the slot reactor watches.
   void configure( bool enabled, Xcvr::XcvrThresholdSet rx, Xcvr::XcvrThresholdSet tx,
                   unsigned changes = 1 ) {
      auto c = cli();
      auto data = c->domThresholdOverrideDataIs( "Ethernet1" );
      data->rxPowerIs( rx );
      data->txPowerIs( tx );
      c->domThresholdOverrideEnabledIs( enabled );
      for ( unsigned i = 0; i < changes; ++i ) c->domThresholdOverrideChangedInc();
   }
   std::size_t runs() const {
      auto const & l = Vyr::TraceSink::instance().captured();
      return static_cast< std::size_t >( std::count_if( l.begin(), l.end(), []( auto const & s ) {
         return s.find( "In " ) != std::string::npos &&
                s.find( "OsfpDomThresholdOverrideSm::enter" ) != std::string::npos;
      } ) );
   }
   std::size_t busWrites() {
      auto const & log = host().accelerators().begin()->second->log();
      return static_cast< std::size_t >(
         std::count_if( log.begin(), log.end(), []( auto const & e ) { return e.write; } ) );
   }
   static bool allMinusInfinity( Xcvr::XcvrThresholdSet const & s ) {
      for ( double v : { s.highAlarm, s.lowAlarm, s.highWarn, s.lowWarn } ) {
         if ( !( std::isinf( v ) && v < 0 ) ) return false;
      }
      return true;
   }

   Xcvr::XcvrThresholdSet const rx{ -2.0, -14.0, -3.0, -12.0 };
   Xcvr::XcvrThresholdSet const tx{ 3.0, -9.0, 2.0, -8.0 };
};

TEST_F( CmisDomThresholdOverride, PowerThresholdsReplacedAndOthersDetected ) {
   auto const detected = status()->detectedDomThreshold();
   auto const writes = busWrites();
   configure( true, rx, tx );
   host().runFor( 1 );
   EXPECT_EQ( runs(), 1u );
   EXPECT_TRUE( status()->domThresholdOverridden() );
   auto expected = detected;
   expected.txPower = tx;
   expected.rxPower = rx;
   EXPECT_EQ( status()->overrideDomThreshold(), expected );
   EXPECT_EQ( status()->overrideDomThreshold().txPower.highAlarm, 3.0 );
   EXPECT_EQ( status()->overrideDomThreshold().rxPower.lowWarn, -12.0 );
   // The detected thresholds stay as the module has them, and the module
   // hears nothing of it.
   EXPECT_EQ( status()->detectedDomThreshold(), detected );
   EXPECT_EQ( busWrites(), writes );
}

TEST_F( CmisDomThresholdOverride, SwitchedOffPublishesMinusInfinity ) {
   configure( true, rx, tx );
   host().runFor( 1 );
   ASSERT_TRUE( status()->domThresholdOverridden() );
   configure( false, rx, tx );
   host().runFor( 1 );
   EXPECT_EQ( runs(), 2u );
   EXPECT_FALSE( status()->domThresholdOverridden() );
   auto const o = status()->overrideDomThreshold();
   for ( auto const & s : { o.temperature, o.voltage, o.txPower, o.txBias, o.rxPower } ) {
      EXPECT_TRUE( allMinusInfinity( s ) );
   }
}

// Changes made while the running machine holds events back (a bus
// transfer of the monitor, a configuration run) leave one pending operation.
TEST_F( CmisDomThresholdOverride, ChangesQueuedTogetherAreOneRun ) {
   ctrl()->eventNotificationMaskedIs( true );
   configure( true, rx, tx, 2 );
   EXPECT_EQ( runs(), 0u );
   EXPECT_TRUE( ctrl()->hasOper( Moduvar::OsfpOper::OsfpOperation::domThresholdChange ) );
   ctrl()->eventNotificationMaskedIs( false );
   host().runFor( 1 );
   EXPECT_EQ( runs(), 1u );
   EXPECT_TRUE( status()->domThresholdOverridden() );
}

// Each run takes the detected thresholds as they are then: a module read
// again with other thresholds gets them under the same override.
TEST_F( CmisDomThresholdOverride, OthersFollowTheDetectedThresholdsOfTheRun ) {
   configure( true, rx, tx );
   host().runFor( 1 );
   auto detected = status()->detectedDomThreshold();
   detected.temperature.highAlarm += 5.0;
   status()->detectedDomThresholdIs( detected );
   configure( true, rx, tx );
   host().runFor( 1 );
   EXPECT_EQ( runs(), 2u );
   EXPECT_EQ( status()->overrideDomThreshold().temperature, detected.temperature );
   EXPECT_EQ( status()->overrideDomThreshold().txPower, tx );
}

// An override switched on with no values overrides nothing, and does not
// stop the agent.
TEST_F( CmisDomThresholdOverride, EnabledWithoutValuesOverridesNothing ) {
   auto c = cli();
   c->domThresholdOverrideDataDel();
   c->domThresholdOverrideEnabledIs( true );
   c->domThresholdOverrideChangedInc();
   host().runFor( 1 );
   EXPECT_EQ( runs(), 1u );
   EXPECT_FALSE( status()->domThresholdOverridden() );
   EXPECT_TRUE( allMinusInfinity( status()->overrideDomThreshold().txPower ) );
}

} // namespace
} // namespace VantrelTest
