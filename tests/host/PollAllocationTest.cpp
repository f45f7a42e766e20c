// Monitoring in service allocates nothing: every poller keeps its requests
// and buffers from one poll to the next.
#include "HostFixture.h"

#include "bench/AgentAllocations.h"

namespace VantrelTest {
namespace {

class PollAllocation : public HostTest {};

TEST_F( PollAllocation, AMinuteOfPollsOfModulesInServiceAllocatesNothing ) {
#ifndef VANTREL_COUNTS_ALLOCATIONS
   GTEST_SKIP() << "allocations are not counted in this build";
#else
   // Beside the busy switch's modules, a QSFP with monitors (the busy
   // switch's has none) and a line-system amplifier.
   auto sw = busySwitch();
   for ( auto const * image : { "qsfp28-100g-sr4.hex", "qsfp28-line-system-amplifier.hex" } ) {
      auto s = slot( "Ethernet" + std::to_string( sw.slots.size() + 1 ), VantrelHost::SlotKind::qsfp );
      s.module = VantrelHost::ModuleDesc{ exampleImage( image ) };
      s.lanes = 4;
      sw.slots.push_back( s );
   }
   auto & h = start( sw );
   h.runFor( 180 );  // in service, and a first round of every poll made
   auto const before = AgentAllocations::count();
   h.runFor( 60 );
   EXPECT_EQ( AgentAllocations::count() - before, 0u );
#endif
}

} // namespace
} // namespace VantrelTest
