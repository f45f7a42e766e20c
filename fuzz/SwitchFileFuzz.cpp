// libFuzzer harness: the switch-file reader (JSON syntax, then the switch
// description). Module images named by an input resolve against examples/,
// so the seed switch files load their real images.
#include "host/SwitchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   std::string const text( reinterpret_cast< char const * >( data ), size );
   std::string error;
   auto sw = VantrelHost::parseSwitchText( text, "fuzz.json", VANTREL_SOURCE_DIR "/examples", &error );
   // Either a description or a refusal that names the file and a line.
   if ( !sw && error.rfind( "fuzz.json:", 0 ) != 0 ) std::abort();
   return 0;
}
