#pragma once
// What a publishing step of a poller takes in and puts out, watched between
// its runs. A step that publishes from some attributes of the decoded memory
// (and a few other inputs: lane counts and the like) into attributes of the
// status need not run again while none of them changed and nobody else
// wrote what it published: it would publish the same values, and an
// unchanged value notifies nobody. The step still runs whenever an object
// it reads or writes is another one than before, or one of them has its
// notifications off (a change there goes unheard).
#include "Vantrel/core/AttributeChangeFlag.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace Moduvar {

template< std::size_t N >
class CmisPublishGuard {
 public:
   // Watches attrs of what in place i, anew when what is another object than
   // the one watched there (null: nothing there to watch). The names must
   // outlive the guard (Attr constants).
   void watch( std::size_t i, Vyr::PtrInterface const * what,
               std::initializer_list< std::string_view > attrs ) {
      if ( Vantrel::watchedBy( flags_[ i ], what, attrs ) ) fresh_ = true;
   }
   // Whether the step must run, its other inputs being key.
   bool mustRun( std::uint64_t key ) const {
      if ( fresh_ || key != key_ ) return true;
      for ( auto const & f : flags_ ) {
         if ( f && f->changed() ) return true;
      }
      return false;
   }
   // After a run that took in key: what the watched objects hold now is
   // what it published from and what it published.
   void ranWith( std::uint64_t key ) {
      key_ = key;
      fresh_ = false;
      for ( auto const & f : flags_ ) {
         if ( f ) f->changedIs( false );
      }
   }

 private:
   std::array< std::unique_ptr< Vantrel::AttributeChangeFlag >, N > flags_;
   std::uint64_t key_ = 0;
   bool fresh_ = true;
};

} // namespace Moduvar
