// Monitoring figures: 512 CMIS slots with 400G DR4 modules in service, 32 to
// an SMBus accelerator (16 accelerators), monitored for one virtual hour at
// the default intervals (module poll 1 s, flags every poll, DOM every other).
// Reported: the agent's own CPU time as a share of the virtual hour (one
// core), the bus utilisation of each accelerator (busy time over the hour;
// lowest and highest), and, for one slot over a 10 s window, the bytes read
// per second against the read plan: each poll reads the data-path states
// (4 bytes), the lane flags and output status (21), the module flags (6),
// the module state (1), the configuration error codes (4) and the fault
// cause (1); every other poll adds the module monitors (12), the lane
// monitors (48) and the active control set (29). Page selects are counted
// apart: they are written only when the page changes.
#include "bench/BringUpBench.h"
#include "Vyr/ObjectBlocks.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <map>

namespace {

using K = VantrelHost::SlotKind;

std::string image() { return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/qsfpdd-400g-dr4.hex"; }

VantrelHost::SwitchDesc inService( unsigned n, bool withModules = true ) {
   VantrelHost::SwitchDesc sw;
   for ( unsigned i = 0; i < n; ++i ) {
      VantrelHost::SlotDesc s;
      s.name = "Ethernet" + std::to_string( i + 1 );
      s.kind = K::qsfpDd;
      s.lanes = 8;
      s.interfaces = 1;
      s.maxPowerW = 25;
      s.accel = static_cast< int >( i / 32 );
      if ( withModules ) s.module = VantrelHost::ModuleDesc{ image() };
      sw.slots.push_back( s );
   }
   return sw;
}

constexpr double planBytesPerPoll = 4 + 21 + 6 + 1 + 4 + 1;
constexpr double planDomBytes = 12 + 48 + 29;

// The measured hour on its own, for a profiler to collect that alone
// (valgrind --tool=callgrind --toggle-collect='*monitoredRun*').
[[gnu::noinline]] void monitoredRun( VantrelHost::Host & h, double seconds ) { h.runFor( seconds ); }

// n slots monitored for `seconds` of virtual time after coming into service.
void monitorFor( benchmark::State & state, unsigned n, double seconds ) {
   auto const sw = inService( n );
   for ( auto _ : state ) {
      VantrelHost::HostOptions o;
      o.movingMonitors = true;
      VantrelHost::Host h( sw, o );
      std::string err;
      if ( !h.start( &err ) ) {
         state.SkipWithError( err.c_str() );
         break;
      }
      // Read, powered up, configured: in service.
      h.runFor( 120 );
      std::map< int, double > busy0;
      for ( auto const & [ id, a ] : h.accelerators() ) busy0[ id ] = a->busyTime();
      BringUpBench::accountingStarts();
      Vyr::sideAccountingIs( true );
      double const allocs0 = static_cast< double >( AgentAllocations::count() );
      monitoredRun( h, seconds );
      double const allocs = static_cast< double >( AgentAllocations::count() ) - allocs0;
      double const agent = Vyr::sideCpuTime( Vyr::ExecSide::agent );
      double const sim = Vyr::sideCpuTime( Vyr::ExecSide::simulator );
      double const samples = static_cast< double >( Vyr::sideSampleCount() );
      Vyr::sideAccountingIs( false );
      state.SetIterationTime( agent );
      double lo = 1, hi = 0;
      for ( auto const & [ id, a ] : h.accelerators() ) {
         double const u = ( a->busyTime() - busy0[ id ] ) / seconds;
         lo = std::min( lo, u );
         hi = std::max( hi, u );
      }
      // One slot's reads over 10 s.
      auto & a0 = *h.accelerators().begin()->second;
      a0.logLimitIs( 1000000 );
      a0.clearLog();
      h.runFor( 10 );
      double read = 0, selects = 0;
      for ( auto const & e : a0.log() ) {
         if ( e.slot != "Ethernet1" ) continue;
         if ( e.write && ( e.offset == 126 || e.offset == 127 ) ) ++selects;
         else if ( !e.write ) read += static_cast< double >( e.data.size() );
      }
      state.counters[ "slots" ] = n;
      state.counters[ "agentCpuSharePct" ] = agent / seconds * 100.0;
      state.counters[ "simCpuSharePct" ] = sim / seconds * 100.0;
      state.counters[ "agentAllocsPerSlotSec" ] = allocs / n / seconds;
      state.counters[ "busUtilMinPct" ] = lo * 100.0;
      state.counters[ "busUtilMaxPct" ] = hi * 100.0;
      state.counters[ "readBytesPerSec" ] = read / 10.0;
      state.counters[ "planBytesPerSec" ] = planBytesPerPoll + planDomBytes / 2.0;
      state.counters[ "pageSelectsPerSec" ] = selects / 10.0;
      state.counters[ "warm" ] = h.xcvrWarmAt() ? 1 : 0;
      state.counters[ "cpuSamples" ] = samples;
   }
}

void BM_CmisMonitorHour( benchmark::State & state ) {
   monitorFor( state, static_cast< unsigned >( state.range( 0 ) ), 3600 );
}
BENCHMARK( BM_CmisMonitorHour )->Arg( 512 )->UseManualTime()->Iterations( 1 )->Unit( benchmark::kMillisecond );

// The same in small, for a profile under callgrind (in no family: name it
// with --benchmark_filter=BM_CmisMonitorProfile): 8 slots for 600 s, and
// 512 slots for 60 s (what grows with the number of slots).
void BM_CmisMonitorProfile( benchmark::State & state ) {
   monitorFor( state, static_cast< unsigned >( state.range( 0 ) ), static_cast< double >( state.range( 1 ) ) );
}
BENCHMARK( BM_CmisMonitorProfile )
      ->Args( { 8, 600 } )
      ->Args( { 512, 60 } )
      ->UseManualTime()->Iterations( 1 )->Unit( benchmark::kMillisecond );

// Heap in use, in bytes (every arena, and the blocks mapped on their own),
// less the object blocks that hold no object now: those an earlier host
// gave back would otherwise count for nothing when a later one reuses them.
double heapInUse() {
   struct mallinfo2 const m = mallinfo2();
   return static_cast< double >( m.uordblks + m.hblkhd ) - static_cast< double >( Vyr::objectBlockBytesIdle() );
}

// What n CMIS modules in service add to the heap: n empty QSFP-DD slots
// started and settled, then a 400G DR4 module inserted in each and 120 s
// run (read, powered up, configured, monitored). The same is done with the
// agent left waiting (started, never reset: it creates nothing), which is
// what the simulated modules and the host take for the same modules; the
// difference, per slot, is the agent's own memory per slot in service
// (agentKiBPerSlot: its machines, caches and the status it publishes).
// totalKiBPerSlot is everything the process holds per slot once they are in
// service (the host's objects of the slot, the simulated module, the agent).
// The accelerators keep no transaction log here: the simulated bus's log
// (up to 100000 operations an accelerator, for tests and --bus-log) grows
// with the agent's reads but is none of the agent's memory, and would be
// counted as if it were (the agent left waiting reads nothing).
double heapAdded( unsigned n, bool agentRuns, double * total ) {
   double const before = heapInUse();
   VantrelHost::Host h( inService( n, false ) );
   std::string err;
   if ( !h.start( &err, agentRuns ) ) return -1;
   for ( auto const & [ id, a ] : h.accelerators() ) a->logLimitIs( 0 );
   h.runFor( 5 );
   double const empty = heapInUse();
   for ( unsigned i = 0; i < n; ++i ) h.insertModule( "Ethernet" + std::to_string( i + 1 ), image(), &err );
   h.runFor( 120 );
   double const full = heapInUse();
   if ( agentRuns ) {
      for ( unsigned i = 0; i < n; ++i ) {
         if ( !BringUpBench::inService( h, "Ethernet" + std::to_string( i + 1 ) ) ) return -1;
      }
   }
   if ( total ) *total = full - before;
   return full - empty;
}

void BM_CmisMemoryPerSlot( benchmark::State & state ) {
   auto const n = static_cast< unsigned >( state.range( 0 ) );
   for ( auto _ : state ) {
      double total = 0;
      double const withAgent = heapAdded( n, true, &total );
      double const withoutAgent = heapAdded( n, false, nullptr );
      if ( withAgent < 0 || withoutAgent < 0 ) {
         state.SkipWithError( "the modules did not all come into service" );
         break;
      }
      state.counters[ "slots" ] = n;
      state.counters[ "agentKiBPerSlot" ] = ( withAgent - withoutAgent ) / n / 1024.0;
      state.counters[ "simKiBPerSlot" ] = withoutAgent / n / 1024.0;
      state.counters[ "totalKiBPerSlot" ] = total / n / 1024.0;
   }
}
BENCHMARK( BM_CmisMemoryPerSlot )->Arg( 512 )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace
