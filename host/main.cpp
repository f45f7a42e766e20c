// vantrel-host: runs the agent on a simulated switch.
#include "host/Host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage() {
   std::fprintf( stderr,
                 "usage: vantrel-host [--switch FILE] [--run-for SECONDS] [--real-time]\n"
                 "                    [--status json|table] [--bus-log FILE] [--syslog FILE]\n"
                 "                    [--trace FILE] [--trace-level N]\n" );
}

std::FILE * openOut( std::string const & path ) {
   std::FILE * f = std::fopen( path.c_str(), "w" );
   if ( !f ) std::fprintf( stderr, "vantrel-host: cannot write %s\n", path.c_str() );
   return f;
}

} // namespace

int main( int argc, char ** argv ) {
   std::string switchFile = std::string( VANTREL_SOURCE_DIR ) + "/examples/switch.json";
   double runFor = 10.0;
   bool realTime = false;
   std::string status = "table", busLogPath, syslogPath, tracePath;
   int traceLevel = 9;
   for ( int i = 1; i < argc; ++i ) {
      std::string a = argv[ i ];
      auto next = [ & ]() -> std::string {
         if ( i + 1 >= argc ) {
            usage();
            std::exit( 2 );
         }
         return argv[ ++i ];
      };
      if ( a == "--switch" ) switchFile = next();
      else if ( a == "--run-for" ) {
         std::string v = next();
         char * end = nullptr;
         runFor = std::strtod( v.c_str(), &end );
         if ( end == v.c_str() || *end || !( runFor >= 0 ) || runFor > 1e7 ) {
            std::fprintf( stderr, "vantrel-host: bad --run-for '%s'\n", v.c_str() );
            return 2;
         }
      } else if ( a == "--real-time" ) realTime = true;
      else if ( a == "--status" ) {
         status = next();
         if ( status != "json" && status != "table" ) {
            usage();
            return 2;
         }
      } else if ( a == "--bus-log" ) busLogPath = next();
      else if ( a == "--syslog" ) syslogPath = next();
      else if ( a == "--trace" ) tracePath = next();
      else if ( a == "--trace-level" ) traceLevel = std::atoi( next().c_str() );
      else {
         usage();
         return 2;
      }
   }

   std::string error;
   auto desc = VantrelHost::loadSwitchFile( switchFile, &error );
   if ( !desc ) {
      std::fprintf( stderr, "vantrel-host: %s\n", error.c_str() );
      return 1;
   }
   VantrelHost::HostOptions opts;
   opts.realTime = realTime;
   std::FILE * busLog = nullptr, * syslog = nullptr, * trace = nullptr;
   if ( !busLogPath.empty() && !( busLog = openOut( busLogPath ) ) ) return 1;
   if ( !syslogPath.empty() && !( syslog = openOut( syslogPath ) ) ) return 1;
   if ( !tracePath.empty() && !( trace = openOut( tracePath ) ) ) return 1;
   opts.busLog = busLog;
   Vyr::LogSink::instance().fileIs( syslog );
   if ( trace ) {
      Vyr::TraceSink::instance().fileIs( trace );
      Vyr::TraceSink::instance().levelIs( "*", traceLevel );
   }
   int rc = 0;
   {
      VantrelHost::Host host( *desc, opts );
      if ( !host.start( &error ) ) {
         std::fprintf( stderr, "vantrel-host: %s\n", error.c_str() );
         rc = 1;
      } else {
         host.runFor( runFor );
         if ( status == "json" ) {
            std::fputs( host.statusJson().c_str(), stdout );
         } else {
            std::printf( "switch %s at %.3f s (virtual time%s)\n", desc->name.c_str(), host.now(),
                         realTime ? ", real-time pace" : "" );
            std::fputs( host.statusTable().c_str(), stdout );
            if ( auto t = host.xcvrWarmAt() ) {
               std::printf( "boot stage XcvrWarm completed at %.3f s\n", *t );
            } else {
               std::printf( "boot stage XcvrWarm not completed\n" );
            }
         }
      }
   }
   Vyr::LogSink::instance().fileIs( nullptr );
   Vyr::TraceSink::instance().fileIs( nullptr );
   for ( auto * f : { busLog, syslog, trace } ) {
      if ( f ) std::fclose( f );
   }
   return rc;
}
