// libFuzzer harness: the CFP2 module image reader (register words, texts,
// checksums, the password lock) and the simulated CFP2 module built from an
// image, read and written over its MDIO registers as the controller does.
#include "sim/Cfp2Module.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   std::string const text( reinterpret_cast< char const * >( data ), size );
   std::string error;
   auto img = Sim::Cfp2Image::parse( text, "fuzz.cfp2", &error );
   if ( !img ) {
      // A refusal names the image and the line.
      if ( error.rfind( "fuzz.cfp2:", 0 ) != 0 ) std::abort();
      return 0;
   }
   if ( !( img->powerUpSeconds >= 0 && img->powerUpSeconds <= 600 ) ) std::abort();
   unsigned sum = 0;
   for ( auto const & [ reg, v ] : img->regs ) sum += img->reg( reg ) ^ v;
   auto module = Vyr::make< Sim::Cfp2Module >( std::move( *img ) );
   // Out of reset and low power, as a slot brings it up; then the NVR and
   // VR tables the controller reads, the password and a lane-map write.
   module->resetIs( false );
   module->lowPowerIs( false );
   std::uint8_t buf[ 512 ];
   for ( std::uint32_t table : { 0x8000u, 0x8080u, 0x8180u, 0x8420u, 0xA000u, 0xB000u, 0xBA80u, 0xBB00u, 0xFF80u } ) {
      module->readWide( 0, ( 1u << 16 ) | table, 3, buf, 256 );
      sum += buf[ 0 ];
   }
   // A read that would run past the last register is refused.
   if ( module->readWide( 0, ( 1u << 16 ) | 0xFFFFu, 3, buf, 4 ) ) std::abort();
   std::uint8_t const password[ 4 ] = { 0, 0, 0, 0 };
   module->writeWide( 0, ( 1u << 16 ) | 0xA000u, 3, password, sizeof password );
   std::uint8_t const map[ 2 ] = { 0x03, 0xf0 };
   module->writeWide( 0, ( 1u << 16 ) | 0xA013u, 3, map, sizeof map );
   module->laneRxLosIs( 3, true );
   module->readWide( 0, ( 1u << 16 ) | 0xA000u, 3, buf, 128 );
   module->resetIs( true );
   module->resetIs( false );
   sum += module->reg( 0x8420 );
   return static_cast< int >( sum & 0 );
}
