// SFP figures: the agent's own CPU time from the insertion of one module
// until it is monitored (warm-up, A0h, the A2h bring-up reads, thresholds,
// the first monitoring pass), and per poll once it is monitored (one DOM
// read, or one soft-signal read of byte 110), with the simulator's and the
// host's CPU time beside it, and the bus transactions and bytes of each.
// The event loop charges every event to the side it runs as, so the timed
// figure (manual time) is the agent's alone (sampled: BringUpBench.h).
#include "bench/BringUpBench.h"

namespace {

using K = VantrelHost::SlotKind;
using namespace BringUpBench;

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

std::string image( ModuleKind const & k ) { return imagePath( std::string( "sff-db/" ) + k.image ); }

// range(0): the module kind; range(1): 0 insertion to monitoring, 1 per poll.
//
// Insertion to monitoring: a host of its own per module, the module
// inserted and the host run for 3 s (warm-up and bring-up take well under
// that); agentToServiceUs is the part until the status first read warm.
//
// Per poll: one host, the module monitored; every iteration is a minute of
// monitoring, as many polls as transactions. A module without diagnostics
// (the cable without A2h) has nothing to read and is never polled: its
// figures are then per minute of monitoring, and the label says so.
void BM_SfpBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   bool const perPoll = state.range( 1 ) == 1;
   std::string label = std::string( k.label ) + ( perPoll ? ", per poll" : ", insertion to monitoring" );
   Figures sum;
   double units = 0;  // modules brought up, or polls
   double minutes = 0;
   if ( perPoll ) {
      VantrelHost::Host h( oneSlot( k ) );
      if ( !started( h, 1, state ) ) return;
      std::string err;
      if ( !h.insertModule( "Ethernet1", image( k ), &err ) ) {
         state.SkipWithError( err.c_str() );
         return;
      }
      h.runFor( 5 );
      accountingStarts();
      for ( auto _ : state ) {
         Figures const d = accounted( h, [ & ] { h.runFor( 60 ); } );
         double const agent = d.cpu * agentShare();
         state.SetIterationTime( d.transactions > 0 ? agent / d.transactions : agent );
         sum += d;
         units += d.transactions;
         ++minutes;
      }
      if ( units == 0 ) {
         label += ": never polled (nothing to read), per minute of monitoring";
         units = minutes;
      }
   } else {
      accountingStarts();
      for ( auto _ : state ) {
         Phases p;
         {
            VantrelHost::Host h( oneSlot( k ) );
            if ( !started( h, 1, state ) ) break;
            if ( !insertAndTime( h, image( k ), 3, p, state ) ) break;
         }
         state.SetIterationTime( agentOf( p ) );
         sum += p.whole;
         ++units;
      }
   }
   state.SetLabel( label );
   if ( units <= 0 ) return;
   report( state, sum, units );
   if ( !perPoll ) {
      state.counters[ "agentToServiceUs" ] = Vyr::sideCpuTime( Vyr::ExecSide::agent, toServicePhase ) / units * 1e6;
   }
}
BENCHMARK( BM_SfpBringUp )
   ->ArgsProduct( { benchmark::CreateDenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1, 1 ), { 0 } } )
   ->UseManualTime()
   ->Iterations( 5000 )
   ->Unit( benchmark::kMicrosecond );
BENCHMARK( BM_SfpBringUp )
   ->ArgsProduct( { benchmark::CreateDenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1, 1 ), { 1 } } )
   ->UseManualTime()
   ->Iterations( 3000 )
   ->Unit( benchmark::kMicrosecond );

} // namespace
