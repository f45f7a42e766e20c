#pragma once
// The scoped handler trace of the CMIS state machines and the trace handle
// they all write to.
#include "Vyr/Vyr.h"

namespace Moduvar {

// The controller's trace handle.
Vyr::TraceHandle const & moduvarSmTrace();

// Scoped trace of one handler: "In {} {}" on entry (level 5, or 9 when opened
// at 9) and "Out {} {}" on exit (level 6, or 9) with the function and machine
// names, on the handle "ModuvarSm".
// The names are taken only when a line is traced: most handlers run with
// the handle's level below 5, and then the scope costs a level test (the
// exit line's level is never below the entry line's).
class CmisSmTrace {
 public:
   CmisSmTrace( char const * func, Pelin::String const & smName, int level ) : level_( level ) {
      if ( moduvarSmTrace().enabled( level_ == 9 ? 9 : 5 ) ) open( func, smName );
   }
   ~CmisSmTrace() {
      if ( on_ ) close();
   }
   CmisSmTrace( CmisSmTrace const & ) = delete;
   CmisSmTrace & operator=( CmisSmTrace const & ) = delete;

 private:
   void open( char const * func, Pelin::String const & smName );
   void close();
   Pelin::String func_;
   Pelin::String smName_;
   int level_;
   bool on_ = false;
};

#define CMIS_SM_TRACE( smName ) ::Moduvar::CmisSmTrace cmisSmTrace_( __PRETTY_FUNCTION__, smName, 5 )

} // namespace Moduvar
