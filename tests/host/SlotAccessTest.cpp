// How a CMIS slot reaches its module: through the SMBus access object of its
// access descriptor, or in simulation (SIMULATION_VMID set) through whatever
// access object the descriptor holds. A slot the controller could not reach
// its module through is refused with a trace; the agent never stops for the
// environment or a descriptor.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "sim/SlotAccess.h"

#include <cstdlib>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// An access object of another kind than SMBus (what a simulated platform
// hands over), wired to the slot's simulated bus.
class OtherBusAccess : public Hardware::UbokAccess {
 public:
   explicit OtherBusAccess( Vyr::Ptr< Hardware::UbokAccess > bus ) : bus_( std::move( bus ) ) {}
   void submit( Vyr::Ptr< Hardware::UbokRequest > const & r ) override { bus_->submit( r ); }
   void withdraw( Hardware::UbokRequest * r ) override { bus_->withdraw( r ); }
   bool isSmbus() const override { return false; }

 private:
   Vyr::Ptr< Hardware::UbokAccess > bus_;
};

enum class Access { smbus, otherBus, none };

struct Case {
   char const * name;
   std::optional< char const * > simulation;  // SIMULATION_VMID, unset when empty
   Access access;                             // what the first slot's descriptor holds
   bool setUp;                                // the first slot gets its controller
};

std::ostream & operator<<( std::ostream & os, Case const & c ) { return os << c.name; }

class SlotAccess : public HostTest, public ::testing::WithParamInterface< Case > {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      if ( char const * v = std::getenv( "SIMULATION_VMID" ) ) saved_ = std::string( v );
      ::unsetenv( "SIMULATION_VMID" );
   }
   void TearDown() override {
      HostTest::TearDown();
      if ( saved_ ) ::setenv( "SIMULATION_VMID", saved_->c_str(), 1 );
      else ::unsetenv( "SIMULATION_VMID" );
   }
   bool traced( std::string const & text ) const {
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) return true;
      }
      return false;
   }
   std::optional< std::string > saved_;
};

VantrelHost::SwitchDesc twoCmisSlots() {
   VantrelHost::SwitchDesc sw;
   for ( auto const * n : { "Ethernet1", "Ethernet2" } ) {
      sw.slots.push_back( slot( n, K::qsfpDd, "53-amphenol-ndyyyf-0001.hex" ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 20;
   }
   return sw;
}

TEST_P( SlotAccess, RefusedWithATraceOrRunNeverStopped ) {
   Case const c = GetParam();
   if ( c.simulation ) ::setenv( "SIMULATION_VMID", *c.simulation, 1 );
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 0 );
   // The agent waits for resetReady: nothing is set up yet.
   start( twoCmisSlots(), {}, false );
   auto desc = host().hwConfigDir()->cmisControllerInputConfig( "Ethernet1" )->ubokDesc();
   ASSERT_TRUE( desc );
   if ( c.access == Access::otherBus ) desc->ubokIs( Vyr::make< OtherBusAccess >( desc->ubok() ) );
   if ( c.access == Access::none ) desc->ubokIs( nullptr );
   Vyr::attributeSet( *host().rootSm(), "resetReady", true );
   invokeRoot( "handleReady" );
   host().runFor( 30 );

   auto first = agentRoot().osfpCtrlSm( "Ethernet1" );
   EXPECT_EQ( bool( first ), c.setUp );
   EXPECT_EQ( traced( "Ethernet1: no " ), !c.setUp );
   auto status = [ this ]( char const * s ) {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( s ) );
   };
   if ( c.setUp ) {
      EXPECT_EQ( status( "Ethernet1" )->presence(), Xcvr::XcvrPresence::xcvrPresent );
      // In simulation the record holds no SMBus access object: every
      // request goes through the descriptor's.
      EXPECT_EQ( bool( first->smbusUbok() ), !c.simulation );
   } else {
      EXPECT_NE( status( "Ethernet1" )->presence(), Xcvr::XcvrPresence::xcvrPresent );
   }
   // The other slot runs whatever happened to the first.
   ASSERT_TRUE( agentRoot().osfpCtrlSm( "Ethernet2" ) );
   EXPECT_EQ( status( "Ethernet2" )->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( status( "Ethernet2" )->xcvrState().state, 1u );
   EXPECT_TRUE( host().xcvrWarmAt() ) << "a refused slot holds nothing up";
}

INSTANTIATE_TEST_SUITE_P(
   Cases, SlotAccess,
   ::testing::Values( Case{ "smbus", std::nullopt, Access::smbus, true },
                      Case{ "otherBus", std::nullopt, Access::otherBus, false },
                      Case{ "noAccessObject", std::nullopt, Access::none, false },
                      Case{ "simulation_smbus", "1", Access::smbus, true },
                      Case{ "simulationEmptyValue_smbus", "", Access::smbus, true },
                      Case{ "simulation_otherBus", "1", Access::otherBus, true },
                      Case{ "simulation_noAccessObject", "1", Access::none, false } ),
   []( auto const & info ) { return std::string( info.param.name ); } );

} // namespace
} // namespace VantrelTest
