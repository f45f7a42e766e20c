// libFuzzer harness: the kept-state reader and the restorer that applies a
// kept document to the transceiver status, for a fixed-system agent ("all")
// and a linecard agent ("Linecard3").
#include "Vantrel/agent/VantrelRelluPStoreHelper.h"
#include "Xcvr/CmisStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void restore( std::string const & text, char const * agent ) {
   auto dir = Vyr::make< Vyr::Dir >( agent );
   dir->entityIs( Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" ) );
   dir->entityIs( Vyr::make< Xcvr::OsfpStatus >( "Ethernet2" ) );
   dir->entityIs( Vyr::make< Xcvr::SfpNewStatus >( "Ethernet3" ) );
   auto r = Rellu::relluPStoreRestoreText( RelluPStore::restorerFactory( dir ), text, "fuzz.json" );
   if ( !r ) std::abort();
   // Nothing but the three slots, however odd the document.
   if ( dir->entities().size() != 3 ) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput( std::uint8_t const * data, std::size_t size ) {
   std::string const text( reinterpret_cast< char const * >( data ), size );
   restore( text, "all" );
   restore( text, "Linecard3" );
   return 0;
}
