// vantrel-host: runs the agent on a simulated switch.
#include "host/Host.h"
#include "host/TuningExceptionReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct Option {
   char const * name;
   char const * value;  // null: a flag
   char const * help;
};
constexpr Option options[] = {
   { "--switch", "FILE", "switch file to run (default: examples/switch.json)" },
   { "--run-for", "SECONDS", "virtual time to run, 0 to 10000000 (default: 30, when every module of the demo shows its DOM)" },
   { "--real-time", nullptr, "pace the run by the wall clock (default: virtual time, no waiting)" },
   { "--status", "json|table|lanes", "how the published status is printed at the end: as JSON, one line a slot, or "
                                      "one line a lane (default: table)" },
   { "--bus-log", "FILE", "write every SMBus transaction to FILE (default: none)" },
   { "--syslog", "FILE", "write the system log to FILE (default: none)" },
   { "--trace", "FILE", "write the traces to FILE (default: none)" },
   { "--trace-level", "N", "trace level 0 to 9 of every trace handle, with --trace (default: 9)" },
   { "--pm-agent", "SECONDS", "play the performance-monitoring agent: every SECONDS end an interval and print what "
                              "it collected (default: off)" },
   { "--help", nullptr, "print this help and exit" },
};

void usage( std::FILE * out ) {
   std::fprintf( out, "usage: vantrel-host [OPTION]...\n"
                      "Runs the transceiver agent on a simulated switch and prints what it published.\n"
                      "A value goes after its option, as the next argument or after '=' (--run-for=60).\n\n" );
   for ( auto const & o : options ) {
      std::string left = std::string( o.name ) + ( o.value ? std::string( " " ) + o.value : "" );
      std::fprintf( out, "  %-22s %s\n", left.c_str(), o.help );
   }
}

int badUsage( std::string const & msg ) {
   std::fprintf( stderr, "vantrel-host: %s (--help lists the options)\n", msg.c_str() );
   return 2;
}

std::FILE * openOut( std::string const & path ) {
   std::error_code ec;
   if ( std::filesystem::is_directory( path, ec ) ) {
      std::fprintf( stderr, "vantrel-host: cannot write %s: is a directory\n", path.c_str() );
      return nullptr;
   }
   std::FILE * f = std::fopen( path.c_str(), "w" );
   if ( !f ) std::fprintf( stderr, "vantrel-host: cannot write %s: %s\n", path.c_str(), std::strerror( errno ) );
   return f;
}

} // namespace

