#pragma once
// What the bring-up and poll benchmarks share: the module image paths, the
// accounting of what one unit (a bring-up, a minute of polls) costs, the
// counters, a host started and settled, and the insertion of one module
// with the agent's time accounted from just before it.
//
// CPU time per side is accounted in phases (Vyr/SideAccounting.h): the CPU
// time of each unit is read exactly where it starts and ends, its split
// between agent, simulator and host is sampled, and the samples of all the
// benchmark's units make that split. A unit's timed figure (manual time) is
// its CPU time in the proportions found so far; the counters use the
// proportions of the whole benchmark.
#include "bench/AgentAllocations.h"
#include "host/Host.h"
#include "sim/SmbusAccelerator.h"
#include "Vyr/SideAccounting.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include <string>
#include <type_traits>

namespace BringUpBench {

// An image under examples/modules (real captures under sff-db/).
inline std::string imagePath( std::string const & image ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + image;
}

// CPU time of accounting phases, what went over the buses, and the agent's
// allocations.
struct Figures {
   double cpu = 0;  // all sides
   double transactions = 0, bytes = 0, busTime = 0;
   double allocations = 0;

   Figures & operator+=( Figures const & o ) {
      cpu += o.cpu;
      transactions += o.transactions;
      bytes += o.bytes;
      busTime += o.busTime;
      allocations += o.allocations;
      return *this;
   }
};

inline Figures operator-( Figures const & a, Figures const & b ) {
   return { a.cpu - b.cpu, a.transactions - b.transactions, a.bytes - b.bytes, a.busTime - b.busTime,
            a.allocations - b.allocations };
}

// The phases: a unit's part until its module is in service, and the rest.
inline constexpr unsigned toServicePhase = 0;
inline constexpr unsigned afterServicePhase = 1;

inline Figures now( VantrelHost::Host const & h ) {
   Figures f;
   for ( unsigned p = 0; p < Vyr::sidePhaseCount; ++p ) f.cpu += Vyr::accountedCpuTime( p );
   f.allocations = static_cast< double >( AgentAllocations::count() );
   for ( auto const & [ id, a ] : h.accelerators() ) {
      f.transactions += static_cast< double >( a->transactions() );
      f.bytes += static_cast< double >( a->bytes() );
      f.busTime += a->busyTime();
   }
   return f;
}

// The agent's share of the CPU time of the phases so far.
inline double agentShare( unsigned phase ) {
   double const all = Vyr::accountedCpuTime( phase );
   return all > 0 ? Vyr::sideCpuTime( Vyr::ExecSide::agent, phase ) / all : 0.0;
}
inline double agentShare() {
   double all = 0, agent = 0;
   for ( unsigned p = 0; p < Vyr::sidePhaseCount; ++p ) {
      all += Vyr::accountedCpuTime( p );
      agent += Vyr::sideCpuTime( Vyr::ExecSide::agent, p );
   }
   return all > 0 ? agent / all : 0.0;
}

// Starts the host and lets it settle; false (the benchmark skipped with
// the reason) when it does not start.
inline bool started( VantrelHost::Host & h, double settle, benchmark::State & state ) {
   std::string err;
   if ( !h.start( &err ) ) {
      state.SkipWithError( err.c_str() );
      return false;
   }
   h.runFor( settle );
   return true;
}

// Counts afresh, for a benchmark about to start.
inline void accountingStarts() {
   Vyr::sideCpuTimeDelAll();
   Vyr::sideAccountingPhaseIs( toServicePhase );
}

// Runs the measured part of a unit. Out of line, so that a profile can
// collect it alone: valgrind --tool=callgrind
// --toggle-collect='*BringUpBench::measured*' leaves out building, starting
// and tearing down the host.
[[gnu::noinline]] inline void measured( std::function< void() > const & f ) { f(); }

// What f() costs, accounted (in the phase set before).
template< class F >
Figures accounted( VantrelHost::Host const & h, F && f ) {
   std::function< void() > const run = [ & ] { f(); };
   Figures const before = now( h );
   Vyr::sideAccountingIs( true );
   measured( run );
   Vyr::sideAccountingIs( false );
   return now( h ) - before;
}

// Inserts the image into the slot and runs the host, accounted from just
// before the insertion: for `limit` seconds when done is null, else in
// steps of 50 ms until done( h ) holds or `limit` has passed. False (the
// benchmark skipped with the reason) when the module cannot be inserted.
template< class Done >
bool insertAndRun( VantrelHost::Host & h, std::string const & slot, std::string const & image, double limit,
                   Done && done, Figures & d, benchmark::State & state ) {
   bool inserted = true;
   std::string err;
   d = accounted( h, [ & ] {
      if ( !h.insertModule( slot, image, &err ) ) {
         inserted = false;
         return;
      }
      if constexpr ( std::is_null_pointer_v< std::remove_cvref_t< Done > > ) {
         h.runFor( limit );
      } else {
         constexpr double step = 0.05;
         for ( int i = 0; i < static_cast< int >( limit / step ) && !done( h ); ++i ) h.runFor( step );
      }
   } );
   if ( !inserted ) state.SkipWithError( err.c_str() );
   return inserted;
}

// The counters of n units (modules brought up, polls, minutes) of the
// benchmark's accounting so far, with the bus figures summed in bus: CPU per
// side in microseconds (of every phase, or of one), transactions and bytes,
// and the simulated bus time in milliseconds when asked for.
inline void report( benchmark::State & state, Figures const & bus, double n, bool busTime = false ) {
   double agent = 0, sim = 0, host = 0, samples = 0;
   for ( unsigned p = 0; p < Vyr::sidePhaseCount; ++p ) {
      agent += Vyr::sideCpuTime( Vyr::ExecSide::agent, p );
      sim += Vyr::sideCpuTime( Vyr::ExecSide::simulator, p );
      host += Vyr::sideCpuTime( Vyr::ExecSide::host, p );
      samples += static_cast< double >( Vyr::sideSampleCount( p ) );
   }
   state.counters[ "agentCpuUs" ] = agent / n * 1e6;
   state.counters[ "simCpuUs" ] = sim / n * 1e6;
   state.counters[ "hostCpuUs" ] = host / n * 1e6;
   state.counters[ "busTransactions" ] = bus.transactions / n;
   state.counters[ "busBytes" ] = bus.bytes / n;
   state.counters[ "agentAllocs" ] = bus.allocations / n;
   if ( busTime ) state.counters[ "busTimeMs" ] = bus.busTime / n * 1e3;
   // How many CPU samples the split rests on, over the whole benchmark.
   state.counters[ "cpuSamples" ] = samples;
}

// In service: published present and warm (SFP: monitored; QSFP: operating;
// CMIS: in service and monitored).
inline bool inService( VantrelHost::Host const & h, std::string const & slot = "Ethernet1" ) {
   auto st = Vyr::ptrCast< Xcvr::XcvrNewStatus >( h.xcvrStatusDir()->entityPtr( slot ) );
   return st && st->presence() == Xcvr::XcvrPresence::xcvrPresent && st->warm();
}

// Inserts the image into Ethernet1 and runs the host for `limit` seconds,
// accounted from just before the insertion: the part until the module is
// first in service (checked every 50 ms) in toServicePhase, the rest in
// afterServicePhase. serviceAt: when it was in service (negative: never).
struct Phases {
   Figures whole, toService;
   double serviceAt = -1;
};
inline bool insertAndTime( VantrelHost::Host & h, std::string const & image, double limit, Phases & p,
                           benchmark::State & state ) {
   bool inserted = true;
   std::string err;
   p = {};
   Vyr::sideAccountingPhaseIs( toServicePhase );
   double const cpu0 = Vyr::accountedCpuTime( toServicePhase );
   p.whole = accounted( h, [ & ] {
      if ( !h.insertModule( "Ethernet1", image, &err ) ) {
         inserted = false;
         return;
      }
      double const t0 = h.now();
      constexpr double step = 0.05;
      while ( h.now() - t0 < limit - 1e-9 ) {
         h.runFor( step );
         if ( p.serviceAt < 0 && inService( h ) ) {
            p.serviceAt = h.now() - t0;
            Vyr::sideAccountingPhaseIs( afterServicePhase );
         }
      }
   } );
   Vyr::sideAccountingPhaseIs( toServicePhase );
   p.toService = p.whole;
   p.toService.cpu = Vyr::accountedCpuTime( toServicePhase ) - cpu0;
   if ( !inserted ) state.SkipWithError( err.c_str() );
   return inserted;
}

// The agent's part of one unit, in the proportions found so far.
inline double agentOf( Phases const & p ) {
   return p.toService.cpu * agentShare( toServicePhase ) +
          ( p.whole.cpu - p.toService.cpu ) * agentShare( afterServicePhase );
}

} // namespace BringUpBench
