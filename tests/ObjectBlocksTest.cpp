#include "Vyr/ObjectBlocks.h"
#include "Vyr/Ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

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

} // namespace
