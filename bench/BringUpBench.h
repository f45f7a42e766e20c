#pragma once
// What the bring-up benchmarks share: the module image paths, the figures
// per side with the bus counts, a host started and settled, and the
// insertion of one module with the agent's time accounted from just before
// it until the module is in service (or a fixed time has passed).
#include "host/Host.h"
#include "sim/SmbusAccelerator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

namespace BringUpBench {

// An image under examples/modules (real captures under sff-db/).
inline std::string imagePath( std::string const & image ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + image;
}

// CPU time per side (seconds) and what went over the buses.
struct Figures {
   double agent = 0, simulator = 0, host = 0;
   double transactions = 0, bytes = 0, busTime = 0;

   Figures & operator+=( Figures const & o ) {
      agent += o.agent;
      simulator += o.simulator;
      host += o.host;
      transactions += o.transactions;
      bytes += o.bytes;
      busTime += o.busTime;
      return *this;
   }
};

inline Figures operator-( Figures const & a, Figures const & b ) {
   return { a.agent - b.agent,           a.simulator - b.simulator, a.host - b.host,
            a.transactions - b.transactions, a.bytes - b.bytes,     a.busTime - b.busTime };
}

inline Figures now( VantrelHost::Host const & h ) {
   Figures f;
   f.agent = Vyr::sideCpuTime( Vyr::ExecSide::agent );
   f.simulator = Vyr::sideCpuTime( Vyr::ExecSide::simulator );
   f.host = Vyr::sideCpuTime( Vyr::ExecSide::host );
   for ( auto const & [ id, a ] : h.accelerators() ) {
      f.transactions += static_cast< double >( a->transactions() );
      f.bytes += static_cast< double >( a->bytes() );
      f.busTime += a->busyTime();
   }
   return f;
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

// What f() costs, each side on its own, from a fresh start of the counts.
template< class F >
Figures accounted( VantrelHost::Host const & h, F && f ) {
   Vyr::sideAccountingIs( true );
   Vyr::sideCpuTimeDelAll();
   Figures const before = now( h );
   f();
   Figures const d = now( h ) - before;
   Vyr::sideAccountingIs( false );
   return d;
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

// The counters of n units (modules brought up, polls) whose figures add up
// to sum: CPU per side in microseconds, transactions and bytes, and the
// simulated bus time in milliseconds when asked for.
inline void report( benchmark::State & state, Figures const & sum, double n, bool busTime = false ) {
   state.counters[ "agentCpuUs" ] = sum.agent / n * 1e6;
   state.counters[ "simCpuUs" ] = sum.simulator / n * 1e6;
   state.counters[ "hostCpuUs" ] = sum.host / n * 1e6;
   state.counters[ "busTransactions" ] = sum.transactions / n;
   state.counters[ "busBytes" ] = sum.bytes / n;
   if ( busTime ) state.counters[ "busTimeMs" ] = sum.busTime / n * 1e3;
}

} // namespace BringUpBench
