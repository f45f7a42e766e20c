#include "Vantrel/cmis/CmisSmTrace.h"

namespace Moduvar {

Vyr::TraceHandle const & moduvarSmTrace() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   return h;
}

// ---------------------------------------------------------------- CmisSmTrace

// The names are taken only when one of the two lines is traced: most
// handlers run with the handle's level below 5, and then the scope costs two
// level checks.
CmisSmTrace::CmisSmTrace( char const * func, Pelin::String const & smName, int level )
      : level_( level ) {
   int const in = level_ == 9 ? 9 : 5;
   int const out = level_ == 9 ? 9 : 6;
   if ( !moduvarSmTrace().enabled( in ) && !moduvarSmTrace().enabled( out ) ) return;
   on_ = true;
   func_ = Vyr::functionSignature( func );
   smName_ = smName;
   VTRACE( moduvarSmTrace(), in, "In {} {}", func_, smName_ );
}

CmisSmTrace::~CmisSmTrace() {
   if ( !on_ ) return;
   int const lvl = level_ == 9 ? 9 : 6;
   VTRACE( moduvarSmTrace(), lvl, "Out {} {}", func_, smName_ );
}

} // namespace Moduvar
