#include "Vantrel/cmis/CmisSmTrace.h"

namespace Moduvar {

Vyr::TraceHandle const & moduvarSmTrace() {
   static Vyr::TraceHandle const h( "ModuvarSm" );
   return h;
}

// ---------------------------------------------------------------- CmisSmTrace

CmisSmTrace::CmisSmTrace( char const * func, Pelin::String const & smName, int level )
      : func_( Vyr::functionSignature( func ) ), smName_( smName ), level_( level ) {
   int const lvl = level_ == 9 ? 9 : 5;
   VTRACE( moduvarSmTrace(), lvl, "In {} {}", func_, smName_ );
}

CmisSmTrace::~CmisSmTrace() {
   int const lvl = level_ == 9 ? 9 : 6;
   VTRACE( moduvarSmTrace(), lvl, "Out {} {}", func_, smName_ );
}

} // namespace Moduvar
