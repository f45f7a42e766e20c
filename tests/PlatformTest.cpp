#include "Agent/Agent.h"
#include "Interface/EthIntf.h"
#include "Xcvr/CmisStatus.h"
#include "Xcvr/Xcvr.h"
#include "Zumb/Zumb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace {

struct Watcher : Vyr::NotifieeConst {
   std::vector< std::string > seen;
   void onAttribute( std::string_view attr, std::string const & key ) override {
      seen.push_back( std::string( attr ) + ( key.empty() ? "" : "[" + key + "]" ) );
   }
};

TEST( Platform, AttributesNotifyOnlyOnChange ) {
   auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   Watcher w;
   w.notifierIs( s.ptr() );
   s->warmIs( true );
   s->warmIs( true );
   s->idEepromChecksumValidIs( 0, false );
   s->idEepromChecksumValidIs( 0, false );
   s->idEepromChecksumValidDel( 0 );
   EXPECT_EQ( w.seen, ( std::vector< std::string >{ "warm", "idEepromChecksumValid[0]",
                                                    "idEepromChecksumValid[0]" } ) );
}

// A watcher that lists the attributes it reacts to is called for those alone,
// set and erased entries of a collection among them; one that lists nothing
// is called for every attribute, as before.
TEST( Platform, WatcherIsCalledOnlyForTheAttributesItDeclares ) {
   auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   using A = Xcvr::CmisStatus::Attr;
   Watcher all, some;
   some.attributesOfInterestIs( { A::warm, A::idEepromChecksumValid } );
   all.notifierIs( s.ptr() );
   some.notifierIs( s.ptr() );
   s->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   s->warmIs( true );
   s->lastDomThresholdsUpdateTimeIs( 1.0 );
   s->idEepromChecksumValidIs( 0, false );
   s->idEepromChecksumValidDel( 0 );
   EXPECT_EQ( all.seen, ( std::vector< std::string >{ "presence", "warm", "lastDomThresholdsUpdateTime",
                                                      "idEepromChecksumValid[0]", "idEepromChecksumValid[0]" } ) );
   EXPECT_EQ( some.seen, ( std::vector< std::string >{ "warm", "idEepromChecksumValid[0]",
                                                       "idEepromChecksumValid[0]" } ) );
}

// What a watcher wants may change while its notifier delivers, watchers
// join and leave from their callbacks, and each change holds from the next
// notification on: a watcher that widens its interest hears the attribute it
// added, one that leaves or narrows it no longer keeps a change from being
// skipped outright.
TEST( Platform, InterestChangedDuringDeliveryHoldsForTheNextChange ) {
   auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   using A = Xcvr::CmisStatus::Attr;
   struct Reacting : Watcher {
      std::function< void() > then;
      void onAttribute( std::string_view attr, std::string const & key ) override {
         Watcher::onAttribute( attr, key );
         if ( then ) then();
      }
   };
   Reacting first, joiner, leaver;
   joiner.attributesOfInterestIs( { A::presence } );
   first.attributesOfInterestIs( { A::warm } );
   leaver.attributesOfInterestIs( { A::warm } );
   first.notifierIs( s.ptr() );
   leaver.notifierIs( s.ptr() );
   first.then = [ & ] {
      first.attributesOfInterestIs( { A::presence, A::idEepromChecksumValid } );
      joiner.notifierIs( s.ptr() );
      first.then = nullptr;
   };
   leaver.then = [ & ] { leaver.notifierIs( nullptr ); };
   EXPECT_FALSE( s->hasNotifieesFor( A::presence ) );
   s->warmIs( true );
   EXPECT_TRUE( s->hasNotifieesFor( A::presence ) );
   EXPECT_FALSE( s->hasNotifieesFor( A::warm ) );
   s->warmIs( false );  // nobody wants it now
   s->presenceIs( Xcvr::XcvrPresence::xcvrPresent );
   s->idEepromChecksumValidIs( 0, true );
   EXPECT_EQ( first.seen, ( std::vector< std::string >{ "warm", "presence", "idEepromChecksumValid[0]" } ) );
   EXPECT_EQ( joiner.seen, ( std::vector< std::string >{ "presence" } ) );
   EXPECT_EQ( leaver.seen, ( std::vector< std::string >{ "warm" } ) );
   // Back to every attribute.
   joiner.attributesOfInterestIs( {} );
   EXPECT_TRUE( s->hasNotifieesFor( A::lastDomThresholdsUpdateTime ) );
   s->lastDomThresholdsUpdateTimeIs( 2.0 );
   EXPECT_EQ( joiner.seen, ( std::vector< std::string >{ "presence", "lastDomThresholdsUpdateTime" } ) );
   joiner.notifierIs( nullptr );
   first.notifierIs( nullptr );
   EXPECT_FALSE( s->hasNotifieesFor( A::presence ) );
}

// A condition with its value: a raise or a change of the value counts, a
// fall alone only moves the time, a repeated pair changes nothing.
TEST( Platform, ConditionOrChangedStatCountsRaisesAndValueChanges ) {
   struct Step {
      bool condition;
      std::uint32_t value;
      std::uint32_t count;
      double lastChange;
   };
   Zumb::ConditionOrChangedStat s;
   Step const steps[] = {
      { false, 0, 0, 0.0 },  // as it starts: nothing
      { true, 0, 1, 2.0 },   // raised
      { true, 0, 1, 2.0 },   // held
      { true, 3, 2, 4.0 },   // value changed while raised
      { false, 3, 2, 5.0 },  // fell, same value
      { false, 1, 3, 6.0 },  // value changed while down
      { true, 0, 4, 7.0 },   // raised with a new value: one count
   };
   double t = 1.0;
   for ( auto const & step : steps ) {
      s.updateIs( { step.condition, step.value, t } );
      EXPECT_EQ( s.state, step.condition ) << "at " << t;
      EXPECT_EQ( s.value, step.value ) << "at " << t;
      EXPECT_EQ( s.count, step.count ) << "at " << t;
      EXPECT_DOUBLE_EQ( s.lastChange, step.lastChange ) << "at " << t;
      t += 1.0;
   }
}

TEST( Platform, WatcherRemovedDuringDeliveryIsSkipped ) {
   auto g = Vyr::make< Zumb::GenerationEntity >( "g" );
   struct Remover : Vyr::NotifieeConst {
      Vyr::NotifieeConst * other = nullptr;
      void onAttribute( std::string_view, std::string const & ) override { delete other; other = nullptr; }
   };
   Remover r;
   auto * w = new Watcher;
   r.other = w;
   r.notifierIs( g.ptr() );
   w->notifierIs( g.ptr() );
   g->generationIs( 3, true );  // r deletes w before it is reached
   EXPECT_EQ( g->notifieeCount(), 1u );
}

