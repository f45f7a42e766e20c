// SFP figures: the agent's own CPU time from the insertion of one module
// until it is monitored (warm-up, A0h, the A2h bring-up reads, thresholds,
// the first monitoring pass), and per poll once it is monitored (one DOM
// read, or one soft-signal read of byte 110), with the simulator's and the
// host's CPU time beside it. The event loop charges every event to the side
// it runs as, so the timed figure (manual time) is the agent's alone.
#include "host/Host.h"
#include "sim/SmbusAccelerator.h"

#include <benchmark/benchmark.h>

namespace {

using K = VantrelHost::SlotKind;

struct ModuleKind {
   char const * label;
   char const * image;  // under examples/modules/sff-db
   char const * caps;   // the slot's capabilities
};

ModuleKind const kinds[] = {
   { "10GBASE-SR, pins", "37-finisar-corp-ftlx8571d3bcl.hex", "" },
   { "10GBASE-SR, soft signals", "37-finisar-corp-ftlx8571d3bcl.hex", "noTxDisablePin,noRxLosPin,noTxFaultPin" },
   { "1000BASE-SX external calibration", "00-finisar-corp-ftrj8519p1bnl.hex", "" },
   { "10GBASE-CR cable, no A2h", "07-fiberstore-10gsfp-pc-30-1.hex", "" },
};

VantrelHost::SwitchDesc oneSlot( ModuleKind const & k ) {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc s;
   s.name = "Ethernet1";
   s.kind = K::sfp;
   s.capabilities = k.caps;
   sw.slots.push_back( s );
   return sw;
}

std::string imagePath( ModuleKind const & k ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/" + k.image;
}

struct Figures {
   double agent = 0, simulator = 0, host = 0, transactions = 0;
};

Figures now( VantrelHost::Host const & h ) {
   Figures f;
   f.agent = Vyr::sideCpuTime( Vyr::ExecSide::agent );
   f.simulator = Vyr::sideCpuTime( Vyr::ExecSide::simulator );
   f.host = Vyr::sideCpuTime( Vyr::ExecSide::host );
   for ( auto const & [ id, a ] : h.accelerators() ) f.transactions += static_cast< double >( a->transactions() );
   return f;
}

Figures delta( Figures const & a, Figures const & b ) {
   return { b.agent - a.agent, b.simulator - a.simulator, b.host - a.host, b.transactions - a.transactions };
}

// range(0): the module kind; range(1): 0 insertion to monitoring, 1 per poll.
void BM_SfpBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   bool const perPoll = state.range( 1 ) == 1;
   state.SetLabel( std::string( k.label ) + ( perPoll ? ", per poll" : ", insertion to monitoring" ) );
   Figures sum;
   std::uint64_t runs = 0;
   for ( auto _ : state ) {
      Figures d;
      {
         VantrelHost::Host h( oneSlot( k ) );
         std::string err;
         if ( !h.start( &err ) ) {
            state.SkipWithError( err.c_str() );
            break;
         }
         h.runFor( 1 );
         if ( perPoll && !h.insertModule( "Ethernet1", imagePath( k ), &err ) ) {
            state.SkipWithError( err.c_str() );
            break;
         }
         if ( perPoll ) h.runFor( 5 );
         Vyr::sideAccountingIs( true );
         Vyr::sideCpuTimeDelAll();
         Figures const before = now( h );
         if ( !perPoll && !h.insertModule( "Ethernet1", imagePath( k ), &err ) ) {
            Vyr::sideAccountingIs( false );
            state.SkipWithError( err.c_str() );
            break;
         }
         // Insertion: warm-up and the bring-up take well under 3 s. Polls:
         // 60 s of monitoring, as many polls as transactions.
         h.runFor( perPoll ? 60 : 3 );
         Figures const after = now( h );
         Vyr::sideAccountingIs( false );
         d = delta( before, after );
         if ( perPoll ) {
            // A module without diagnostics has nothing to read: its polls
            // are the 30 monitoring expiries of the minute.
            double const polls = d.transactions > 0 ? d.transactions : 30.0;
            d = { d.agent / polls, d.simulator / polls, d.host / polls, d.transactions };
         }
      }
      state.SetIterationTime( d.agent );
      sum.agent += d.agent;
      sum.simulator += d.simulator;
      sum.host += d.host;
      sum.transactions = d.transactions;
      ++runs;
   }
   if ( !runs ) return;
   double const n = static_cast< double >( runs );
   state.counters[ "agentCpuUs" ] = sum.agent / n * 1e6;
   state.counters[ "simCpuUs" ] = sum.simulator / n * 1e6;
   state.counters[ "hostCpuUs" ] = sum.host / n * 1e6;
   state.counters[ "busTransactions" ] = sum.transactions;
}
BENCHMARK( BM_SfpBringUp )
   ->ArgsProduct( { benchmark::CreateDenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1, 1 ), { 0, 1 } } )
   ->UseManualTime()
   ->Unit( benchmark::kMicrosecond );

} // namespace
