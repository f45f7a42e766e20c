// EEPROM read figures for CMIS modules: CPU time from insertion until the
// module is handed on (the run includes the simulated modules and buses),
// and the bus transactions, bytes and simulated bus time the read took.
#include "host/Host.h"
#include "sim/SmbusAccelerator.h"

#include <benchmark/benchmark.h>

namespace {

using K = VantrelHost::SlotKind;

std::string const images[] = {
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/qsfpdd-400g-dr4.hex",
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/osfp-800g-2xdr4.hex",
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/qsfpdd-400g-cr8-2m.hex",
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/400zr-coherent.hex",
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/53-amphenol-ndyyyf-0001.hex",
   std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/54-innolight-t-dp4cnh-n00.hex",
};

VantrelHost::SwitchDesc cmisSlots( unsigned n, unsigned perAccel ) {
   VantrelHost::SwitchDesc sw;
   for ( unsigned i = 0; i < n; ++i ) {
      VantrelHost::SlotDesc s;
      s.name = "Ethernet" + std::to_string( i + 1 );
      s.kind = K::osfp;
      s.lanes = 8;
      s.maxPowerW = 25;
      s.accel = static_cast< int >( i / perAccel );
      sw.slots.push_back( s );
   }
   return sw;
}

struct BusFigures {
   double transactions = 0, bytes = 0, busTime = 0;
};

BusFigures bus( VantrelHost::Host const & h ) {
   BusFigures f;
   for ( auto const & [ id, a ] : h.accelerators() ) {
      f.transactions += static_cast< double >( a->transactions() );
      f.bytes += static_cast< double >( a->bytes() );
      f.busTime += a->busyTime();
   }
   return f;
}

void insertAndRead( benchmark::State & state, unsigned slots, unsigned perAccel,
                    std::string const & image ) {
   BusFigures figures;
   for ( auto _ : state ) {
      state.PauseTiming();
      VantrelHost::Host h( cmisSlots( slots, perAccel ) );
      std::string err;
      if ( !h.start( &err ) ) {
         state.SkipWithError( err.c_str() );
         break;
      }
      h.runFor( 5 );
      auto before = bus( h );
      for ( unsigned i = 0; i < slots; ++i ) h.insertModule( "Ethernet" + std::to_string( i + 1 ), image, &err );
      state.ResumeTiming();
      // Reset, recovery and the read; the idle monitor polls nothing yet.
      h.runFor( 30 );
      state.PauseTiming();
      auto after = bus( h );
      figures = { after.transactions - before.transactions, after.bytes - before.bytes,
                  after.busTime - before.busTime };
      state.ResumeTiming();
   }
   state.counters[ "busTransactions" ] = figures.transactions;
   state.counters[ "busBytes" ] = figures.bytes;
   state.counters[ "busTimeMs" ] = figures.busTime * 1000.0;
}

void BM_CmisInsertionRead( benchmark::State & state ) {
   insertAndRead( state, 1, 1, images[ state.range( 0 ) ] );
   state.SetLabel( images[ state.range( 0 ) ].substr( images[ state.range( 0 ) ].rfind( '/' ) + 1 ) );
}
BENCHMARK( BM_CmisInsertionRead )->DenseRange( 0, 5 )->Unit( benchmark::kMillisecond );

void BM_Cmis512SlotsOn16Accelerators( benchmark::State & state ) {
   insertAndRead( state, 512, 32, images[ 0 ] );
}
BENCHMARK( BM_Cmis512SlotsOn16Accelerators )->Unit( benchmark::kMillisecond )->Iterations( 3 );

} // namespace
