// Monitoring in service allocates nothing: every poller keeps its requests
// and buffers from one poll to the next. The count this rests on is of the
// agent's allocations alone, made in any form of operator new.
#include "HostFixture.h"

#include "bench/AgentAllocations.h"
#include "Vyr/Clock.h"

#include <new>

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

// The count is of what the agent allocates: each form of operator new counts
// once while the agent runs, and none counts while the host or the
// simulator runs.
TEST( AgentAllocationCount, EachFormOfNewCountsWhileTheAgentRunsOnly ) {
#ifndef VANTREL_COUNTS_ALLOCATIONS
   GTEST_SKIP() << "allocations are not counted in this build";
#else
   // Kept where the compiler cannot see the allocations go unused.
   static void * volatile kept;
   auto const allocateEachForm = [] {
      kept = ::operator new( 24 );
      ::operator delete( kept );
      kept = ::operator new[]( 24 );
      ::operator delete[]( kept );
      kept = ::operator new( 24, std::nothrow );
      ::operator delete( kept );
      kept = ::operator new[]( 24, std::nothrow );
      ::operator delete[]( kept );
   };
   struct Case {
      Vyr::ExecSide side;
      std::uint64_t counted;
   };
   for ( auto const & c : { Case{ Vyr::ExecSide::agent, 4 }, Case{ Vyr::ExecSide::host, 0 },
                            Case{ Vyr::ExecSide::simulator, 0 } } ) {
      Vyr::SideScope const side( c.side );
      auto const before = AgentAllocations::count();
      allocateEachForm();
      EXPECT_EQ( AgentAllocations::count() - before, c.counted ) << Vyr::execSideName( c.side );
   }
#endif
}

} // namespace
} // namespace VantrelTest