// A change reaches the watchers of the object at the time it began, in
// their order, each one that wants it when its turn comes: whatever an
// earlier one's callback did to the later ones' interest (widened, narrowed,
// back to every attribute), to their notification, or to who watches (one
// leaving, one joining); with a few watchers and with more than sixty-four,
// also when a callback delivers a change of the same object inside it.
TEST( Platform, ChangeReachesEachWatcherThatWantsItWhenItsTurnComes ) {
   using Names = std::vector< std::string_view >;
   struct Listener;
   struct Run {
      std::vector< std::unique_ptr< Listener > > watchers;
      std::vector< int > heard;
      Vyr::Ptr< Zumb::GenerationEntity > object = Vyr::make< Zumb::GenerationEntity >( "g" );
   };
   struct Listener : Vyr::NotifieeConst {
      int id = 0;
      Run * run = nullptr;
      std::function< void( Run & ) > once;  // on its first call
      void onAttribute( std::string_view, std::string const & ) override {
         run->heard.push_back( id );
         if ( auto f = std::move( once ) ) {
            once = nullptr;
            f( *run );
         }
      }
   };
   auto const lists = []( Listener & w, Names const & n ) {
      switch ( n.size() ) {
       case 0: w.attributesOfInterestIs( {} ); break;
       case 1: w.attributesOfInterestIs( { n[ 0 ] } ); break;
       default: w.attributesOfInterestIs( { n[ 0 ], n[ 1 ] } ); break;
      }
   };
   struct Case {
      char const * what;
      int watchers;
      // Watcher i lists x, except those named here: y alone.
      std::vector< int > listingY;
      int acting;  // the watcher whose first call does it
      std::function< void( Run & ) > does;
      std::vector< int > heard;  // the first change of x, then a second
   };
   Names const x{ "x" }, y{ "y" }, both{ "y", "x" };
   auto const w = []( Run & r, int i ) -> Listener & { return *r.watchers[ i ]; };
   std::vector< int > all70;
   for ( int i = 0; i < 70; ++i ) all70.push_back( i );
   auto const without = []( std::vector< int > v, std::vector< int > const & gone ) {
      for ( int g : gone ) v.erase( std::find( v.begin(), v.end(), g ) );
      return v;
   };
   auto const twice = []( std::vector< int > a, std::vector< int > const & b ) {
      a.insert( a.end(), b.begin(), b.end() );
      return a;
   };
   std::vector< Case > const cases = {
      { "nothing", 6, { 1 }, 0, []( Run & ) {}, { 0, 2, 3, 4, 5, 0, 2, 3, 4, 5 } },
      { "a later one widens", 6, { 1, 4 }, 0, [ & ]( Run & r ) { lists( w( r, 4 ), both ); },
        { 0, 2, 3, 4, 5, 0, 2, 3, 4, 5 } },
      { "a later one narrows", 6, {}, 0, [ & ]( Run & r ) { lists( w( r, 3 ), y ); }, { 0, 1, 2, 4, 5, 0, 1, 2, 4, 5 } },
      { "narrowed and widened between calls", 6, { 4 }, 2,
        [ & ]( Run & r ) {
           lists( w( r, 3 ), y );
           lists( w( r, 4 ), {} );
        },
        { 0, 1, 2, 4, 5, 0, 1, 2, 4, 5 } },
      { "its own interest, narrowed", 4, {}, 1, [ & ]( Run & r ) { lists( w( r, 1 ), y ); }, { 0, 1, 2, 3, 0, 2, 3 } },
      { "a later one switched off", 5, {}, 0, [ & ]( Run & r ) { w( r, 2 ).hasNotificationActiveIs( false ); },
        { 0, 1, 3, 4, 0, 1, 3, 4 } },
      { "a later one leaves", 5, {}, 1, [ & ]( Run & r ) { w( r, 3 ).notifierIs( nullptr ); }, { 0, 1, 2, 4, 0, 1, 2, 4 } },
      { "one joins: from the next change", 3, {}, 0,
        [ & ]( Run & r ) {
           auto j = std::make_unique< Listener >();
           j->id = 9;
           j->run = &r;
           j->notifierIs( r.object.ptr() );
           r.watchers.push_back( std::move( j ) );
        },
        { 0, 1, 2, 0, 1, 2, 9 } },
      { "the same object's change inside a call", 5, { 2 }, 1,
        [ & ]( Run & r ) {
           lists( w( r, 2 ), both );
           r.object->notify( "x" );
           lists( w( r, 3 ), y );
        },
        { 0, 1, 0, 1, 2, 3, 4, 2, 4, 0, 1, 2, 4 } },
      { "many watchers, a late one narrows", 70, {}, 0, [ & ]( Run & r ) { lists( w( r, 68 ), y ); },
        twice( without( all70, { 68 } ), without( all70, { 68 } ) ) },
      { "many watchers, the first list y, a late one widens", 70, { 0, 1, 2, 3, 4, 5, 66 }, 6,
        [ & ]( Run & r ) { lists( w( r, 66 ), both ); },
        twice( without( all70, { 0, 1, 2, 3, 4, 5 } ), without( all70, { 0, 1, 2, 3, 4, 5 } ) ) },
      { "the last that wants it widens a later one", 6, { 4, 5 }, 3, [ & ]( Run & r ) { lists( w( r, 5 ), both ); },
        { 0, 1, 2, 3, 5, 0, 1, 2, 3, 5 } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      Run r;
      for ( int i = 0; i < c.watchers; ++i ) {
         auto l = std::make_unique< Listener >();
         l->id = i;
         l->run = &r;
         bool const listsY = std::find( c.listingY.begin(), c.listingY.end(), i ) != c.listingY.end();
         lists( *l, listsY ? y : x );
         if ( i == c.acting ) l->once = c.does;
         l->notifierIs( r.object.ptr() );
         r.watchers.push_back( std::move( l ) );
      }
      r.object->notify( "x" );
      r.object->notify( "x" );
      EXPECT_EQ( r.heard, c.heard );
      for ( auto & l : r.watchers ) l->notifierIs( nullptr );
   }
}

// A watcher lists any number of names, fewer or more than before, or the
// same list again (the same names in other storage too), and hears what
// its latest list names; an empty list hears everything.
TEST( Platform, WatcherHearsWhatItsLatestListNames ) {
   std::vector< std::string > const names{ "a", "bb", "ccc", "dddd", "eeeeeeeee", "f", "g" };
   std::deque< std::string > copies;  // the same names in storage of their own, kept for the watcher
   struct Step {
      std::vector< int > listed;  // indices in names
      bool copied;
      std::vector< std::string > heard;
   };
   Step const steps[] = {
      { { 0 }, false, { "a" } },
      { { 0 }, true, { "a" } },
      { { 0, 1, 2, 3, 4 }, false, { "a", "bb", "ccc", "dddd", "eeeeeeeee" } },
      { { 0, 1, 2, 3, 4 }, true, { "a", "bb", "ccc", "dddd", "eeeeeeeee" } },
      { { 1, 2 }, false, { "bb", "ccc" } },
      { { 2, 1 }, false, { "bb", "ccc" } },
      { { 0, 1, 2, 3, 4, 5 }, true, { "a", "bb", "ccc", "dddd", "eeeeeeeee", "f" } },
      { { 2, 3, 4, 5 }, false, { "ccc", "dddd", "eeeeeeeee", "f" } },
      { {}, false, { "a", "bb", "ccc", "dddd", "eeeeeeeee", "f", "g" } },
      { { 6 }, true, { "g" } },
   };
   auto g = Vyr::make< Zumb::GenerationEntity >( "g" );
   Watcher w;
   w.notifierIs( g.ptr() );
   for ( auto const & step : steps ) {
      std::vector< std::string_view > l;
      for ( int i : step.listed ) {
         if ( step.copied ) copies.push_back( names[ i ] );
         l.push_back( step.copied ? std::string_view( copies.back() ) : std::string_view( names[ i ] ) );
      }
      switch ( l.size() ) {
       case 0: w.attributesOfInterestIs( {} ); break;
       case 1: w.attributesOfInterestIs( { l[ 0 ] } ); break;
       case 2: w.attributesOfInterestIs( { l[ 0 ], l[ 1 ] } ); break;
       case 4: w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ] } ); break;
       case 5: w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ] } ); break;
       case 6: w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ] } ); break;
       default: FAIL() << "no case for " << l.size() << " names";
      }
      w.seen.clear();
      for ( std::string const & n : names ) g->notify( n );
      EXPECT_EQ( w.seen, step.heard ) << "after listing " << l.size() << " names";
   }
   w.notifierIs( nullptr );
}

