// Writes the seed corpus of the CMIS decoder harness: every module image
// given, in the harness's input form.
#include "sim/ModuleImage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main( int argc, char ** argv ) {
   if ( argc < 3 ) {
      std::fprintf( stderr, "usage: vantrel-fuzz-seeds OUTDIR IMAGE...\n" );
      return 2;
   }
   std::filesystem::create_directories( argv[ 1 ] );
   int written = 0;
   for ( int i = 2; i < argc; ++i ) {
      std::string err;
      auto img = Sim::ModuleImage::load( argv[ i ], &err );
      if ( !img ) continue;
      std::string out;
      out += static_cast< char >( 128 );
      out.append( img->lower().begin(), img->lower().end() );
      for ( auto const & [ key, page ] : img->pages() ) {
         out += static_cast< char >( key.first );
         out += static_cast< char >( key.second );
         out += static_cast< char >( 128 );
         out.append( page.begin(), page.end() );
      }
      auto name = std::filesystem::path( argv[ i ] ).stem().string();
      std::ofstream( std::filesystem::path( argv[ 1 ] ) / name, std::ios::binary ) << out;
      ++written;
   }
   std::printf( "%d seeds\n", written );
   return 0;
}
