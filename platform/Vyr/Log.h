#pragma once
// System-log handles with repeat suppression, and trace handles. Logged
// arguments are always data: they fill the handle's format, never form it.
#include "Vyr/Clock.h"

#include <fmt/format.h>

#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vyr {

enum class LogSeverity : int { error = 3, warning = 4, info = 6 };

extern char const * const CallSupportIfPersists;
extern char const * const NoActionRequired;

// Replaces bytes that are not printable ASCII, so module text cannot corrupt
// a log line.
std::string printable( std::string_view s );

// A function's signature as __PRETTY_FUNCTION__ gives it, in one spelling
// whichever compiler built us (GCC's): "const X&" not "const X &",
// "uint8_t" not "std::uint8_t", a nested type of the function's own class
// unqualified in the parameters, "{anonymous}" for an unnamed namespace.
// The result lives as long as the process.
char const * functionSignature( char const * prettyFunction );
std::string normalisedSignature( std::string_view prettyFunction );
std::string valueToString( double v );

struct LogString {
   std::vector< std::string > args;
   std::size_t hash = 0;
};

class LogHandle {
 public:
   LogHandle( std::string key, int severity, std::string format, std::string explanation,
              std::string action, Seconds minRepeat, double p7 = 1.0,
              unsigned rateLimitArgs = 0, unsigned p9 = 0 );
   LogHandle( LogHandle const & ) = delete;
   LogHandle & operator=( LogHandle const & ) = delete;

   std::string const & key() const { return key_; }
   int severity() const { return severity_; }
   std::string const & format() const { return format_; }
   std::string const & explanation() const { return explanation_; }
   std::string const & action() const { return action_; }
   Seconds minRepeat() const { return minRepeat_; }
   unsigned rateLimitArgsMask() const { return rateLimitArgs_; }
   std::size_t idHash() const { return idHash_; }

   bool okToLog( std::size_t hash );
   // Forgets when each message last went out (for tests that share the
   // static handles across event loops).
   void repeatStateClear() { last_.clear(); }
   void log( LogString const & s );
   // Fills %s and %f placeholders, in order, with the argument texts.
   std::string render( std::vector< std::string > const & args ) const;

 private:
   std::string key_;
   int severity_;
   std::string format_, explanation_, action_;
   Seconds minRepeat_;
   unsigned rateLimitArgs_;
   std::size_t idHash_;
   std::unordered_map< std::size_t, Seconds > last_;
};

std::size_t logArgsHash( std::vector< std::string > const & args );

struct LogRecord {
   Seconds time;
   std::string key;
   int severity;
   std::string text;
};

// Where emitted messages go: kept in memory (for tests and the host) and,
// when a file is set, written one line per message.
class LogSink {
 public:
   static LogSink & instance();
   void emit( LogRecord r );
   std::deque< LogRecord > const & records() const { return records_; }
   std::size_t count( std::string_view key ) const;
   void clear() { records_.clear(); }
   void fileIs( std::FILE * f ) { file_ = f; }

 private:
   std::deque< LogRecord > records_;
   std::FILE * file_ = nullptr;
};

inline std::string logArgText( std::string const & s ) { return printable( s ); }
inline std::string logArgText( char const * s ) { return printable( s ? s : "" ); }
inline std::string logArgText( std::string_view s ) { return printable( s ); }
template< class T >
   requires std::is_floating_point_v< T >
std::string logArgText( T v ) { return valueToString( v ); }
template< class T >
   requires std::is_integral_v< T >
std::string logArgText( T v ) { return std::to_string( v ); }

