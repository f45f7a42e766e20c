#include "Vyr/ObjectBlocks.h"

#include <cstdint>

namespace Vyr {

#if defined( VANTREL_GENERAL_ALLOCATOR )
// Builds with an allocator that checks every block (the sanitizers): each
// object its own allocation, so that a use after free is found.
void * objectBlockNew( std::size_t n ) { return ::operator new( n ); }
void objectBlockDel( void * p, std::size_t n ) noexcept { ::operator delete( p ); }
std::size_t objectBlockBytesIdle() { return 0; }
#else
namespace {

static_assert( objectBlockGrain >= alignof( std::max_align_t ) && objectBlockGrain % alignof( std::max_align_t ) == 0 );

struct FreeBlock {
   FreeBlock * next;
};

constexpr std::size_t blockSizes = largestObjectBlock / objectBlockGrain;
constexpr std::size_t chunkBytes = 32 * 1024;

FreeBlock * gFree[ blockSizes ] = {};
char * gChunkAt = nullptr;
char * gChunkEnd = nullptr;
// Bytes of the blocks on the free lists.
std::size_t gFreeBytes = 0;
// Bytes at the ends of earlier chunks, each too small for the block wanted
// when the next chunk was taken: no block is ever carved from them.
std::size_t gLeftBytes = 0;

inline std::size_t sizeIndex( std::size_t n ) { return ( n - 1 ) / objectBlockGrain; }
// The bytes of a block of list i.
inline std::size_t blockBytes( std::size_t i ) { return ( i + 1 ) * objectBlockGrain; }

} // namespace

void * objectBlockNew( std::size_t n ) {
   if ( n == 0 || n > largestObjectBlock ) return ::operator new( n );
   std::size_t const i = sizeIndex( n );
   std::size_t const bytes = blockBytes( i );
   if ( FreeBlock * b = gFree[ i ] ) {
      gFree[ i ] = b->next;
      gFreeBytes -= bytes;
      return b;
   }
   if ( static_cast< std::size_t >( gChunkEnd - gChunkAt ) < bytes ) {
      // What is left of the chunk is too small for this block: it stays
      // unused (at most one block of the largest size).
      gLeftBytes += static_cast< std::size_t >( gChunkEnd - gChunkAt );
      gChunkAt = static_cast< char * >( ::operator new( chunkBytes ) );
      gChunkEnd = gChunkAt + chunkBytes;
   }
   void * const p = gChunkAt;
   gChunkAt += bytes;
   return p;
}

void objectBlockDel( void * p, std::size_t n ) noexcept {
   if ( !p ) return;
   if ( n == 0 || n > largestObjectBlock ) {
      ::operator delete( p );
      return;
   }
   std::size_t const i = sizeIndex( n );
   FreeBlock * const b = static_cast< FreeBlock * >( p );
   b->next = gFree[ i ];
   gFree[ i ] = b;
   gFreeBytes += blockBytes( i );
}

std::size_t objectBlockBytesIdle() {
   return gFreeBytes + gLeftBytes + static_cast< std::size_t >( gChunkEnd - gChunkAt );
}
#endif

} // namespace Vyr
