#include "Vantrel/cmis/CmisSmTrace.h"

namespace Moduvar {

Vyr::TraceHandle const & moduvarSmTrace() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   return h;
}

// ---------------------------------------------------------------- CmisSmTrace

void CmisSmTrace::open( char const * func, Pelin::String const & smName ) {
   int const in = level_ == 9 ? 9 : 5;
   on_ = true;
   func_ = Vyr::functionSignature( func );
   smName_ = smName;
   VTRACE( moduvarSmTrace(), in, "In {} {}", func_, smName_ );
}

void CmisSmTrace::close() {
   int const lvl = level_ == 9 ? 9 : 6;
   VTRACE( moduvarSmTrace(), lvl, "Out {} {}", func_, smName_ );
}

} // namespace Moduvar