// Eight names for watchers to list, and the bits they cover between them.
std::vector< std::string > listedNames( std::uint64_t & covered ) {
   std::vector< std::string > listed;
   for ( int i = 0; i < 8; ++i ) {
      listed.push_back( "listed" + std::to_string( i ) );
      covered |= Vyr::PtrInterface::attrBits( listed.back() );
   }
   return listed;
}

// A name whose bits the object's watchers cover between them, but that none
// of them lists, reaches nobody however often it changes; and it reaches a
// watcher as soon as one lists it: one that widens its interest after such
// a stretch, one that joins, one that listed it while its notification was
// off and switches it on, and the same watchers on an object made anew.
TEST( Platform, NameNobodyListedReachesTheFirstWatcherThatListsIt ) {
   std::uint64_t covered = 0;
   std::vector< std::string > const listed = listedNames( covered );
   std::string unlisted;
   for ( int i = 0; unlisted.empty() && i < 100000; ++i ) {
      std::string const n = "unlisted" + std::to_string( i );
      if ( ( Vyr::PtrInterface::attrBits( n ) & covered ) == Vyr::PtrInterface::attrBits( n ) ) unlisted = n;
   }
   ASSERT_FALSE( unlisted.empty() );
   std::string_view const y = unlisted;
   auto const lists = [ & ]( Watcher & w, bool withY ) {
      std::vector< std::string_view > const l( listed.begin(), listed.end() );
      if ( withY ) w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ], y } );
      else w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ] } );
   };
   auto g = Vyr::make< Zumb::GenerationEntity >( "g" );
   Watcher a, b;
   std::array< Watcher, 3 > others;  // enough watchers that a walk over them is worth sparing
   lists( a, false );
   a.notifierIs( g.ptr() );
   for ( Watcher & o : others ) {
      lists( o, false );
      o.notifierIs( g.ptr() );
   }
   auto const stretch = [ & ] {
      for ( int i = 0; i < 3; ++i ) g->notify( y );
   };
   stretch();
   EXPECT_TRUE( a.seen.empty() );
   lists( a, true );  // widened after the stretch
   g->notify( y );
   EXPECT_EQ( a.seen, std::vector< std::string >{ unlisted } );
   lists( a, false );
   stretch();
   b.attributesOfInterestIs( { y } );
   b.notifierIs( g.ptr() );  // joins after the stretch
   g->notify( y );
   EXPECT_EQ( b.seen, std::vector< std::string >{ unlisted } );
   b.hasNotificationActiveIs( false );
   stretch();  // heard by nobody, but b still lists it
   b.hasNotificationActiveIs( true );
   g->notify( y );
   EXPECT_EQ( b.seen, ( std::vector< std::string >{ unlisted, unlisted } ) );
   b.notifierIs( nullptr );
   stretch();
   a.notifierIs( nullptr );
   for ( Watcher & o : others ) o.notifierIs( nullptr );
   g = nullptr;
   g = Vyr::make< Zumb::GenerationEntity >( "g" );  // made anew, perhaps in the same place
   a.notifierIs( g.ptr() );
   for ( Watcher & o : others ) o.notifierIs( g.ptr() );
   b.notifierIs( g.ptr() );
   g->notify( y );
   EXPECT_EQ( b.seen, ( std::vector< std::string >{ unlisted, unlisted, unlisted } ) );
   EXPECT_EQ( a.seen, std::vector< std::string >{ unlisted } );
   for ( Watcher & o : others ) {
      EXPECT_TRUE( o.seen.empty() );
      o.notifierIs( nullptr );
   }
   a.notifierIs( nullptr );
   b.notifierIs( nullptr );
}

// The same over many objects, each with watchers whose names' bits cover
// several names none of them lists, more objects and more such names than
// are worth remembering: a change of such a name reaches exactly the
// watchers that list it, whatever was noted of other objects in between,
// after some watchers widen their interest, on objects made anew in the
// place of ones that went, and after the watchers narrow it again.
TEST( Platform, NamesNobodyListedOnManyObjectsReachExactlyTheirListeners ) {
   std::uint64_t covered = 0;
   std::vector< std::string > const listed = listedNames( covered );
   std::vector< std::string > unlisted;
   for ( int i = 0; unlisted.size() < 6 && i < 1000000; ++i ) {
      std::string const n = "unlisted" + std::to_string( i );
      if ( ( Vyr::PtrInterface::attrBits( n ) & covered ) == Vyr::PtrInterface::attrBits( n ) ) unlisted.push_back( n );
   }
   ASSERT_EQ( unlisted.size(), 6u );
   std::vector< std::string_view > const l( listed.begin(), listed.end() );
   auto const lists = [ & ]( Watcher & w, std::string_view const * extra ) {
      if ( extra ) w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ], *extra } );
      else w.attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ] } );
   };
   constexpr int objects = 3000;
   constexpr int watchers = 4;
   std::vector< Vyr::Ptr< Zumb::GenerationEntity > > g( objects );
   std::vector< std::unique_ptr< std::array< Watcher, watchers > > > w( objects );
   std::vector< std::string_view > extra( objects );  // the name the widened watcher lists
   for ( int i = 0; i < objects; ++i ) {
      g[ i ] = Vyr::make< Zumb::GenerationEntity >( "g" + std::to_string( i ) );
      w[ i ] = std::make_unique< std::array< Watcher, watchers > >();
      for ( Watcher & x : *w[ i ] ) {
         lists( x, nullptr );
         x.notifierIs( g[ i ].ptr() );
      }
   }
   auto const widened = [ & ]( int i ) { return extra[ i ].empty() ? -1 : i % watchers; };
   // Every unlisted name changes twice on every object, an object after
   // the other, the names in turn forwards and backwards from one round to
   // the next (what a round notes last of an object is what the next looks
   // at first); then each watcher must have heard its extra name twice, and
   // nothing else.
   int rounds = 0;
   auto const round = [ & ]( char const * when ) {
      bool const backwards = rounds++ % 2 == 1;
      for ( int i = 0; i < objects; ++i ) {
         for ( std::size_t k = 0; k < unlisted.size(); ++k ) {
            std::string const & y = unlisted[ backwards ? unlisted.size() - 1 - k : k ];
            g[ i ]->notify( y );
            g[ i ]->notify( y );
         }
      }
      int wrong = 0;
      for ( int i = 0; i < objects; ++i ) {
         for ( int k = 0; k < watchers; ++k ) {
            std::vector< std::string > expected;
            if ( k == widened( i ) ) expected.assign( 2, std::string( extra[ i ] ) );
            std::vector< std::string > & seen = ( *w[ i ] )[ k ].seen;
            if ( seen != expected && wrong++ == 0 ) {
               ADD_FAILURE() << when << ": object " << i << " watcher " << k << " heard " << seen.size();
            }
            seen.clear();
         }
      }
      EXPECT_EQ( wrong, 0 ) << when;
   };
   round( "nobody listing" );
   for ( int i = 0; i < objects; i += 5 ) {
      extra[ i ] = unlisted[ ( i / 5 ) % unlisted.size() ];
      lists( ( *w[ i ] )[ widened( i ) ], &extra[ i ] );
   }
   round( "some widened" );
   for ( int i = 0; i < objects; i += 3 ) {
      for ( Watcher & x : *w[ i ] ) x.notifierIs( nullptr );
      g[ i ] = nullptr;
      g[ i ] = Vyr::make< Zumb::GenerationEntity >( "g" + std::to_string( i ) );  // perhaps in the same place
      for ( Watcher & x : *w[ i ] ) x.notifierIs( g[ i ].ptr() );
   }
   round( "made anew" );
   for ( int i = 0; i < objects; i += 5 ) {
      lists( ( *w[ i ] )[ widened( i ) ], nullptr );
      extra[ i ] = {};
   }
   round( "narrowed again" );
   for ( int i = 0; i < objects; ++i ) {
      for ( Watcher & x : *w[ i ] ) x.notifierIs( nullptr );
   }
}

