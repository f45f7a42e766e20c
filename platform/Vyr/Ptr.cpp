#include "Vyr/Ptr.h"
#include "Vyr/ShortText.h"

#include <algorithm>
#include <cstring>

namespace Vyr {

namespace {
std::int64_t gLiveObjects = 0;

// Names that none of an object's watchers lists (nor wants everything), as
// found by a delivery that reached nobody: a later change of the same name
// that passes the object's interest bits ends at one look-up here instead
// of a walk over all its watchers. A record per object (by address) with a
// few names each, in pairs of records chosen by the address; a record of
// another object is replaced when neither of the pair is free, the one made
// longer ago. A record holds until a watcher joins the object or one of its
// watchers changes what it wants (an object made anew in the place of one
// that went reaches nobody before a watcher joins it); a watcher leaving or
// switching its notification off or on wants nothing more than before
// (notification is tested at every delivery), so the record still holds.
//
// A record names its names by number in a table of the names recorded (a
// name's text and bits, each once): a record is small, and there are
// records for many objects.
struct UnwantedName {
   static constexpr std::size_t longest = 31;
   std::uint64_t bits = 0;
   std::uint8_t size = 0;
   char text[ longest ] = {};
   bool is( std::string_view attr, std::uint64_t b ) const {
      return bits == b && size == attr.size() && sameShortText( text, attr.data(), attr.size() );
   }
};
// The names, numbered from 1 (0: no name); past the most, a name is not
// recorded (its changes are looked at in full, as before any record).
constexpr std::size_t unwantedNamesMost = 255;
UnwantedName gUnwantedNames[ unwantedNamesMost ];
std::size_t gUnwantedNameCount = 0;

struct UnwantedNames {
   static constexpr std::size_t names = 4;
   PtrInterface const * object = nullptr;
   std::uint8_t name[ names ] = {};  // the latest first
};
struct alignas( 32 ) UnwantedSet {
   static constexpr std::size_t ways = 2;
   UnwantedNames record[ ways ];  // the latest made first
};
constexpr std::size_t unwantedSets = 2048;
// Fewer watchers are walked over in about the time of a look-up.
constexpr std::size_t recordedWatchers = 4;
UnwantedSet gUnwanted[ unwantedSets ];

UnwantedSet & unwantedSet( PtrInterface const * o ) {
   auto const a = reinterpret_cast< std::uintptr_t >( o );
   return gUnwanted[ ( ( a >> 4 ) * 0x9E3779B97F4A7C15ull ) >> 53 ];
}
static_assert( unwantedSets == std::size_t( 1 ) << ( 64 - 53 ) );

void unwantedForget( PtrInterface const * o ) {
   for ( UnwantedNames & r : unwantedSet( o ).record ) {
      if ( r.object == o ) r.object = nullptr;
   }
}

bool unwanted( PtrInterface const * o, std::string_view attr, std::uint64_t b ) {
   for ( UnwantedNames const & r : unwantedSet( o ).record ) {
      if ( r.object != o ) continue;
      for ( std::uint8_t const i : r.name ) {
         if ( i == 0 ) return false;
         if ( gUnwantedNames[ i - 1 ].is( attr, b ) ) return true;
      }
      return false;
   }
   return false;
}

// The number a name's bits last found, by the bits: a name noted again
// (most are) is found at once.
std::uint8_t gUnwantedNameByBits[ 256 ] = {};

// The number of the name, entered if new; 0 when there is no room.
std::uint8_t unwantedNameNumber( std::string_view attr, std::uint64_t b ) {
   UnwantedName * const names = gUnwantedNames;
   std::uint8_t & last = gUnwantedNameByBits[ ( b * 0x9E3779B97F4A7C15ull ) >> 56 ];
   if ( last != 0 && names[ last - 1 ].is( attr, b ) ) return last;
   for ( std::size_t i = 0; i < gUnwantedNameCount; ++i ) {
      if ( names[ i ].is( attr, b ) ) return last = static_cast< std::uint8_t >( i + 1 );
   }
   if ( gUnwantedNameCount >= unwantedNamesMost ) return 0;
   UnwantedName & n = names[ gUnwantedNameCount++ ];
   n.bits = b;
   n.size = static_cast< std::uint8_t >( attr.size() );
   attr.copy( n.text, attr.size() );
   return last = static_cast< std::uint8_t >( gUnwantedNameCount );
}

void unwantedAdd( PtrInterface const * o, std::string_view attr, std::uint64_t b ) {
   if ( attr.size() > UnwantedName::longest ) return;
   std::uint8_t const number = unwantedNameNumber( attr, b );
   if ( number == 0 ) return;
   UnwantedSet & set = unwantedSet( o );
   UnwantedNames * r = nullptr;
   for ( UnwantedNames & x : set.record ) {
      if ( x.object == o ) r = &x;
   }
   if ( !r ) {
      // A free record, else the one made longest ago goes; the new one
      // comes first.
      std::size_t last = UnwantedSet::ways - 1;
      for ( std::size_t i = 0; i < UnwantedSet::ways; ++i ) {
         if ( !set.record[ i ].object ) {
            last = i;
            break;
         }
      }
      for ( std::size_t i = last; i > 0; --i ) set.record[ i ] = set.record[ i - 1 ];
      r = &set.record[ 0 ];
      *r = UnwantedNames{};
      r->object = o;
   }
   // The latest name first; the one recorded longest ago goes.
   for ( std::size_t i = UnwantedNames::names - 1; i > 0; --i ) r->name[ i ] = r->name[ i - 1 ];
   r->name[ 0 ] = number;
}
} // namespace

std::int64_t liveObjectCount() { return gLiveObjects; }

PtrInterface::PtrInterface() { ++gLiveObjects; }

// Watchers hold a counted reference to what they watch, so an object never
// dies with watchers still registered.
PtrInterface::~PtrInterface() { --gLiveObjects; }

void PtrInterface::notifieeAdd( NotifieeConst * n ) const {
   // Room for a few at the first: most objects have one to four watchers,
   // and they join one by one.
   if ( notifiees_.capacity() == 0 ) notifiees_.reserve( 4 );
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

std::string const PtrInterface::noKeyText_{};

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

namespace {
inline bool wants( NotifieeConst const * n, std::string_view attr, std::uint64_t b ) {
   return n && ( n->interestMask() & b ) == b && n->hasNotificationActive() && !n->isZombie() &&
          n->interestedIn( attr, b );
}
} // namespace

void PtrInterface::deliver( std::string_view attr, std::uint64_t const b, std::string const & key ) const {
   // The name's bits from the caller, and each watcher's own bits before
   // its names (compared in place): most watchers are passed over in a few
   // instructions.
   if ( notifiees_.size() >= recordedWatchers && unwanted( this, attr, b ) ) return;
   std::size_t const count = notifiees_.size();
   std::size_t i = 0;
   while ( i < count && !wants( notifiees_[ i ], attr, b ) ) ++i;
   if ( i == count ) {
      // Nobody wants it after all; and when no watcher lists it (its
      // notification on or off), nobody will until the watchers change.
      if ( count >= recordedWatchers ) unwantedNoted( attr, b );
      return;
   }
   // Keep ourselves alive while watchers run: one of them may drop the last
   // reference. Objects still under construction (no reference yet) are left
   // alone.
   Ptr< PtrInterface const > self;
   if ( refs_ > 0 ) {
      self = Ptr< PtrInterface const >( this );
   }
   ++notifyDepth_;
   notifiees_[ i ]->onAttribute( attr, key );  // the first that wants it, just found
   // The watchers of the object when delivery began, each if it wants the
   // change when its turn comes: one that joins meanwhile is not called,
   // one that leaves is passed over.
   for ( ++i; i < count && i < notifiees_.size(); ++i ) {
      NotifieeConst * const n = notifiees_[ i ];
      if ( wants( n, attr, b ) ) n->onAttribute( attr, key );
   }
   if ( --notifyDepth_ == 0 && notifieesDirty_ ) {
      notifiees_.erase( std::remove( notifiees_.begin(), notifiees_.end(), nullptr ), notifiees_.end() );
      notifieesDirty_ = false;
   }
}

void PtrInterface::unwantedNoted( std::string_view attr, std::uint64_t b ) const {
   if ( std::none_of( notifiees_.begin(), notifiees_.end(), [ & ]( NotifieeConst * n ) {
           return n && ( n->interestMask() & b ) == b && n->interestedIn( attr, b );
        } ) ) {
      unwantedAdd( this, attr, b );
   }
}

NotifieeConst::~NotifieeConst() { notifierIs( nullptr ); }

void NotifieeConst::attributesOfInterestIs( std::initializer_list< std::string_view > attrs ) {
   auto const count = static_cast< std::uint32_t >( attrs.size() );
   // The same list again (a machine that states its interest every time it
   // starts watching): nothing changes, for the notifier neither.
   if ( count == interestCount_ ) {
      std::string_view const * const names = interestNames();
      std::uint32_t i = 0;
      for ( std::string_view a : attrs ) {
         std::string_view const n = names[ i ];
         if ( n.size() != a.size() || ( n.data() != a.data() && !sameShortText( n.data(), a.data(), a.size() ) ) ) {
            break;
         }
         ++i;
      }
      if ( i == count ) return;
   }
   std::string_view * names = inPlace_;
   if ( count > inPlaceNames ) {
      if ( count > moreRoom_ ) {
         more_.reset( new std::string_view[ count ] );
         moreRoom_ = count;
      }
      names = more_.get();
   }
   std::uint64_t m = count == 0 ? ~std::uint64_t( 0 ) : 0;
   for ( std::string_view a : attrs ) {
      *names++ = a;
      m |= PtrInterface::attrBits( a );
   }
   interestCount_ = count;
   interestMask_ = m;
   if ( notifier_ ) {
      PtrInterface const * const o = notifier_.ptr();
      o->interestMaskRefresh();
      unwantedForget( o );
   }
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
      unwantedForget( n );
   }
}

} // namespace Vyr
