#pragma once
// The scoped handler trace of the CMIS state machines and the trace handle
// they all write to.
#include "Vyr/Vyr.h"

#include <optional>

namespace Moduvar {

namespace detail {
// The handle once made (null before: constant-initialized, so there from the
// library's loading on), and its making.
extern Vyr::TraceHandle const * moduvarSmTraceMade;
Vyr::TraceHandle const & moduvarSmTraceMake();
} // namespace detail

// The controller's trace handle. Every trace point asks for it, most of them
// only to find their level off: after the first call a load and a test.
inline Vyr::TraceHandle const & moduvarSmTrace() {
   auto const * const h = detail::moduvarSmTraceMade;
   return h ? *h : detail::moduvarSmTraceMake();
}

// Scoped trace of one handler: "In {} {}" on entry (level 5, or 9 when opened
// at 9) and "Out {} {}" on exit (level 6, or 9) with the function and machine
// names, on the handle "ModuvarSm".
// The names are taken only when a line is traced: most handlers run with
// the handle's level below 5, and then the scope costs a level test (the
// exit line's level is never below the entry line's). A machine or poller
// passed as itself is asked its name only then, too.
class CmisSmTrace {
 public:
   CmisSmTrace( char const * func, Pelin::String const & smName, int level ) : level_( level ) {
      if ( moduvarSmTrace().enabled( entryLevel() ) ) open( func, smName );
   }
   template< class Owner >
      requires requires( Owner const * o ) { o->name(); }
   CmisSmTrace( char const * func, Owner const * owner, int level ) : level_( level ) {
      if ( moduvarSmTrace().enabled( entryLevel() ) ) open( func, owner->name() );
   }
   ~CmisSmTrace() {
      if ( names_ ) close();
   }
   CmisSmTrace( CmisSmTrace const & ) = delete;
   CmisSmTrace & operator=( CmisSmTrace const & ) = delete;

 private:
   int entryLevel() const { return level_ == 9 ? 9 : 5; }
   void open( char const * func, Pelin::String const & smName );
   void close();
   struct Names {
      Pelin::String func;
      Pelin::String smName;
   };
   std::optional< Names > names_;  // taken when the entry line was traced
   int level_;
};

#define CMIS_SM_TRACE( smName ) ::Moduvar::CmisSmTrace cmisSmTrace_( __PRETTY_FUNCTION__, smName, 5 )

} // namespace Moduvar
