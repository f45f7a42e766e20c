// Bring-up figures per CMIS module kind: the agent's own CPU time from the
// insertion of one module until it is in service (EEPROM read, power-up,
// application selection, data-path configuration and the idle time after
// it), with the simulator's and the host's CPU time beside it, and the bus
// transactions, bytes and simulated bus time of the bring-up. The event
// loop charges every event to the side it runs as, so the figure that is
// timed (manual time) is the agent's alone; building and tearing down the
// host are outside it.
#include "host/Host.h"
#include "sim/SmbusAccelerator.h"

#include <benchmark/benchmark.h>

namespace {

using K = VantrelHost::SlotKind;

struct ModuleKind {
   char const * label;
   char const * image;  // under examples/modules
   K slot;
   unsigned interfaces;
};

ModuleKind const kinds[] = {
   { "400G DR4 QSFP-DD", "qsfpdd-400g-dr4.hex", K::qsfpDd, 1 },
   { "800G OSFP as 2x400G", "osfp-800g-2xdr4.hex", K::osfp, 2 },
   { "400G CR8 flat copper QSFP-DD", "qsfpdd-400g-cr8-2m.hex", K::qsfpDd, 1 },
   { "400ZR coherent", "400zr-coherent.hex", K::qsfpDd, 1 },
   { "real QSFP-DD copper capture", "sff-db/53-amphenol-ndyyyf-0001.hex", K::qsfpDd, 1 },
   { "real QSFP-DD DR4 capture", "sff-db/54-innolight-t-dp4cnh-n00.hex", K::qsfpDd, 1 },
};

std::string imagePath( ModuleKind const & k ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + k.image;
}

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

struct Figures {
   double agent = 0, simulator = 0, host = 0;
   double transactions = 0, bytes = 0, busTime = 0;
};

Figures now( VantrelHost::Host const & h ) {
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

void BM_CmisBringUp( benchmark::State & state ) {
   ModuleKind const & k = kinds[ state.range( 0 ) ];
   state.SetLabel( k.label );
   Figures sum;
   std::uint64_t runs = 0;
   for ( auto _ : state ) {
      Figures delta;
      {
         VantrelHost::Host h( oneSlot( k ) );
         std::string err;
         if ( !h.start( &err ) ) {
            state.SkipWithError( err.c_str() );
            break;
         }
         h.runFor( 5 );
         Vyr::sideAccountingIs( true );
         Vyr::sideCpuTimeDelAll();
         Figures const before = now( h );
         if ( !h.insertModule( "Ethernet1", imagePath( k ), &err ) ) {
            Vyr::sideAccountingIs( false );
            state.SkipWithError( err.c_str() );
            break;
         }
         // Reset, recovery, read, power-up and configuration, then idle.
         h.runFor( 30 );
         Figures const after = now( h );
         Vyr::sideAccountingIs( false );
         delta = { after.agent - before.agent,         after.simulator - before.simulator,
                   after.host - before.host,           after.transactions - before.transactions,
                   after.bytes - before.bytes,         after.busTime - before.busTime };
      }
      state.SetIterationTime( delta.agent );
      sum.agent += delta.agent;
      sum.simulator += delta.simulator;
      sum.host += delta.host;
      sum.transactions = delta.transactions;
      sum.bytes = delta.bytes;
      sum.busTime = delta.busTime;
      ++runs;
   }
   if ( !runs ) return;
   double const n = static_cast< double >( runs );
   state.counters[ "agentCpuUs" ] = sum.agent / n * 1e6;
   state.counters[ "simCpuUs" ] = sum.simulator / n * 1e6;
   state.counters[ "hostCpuUs" ] = sum.host / n * 1e6;
   state.counters[ "busTransactions" ] = sum.transactions;
   state.counters[ "busBytes" ] = sum.bytes;
   state.counters[ "busTimeMs" ] = sum.busTime * 1000.0;
}
BENCHMARK( BM_CmisBringUp )
   ->DenseRange( 0, static_cast< int >( std::size( kinds ) ) - 1 )
   ->UseManualTime()
   ->Unit( benchmark::kMicrosecond );

} // namespace
