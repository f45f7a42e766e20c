// vantrel-bench [FAMILY]... [benchmark options]: every benchmark, or those
// of the families named (each a filter on the benchmark names; several are
// joined). Google Benchmark's own options follow, --benchmark_filter among
// them, which takes the place of the families.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Family {
   char const * name;
   char const * filter;
   char const * what;
};

Family const families[] = {
   { "sfp", "^BM_Sfp", "SFP insertion to monitoring, per poll" },
   { "qsfp", "^BM_Qsfp", "QSFP insertion to operating, per poll" },
   { "cmis", "^BM_CmisBringUp", "CMIS insertion to service" },
   { "cmis-monitor", "^BM_CmisMonitorHour|^BM_CmisMemoryPerSlot",
     "512 CMIS slots in service for a virtual hour; memory per CMIS slot in service" },
   { "cmis-read", "^BM_CmisInsertionRead|^BM_Cmis512Slots", "CMIS EEPROM reads, one slot and 512" },
   { "startup", "^BM_StartupToXcvrWarm|^BM_HourOf64Slots", "start-up over 1024 slots, an hour of 64" },
   { "tuning", "^BM_TuningException", "reading tuning-exception files" },
};

void usage( std::FILE * out ) {
   std::fprintf( out, "usage: vantrel-bench [FAMILY]... [benchmark options]\nfamilies:\n" );
   for ( auto const & f : families ) std::fprintf( out, "  %-13s %s\n", f.name, f.what );
}

} // namespace

int main( int argc, char ** argv ) {
   std::vector< char * > args{ argv[ 0 ] };
   std::string filter;
   for ( int i = 1; i < argc; ++i ) {
      if ( !std::strcmp( argv[ i ], "--help" ) || !std::strcmp( argv[ i ], "-h" ) ) {
         usage( stdout );
         std::printf( "\n" );
         args.push_back( argv[ i ] );
         continue;
      }
      if ( argv[ i ][ 0 ] == '-' ) {
         args.push_back( argv[ i ] );
         continue;
      }
      Family const * found = nullptr;
      for ( auto const & f : families ) {
         if ( argv[ i ] == std::string( f.name ) ) found = &f;
      }
      if ( !found ) {
         std::fprintf( stderr, "vantrel-bench: no benchmark family '%s'\n", argv[ i ] );
         usage( stderr );
         return 2;
      }
      filter += ( filter.empty() ? "" : "|" ) + std::string( found->filter );
   }
   std::string const filterArg = "--benchmark_filter=" + filter;
   if ( !filter.empty() ) args.insert( args.begin() + 1, const_cast< char * >( filterArg.c_str() ) );
   int n = static_cast< int >( args.size() );
   args.push_back( nullptr );
   benchmark::Initialize( &n, args.data() );
   if ( benchmark::ReportUnrecognizedArguments( n, args.data() ) ) return 2;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   return 0;
}
