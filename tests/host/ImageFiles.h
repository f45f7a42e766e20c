#pragma once
// Module images made by tests: an example image loaded, altered in memory and
// written back in the dump format the simulator reads.
#include "sim/ModuleImage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace VantrelTest {

// The hand-made module images beside the real captures.
inline std::string exampleImage( std::string const & f ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + f;
}

inline Sim::ModuleImage loadImage( std::string const & path ) {
   std::string err;
   auto img = Sim::ModuleImage::load( path, &err );
   EXPECT_TRUE( img ) << err;
   return img ? *img : Sim::ModuleImage();
}

// CMIS page checksums: the low byte of the sum of the covered bytes.
inline void fixChecksum( Sim::ModuleImage::Page & p, unsigned from, unsigned at ) {
   unsigned sum = 0;
   for ( unsigned i = from; i < at; ++i ) sum += p[ i - 128 ];
   p[ at - 128 ] = static_cast< std::uint8_t >( sum );
}

inline std::string hexLine( unsigned offset, std::uint8_t const * b ) {
   std::ostringstream o;
   o << fmt::format( "0x{:04x}:\t", offset );
   for ( int i = 0; i < 16; ++i ) o << fmt::format( "{:02x}{}", b[ i ], i < 15 ? " " : "" );
   return o.str() + "\n";
}

// The folder of this process's images, removed when the process ends: the
// cases run as processes side by side, and a case must not read an image
// another one is writing under the same name.
inline std::filesystem::path imageDir() {
   static struct Dir {
      std::filesystem::path path = std::filesystem::temp_directory_path() /
                                   ( "vantrel-test-images-" + std::to_string( getpid() ) );
      ~Dir() {
         std::error_code ignored;
         std::filesystem::remove_all( path, ignored );
      }
   } const dir;
   return dir.path;
}

// Writes an image in the dump format the simulator reads, into imageDir().
inline std::string writeImage( Sim::ModuleImage const & img, std::string const & name ) {
   using Page = Sim::ModuleImage::Page;
   auto const dir = imageDir();
   std::filesystem::create_directories( dir );
   auto const path = ( dir / name ).string();
   std::ofstream out( path );
   for ( unsigned i = 0; i < 128; i += 16 ) out << hexLine( i, img.lower().data() + i );
   Page const * p0 = img.page( 0, 0 );
   Page zero{};
   for ( unsigned i = 0; i < 128; i += 16 ) out << hexLine( 128 + i, ( p0 ? *p0 : zero ).data() + i );
   for ( auto const & [ key, page ] : img.pages() ) {
      if ( key.first == 0 && key.second == 0 ) continue;
      out << fmt::format( "bank {} page 0x{:02x}\n", key.first, key.second );
      for ( unsigned i = 0; i < 128; i += 16 ) out << hexLine( 128 + i, page.data() + i );
   }
   return path;
}

} // namespace VantrelTest
