#pragma once
// Broken internal invariants stop the agent: a state that cannot be reached
// by any input means the program itself is wrong, and going on would publish
// nonsense to the state database. The process prints what failed and where,
// then aborts so that the supervisor restarts it and keeps the core.
//
// Never use this for outside input (configuration, module images, files):
// those are refused with a clear message instead.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Vantrel {

// The name a source file goes by in assertion messages: "Vantrel/" and the
// file's own name without folder or extension ("Vantrel/OsfpControllerSm"),
// whichever subsystem folder the file sits in.
constexpr std::string_view sourceName( std::string_view path ) {
   auto const slash = path.find_last_of( '/' );
   if ( slash != std::string_view::npos ) path.remove_prefix( slash + 1 );
   auto const dot = path.find_first_of( '.' );
   if ( dot != std::string_view::npos ) path.remove_suffix( path.size() - dot );
   return path;
}

[[noreturn]] inline void assertFailed( char const * cond, char const * msg, char const * file,
                                       int line, char const * func ) {
   auto const source = sourceName( file );
   std::fprintf( stderr, "Vantrel assertion failed: %s (%s) in %s at Vantrel/%.*s:%d\n", cond,
                 msg ? msg : "", func, static_cast< int >( source.size() ), source.data(), line );
   std::fflush( stderr );
   std::abort();
}

} // namespace Vantrel

#define VANTREL_ASSERT( cond, msg )                                                   \
   do {                                                                               \
      if ( !( cond ) ) {                                                              \
         ::Vantrel::assertFailed( #cond, msg, __FILE__, __LINE__, __func__ );         \
      }                                                                               \
   } while ( 0 )
