#pragma once
// The scoped trace of the SFP controller's handlers: "In  ... st:..." on
// entry, "Out ..." on exit.
#include "Vantrel/sfp/Sff8472ControllerSm.h"

namespace Moduvar {

// Inlined at each trace point: the handle's guard and level tests are all a
// handler pays while the level is off.
[[gnu::always_inline]] inline Vyr::TraceHandle const & sfpTrace() {
   static Vyr::TraceHandle const t( "Sff8472ControllerSm" );
   return t;
}

class SfpSmTrace {
 public:
   // The level test stays in the handler; the lines are made out of line.
   [[gnu::always_inline]] SfpSmTrace( char const * fn, SfpPlusCtrlSm const & sm, int level )
         : fn_( fn ), sm_( sm ), level_( level == 9 ? 9 : 5 ) {
      if ( sfpTrace().enabled( level_ ) ) traceIn();
   }
   [[gnu::always_inline]] ~SfpSmTrace() {
      int const out = level_ == 9 ? 9 : 6;
      if ( sfpTrace().enabled( out ) ) traceOut( out );
   }

 private:
   [[gnu::noinline]] void traceIn() const {
      VTRACE( sfpTrace(), level_, "In  {} {} st:{}", fn_, sm_.name(), toString( sm_.ctrlState() ) );
   }
   [[gnu::noinline]] void traceOut( int out ) const { VTRACE( sfpTrace(), out, "Out {} {}", fn_, sm_.name() ); }

   char const * fn_;
   SfpPlusCtrlSm const & sm_;
   int level_;
};

} // namespace Moduvar
