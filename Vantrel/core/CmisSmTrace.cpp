#include "Vantrel/core/CmisSmTrace.h"

namespace Moduvar {

namespace detail {
Vyr::TraceHandle const * moduvarSmTraceMade = nullptr;

Vyr::TraceHandle const & moduvarSmTraceMake() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   moduvarSmTraceMade = &h;
   return h;
}
} // namespace detail

// ---------------------------------------------------------------- CmisSmTrace

void CmisSmTrace::open( char const * func, Pelin::String const & smName ) {
   int const in = entryLevel();
   names_.emplace( Names{ Vyr::functionSignature( func ), smName } );
   VTRACE( moduvarSmTrace(), in, "In {} {}", names_->func, names_->smName );
}

void CmisSmTrace::close() {
   int const lvl = level_ == 9 ? 9 : 6;
   VTRACE( moduvarSmTrace(), lvl, "Out {} {}", names_->func, names_->smName );
}

} // namespace Moduvar
