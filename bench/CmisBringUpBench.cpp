// Bring-up figures per CMIS module kind: the agent's own CPU time from the
// insertion of one module until it is in service (EEPROM read, power-up,
// application selection, data-path configuration and the idle time after
// it), with the simulator's and the host's CPU time beside it, and the bus
// transactions, bytes and simulated bus time of the bring-up. The event
// loop charges every event to the side it runs as, so the figure that is
// timed (manual time) is the agent's alone; building and tearing down the
// host are outside it.
#include "bench/BringUpBench.h"

namespace {

using K = VantrelHost::SlotKind;
using namespace BringUpBench;

struct ModuleKind {
   char const * label;
   char const * image;  // under examples/modules
   K slot;
   unsigned interfaces;
   bool tunable = false;  // given a frequency (193.1 THz), as a DWDM line names one
};

ModuleKind const kinds[] = {
   { "400G DR4 QSFP-DD", "qsfpdd-400g-dr4.hex", K::qsfpDd, 1 },
   { "800G OSFP as 2x400G", "osfp-800g-2xdr4.hex", K::osfp, 2 },
   { "400G CR8 flat copper QSFP-DD", "qsfpdd-400g-cr8-2m.hex", K::qsfpDd, 1 },
   { "400ZR coherent", "400zr-coherent.hex", K::qsfpDd, 1, true },
   { "real QSFP-DD copper capture", "sff-db/53-amphenol-ndyyyf-0001.hex", K::qsfpDd, 1 },
   { "real QSFP-DD DR4 capture", "sff-db/54-innolight-t-dp4cnh-n00.hex", K::qsfpDd, 1 },
};

VantrelHost::SwitchDesc oneSlot( ModuleKind const & k ) {
   VantrelHost::SwitchDesc sw;
   VantrelHost::SlotDesc s;
   s.name = "Ethernet1";
   s.kind = k.slot;
   s.lanes = 8;
   s.interfaces = k.interfaces;
   s.speedGbps = 400;  // every interface at 400G: the selection matches, no fall-back
   s.maxPowerW = 25;
   sw.slots.push_back( s );
   return sw;
}

// A host of its own per module: reset, recovery, read, power-up and
// configuration, then idle monitoring until 30 s after the insertion (the
// timed figure); agentToServiceUs is the part until the module was first in
// service and monitored (checked every 50 ms), serviceAtS when that was.
void BM_CmisBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   state.SetLabel( k.label );
   Figures sum;
   double serviceAt = 0;
   std::uint64_t runs = 0;
   accountingStarts();
   for ( auto _ : state ) {
      Phases p;
      {
         VantrelHost::Host h( oneSlot( k ) );
         if ( !started( h, 5, state ) ) break;
         if ( k.tunable && h.xgc() ) h.xgc()->tuningConfigIs( "Ethernet1/1" )->frequencyIs( 193100000 );
         if ( !insertAndTime( h, imagePath( k.image ), 30, p, state ) ) break;
      }
      state.SetIterationTime( agentOf( p ) );
      sum += p.whole;
      serviceAt += p.serviceAt;
      ++runs;
   }
   if ( !runs ) return;
   double const n = static_cast< double >( runs );
   report( state, sum, n, true );
   state.counters[ "agentToServiceUs" ] = Vyr::sideCpuTime( Vyr::ExecSide::agent, toServicePhase ) / n * 1e6;
   state.counters[ "serviceAtS" ] = serviceAt / n;
}
BENCHMARK( BM_CmisBringUp )
   ->DenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1 )
   ->UseManualTime()
   ->Iterations( 400 )
   ->Unit( benchmark::kMicrosecond );

} // namespace