// Names nobody lists, more of them than are worth remembering, each met
// first on an object one of whose watchers lists the name met just before
// it (on the object before): that name, changed right after, still reaches
// its watcher, and the other watchers hear nothing, the first time and
// every time after; and the objects are counted as they come and go.
TEST( Platform, ANameNobodyListedIsNotedAsItselfHoweverManyNamesCameBefore ) {
   std::uint64_t covered = 0;
   std::vector< std::string > const listed = listedNames( covered );
   constexpr std::size_t objects = 300;
   std::vector< std::string > names;  // names[ k ] listed on object k, names[ k + 1 ] by nobody there
   for ( int i = 0; names.size() < objects + 1 && i < 10000000; ++i ) {
      std::string const n = "metFirst" + std::to_string( i );
      if ( ( Vyr::PtrInterface::attrBits( n ) & covered ) == Vyr::PtrInterface::attrBits( n ) ) names.push_back( n );
   }
   ASSERT_EQ( names.size(), objects + 1 );
   std::vector< std::string_view > const l( listed.begin(), listed.end() );
   auto const live = Vyr::liveObjectCount();
   constexpr int watchers = 4;
   std::vector< Vyr::Ptr< Zumb::GenerationEntity > > g( objects );
   std::vector< std::unique_ptr< std::array< Watcher, watchers > > > w( objects );
   for ( std::size_t k = 0; k < objects; ++k ) {
      g[ k ] = Vyr::make< Zumb::GenerationEntity >( "g" + std::to_string( k ) );
      w[ k ] = std::make_unique< std::array< Watcher, watchers > >();
      std::string_view const y = names[ k ];
      ( *w[ k ] )[ 0 ].attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ], y } );
      for ( int i = 1; i < watchers; ++i ) {
         ( *w[ k ] )[ i ].attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ] } );
      }
      for ( Watcher & x : *w[ k ] ) x.notifierIs( g[ k ].ptr() );
   }
   for ( char const * when : { "met first", "met again" } ) {
      int wrong = 0;
      for ( std::size_t k = 0; k < objects; ++k ) {
         g[ k ]->notify( names[ k + 1 ] );
         g[ k ]->notify( names[ k + 1 ] );
         g[ k ]->notify( names[ k ] );
         for ( int i = 0; i < watchers; ++i ) {
            std::vector< std::string > & seen = ( *w[ k ] )[ i ].seen;
            std::vector< std::string > const expected = i == 0 ? std::vector< std::string >{ names[ k ] }
                                                               : std::vector< std::string >{};
            if ( seen != expected && wrong++ == 0 ) {
               ADD_FAILURE() << when << ": object " << k << " watcher " << i << " heard " << seen.size();
            }
            seen.clear();
         }
      }
      EXPECT_EQ( wrong, 0 ) << when;
   }
   for ( std::size_t k = 0; k < objects; ++k ) {
      for ( Watcher & x : *w[ k ] ) x.notifierIs( nullptr );
   }
   EXPECT_EQ( Vyr::liveObjectCount(), live + std::int64_t( objects ) );
   g.clear();
   EXPECT_EQ( Vyr::liveObjectCount(), live ) << "every object made has gone";
}

// Two names of the same bits, one the other with more after it: when
// nobody lists one, a change of the other still reaches the watcher that
// lists it, the longer listed or the shorter.
TEST( Platform, ANameNobodyListedDoesNotStandForOneItBeginsWithOrThatBeginsWithIt ) {
   std::string shorter, longer;
   for ( int i = 0; shorter.empty() && i < 10000000; ++i ) {
      std::string const s = "prefix" + std::to_string( i );
      if ( Vyr::PtrInterface::attrBits( s ) == Vyr::PtrInterface::attrBits( s + "Tail" ) ) shorter = s;
   }
   ASSERT_FALSE( shorter.empty() );
   longer = shorter + "Tail";
   std::uint64_t covered = 0;
   std::vector< std::string > const listed = listedNames( covered );
   std::vector< std::string_view > const l( listed.begin(), listed.end() );
   struct Case {
      std::string unlisted, heard;
   };
   for ( Case const & c : { Case{ longer, shorter }, Case{ shorter, longer } } ) {
      SCOPED_TRACE( c.heard );
      auto g = Vyr::make< Zumb::GenerationEntity >( "g" );
      std::array< Watcher, 4 > w;
      std::string_view const y = c.heard;
      w[ 0 ].attributesOfInterestIs( { y } );
      for ( int i = 1; i < 4; ++i ) w[ i ].attributesOfInterestIs( { l[ 0 ], l[ 1 ], l[ 2 ], l[ 3 ], l[ 4 ], l[ 5 ], l[ 6 ], l[ 7 ] } );
      for ( Watcher & x : w ) x.notifierIs( g.ptr() );
      for ( int i = 0; i < 3; ++i ) g->notify( c.unlisted );
      g->notify( c.heard );
      EXPECT_EQ( w[ 0 ].seen, std::vector< std::string >{ c.heard } );
      for ( int i = 1; i < 4; ++i ) EXPECT_TRUE( w[ i ].seen.empty() ) << i;
      for ( Watcher & x : w ) x.notifierIs( nullptr );
   }
}

// A trace evaluates its arguments only when its level is on, and then once
// for its line; a trace that is off evaluates nothing.
TEST( Platform, ATraceEvaluatesItsArgumentsOnlyWhenItsLevelIsOn ) {
   auto & sink = Vyr::TraceSink::instance();
   sink.capture( true );
   sink.clearCaptured();
   sink.levelIs( "PlatformTrace", 3 );
   Vyr::TraceHandle const h( "PlatformTrace" );
   int evaluated = 0;
   auto const argument = [ & ] { return ++evaluated; };
   for ( int level : { 9, 4, 3, 0 } ) VTRACE( h, level, "level {} argument {}", level, argument() );
   EXPECT_EQ( evaluated, 2 );
   EXPECT_EQ( sink.captured(),
              ( std::vector< std::string >{ "PlatformTrace 3 level 3 argument 1", "PlatformTrace 0 level 0 argument 2" } ) );
   sink.levelIs( "PlatformTrace", -1 );
   VTRACE( h, 0, "level {} argument {}", 0, argument() );
   EXPECT_EQ( evaluated, 2 ) << "off altogether";
   EXPECT_EQ( sink.captured().size(), 2u );
   sink.clearLevels();
   sink.clearCaptured();
   sink.capture( false );
}

