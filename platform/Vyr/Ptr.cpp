#include "Vyr/Ptr.h"

#include <algorithm>

namespace Vyr {

namespace {
std::int64_t gLiveObjects = 0;
}

std::int64_t liveObjectCount() { return gLiveObjects; }

PtrInterface::PtrInterface() { ++gLiveObjects; }

// Watchers hold a counted reference to what they watch, so an object never
// dies with watchers still registered.
PtrInterface::~PtrInterface() { --gLiveObjects; }

void PtrInterface::notifieeAdd( NotifieeConst * n ) const {
   notifiees_.push_back( n );
   interestMask_ |= n->interestMask();
}

void PtrInterface::interestMaskRefresh() const {
   std::uint64_t m = 0;
   for ( NotifieeConst const * n : notifiees_ ) {
      if ( n ) m |= n->interestMask();
   }
   interestMask_ = m;
}

std::string const & PtrInterface::noKey() {
   static std::string const none;
   return none;
}

void PtrInterface::notifieeDel( NotifieeConst * n ) const {
   auto it = std::find( notifiees_.begin(), notifiees_.end(), n );
   if ( it == notifiees_.end() ) {
      return;
   }
   if ( notifyDepth_ > 0 ) {
      *it = nullptr;
      notifieesDirty_ = true;
   } else {
      notifiees_.erase( it );
   }
   interestMaskRefresh();
}

std::size_t PtrInterface::notifieeCount() const {
   return static_cast< std::size_t >(
      std::count_if( notifiees_.begin(), notifiees_.end(),
                     []( NotifieeConst * n ) { return n != nullptr; } ) );
}

void PtrInterface::deliver( std::string_view attr, std::string const & key ) const {
   // The name's bits once, and each watcher's own bits before its names:
   // most watchers are passed over in a few instructions.
   std::uint64_t const b = attrBits( attr );
   auto const wants = [ & ]( NotifieeConst * n ) {
      return n && ( n->interestMask() & b ) == b && n->hasNotificationActive() && !n->isZombie() &&
             n->interestedIn( attr );
   };
   std::size_t const count = notifiees_.size();
   std::size_t i = 0;
   while ( i < count && !wants( notifiees_[ i ] ) ) ++i;
   if ( i == count ) return;  // nobody wants it after all
   // Keep ourselves alive while watchers run: one of them may drop the last
   // reference. Objects still under construction (no reference yet) are left
   // alone.
   Ptr< PtrInterface const > self;
   if ( refs_ > 0 ) {
      self = Ptr< PtrInterface const >( this );
   }
   ++notifyDepth_;
   notifiees_[ i ]->onAttribute( attr, key );  // the first that wants it, just found
   for ( ++i; i < count && i < notifiees_.size(); ++i ) {
      NotifieeConst * n = notifiees_[ i ];
      if ( wants( n ) ) n->onAttribute( attr, key );
   }
   if ( --notifyDepth_ == 0 && notifieesDirty_ ) {
      notifiees_.erase( std::remove( notifiees_.begin(), notifiees_.end(), nullptr ),
                        notifiees_.end() );
      notifieesDirty_ = false;
   }
}

NotifieeConst::~NotifieeConst() { notifierIs( nullptr ); }

void NotifieeConst::attributesOfInterestIs( std::initializer_list< std::string_view > attrs ) {
   interest_.assign( attrs.begin(), attrs.end() );
   std::uint64_t m = interest_.empty() ? ~std::uint64_t( 0 ) : 0;
   for ( std::string_view a : interest_ ) m |= PtrInterface::attrBits( a );
   interestMask_ = m;
   if ( notifier_ ) notifier_->interestMaskRefresh();
}

void NotifieeConst::notifierIs( PtrInterface const * n ) {
   if ( notifier_.ptr() == n ) {
      return;
   }
   if ( notifier_ ) {
      notifier_->notifieeDel( this );
   }
   notifier_ = Ptr< PtrInterface const >( n );
   if ( notifier_ ) {
      notifier_->notifieeAdd( this );
   }
}

} // namespace Vyr
