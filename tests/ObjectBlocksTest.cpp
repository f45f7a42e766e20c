#include "Vyr/ObjectBlocks.h"
#include "Vyr/Ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// What object blocks are carved from.
[[maybe_unused]] constexpr long long chunkBytes = 32 * 1024;

struct Block {
   std::size_t size;
   unsigned char * p;
   unsigned char mark;
};

void fill( Block const & b ) { std::memset( b.p, b.mark, b.size ); }
bool intact( Block const & b ) {
   for ( std::size_t i = 0; i < b.size; ++i ) {
      if ( b.p[ i ] != b.mark ) return false;
   }
   return true;
}

// Blocks of every size, small and past the largest kept, taken in turns,
// some given back and taken again: each is aligned, holds its own bytes,
// and no two overlap.
TEST( ObjectBlocks, EverySizeGetsABlockOfItsOwnThatOverlapsNoOther ) {
   std::vector< std::size_t > sizes;
   for ( std::size_t n = 1; n <= Vyr::largestObjectBlock + 40; n += 7 ) sizes.push_back( n );
   for ( std::size_t n : { std::size_t( 15 ), std::size_t( 16 ), std::size_t( 17 ), Vyr::largestObjectBlock - 1,
                           Vyr::largestObjectBlock, Vyr::largestObjectBlock + 1 } ) {
      sizes.push_back( n );
   }
   std::vector< Block > blocks;
   unsigned char mark = 1;
   auto take = [ & ]( std::size_t n ) {
      Block b{ n, static_cast< unsigned char * >( Vyr::objectBlockNew( n ) ), mark++ };
      if ( mark == 0 ) mark = 1;
      EXPECT_EQ( reinterpret_cast< std::uintptr_t >( b.p ) % alignof( std::max_align_t ), 0u ) << n;
      fill( b );
      blocks.push_back( b );
   };
   for ( int round = 0; round < 3; ++round ) {
      for ( std::size_t n : sizes ) take( n );
   }
   for ( Block const & b : blocks ) ASSERT_TRUE( intact( b ) ) << b.size;
   // Every other one back, then as many again.
   std::vector< Block > kept;
   for ( std::size_t i = 0; i < blocks.size(); ++i ) {
      if ( i % 2 ) Vyr::objectBlockDel( blocks[ i ].p, blocks[ i ].size );
      else kept.push_back( blocks[ i ] );
   }
   blocks = kept;
   for ( std::size_t n : sizes ) take( n );
   for ( std::size_t n : sizes ) take( n );
   for ( Block const & b : blocks ) ASSERT_TRUE( intact( b ) ) << b.size;
   for ( Block const & b : blocks ) Vyr::objectBlockDel( b.p, b.size );
}

struct Small : Vyr::PtrInterface {
   std::uint64_t word = 0;
};
struct Large : Small {
   unsigned char more[ 200 ] = {};
};

// An object dropped through a pointer to its base gives back a block of its
// own size: the next object of that size gets it, one of the base's does not.
TEST( ObjectBlocks, AnObjectDroppedThroughItsBaseGivesBackABlockOfItsOwnSize ) {
#if defined( VANTREL_GENERAL_ALLOCATOR )
   GTEST_SKIP() << "every object is its own allocation in this build";
#else
   Vyr::Ptr< Small > a = Vyr::make< Large >();
   void const * const where = a.ptr();
   std::size_t const idle = Vyr::objectBlockBytesIdle();
   a = nullptr;
   // Idle now: the block, rounded up to its size.
   std::size_t const block = ( sizeof( Large ) + Vyr::objectBlockGrain - 1 ) / Vyr::objectBlockGrain *
                             Vyr::objectBlockGrain;
   EXPECT_EQ( Vyr::objectBlockBytesIdle(), idle + block );
   Vyr::Ptr< Small > const small = Vyr::make< Small >();
   EXPECT_NE( static_cast< void const * >( small.ptr() ), where );
   std::size_t const afterSmall = Vyr::objectBlockBytesIdle();
   Vyr::Ptr< Large > const large = Vyr::make< Large >();
   EXPECT_EQ( static_cast< void const * >( large.ptr() ), where );
   EXPECT_EQ( Vyr::objectBlockBytesIdle(), afterSmall - block );
#endif
}

