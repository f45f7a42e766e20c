#include "Vyr/Log.h"

#include <cstdio>

namespace Vyr {

char const * const CallSupportIfPersists =
   "If this message persists, contact your support representative.";
char const * const NoActionRequired = "No action is required.";

std::string printable( std::string_view s ) {
   std::string out;
   out.reserve( s.size() );
   for ( unsigned char c : s ) {
      out += ( c >= 0x20 && c < 0x7f ) ? static_cast< char >( c ) : '.';
   }
   return out;
}

namespace {
void replaceAll( std::string & s, std::string_view from, std::string_view to, std::size_t start = 0 ) {
   for ( std::size_t at = s.find( from, start ); at != std::string::npos; at = s.find( from, at + to.size() ) ) {
      s.replace( at, from.size(), to );
   }
}
} // namespace

std::string normalisedSignature( std::string_view prettyFunction ) {
   std::string s( prettyFunction );
   replaceAll( s, "(anonymous namespace)", "{anonymous}" );
   for ( char const * t : { "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t",
                            "uint32_t", "uint64_t" } ) {
      replaceAll( s, std::string( "std::" ) + t, t );
   }
   // No space before a reference or pointer declarator.
   std::string out;
   out.reserve( s.size() );
   for ( std::size_t i = 0; i < s.size(); ++i ) {
      if ( s[ i ] == ' ' && i + 1 < s.size() && ( s[ i + 1 ] == '&' || s[ i + 1 ] == '*' ) && i > 0 &&
           s[ i - 1 ] != ',' && s[ i - 1 ] != '(' ) {
         continue;
      }
      out += s[ i ];
   }
   // Types of the function's own class unqualified in its parameters.
   std::size_t const open = out.find( '(' );
   if ( open != std::string::npos ) {
      std::size_t const nameStart = out.rfind( ' ', open );
      std::size_t const from = nameStart == std::string::npos ? 0 : nameStart + 1;
      std::size_t const scopeEnd = out.rfind( "::", open );
      if ( scopeEnd != std::string::npos && scopeEnd > from ) {
         std::string const scope = out.substr( from, scopeEnd + 2 - from );
         replaceAll( out, scope, "", open );
      }
   }
   return out;
}

char const * functionSignature( char const * prettyFunction ) {
   if ( !prettyFunction ) return "";
   // Keyed by the literal's address: one entry per call site.
   static std::unordered_map< char const *, std::string > cache;
   auto it = cache.find( prettyFunction );
   if ( it == cache.end() ) it = cache.emplace( prettyFunction, normalisedSignature( prettyFunction ) ).first;
   return it->second.c_str();
}

std::string valueToString( double v ) {
   char buf[ 64 ];
   std::snprintf( buf, sizeof buf, "%f", v );
   return buf;
}

std::size_t logArgsHash( std::vector< std::string > const & args ) {
   std::size_t h = 0;
   for ( auto const & a : args ) {
      h = h * 1000003u ^ std::hash< std::string >{}( a );
   }
   return h;
}

LogHandle::LogHandle( std::string key, int severity, std::string format,
                      std::string explanation, std::string action, Seconds minRepeat,
                      double, unsigned rateLimitArgs, unsigned )
      : key_( std::move( key ) ),
        severity_( severity ),
        format_( std::move( format ) ),
        explanation_( std::move( explanation ) ),
        action_( std::move( action ) ),
        minRepeat_( minRepeat ),
        rateLimitArgs_( rateLimitArgs ),
        idHash_( std::hash< std::string >{}( key_ ) ^
                 std::hash< void const * >{}( this ) ) {}

bool LogHandle::okToLog( std::size_t hash ) {
   if ( minRepeat_ <= 0 ) return true;
   Seconds now = System::currentTime();
   auto it = last_.find( hash );
   if ( it != last_.end() && now - it->second < minRepeat_ ) return false;
   last_[ hash ] = now;
   return true;
}

std::string LogHandle::render( std::vector< std::string > const & args ) const {
   std::string out;
   std::size_t next = 0;
   for ( std::size_t i = 0; i < format_.size(); ++i ) {
      char c = format_[ i ];
      if ( c == '%' && i + 1 < format_.size() ) {
         char d = format_[ i + 1 ];
         if ( d == 's' || d == 'f' ) {
            if ( next < args.size() ) out += args[ next ];
            ++next;
            ++i;
            continue;
         }
         if ( d == '%' ) {
            out += '%';
            ++i;
            continue;
         }
      }
      out += c;
   }
   return out;
}

void LogHandle::log( LogString const & s ) {
   LogSink::instance().emit( { System::currentTime(), key_, severity_, render( s.args ) } );
}

LogSink & LogSink::instance() {
   static LogSink s;
   return s;
}

void LogSink::emit( LogRecord r ) {
   if ( file_ ) {
      std::fprintf( file_, "%.6f %%%s-%d: %s\n", r.time, r.key.c_str(), r.severity,
                    r.text.c_str() );
      std::fflush( file_ );
   }
   records_.push_back( std::move( r ) );
   while ( records_.size() > 100000 ) records_.pop_front();
}

std::size_t LogSink::count( std::string_view key ) const {
   std::size_t n = 0;
   for ( auto const & r : records_ ) n += r.key == key;
   return n;
}

TraceSink & TraceSink::instance() {
   static TraceSink s;
   return s;
}

int TraceSink::level( std::string const & name ) const {
   auto it = levels_.find( name );
   if ( it != levels_.end() ) return it->second;
   it = levels_.find( "*" );
   return it != levels_.end() ? it->second : -1;
}

void TraceSink::emit( std::string const & handle, int level, std::string const & msg ) {
   std::string line = handle + " " + std::to_string( level ) + " " + msg;
   if ( file_ ) {
      std::fprintf( file_, "%.6f %s\n", System::currentTime(), line.c_str() );
   }
   if ( capture_ ) captured_.push_back( line );
   flitlog_.push_back( line );
   if ( flitlog_.size() > 4096 ) flitlog_.pop_front();
}

// Trace sites are on every path, so the level is looked up only when the
// configured levels changed.
void TraceHandle::levelRefresh() const {
   TraceSink const & s = TraceSink::instance();
   cachedLevel_ = s.level( name_ );
   cachedGen_ = s.generation();
}

} // namespace Vyr
