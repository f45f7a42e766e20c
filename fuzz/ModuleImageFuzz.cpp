// libFuzzer harness: the module image reader (ethtool hex dumps with page
// headers) and the simulated module built from an image.
#include "sim/ModuleFactory.h"
#include "sim/ModuleImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   std::string const text( reinterpret_cast< char const * >( data ), size );
   std::string error;
   auto img = Sim::ModuleImage::parse( text, "fuzz.hex", &error );
   if ( !img ) {
      if ( error.rfind( "fuzz.hex:", 0 ) != 0 ) std::abort();
      return 0;
   }
   // Every byte of every view reads.
   unsigned sum = 0;
   for ( unsigned off = 0; off < 256; ++off ) sum += img->byte( off );
   for ( auto const & [ key, page ] : img->pages() ) sum += img->byte( 200, key.first, key.second );
   sum += static_cast< unsigned >( img->text( 20, 16 ).size() );
   auto module = Sim::ModuleFactory::makeModule( *img );
   std::uint8_t buf[ 256 ];
   if ( module ) {
      module->read( 0x50, 0, buf, 128 );
      module->read( 0x50, 128, buf, 128 );
      module->read( 0x51, 0, buf, 256 );
   }
   return static_cast< int >( sum & 0 );
}
