// The program's operator new, replaced: it counts each allocation the loop
// thread makes while the agent runs, and allocates as the library's own
// does. The count is the thread's own: the agent runs on the loop thread
// only, and another thread (the platform's CPU sampler) is not counted.
#include "bench/AgentAllocations.h"

#include "Vyr/Clock.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
thread_local std::uint64_t gAgentAllocations = 0;
}

std::uint64_t AgentAllocations::count() { return gAgentAllocations; }

namespace {

void * allocate( std::size_t n ) {
   if ( Vyr::currentExecSide() == Vyr::ExecSide::agent ) ++gAgentAllocations;
   for ( ;; ) {
      if ( void * p = std::malloc( n ? n : 1 ) ) return p;
      std::new_handler h = std::get_new_handler();
      if ( !h ) throw std::bad_alloc();
      h();
   }
}

void * allocateOrNull( std::size_t n ) noexcept {
   try {
      return allocate( n );
   } catch ( ... ) {
      return nullptr;
   }
}

} // namespace

void * operator new( std::size_t n ) { return allocate( n ); }
void * operator new[]( std::size_t n ) { return allocate( n ); }
void * operator new( std::size_t n, std::nothrow_t const & ) noexcept { return allocateOrNull( n ); }
void * operator new[]( std::size_t n, std::nothrow_t const & ) noexcept { return allocateOrNull( n ); }
void operator delete( void * p ) noexcept { std::free( p ); }
void operator delete[]( void * p ) noexcept { std::free( p ); }
void operator delete( void * p, std::size_t ) noexcept { std::free( p ); }
void operator delete[]( void * p, std::size_t ) noexcept { std::free( p ); }
