// A CMIS module in an OSFP cage of the simulated switch: insertion and the
// reset and low-power sequence, and the take-over after a hitless upgrade.
#include "HostFixture.h"

#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"

#include <filesystem>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// Records every change of the pins the agent drives on one slot.
struct PinLog : Vyr::NotifieeConst {
   struct Edge {
      Vyr::Seconds at;
      std::string pin;
      bool level;
   };
   std::vector< Edge > edges;
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr != "reset" && attr != "lowPower" ) return;
      auto v = Vyr::attributeGet( *notifierRaw(), attr );
      edges.push_back( { Vyr::System::currentTime(), std::string( attr ), std::get< bool >( *v ) } );
   }
   std::optional< Vyr::Seconds > first( std::string const & pin, bool level, Vyr::Seconds after = 0 ) const {
      for ( auto const & e : edges ) {
         if ( e.pin == pin && e.level == level && e.at >= after ) return e.at;
      }
      return std::nullopt;
   }
};

std::string image( char const * name ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + name;
}

class CmisSlot : public HostTest {
 protected:
   Moduvar::ModuvarAgentSm & agentRoot() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > busLog() {
      std::vector< Sim::SmbusAccelerator::LogEntry > out;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) out.push_back( e );
      }
      return out;
   }
};

TEST_F( CmisSlot, InsertionResetsReleasesAndHandsTheModuleOn ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   start( sw );
   host().runFor( 3 );
   auto rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   EXPECT_TRUE( rt->reset() );  // an empty cage is held in reset and low power
   EXPECT_TRUE( rt->lowPower() );
   PinLog pins;
   pins.notifierIs( rt.ptr() );

   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", image( "osfp-800g-2xdr4.hex" ), &err ) ) << err;
   Vyr::Seconds const inserted = host().now();
   host().runFor( 10 );

   auto released = pins.first( "reset", false, inserted );
   ASSERT_TRUE( released );
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   auto const cfg = ctrl->xcvrConfig();
   // The reset was held at least its hold time, and nothing went over the
   // bus before the module had its recovery time.
   EXPECT_GE( *released - inserted, cfg->resetHoldTime() );
   for ( auto const & e : busLog() ) {
      EXPECT_GE( e.time, *released + cfg->resetRecoveryTime() - 1e-9 ) << "early SMBus access";
   }
   auto s = ctrl->xcvrStatus();
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

TEST_F( CmisSlot, EmptyCagePublishesNotPresentAndIdles ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
   start( sw );
   host().runFor( 5 );
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   EXPECT_EQ( ctrl->xcvrStatus()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   ASSERT_TRUE( ctrl->activeSm() );
   EXPECT_EQ( ctrl->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
   EXPECT_TRUE( busLog().empty() );
}

TEST_F( CmisSlot, HitlessRestartTakesTheModuleOverWithoutTouchingItsPins ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   sw.slots.back().module = VantrelHost::ModuleDesc{ image( "osfp-800g-2xdr4.hex" ) };
   start( sw );
   host().runFor( 20 );  // brought up cold
   auto rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   PinLog pins;
   pins.notifierIs( rt.ptr() );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   Vyr::TraceSink::instance().capture( true );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 10 );
   EXPECT_FALSE( rt->reset() );
   EXPECT_FALSE( pins.first( "reset", true ) ) << "the module was reset";
   // The first operation the controller ran was the EEPROM read.
   auto const & lines = Vyr::TraceSink::instance().captured();
   auto firstSm = std::find_if( lines.begin(), lines.end(), []( std::string const & l ) {
      return l.find( "::enter()" ) != std::string::npos && l.find( "In " ) != std::string::npos &&
             l.find( "OsfpMonitorSm" ) == std::string::npos;
   } );
   ASSERT_NE( firstSm, lines.end() );
   EXPECT_NE( firstSm->find( "EepromRead" ), std::string::npos ) << *firstSm;
   // Taken over as it runs: nothing configures it again.
   for ( auto const & l : lines ) {
      EXPECT_EQ( l.find( "transition to powerChange" ), std::string::npos ) << l;
      EXPECT_EQ( l.find( "transition to modulePresenceChange" ), std::string::npos ) << l;
   }
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl && ctrl->activeSm() );
   EXPECT_EQ( ctrl->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// Every real module image, CMIS or not, in a CMIS cage: the agent never
// stops, and only a module it could read and validate is published usable.
TEST_F( CmisSlot, EveryRealImageInACmisCageIsHandledWithoutStopping ) {
   std::vector< std::string > files;
   for ( auto const & e : std::filesystem::directory_iterator( sffDbDir() ) ) {
      if ( e.path().extension() == ".hex" ) files.push_back( e.path().string() );
   }
   std::sort( files.begin(), files.end() );
   ASSERT_EQ( files.size(), 55u );
   for ( auto const & f : files ) {
      SCOPED_TRACE( f );
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 20;
      sw.slots.back().module = VantrelHost::ModuleDesc{ f };
      start( sw );
      host().runFor( 30 );
      auto s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
      ASSERT_TRUE( s );
      bool const cmis = f.find( "/53-" ) != std::string::npos || f.find( "/54-" ) != std::string::npos;
      bool const usable = s->xcvrState().state == 1 && s->xcvrState().reason == 3;
      if ( !cmis ) {
         EXPECT_FALSE( usable ) << "a non-CMIS module published as usable";
      }
      host_.reset();
   }
}

} // namespace
} // namespace VantrelTest