TEST( Platform, ReflectionByName ) {
   auto cfg = Vyr::TypeRegistry::instance().create( "Agent::StartupModeConfig", Vyr::Args( { std::string( "m" ) } ) );
   ASSERT_TRUE( cfg );
   EXPECT_TRUE( Vyr::attributeSet( *cfg, "startupComplete", true ) );
   EXPECT_EQ( std::get< bool >( *Vyr::attributeGet( *cfg, "startupComplete" ) ), true );
   EXPECT_FALSE( Vyr::attributeSet( *cfg, "startupComplete", std::string( "x" ) ) );
   EXPECT_FALSE( Vyr::attributeGet( *cfg, "nope" ) );
   auto st = Vyr::make< Agent::StartupModeStatus >( "s" );
   EXPECT_FALSE( Vyr::attributeSet( *st, "startupMode", std::int64_t( 300 ) ) );  // refused, not truncated
   EXPECT_EQ( st->startupMode(), 0 );
}

// A directory keeps the entry it found last for the next look-up of the
// same name: every change of its entries must make the next look-up see the
// change, whatever was looked up before it.
TEST( Platform, DirectoryLookUpSeesEveryChangeAfterARepeatedName ) {
   using Step = std::function< void( Vyr::Dir &, std::map< std::string, Vyr::Ptr< Vyr::Entity > > & ) >;
   auto const add = []( std::string name, std::string tag ) {
      return Step( [ name, tag ]( Vyr::Dir & d, auto & model ) {
         auto e = Vyr::make< Vyr::Dir >( name );
         e->createEntity( "Vyr::Dir", tag );  // tells the instances apart
         d.entityIs( e );
         model[ name ] = e;
      } );
   };
   auto const del = []( std::string name ) {
      return Step( [ name ]( Vyr::Dir & d, auto & model ) {
         d.entityDel( name );
         model.erase( name );
      } );
   };
   auto const create = []( std::string name ) {
      return Step( [ name ]( Vyr::Dir & d, auto & model ) { model[ name ] = d.createEntity( "Vyr::Dir", name ); } );
   };
   struct Case {
      char const * name;
      std::vector< Step > steps;
   };
   std::vector< Case > const cases = {
      { "removed", { add( "Ethernet1", "a" ), del( "Ethernet1" ) } },
      { "replaced by another of the same name", { add( "Ethernet1", "a" ), add( "Ethernet1", "b" ) } },
      { "removed and added again", { add( "Ethernet1", "a" ), del( "Ethernet1" ), add( "Ethernet1", "c" ) } },
      { "another name of the same length added before it",
        { add( "Ethernet2", "a" ), add( "Ethernet1", "b" ) } },
      { "names of every length class",
        { add( "e", "a" ), add( "Ethernet", "b" ), add( "Ethernet1/1/1/1/", "c" ), add( "Ethernet1/1/1/1/2", "d" ),
          add( "Ethernet1/1/1/1/3", "e" ) } },
      { "created", { create( "Ethernet1" ), del( "Ethernet1" ), create( "Ethernet1" ) } },
      { "long names alike at both ends",
        { add( "Ethernet-abcdefg-0000000", "a" ), add( "Ethernet-abcdefh-0000000", "b" ),
          del( "Ethernet-abcdefg-0000000" ) } },
   };
   std::vector< std::string > const asked = { "Ethernet1", "Ethernet2", "Ethernet3", "e",          "f",
                                              "Ethernet",  "Ethernet1/1/1/1/", "Ethernet1/1/1/1/2",
                                              "Ethernet1/1/1/1/3", "Ethernet-abcdefg-0000000",
                                              "Ethernet-abcdefh-0000000", "" };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto dir = Vyr::make< Vyr::Dir >( "d" );
      std::map< std::string, Vyr::Ptr< Vyr::Entity > > model;
      auto const check = [ & ] {
         // Each name twice in a row (the second from the kept entry), and
         // every name after every other.
         for ( auto const & a : asked ) {
            for ( auto const & b : asked ) {
               for ( auto const & n : { a, a, b } ) {
                  auto const it = model.find( n );
                  EXPECT_EQ( dir->entityPtr( n ).ptr(), it == model.end() ? nullptr : it->second.ptr() ) << n;
               }
            }
         }
      };
      check();
      for ( auto const & step : c.steps ) {
         for ( auto const & n : asked ) dir->entityPtr( n );  // something kept before every change
         step( *dir, model );
         check();
      }
   }
}

TEST( Platform, VirtualTimeRunsDeadlinesInOrder ) {
   Vyr::EventLoop loop;
   std::vector< int > order;
   loop.schedule( 2.0, [ & ] { order.push_back( 2 ); } );
   loop.schedule( 1.0, [ & ] { order.push_back( 1 ); } );
   auto id = loop.schedule( 1.5, [ & ] { order.push_back( 9 ); } );
   loop.schedule( 1.0, [ & ] { order.push_back( 11 ); } );
   loop.cancel( id );
   loop.runUntil( 10.0 );
   EXPECT_EQ( order, ( std::vector< int >{ 1, 11, 2 } ) );
   EXPECT_DOUBLE_EQ( loop.now(), 10.0 );
}

