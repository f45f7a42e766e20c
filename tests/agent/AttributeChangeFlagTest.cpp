#include "Vantrel/agent/AttributeChangeFlag.h"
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

} // namespace
