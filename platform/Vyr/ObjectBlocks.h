#pragma once
// Memory for counted objects and watchers. The agent makes and drops them
// by the hundred as a module comes, is brought up and goes; the general
// allocator, overrun by such bursts of one size, then costs well over a
// hundred instructions a block. These come instead from lists of free
// blocks, one list per size (16 bytes apart, up to largestObjectBlock),
// carved from larger chunks: a block is a few instructions to take and to
// give back. A block given back waits on its list for the next object of
// its size; the chunks are kept for the life of the program, so what they
// hold is the most ever in use at once. The lists belong to the loop
// thread, which makes and drops every such object.
#include <cstddef>
#include <new>

namespace Vyr {

inline constexpr std::size_t objectBlockGrain = 16;
inline constexpr std::size_t largestObjectBlock = 1024;

// A block of at least n bytes, aligned as the general allocator aligns.
void * objectBlockNew( std::size_t n );
// Gives back a block of objectBlockNew( n ).
void objectBlockDel( void * p, std::size_t n ) noexcept;
// Bytes taken from the general allocator for blocks that hold no object
// now (blocks given back, and what no block was yet carved from): what a
// count of the heap in use leaves out to count only live objects.
std::size_t objectBlockBytesIdle();

// A base that makes `new` and `delete` of its classes use those blocks.
// The size given back is the object's own (its destructor is virtual).
class ObjectBlocks {
 public:
   static void * operator new( std::size_t n ) { return objectBlockNew( n ); }
   static void operator delete( void * p, std::size_t n ) noexcept { objectBlockDel( p, n ); }
   // Over-aligned classes: the general allocator.
   static void * operator new( std::size_t n, std::align_val_t a ) { return ::operator new( n, a ); }
   static void operator delete( void * p, std::size_t, std::align_val_t a ) noexcept {
      // The unsized form: a compiler without sized deallocation has no other.
      ::operator delete( p, a );
   }
};

// The same blocks for a container's storage (a short list a counted object
// keeps, say): a std allocator.
template< class T >
struct ObjectBlockAllocator {
   using value_type = T;
   ObjectBlockAllocator() = default;
   template< class U >
   ObjectBlockAllocator( ObjectBlockAllocator< U > const & ) {}
   T * allocate( std::size_t n ) {
      static_assert( alignof( T ) <= objectBlockGrain );
      return static_cast< T * >( objectBlockNew( n * sizeof( T ) ) );
   }
   void deallocate( T * p, std::size_t n ) noexcept { objectBlockDel( p, n * sizeof( T ) ); }
   template< class U >
   bool operator==( ObjectBlockAllocator< U > const & ) const { return true; }
};

} // namespace Vyr
