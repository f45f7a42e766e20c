#pragma once
// The scoped trace of the SFP controller's handlers: "In  ... st:..." on
// entry, "Out ..." on exit.
#include "Vantrel/sfp/Sff8472ControllerSm.h"

namespace Moduvar {

inline Vyr::TraceHandle const & sfpTrace() {
   static Vyr::TraceHandle const t( "Sff8472ControllerSm" );
   return t;
}

class SfpSmTrace {
 public:
   SfpSmTrace( char const * fn, SfpPlusCtrlSm const & sm, int level )
         : fn_( fn ), sm_( sm ), level_( level == 9 ? 9 : 5 ) {
      VTRACE( sfpTrace(), level_, "In  {} {} st:{}", fn_, sm_.name(), toString( sm_.ctrlState() ) );
   }
   ~SfpSmTrace() { VTRACE( sfpTrace(), level_ == 9 ? 9 : 6, "Out {} {}", fn_, sm_.name() ); }

 private:
   char const * fn_;
   SfpPlusCtrlSm const & sm_;
   int level_;
};

} // namespace Moduvar
