#pragma once
// An AttributeChangeFlag that also counts the changes it hears, so that its
// owner, having lowered it and then changed the attributes itself, can take
// it down again past those changes of its own.
#include "Vantrel/core/AttributeChangeFlag.h"

#include <cstdint>

namespace Vantrel {

class CountedChangeFlag : public AttributeChangeFlag {
 public:
   using AttributeChangeFlag::AttributeChangeFlag;
   void changedIs( bool c ) {
      AttributeChangeFlag::changedIs( c );
      Vyr::PtrInterface const * n = notifierRaw();
      lowAtValid_ = !changed();
      lowAt_ = heard_;
      pausesAtLow_ = n ? n->notificationPauses() : 0;
   }
   void onAttribute( std::string_view attr, std::string const & key ) override {
      AttributeChangeFlag::onAttribute( attr, key );
      ++heard_;
   }
   // After changedIs( false ) the owner made `own` changes of the
   // attributes itself, each heard once. When those are all it heard since
   // it was lowered, with the object's notifications on and never paused in
   // between, the object holds what the owner put there: lowered again.
   // Anything else heard (a watcher that wrote the attributes while told of
   // the owner's change) leaves it raised, as does a flag that could not be
   // lowered then.
   void lowerPastOwn( std::uint64_t own ) {
      Vyr::PtrInterface const * n = notifierRaw();
      if ( !lowAtValid_ || heard_ - lowAt_ != own || !n || !n->hasNotificationActive() ||
           n->notificationPauses() != pausesAtLow_ ) {
         return;
      }
      AttributeChangeFlag::changedIs( false );
   }
   // How many changes it has heard so far.
   std::uint64_t heard() const { return heard_; }

 private:
   // What it had heard when it was last lowered (valid: it was lowered),
   // and the object's pauses then.
   std::uint64_t heard_ = 0, lowAt_ = 0;
   std::uint32_t pausesAtLow_ = 0;
   bool lowAtValid_ = false;
};

} // namespace Vantrel