// The idle bytes are what the chunks taken hold beyond the blocks in use:
// taking blocks of one size, enough for a few chunks, lowers them by each
// block's rounded size, and each chunk taken adds the whole of it (the end
// of the one before, too small for the block, stays idle); giving the
// blocks back raises them by as much again.
TEST( ObjectBlocks, IdleBytesAreWhatTheChunksHoldBeyondTheBlocksInUse ) {
#if defined( VANTREL_GENERAL_ALLOCATOR )
   GTEST_SKIP() << "every object is its own allocation in this build";
#else
   for ( std::size_t n : { std::size_t( 1 ), std::size_t( 40 ), std::size_t( 1000 ), Vyr::largestObjectBlock } ) {
      long long const block = static_cast< long long >( ( n + Vyr::objectBlockGrain - 1 ) / Vyr::objectBlockGrain *
                                                        Vyr::objectBlockGrain );
      long long const idle = static_cast< long long >( Vyr::objectBlockBytesIdle() );
      std::vector< void * > taken;
      long long chunks = 0;
      while ( static_cast< long long >( taken.size() ) * block < 3 * chunkBytes ) {
         taken.push_back( Vyr::objectBlockNew( n ) );
         // Taken so far, less what the idle bytes fell by: whole chunks.
         long long const more = static_cast< long long >( taken.size() ) * block -
                                ( idle - static_cast< long long >( Vyr::objectBlockBytesIdle() ) );
         ASSERT_EQ( more % chunkBytes, 0 ) << n << " block " << taken.size();
         ASSERT_GE( more / chunkBytes, chunks ) << n << " block " << taken.size();
         chunks = more / chunkBytes;
      }
      EXPECT_GE( chunks, 2 ) << n;
      for ( void * p : taken ) Vyr::objectBlockDel( p, n );
      EXPECT_EQ( static_cast< long long >( Vyr::objectBlockBytesIdle() ), idle + chunks * chunkBytes ) << n;
   }
#endif
}

// A container's storage comes back as a block of its own size: the idle
// bytes rise by that block, and the next block of that size is the same.
TEST( ObjectBlocks, AContainersStorageGoesBackToTheListOfItsSize ) {
#if defined( VANTREL_GENERAL_ALLOCATOR )
   GTEST_SKIP() << "every object is its own allocation in this build";
#else
   for ( std::size_t count : std::initializer_list< std::size_t >{ 1, 3, 4, 9, 40, 128 } ) {
      std::size_t const bytes = count * sizeof( std::uint64_t );
      std::size_t const block = ( bytes + Vyr::objectBlockGrain - 1 ) / Vyr::objectBlockGrain * Vyr::objectBlockGrain;
      void const * where = nullptr;
      std::size_t idle = Vyr::objectBlockBytesIdle();
      {
         std::vector< std::uint64_t, Vyr::ObjectBlockAllocator< std::uint64_t > > v;
         v.reserve( count );
         // Taken: a block of that size (and a whole chunk, if one was taken).
         long long const fell = static_cast< long long >( idle ) - static_cast< long long >( Vyr::objectBlockBytesIdle() );
         EXPECT_EQ( ( fell - static_cast< long long >( block ) ) % chunkBytes, 0 ) << count;
         v.assign( count, 7 );
         where = v.data();
         idle = Vyr::objectBlockBytesIdle();
      }
      EXPECT_EQ( Vyr::objectBlockBytesIdle(), idle + block ) << count;
      void * const p = Vyr::objectBlockNew( bytes );
      EXPECT_EQ( p, where ) << count;
      Vyr::objectBlockDel( p, bytes );
   }
#endif
}

} // namespace
