// SFP figures: the agent's own CPU time from the insertion of one module
// until it is monitored (warm-up, A0h, the A2h bring-up reads, thresholds,
// the first monitoring pass), and per poll once it is monitored (one DOM
// read, or one soft-signal read of byte 110), with the simulator's and the
// host's CPU time beside it, and the bus transactions and bytes of each.
// The event loop charges every event to the side it runs as, so the timed
// figure (manual time) is the agent's alone.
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
void BM_SfpBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   bool const perPoll = state.range( 1 ) == 1;
   state.SetLabel( std::string( k.label ) + ( perPoll ? ", per poll" : ", insertion to monitoring" ) );
   Figures sum;
   double units = 0;  // modules brought up, or polls
   for ( auto _ : state ) {
      Figures d;
      double n = 1;
      {
         VantrelHost::Host h( oneSlot( k ) );
         if ( !started( h, 1, state ) ) break;
         if ( perPoll ) {
            std::string err;
            if ( !h.insertModule( "Ethernet1", image( k ), &err ) ) {
               state.SkipWithError( err.c_str() );
               break;
            }
            h.runFor( 5 );
            // 60 s of monitoring, as many polls as transactions.
            d = accounted( h, [ & ] { h.runFor( 60 ); } );
            // A module without diagnostics has nothing to read: its polls
            // are the 30 monitoring expiries of the minute.
            n = d.transactions > 0 ? d.transactions : 30.0;
         } else if ( !insertAndRun( h, "Ethernet1", image( k ), 3, nullptr, d, state ) ) {
            // Warm-up and the bring-up take well under 3 s.
            break;
         }
      }
      state.SetIterationTime( d.agent / n );
      sum += d;
      units += n;
   }
   if ( units > 0 ) report( state, sum, units );
}
BENCHMARK( BM_SfpBringUp )
   ->ArgsProduct( { benchmark::CreateDenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1, 1 ), { 0, 1 } } )
   ->UseManualTime()
   ->Unit( benchmark::kMicrosecond );

} // namespace