// The first deadline an event of a firing arms takes the fired one's place
// in the heap: what else the event does around that arming must leave the
// order by time, then arming, as if the fired one had gone first.
TEST( Platform, ArmingFromInsideAFiringKeepsTheOrder ) {
   using Log = std::vector< std::string >;
   struct Case {
      char const * name;
      // Arms "b" at 2, "c" at 3 and "d" at 3, then "a" at 1, whose event
      // is this; ids: those of b, c and d.
      std::function< void( Vyr::EventLoop &, Log &, std::vector< Vyr::EventLoop::TimerId > & ) > inA;
      Log fired;
   };
   auto const mark = []( Log & log, std::string what ) { return [ &log, what ] { log.push_back( what ); }; };
   std::vector< Case > const cases = {
      { "nothing", []( auto &, auto &, auto & ) {}, { "a", "b", "c", "d" } },
      { "the same deadline twice",
        [ & ]( auto & loop, auto & log, auto & ) {
           loop.schedule( 3.0, mark( log, "x" ) );
           loop.schedule( 3.0, mark( log, "y" ) );
        },
        { "a", "b", "c", "d", "x", "y" } },
      { "now, after the deadlines already due now",
        [ & ]( auto & loop, auto & log, auto & ) {
           loop.schedule( 1.0, mark( log, "a2" ) );
           loop.schedule( 0.5, mark( log, "past" ) );
        },
        { "a", "a2", "past", "b", "c", "d" } },
      { "later than every other: moves down",
        [ & ]( auto & loop, auto & log, auto & ) { loop.schedule( 9.0, mark( log, "late" ) ); },
        { "a", "b", "c", "d", "late" } },
      { "another re-armed earlier, then one armed",
        [ & ]( auto & loop, auto & log, auto & ids ) {
           EXPECT_TRUE( loop.reschedule( ids[ 2 ], 1.5 ) );
           loop.schedule( 1.5, mark( log, "x" ) );
        },
        { "a", "d", "x", "b", "c" } },
      { "one armed, then another re-armed earlier",
        [ & ]( auto & loop, auto & log, auto & ids ) {
           loop.schedule( 1.5, mark( log, "x" ) );
           EXPECT_TRUE( loop.reschedule( ids[ 2 ], 1.5 ) );
        },
        { "a", "x", "d", "b", "c" } },
      { "another cancelled, then one armed",
        [ & ]( auto & loop, auto & log, auto & ids ) {
           loop.cancel( ids[ 0 ] );
           loop.schedule( 2.0, mark( log, "x" ) );
        },
        { "a", "x", "c", "d" } },
      { "one armed, then another cancelled",
        [ & ]( auto & loop, auto & log, auto & ids ) {
           loop.schedule( 3.0, mark( log, "x" ) );
           loop.cancel( ids[ 1 ] );
        },
        { "a", "b", "d", "x" } },
      { "its own id cancelled and re-armed: names nothing",
        [ & ]( auto & loop, auto & log, auto & ids ) {
           loop.cancel( ids[ 3 ] );
           EXPECT_FALSE( loop.reschedule( ids[ 3 ], 0.0 ) );
           loop.schedule( 2.5, mark( log, "x" ) );
        },
        { "a", "b", "x", "c", "d" } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      Vyr::EventLoop loop;
      Log log;
      std::vector< Vyr::EventLoop::TimerId > ids;
      ids.push_back( loop.schedule( 2.0, mark( log, "b" ) ) );
      ids.push_back( loop.schedule( 3.0, mark( log, "c" ) ) );
      ids.push_back( loop.schedule( 3.0, mark( log, "d" ) ) );
      ids.push_back( loop.schedule( 1.0, [ & ] {
         log.push_back( "a" );
         c.inA( loop, log, ids );
      } ) );
      loop.runUntil( 10.0 );
      EXPECT_EQ( log, c.fired );
      EXPECT_EQ( loop.timersArmed(), 0u );
   }
}

// A clock reactor whose deadline passes while its notification is off keeps
// it: it fires once, from the loop, when notification is back on. Re-arming
// or disarming it meanwhile replaces it; marking the reactor a zombie drops
// it; off and on again before the deadline changes nothing.
TEST( Platform, ClockDeadlineMissedWhileNotificationIsOffFiresWhenItIsBackOn ) {
   struct Owner {
      std::vector< Vyr::Seconds > fired;
      void onTime() { fired.push_back( Vyr::System::currentTime() ); }
   };
   struct Case {
      char const * what;
      std::function< void( Vyr::Clock::NotifieeConst & ) > whileOff;  // at 2 s, deadline passed
      Vyr::Seconds onAt;
      std::vector< Vyr::Seconds > fired;
   };
   Case const cases[] = {
      { "left alone", []( auto & ) {}, 3.0, { 3.0 } },
      { "re-armed later", []( auto & r ) { r.timeMinIs( 5.0 ); }, 3.0, { 5.0 } },
      { "re-armed, passed too", []( auto & r ) { r.timeMinIs( 2.5 ); }, 3.0, { 3.0 } },
      { "disarmed", []( auto & r ) { r.timeMinIs( Vyr::never ); }, 3.0, {} },
      { "marked a zombie", []( auto & r ) { r.isZombieIs( true ); }, 3.0, {} },
      { "back on before the deadline", []( auto & ) {}, 0.8, { 1.0 } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      Vyr::EventLoop loop;
      Owner owner;
      Vyr::ClockReactor< Owner > r( Vyr::Ptr< Vyr::Clock const >(), &owner, &Owner::onTime );
      r.timeMinIs( 1.0 );
      loop.runUntil( 0.5 );
      r.hasNotificationActiveIs( false );
      if ( c.onAt < 1.0 ) {
         loop.runUntil( c.onAt );
      } else {
         loop.runUntil( 2.0 );
         EXPECT_TRUE( owner.fired.empty() );
         EXPECT_DOUBLE_EQ( r.timeMin(), 1.0 ) << "still armed";
         c.whileOff( r );
         loop.runUntil( c.onAt );
         EXPECT_TRUE( owner.fired.empty() );
      }
      r.hasNotificationActiveIs( true );
      EXPECT_TRUE( owner.fired.empty() ) << "never inside the switch";
      loop.runUntil( 10.0 );
      EXPECT_EQ( owner.fired, c.fired );
      EXPECT_EQ( r.timeMin(), Vyr::never );
   }
}

// Deadlines fire by time and, for equal times, in the order they were armed
// (a re-armed clock reactor counts as armed at its re-arming), whatever mix
// of arming, re-arming from inside and outside a firing, disarming and
// cancelling (stale ids included) came before. A reference queue keyed by
// (time, arming number) follows every step; each firing must be its front.
// Few machines, enough for a heap of several levels, and enough for one
// of many more.
class DeadlineOrder : public ::testing::TestWithParam< int > {};
INSTANTIATE_TEST_SUITE_P( Platform, DeadlineOrder, ::testing::Values( 24, 400, 3000 ) );
TEST_P( DeadlineOrder, FireByTimeThenArmingOrderThroughReArmsAndCancels ) {
   struct Reference {
      std::map< std::pair< Vyr::Seconds, std::uint64_t >, int > queue;
      std::map< int, std::pair< Vyr::Seconds, std::uint64_t > > armed;
      std::uint64_t arming = 0;
      std::vector< int > fired;
      void disarm( int who ) {
         auto it = armed.find( who );
         if ( it == armed.end() ) return;
         queue.erase( it->second );
         armed.erase( it );
      }
      void arm( int who, Vyr::Seconds at ) {
         disarm( who );
         auto const key = std::make_pair( std::max( at, Vyr::System::currentTime() ), ++arming );
         queue[ key ] = who;
         armed[ who ] = key;
      }
      void fire( int who ) {
         ASSERT_FALSE( queue.empty() ) << who << " fired with nothing armed";
         EXPECT_EQ( queue.begin()->second, who ) << "at " << Vyr::System::currentTime();
         EXPECT_DOUBLE_EQ( queue.begin()->first.first, Vyr::System::currentTime() );
         disarm( who );
         fired.push_back( who );
      }
   };
   struct Machine {
      int id = 0;
      Reference * ref = nullptr;
      Vyr::ClockReactor< Machine > * clock = nullptr;
      unsigned firings = 0;
      void onTime() {
         ref->fire( id );
         // Some re-arm themselves from inside the firing, as a poll does.
         if ( id % 3 == 0 && ++firings < 6 ) {
            Vyr::Seconds const at = Vyr::System::currentTime() + 0.5 * ( id % 4 );
            ref->arm( id, at );
            clock->timeMinIs( at );
         }
      }
   };
   Vyr::EventLoop loop;
   Reference ref;
   int const machines = GetParam();
   std::vector< Machine > owners( machines );
   std::vector< std::unique_ptr< Vyr::ClockReactor< Machine > > > clocks;
   for ( int i = 0; i < machines; ++i ) {
      owners[ i ].id = i;
      owners[ i ].ref = &ref;
      clocks.push_back( std::make_unique< Vyr::ClockReactor< Machine > >( Vyr::Ptr< Vyr::Clock const >(), &owners[ i ], &Machine::onTime ) );
      owners[ i ].clock = clocks.back().get();
   }
   // Loop timers by reference id, numbered after the machines' (from 1000).
   int const firstRaw = std::max( 1000, machines );
   std::map< int, Vyr::EventLoop::TimerId > raw;
   std::vector< Vyr::EventLoop::TimerId > spent;  // ids fired or cancelled
   std::uint32_t rng = 12345;
   auto next = [ & ]( std::uint32_t n ) {
      rng = rng * 1103515245u + 12345u;
      return ( rng >> 16 ) % n;
   };
   for ( int step = 0; step < 3000; ++step ) {
      Vyr::Seconds const now = loop.now();
      // Coarse deadlines, so that many fall on the same time; some in the past.
      Vyr::Seconds const at = now + 0.25 * ( static_cast< int >( next( 9 ) ) - 1 );
      switch ( next( 6 ) ) {
       case 0:
       case 1: {  // arm or re-arm a reactor
         int const who = static_cast< int >( next( machines ) );
         ref.arm( who, at );
         clocks[ who ]->timeMinIs( at );
         break;
       }
       case 2: {  // disarm a reactor
         int const who = static_cast< int >( next( machines ) );
         ref.disarm( who );
         clocks[ who ]->timeMinIs( Vyr::never );
         break;
       }
       case 3: {  // a loop timer
         int const who = firstRaw + step;
         ref.arm( who, at );
         raw[ who ] = loop.schedule( at, [ &, who ] {
            spent.push_back( raw[ who ] );
            raw.erase( who );
            ref.fire( who );
         } );
         break;
       }
       case 4: {  // cancel a loop timer, or an id already spent
         if ( !spent.empty() && next( 2 ) == 0 ) {
            loop.cancel( spent[ next( static_cast< std::uint32_t >( spent.size() ) ) ] );
         } else if ( !raw.empty() ) {
            auto it = std::next( raw.begin(), next( static_cast< std::uint32_t >( raw.size() ) ) );
            loop.cancel( it->second );
            spent.push_back( it->second );
            ref.disarm( it->first );
            raw.erase( it );
         }
         break;
       }
       default: loop.runUntil( now + 0.25 * next( 4 ) ); break;
      }
      ASSERT_EQ( loop.timersArmed(), ref.queue.size() ) << "step " << step;
      if ( ::testing::Test::HasFailure() ) return;
   }
   loop.runUntil( loop.now() + 100 );
   EXPECT_TRUE( ref.queue.empty() );
   EXPECT_EQ( loop.timersArmed(), 0u );
   EXPECT_GT( ref.fired.size(), 500u );
}

// Burns a little CPU so that a side's share is measurably above zero: 2 ms
// of it as the accounting sees it, and until the sampler found the side
// running a hundred times (so that its share rests on samples, however late
// the sampler started on a loaded machine).
void spin() {
   auto const side = Vyr::currentExecSide();
   std::uint64_t const samples = Vyr::sideSampleCount();
   double const until = Vyr::sideCpuTime( side ) + 0.002;
   while ( Vyr::sideCpuTime( side ) < until || Vyr::sideSampleCount() < samples + 100 ) {
   }
}

// Every event runs as the side that queued it, a scope switches sides and
// back, and the CPU time of each goes to the side that ran: what an agent
// scope queues from inside a simulator event is the agent's.
TEST( Platform, EventsRunAsTheSideThatQueuedThemAndCpuGoesToTheSideThatRan ) {
   Vyr::EventLoop loop;
   Vyr::sideAccountingIs( true );
   Vyr::sideCpuTimeDelAll();
   std::vector< std::string > ran;
   auto record = [ & ]( char const * what ) {
      ran.push_back( std::string( what ) + ":" + Vyr::execSideName( Vyr::currentExecSide() ) );
   };
   {
      Vyr::SideScope sim( Vyr::ExecSide::simulator );
      loop.schedule( 1.0, [ & ] {
         record( "simTimer" );
         spin();
         Vyr::SideScope agent( Vyr::ExecSide::agent );
         loop.post( [ & ] {
            record( "agentPost" );
            spin();
         } );
      } );
   }
   loop.post( [ & ] { record( "hostPost" ); } );
   EXPECT_EQ( Vyr::currentExecSide(), Vyr::ExecSide::host );
   loop.runUntil( 2.0 );
   Vyr::sideAccountingIs( false );
   EXPECT_EQ( ran, ( std::vector< std::string >{ "hostPost:host", "simTimer:simulator",
                                                 "agentPost:agent" } ) );
   EXPECT_GE( Vyr::sideCpuTime( Vyr::ExecSide::simulator ), 0.0005 );
   EXPECT_GE( Vyr::sideCpuTime( Vyr::ExecSide::agent ), 0.0005 );
   // Counting stopped with accounting: nothing more is charged.
   double const agent = Vyr::sideCpuTime( Vyr::ExecSide::agent );
   {
      Vyr::SideScope a( Vyr::ExecSide::agent );
      for ( volatile int i = 0; i < 100000; ) i = i + 1;
   }
   EXPECT_EQ( Vyr::sideCpuTime( Vyr::ExecSide::agent ), agent );
   Vyr::sideCpuTimeDelAll();
}

// Records when it is freed.
struct Parked : Vyr::PtrInterface {
   Parked( std::vector< std::string > & log, std::string name, Vyr::Ptr< Parked > next = {} )
         : log_( log ), name_( std::move( name ) ), next_( std::move( next ) ) {}
   ~Parked() override {
      log_.push_back( name_ );
      // Whatever this held goes the same way: parked, not freed under us.
      if ( next_ ) Vyr::deferredRelease( std::move( next_ ) );
   }
   std::vector< std::string > & log_;
   std::string name_;
   Vyr::Ptr< Parked > next_;
};

TEST( Platform, DeferredReleaseWaitsUntilTheEventHasReturned ) {
   Vyr::EventLoop loop;
   std::vector< std::string > freed;
   auto const before = Vyr::liveObjectCount();
   loop.post( [ & ] {
      Vyr::deferredRelease( Vyr::make< Parked >( freed, "a" ) );
      Vyr::deferredRelease( Vyr::make< Parked >( freed, "b", Vyr::make< Parked >( freed, "c" ) ) );
      EXPECT_EQ( Vyr::liveObjectCount(), before + 3 ) << "alive for the rest of the event";
      EXPECT_EQ( Vyr::deferredReleaseCount(), 2u );
      EXPECT_TRUE( freed.empty() );
   } );
   loop.post( [ & ] {
      EXPECT_EQ( freed, ( std::vector< std::string >{ "a", "b", "c" } ) )
         << "gone before the next event, in parking order, with what they parked";
   } );
   loop.runPending();
   EXPECT_EQ( Vyr::liveObjectCount(), before );
   EXPECT_EQ( Vyr::deferredReleaseCount(), 0u );

   // Parked outside any event: released when the loop next runs; a timer
   // event releases like posted work.
   freed.clear();
   Vyr::deferredRelease( Vyr::make< Parked >( freed, "outside" ) );
   EXPECT_TRUE( freed.empty() );
   loop.schedule( loop.now() + 1, [ & ] { Vyr::deferredRelease( Vyr::make< Parked >( freed, "timer" ) ); } );
   loop.schedule( loop.now() + 2, [ & ] { freed.push_back( "next" ); } );
   loop.runFor( 3 );
   EXPECT_EQ( freed, ( std::vector< std::string >{ "outside", "timer", "next" } ) );
   EXPECT_EQ( Vyr::liveObjectCount(), before );
}

// A step of the loop first tests whether anything is to be done; each kind
// of pending work must still be found by a step that otherwise has nothing
// due, and the clock must move only forwards and never to never.
TEST( Platform, StepFindsEveryKindOfPendingWorkAndMovesTheClockOnlyForwards ) {
   struct Case {
      char const * name;
      // Queues the work before the step from 1.0 to 1.5; returns nothing.
      void ( *queue )( Vyr::EventLoop &, std::vector< std::string > & );
      std::vector< std::string > ran;  // what the step ran, in order
      Vyr::Seconds last = 1.5;         // the clock once everything left has run
   };
   std::vector< Case > const cases = {
      { "nothing", []( Vyr::EventLoop &, std::vector< std::string > & ) {}, {} },
      { "parked outside any event",
        []( Vyr::EventLoop &, std::vector< std::string > & log ) {
           Vyr::deferredRelease( Vyr::make< Parked >( log, "parked" ) );
        },
        { "parked" } },
      { "parked, its release posts work",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           struct Posts : Vyr::PtrInterface {
              Posts( Vyr::EventLoop & l, std::vector< std::string > & g ) : loop( l ), log( g ) {}
              ~Posts() override {
                 auto & g = log;
                 log.push_back( "released" );
                 loop.post( [ &g ] { g.push_back( "posted" ); } );
              }
              Vyr::EventLoop & loop;
              std::vector< std::string > & log;
           };
           Vyr::deferredRelease( Vyr::make< Posts >( loop, log ) );
        },
        { "released", "posted" } },
      { "posted",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.post( [ &log ] { log.push_back( "posted" ); } );
        },
        { "posted" } },
      { "deadline exactly at the step's end",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 1.5, [ &log ] { log.push_back( "at end" ); } );
           loop.schedule( 1.5 + 1e-9, [ &log ] { log.push_back( "after end" ); } );
        },
        { "at end" },
        1.5 + 1e-9 },
      { "deadline already past",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 0.5, [ &log ] { log.push_back( "past" ); } );
        },
        { "past" } },
      { "nested step inside a firing",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 1.2, [ &loop, &log ] {
              log.push_back( "outer" );
              loop.schedule( 1.2, [ &log ] { log.push_back( "inner" ); } );
              loop.runUntil( 1.2 );  // nothing else due: the inner one, then back here
              log.push_back( "outer again" );
           } );
        },
        { "outer", "inner", "outer again" } },
      { "re-armed earlier after a step, from outside any event",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           auto const id = loop.schedule( 5.0, [ &log ] { log.push_back( "moved" ); } );
           loop.runUntil( 1.1 );
           EXPECT_TRUE( loop.reschedule( id, 1.3 ) );
        },
        { "moved" } },
      { "armed earlier after a step",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 5.0, [ &log ] { log.push_back( "late" ); } );
           loop.runUntil( 1.1 );
           loop.schedule( 1.4, [ &log ] { log.push_back( "early" ); } );
        },
        { "early" },
        5.0 },
      { "posted after a step",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 5.0, [ &log ] { log.push_back( "late" ); } );
           loop.runUntil( 1.1 );
           loop.post( [ &log ] { log.push_back( "posted" ); } );
        },
        { "posted" },
        5.0 },
      { "the earliest cancelled, a later one left",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           auto const id = loop.schedule( 1.2, [ &log ] { log.push_back( "cancelled" ); } );
           loop.schedule( 1.6, [ &log ] { log.push_back( "after" ); } );
           loop.cancel( id );
        },
        {},
        1.6 },
      { "armed from inside a firing, earlier than the rest",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 5.0, [ &log ] { log.push_back( "late" ); } );
           loop.schedule( 1.05, [ &loop, &log ] {
              log.push_back( "first" );
              loop.schedule( 1.2, [ &log ] { log.push_back( "second" ); } );
           } );
           loop.runUntil( 1.1 );
        },
        { "first", "second" },
        5.0 },
      { "a step from inside a firing, then an arming from the same event",
        []( Vyr::EventLoop & loop, std::vector< std::string > & log ) {
           loop.schedule( 5.0, [ &log ] { log.push_back( "late" ); } );
           loop.schedule( 1.05, [ &loop, &log ] {
              log.push_back( "outer" );
              loop.runUntil( 1.05 );  // nothing else due
              loop.schedule( 1.3, [ &log ] { log.push_back( "armed after the step" ); } );
           } );
           loop.runUntil( 1.1 );
        },
        { "outer", "armed after the step" },
        5.0 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      std::vector< std::string > log;
      auto const before = Vyr::liveObjectCount();
      {
         Vyr::EventLoop loop( false, 1.0 );
         c.queue( loop, log );
         loop.runUntil( 1.5 );
         EXPECT_EQ( log, c.ran );
         EXPECT_DOUBLE_EQ( loop.now(), 1.5 );
         EXPECT_EQ( Vyr::deferredReleaseCount(), 0u );
         log.clear();
         loop.runUntil( 1.0 );  // earlier: the clock stays
         EXPECT_DOUBLE_EQ( loop.now(), 1.5 );
         loop.runUntil( Vyr::never );  // runs what is left, the clock stays
         EXPECT_DOUBLE_EQ( loop.now(), c.last );
         EXPECT_EQ( loop.timersArmed(), 0u );
      }
      EXPECT_EQ( Vyr::liveObjectCount(), before );
   }
}

