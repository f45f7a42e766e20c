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

namespace Vantrel {

[[noreturn]] inline void assertFailed( char const * cond, char const * msg, char const * file,
                                       int line, char const * func ) {
   std::fprintf( stderr, "Vantrel assertion failed: %s (%s) in %s at %s:%d\n", cond,
                 msg ? msg : "", func, file, line );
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