int main( int argc, char ** argv ) {
   std::string switchFile = std::string( VANTREL_SOURCE_DIR ) + "/examples/switch.json";
   double runFor = 30.0;
   bool realTime = false;
   std::string status = "table", busLogPath, syslogPath, tracePath;
   int traceLevel = 9;
   double pmPeriod = 0;
   bool traceLevelGiven = false;
   for ( int i = 1; i < argc; ++i ) {
      std::string a = argv[ i ];
      // --name=value is --name value.
      std::optional< std::string > inlineValue;
      if ( auto eq = a.find( '=' ); a.rfind( "--", 0 ) == 0 && eq != std::string::npos ) {
         inlineValue = a.substr( eq + 1 );
         a.resize( eq );
      }
      auto const option = std::find_if( std::begin( options ), std::end( options ),
                                        [ & ]( Option const & o ) { return a == o.name; } );
      bool const help = a == "--help" || a == "-h";
      if ( !help && option == std::end( options ) ) return badUsage( "unknown option '" + a + "'" );
      if ( ( help || !option->value ) && inlineValue ) return badUsage( a + " takes no value" );
      if ( help ) {
         usage( stdout );
         return 0;
      }
      if ( a == "--real-time" ) {
         realTime = true;
         continue;
      }
      if ( !inlineValue && i + 1 >= argc ) return badUsage( a + " needs a value" );
      std::string const v = inlineValue ? *inlineValue : argv[ ++i ];
      if ( a == "--switch" ) switchFile = v;
      else if ( a == "--run-for" ) {
         char * end = nullptr;
         runFor = std::strtod( v.c_str(), &end );
         if ( v.empty() || end != v.c_str() + v.size() || !( runFor >= 0 ) || runFor > 1e7 ) {
            return badUsage( "bad --run-for '" + v + "': a number of seconds, 0 to 10000000" );
         }
      } else if ( a == "--pm-agent" ) {
         char * end = nullptr;
         pmPeriod = std::strtod( v.c_str(), &end );
         if ( v.empty() || end != v.c_str() + v.size() || !( pmPeriod >= 1 ) || pmPeriod > 1e6 ) {
            return badUsage( "bad --pm-agent '" + v + "': a period of seconds, 1 to 1000000" );
         }
      } else if ( a == "--status" ) {
         if ( v != "json" && v != "table" && v != "lanes" ) {
            return badUsage( "bad --status '" + v + "': json, table or lanes" );
         }
         status = v;
      } else if ( a == "--bus-log" ) busLogPath = v;
      else if ( a == "--syslog" ) syslogPath = v;
      else if ( a == "--trace" ) tracePath = v;
      else if ( a == "--trace-level" ) {
         if ( v.size() != 1 || v[ 0 ] < '0' || v[ 0 ] > '9' ) {
            return badUsage( "bad --trace-level '" + v + "': a level 0 to 9" );
         }
         traceLevel = v[ 0 ] - '0';
         traceLevelGiven = true;
      }
   }
   if ( traceLevelGiven && tracePath.empty() ) {
      std::fprintf( stderr, "vantrel-host: --trace-level has no effect without --trace\n" );
   }

   std::string error;
   auto desc = VantrelHost::loadSwitchFile( switchFile, &error );
   if ( !desc ) {
      std::fprintf( stderr, "vantrel-host: %s\n", error.c_str() );
      return 1;
   }
   VantrelHost::HostOptions opts;
   // The demo's modules measure values that change, as real ones do.
   opts.movingMonitors = true;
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
         // Which tuning-exception file is in force (or why none is).
         std::string const tuning = VantrelHost::tuningExceptionReport( host );
         if ( !tuning.empty() ) std::fprintf( stderr, "vantrel-host: %s\n", tuning.c_str() );
         if ( pmPeriod > 0 ) host.perfMonAgentIs( pmPeriod, stdout );
         host.runFor( runFor );
         if ( host.eventFailures() ) rc = 1;
         // Timed events the run ended before (one due at its very end ran).
         std::size_t late = 0;
         double first = 0;
         for ( auto const & e : desc->events ) {
            if ( !( e.at > host.now() ) ) continue;
            first = late++ ? std::min( first, e.at ) : e.at;
         }
         if ( late ) {
            std::fprintf( stderr, "vantrel-host: %zu timed event%s not reached (the first at %.3f s): the run ended at %.3f s\n",
                          late, late == 1 ? "" : "s", first, host.now() );
         }
         if ( status == "json" ) {
            host.writeStatusJson( stdout );
         } else if ( status == "lanes" ) {
            std::printf( "switch %s at %.3f s (virtual time%s)\n", Vyr::printable( desc->name ).c_str(), host.now(),
                         realTime ? ", real-time pace" : "" );
            host.writeStatusLanes( stdout );
         } else {
            std::printf( "switch %s at %.3f s (virtual time%s)\n", Vyr::printable( desc->name ).c_str(), host.now(),
                         realTime ? ", real-time pace" : "" );
            host.writeStatusTable( stdout );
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
   // A write that failed (a full device, a closed pipe) is an error: stdio
   // keeps the failure in the stream's error mark, and the last buffered
   // text is written only at the flush or close.
   auto closeOut = [ & ]( std::FILE * f, std::string const & what, bool close ) {
      errno = 0;
      int const flushed = std::fflush( f );
      int err = errno;
      bool failed = flushed != 0 || std::ferror( f );
      if ( close ) {
         errno = 0;
         if ( std::fclose( f ) != 0 ) {
            failed = true;
            if ( !err ) err = errno;
         }
      }
      if ( failed ) {
         std::fprintf( stderr, "vantrel-host: cannot write %s: %s\n", what.c_str(),
                       err ? std::strerror( err ) : "write error" );
         rc = 1;
      }
   };
   if ( busLog ) closeOut( busLog, busLogPath, true );
   if ( syslog ) closeOut( syslog, syslogPath, true );
   if ( trace ) closeOut( trace, tracePath, true );
   closeOut( stdout, "the standard output", false );
   return rc;
}