TEST( Platform, DeferredReleaseLeftoversGoWithTheLoopAndTheHookFreesAtOnce ) {
   std::vector< std::string > freed;
   auto const before = Vyr::liveObjectCount();
   {
      Vyr::EventLoop loop;
      Vyr::deferredRelease( Vyr::make< Parked >( freed, "left" ) );
      EXPECT_EQ( Vyr::liveObjectCount(), before + 1 );
   }
   EXPECT_EQ( freed, ( std::vector< std::string >{ "left" } ) );
   EXPECT_EQ( Vyr::liveObjectCount(), before );

   ASSERT_TRUE( Vyr::deferredReleaseEnabled() );
   Vyr::deferredReleaseEnabledIs( false );
   Vyr::deferredRelease( Vyr::make< Parked >( freed, "now" ) );
   Vyr::deferredReleaseEnabledIs( true );
   EXPECT_EQ( freed.back(), "now" );
   EXPECT_EQ( Vyr::liveObjectCount(), before );
}

} // namespace

namespace {

// A chain of n configurations, each the parent of the one before it; the
// last one's parent is the one at loopTo (none when loopTo is n). Only the
// one at modeAt carries a link mode of its own.
struct LinkModeChainCase {
   unsigned n, loopTo, modeAt;
   Interface::EthLinkMode want;
};

class LinkModeChain : public ::testing::TestWithParam< LinkModeChainCase > {};

TEST_P( LinkModeChain, FallsBackAlongParentsAndStopsOnALoop ) {
   auto const & c = GetParam();
   std::vector< Vyr::Ptr< Interface::EthPhyIntfConfig > > chain;
   for ( unsigned i = 0; i < c.n; ++i ) {
      chain.push_back( Vyr::make< Interface::EthPhyIntfConfig >( "Ethernet" + std::to_string( i ) ) );
   }
   for ( unsigned i = 0; i + 1 < c.n; ++i ) chain[ i ]->parentConfigIs( chain[ i + 1 ] );
   if ( c.loopTo < c.n ) chain.back()->parentConfigIs( chain[ c.loopTo ] );
   if ( c.modeAt < c.n ) chain[ c.modeAt ]->linkModeLocalIs( 12 );
   EXPECT_EQ( chain.front()->linkMode(), c.want );
   // The loop holds its members: open it so that they go.
   for ( auto & e : chain ) e->parentConfigIs( nullptr );
}

INSTANTIATE_TEST_SUITE_P(
   Platform, LinkModeChain,
   ::testing::Values( LinkModeChainCase{ 1, 1, 0, 12 }, LinkModeChainCase{ 1, 1, 1, 0 },
                      LinkModeChainCase{ 2, 2, 1, 12 }, LinkModeChainCase{ 5, 5, 4, 12 },
                      LinkModeChainCase{ 5, 5, 5, 0 },
                      // Loops: onto itself, onto the start, onto the middle,
                      // with the mode on the last member of the loop.
                      LinkModeChainCase{ 1, 0, 1, 0 }, LinkModeChainCase{ 3, 0, 3, 0 },
                      LinkModeChainCase{ 3, 0, 2, 12 }, LinkModeChainCase{ 6, 2, 6, 0 },
                      LinkModeChainCase{ 6, 2, 5, 12 }, LinkModeChainCase{ 7, 3, 6, 12 },
                      LinkModeChainCase{ 7, 1, 6, 12 } ) );

} // namespace
