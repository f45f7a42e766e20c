#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/qsfp/CountedChangeFlag.h"
#include "Xcvr/CmisStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A flag lowered on an object that then goes through a sequence of writes and
// switches of its delivery: whether the owner must look again.
struct FlagCase {
   std::string name;
   std::function< void( Xcvr::CmisStatus & ) > before;  // before the lowering
   std::function< void( Xcvr::CmisStatus & ) > after;   // after it
   bool changed;
};

TEST( AttributeChangeFlag, RaisedWheneverAChangeMayHaveGoneUnheard ) {
   std::vector< FlagCase > const cases{
      { "nothing written", {}, {}, false },
      { "heard change", {}, []( auto & s ) { s.warmIs( true ); }, true },
      { "unwatched attribute", {}, []( auto & s ) { s.idEepromChecksumValidIs( 0, true ); }, false },
      { "written while off, on again before the look",
        {},
        []( auto & s ) {
           s.hasNotificationActiveIs( false );
           s.warmIs( true );
           s.hasNotificationActiveIs( true );
        },
        true },
      { "still off", {}, []( auto & s ) { s.hasNotificationActiveIs( false ); }, true },
      { "lowered while off, written, then on",
        []( auto & s ) { s.hasNotificationActiveIs( false ); },
        []( auto & s ) {
           s.warmIs( true );
           s.hasNotificationActiveIs( true );
        },
        true },
      { "off and on before the lowering",
        []( auto & s ) {
           s.hasNotificationActiveIs( false );
           s.warmIs( true );
           s.hasNotificationActiveIs( true );
        },
        {},
        false },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      Vantrel::AttributeChangeFlag f( s.ptr(), { Xcvr::CmisStatus::Attr::warm } );
      EXPECT_TRUE( f.changed() );  // raised from the start
      if ( c.before ) c.before( *s );
      f.changedIs( false );
      if ( c.after ) c.after( *s );
      EXPECT_EQ( f.changed(), c.changed );
   }
}

// The owner lowered the flag, made `own` changes itself and took the flag
// down past them: lowered only when those changes are all it heard.
struct OwnCase {
   std::string name;
   std::function< void( Xcvr::CmisStatus & ) > before;  // before the lowering
   std::function< void( Xcvr::CmisStatus & ) > after;   // after it
   std::uint64_t own;
   bool changed;
};

TEST( CountedChangeFlag, LoweredPastTheOwnersChangesOnlyWhenNothingElseWasHeard ) {
   std::vector< OwnCase > const cases{
      { "no change, none counted", {}, {}, 0, false },
      { "the owner's change", {}, []( auto & s ) { s.warmIs( true ); }, 1, false },
      { "the owner's change, none counted", {}, []( auto & s ) { s.warmIs( true ); }, 0, true },
      { "another change beside the owner's",
        {},
        []( auto & s ) {
           s.warmIs( true );
           s.warmIs( false );
        },
        1,
        true },
      { "paused in between",
        {},
        []( auto & s ) {
           s.warmIs( true );
           s.hasNotificationActiveIs( false );
           s.hasNotificationActiveIs( true );
        },
        1,
        true },
      { "lowered while off",
        []( auto & s ) { s.hasNotificationActiveIs( false ); },
        []( auto & s ) {
           s.hasNotificationActiveIs( true );
           s.warmIs( true );
        },
        1,
        true },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      Vantrel::CountedChangeFlag f( s.ptr(), { Xcvr::CmisStatus::Attr::warm } );
      if ( c.before ) c.before( *s );
      f.changedIs( false );
      if ( c.after ) c.after( *s );
      f.lowerPastOwn( c.own );
      EXPECT_EQ( f.changed(), c.changed );
   }
}

// A flag never lowered is not lowered past changes either.
TEST( CountedChangeFlag, NeverLoweredStaysRaisedPastOwnChanges ) {
   auto s = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   Vantrel::CountedChangeFlag f( s.ptr(), { Xcvr::CmisStatus::Attr::warm } );
   s->warmIs( true );
   f.lowerPastOwn( 1 );
   EXPECT_TRUE( f.changed() );
}

} // namespace
