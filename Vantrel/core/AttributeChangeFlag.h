#pragma once
// A flag raised by any change of some attributes of one object: its owner
// lowers it once it has taken in what the object holds, and while it stays
// low the object still holds that. Raised from the start, whenever the
// object's notifications are off (a change then goes unheard), and once they
// were switched off since it was lowered, even if they are on again.
#include "Vyr/Ptr.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace Vantrel {

class AttributeChangeFlag : public Vyr::NotifieeConst {
 public:
   AttributeChangeFlag( Vyr::PtrInterface const * notifier, std::initializer_list< std::string_view > attrs ) {
      attributesOfInterestIs( attrs );
      notifierIs( notifier );
   }
   bool changed() const {
      Vyr::PtrInterface const * n = notifierRaw();
      return changed_ || !n || !n->hasNotificationActive() || n->notificationPauses() != pausesSeen_;
   }
   // Lowered while the object's notifications are off, it stays raised:
   // what changes from then on goes unheard.
   void changedIs( bool c ) {
      Vyr::PtrInterface const * n = notifierRaw();
      changed_ = c || !n || !n->hasNotificationActive();
      if ( n ) pausesSeen_ = n->notificationPauses();
   }
   void onAttribute( std::string_view, std::string const & ) override { changed_ = true; }

 private:
   bool changed_ = true;
   std::uint32_t pausesSeen_ = 0;
};

// Keeps f watching attrs of o: when f watches another object, a flag made
// anew (raised) for o, or none when o is null. True when f changed so.
inline bool watchedBy( std::unique_ptr< AttributeChangeFlag > & f, Vyr::PtrInterface const * o,
                       std::initializer_list< std::string_view > attrs ) {
   if ( ( f ? f->notifierRaw() : nullptr ) == o ) return false;
   f = o ? std::make_unique< AttributeChangeFlag >( o, attrs ) : nullptr;
   return true;
}

} // namespace Vantrel