template< class... A >
void log( LogHandle & h, A const &... a ) {
   unsigned const k = h.rateLimitArgsMask();
   std::vector< std::string > texts;
   texts.reserve( sizeof...( A ) );
   std::size_t i = 0;
   // Only the first k arguments are converted before the repeat test.
   auto convertFirst = [ & ]( auto const & x ) {
      if ( i++ < k ) texts.push_back( logArgText( x ) );
   };
   ( convertFirst( a ), ... );
   std::size_t const argsHash = logArgsHash( texts );
   if ( !h.okToLog( argsHash ^ h.idHash() ) ) return;
   i = 0;
   auto convertRest = [ & ]( auto const & x ) {
      if ( i++ >= k ) texts.push_back( logArgText( x ) );
   };
   ( convertRest( a ), ... );
   LogString s;
   s.args = std::move( texts );
   s.hash = argsHash;
   h.log( s );
}

// ---------------------------------------------------------------- traces
// Trace output: disabled unless a level is set for the handle's name (or for
// "*"). Every enabled trace line also goes into the fast-trace ring.
class TraceSink {
 public:
   static TraceSink & instance();
   void levelIs( std::string const & name, int maxLevel ) {
      levels_[ name ] = maxLevel;
      ++traceLevelGeneration;
   }
   void clearLevels() {
      levels_.clear();
      ++traceLevelGeneration;
   }
   int level( std::string const & name ) const;
   void fileIs( std::FILE * f ) { file_ = f; }
   void capture( bool on ) { capture_ = on; }
   void emit( std::string const & handle, int level, std::string const & msg );
   std::vector< std::string > const & captured() const { return captured_; }
   void clearCaptured() { captured_.clear(); }
   // Fast trace: the most recent lines.
   std::deque< std::string > const & flitlog() const { return flitlog_; }
   // Raised on every level change, so handles can keep their level cached.
   std::uint64_t generation() const { return traceLevelGeneration; }
   // The same, for the handles' check on every trace (no call, no guard of
   // the sink's construction).
   static inline std::uint64_t traceLevelGeneration = 1;

 private:
   std::unordered_map< std::string, int > levels_;
   std::FILE * file_ = nullptr;
   bool capture_ = false;
   std::vector< std::string > captured_;
   std::deque< std::string > flitlog_;
};

class TraceHandle {
 public:
   explicit TraceHandle( std::string name, bool flag = false ) : name_( std::move( name ) ) {}
   std::string const & name() const { return name_; }
   bool enabled( int level ) const {
      if ( cachedGen_ != TraceSink::traceLevelGeneration ) levelRefresh();
      return cachedLevel_ >= level;
   }
   template< class... A >
   void trace( int level, fmt::format_string< A... > f, A &&... a ) const {
      if ( !enabled( level ) ) return;
      TraceSink::instance().emit( name_, level, fmt::format( f, std::forward< A >( a )... ) );
   }

 private:
   void levelRefresh() const;

   std::string name_;
   mutable std::uint64_t cachedGen_ = 0;
   mutable int cachedLevel_ = -1;
};

} // namespace Vyr

// Trace through a handle; arguments are not evaluated when the level is off.
// With GCC the arguments are evaluated and formatted in a function of their
// own, marked cold and kept apart from the hot code: the caller is left with
// the level test and one call, so a trace that is off adds nothing to the
// instructions it fetches. (An argument naming the enclosing function must
// be taken outside the trace, since inside it __PRETTY_FUNCTION__ names that
// function of its own.) Clang before 16 cannot capture structured bindings,
// so there the trace stays in line.
#if defined( __GNUC__ ) && !defined( __clang__ )
#define VTRACE( handle, lvl, ... )                                               \
   do {                                                                          \
      if ( ( handle ).enabled( lvl ) )                                           \
         [ & ]() __attribute__( ( cold, noinline ) ) {                           \
            ( handle ).trace( lvl, __VA_ARGS__ );                                \
         }();                                                                    \
   } while ( 0 )
#else
#define VTRACE( handle, lvl, ... )                                               \
   do {                                                                          \
      if ( ( handle ).enabled( lvl ) ) ( handle ).trace( lvl, __VA_ARGS__ );     \
   } while ( 0 )
#endif
