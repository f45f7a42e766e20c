// Start-up figures: CPU time and peak memory to create the agent over many
// empty slots and reach "XcvrWarm", and the cost of an hour of virtual time.
#include "host/Host.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using K = VantrelHost::SlotKind;

VantrelHost::SwitchDesc mixedSlots( unsigned n ) {
   static K const kinds[] = { K::sfp, K::qsfp, K::osfp, K::qsfpDd, K::sfpDd, K::cfp2, K::mbo, K::rj45 };
   VantrelHost::SwitchDesc sw;
   for ( unsigned i = 0; i < n; ++i ) {
      VantrelHost::SlotDesc s;
      s.name = "Ethernet" + std::to_string( i + 1 );
      s.kind = kinds[ i % 8 ];
      s.accel = static_cast< int >( i / 32 );
      sw.slots.push_back( s );
   }
   return sw;
}

double peakRssMiB() {
   rusage ru{};
   getrusage( RUSAGE_SELF, &ru );
   return ru.ru_maxrss / 1024.0;
}

void BM_StartupToXcvrWarm( benchmark::State & state ) {
   auto const n = static_cast< unsigned >( state.range( 0 ) );
   auto sw = mixedSlots( n );
   for ( auto _ : state ) {
      VantrelHost::Host h( sw );
      std::string err;
      if ( !h.start( &err ) ) state.SkipWithError( err.c_str() );
      h.runFor( 2.0 );
      if ( !h.xcvrWarmAt() ) state.SkipWithError( "XcvrWarm not reached" );
   }
   state.counters[ "slots" ] = n;
   state.counters[ "peakRssMiB" ] = peakRssMiB();
}
BENCHMARK( BM_StartupToXcvrWarm )->Arg( 1024 )->Unit( benchmark::kMillisecond );

void BM_HourOf64Slots( benchmark::State & state ) {
   auto sw = mixedSlots( 64 );
   for ( auto _ : state ) {
      VantrelHost::Host h( sw );
      std::string err;
      if ( !h.start( &err ) ) state.SkipWithError( err.c_str() );
      h.runFor( 3600.0 );
      state.counters[ "events" ] = static_cast< double >( h.loop().eventsRun() );
   }
}
BENCHMARK( BM_HourOf64Slots )->Unit( benchmark::kMillisecond );

} // namespace

