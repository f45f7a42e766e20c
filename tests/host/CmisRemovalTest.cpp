// A CMIS module removed from its cage: what the slot publishes afterwards is
// what a cage that never held a module publishes.
#include "HostFixture.h"

#include <rapidjson/document.h>

#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// Attributes that count the slot's history rather than describe its module:
// they keep counting across a removal.
std::set< std::string > const keptAcrossRemoval = {
   "generationId",        // raised on every presence change
   "presenceChanges",     // presence counters
   "lastPresenceChange",
   "xcvrStateChanges",    // counts every look at the transceiver state
   "xcvrStats",           // the controller's event statistics
};

// Paths (a.b.c) where two JSON values differ, attributes of the kept set
// left out at the top level.
void differences( rapidjson::Value const & a, rapidjson::Value const & b, std::string const & path,
                  std::vector< std::string > & out ) {
   if ( a.IsObject() && b.IsObject() ) {
      std::set< std::string > keys;
      for ( auto const & m : a.GetObject() ) keys.insert( m.name.GetString() );
      for ( auto const & m : b.GetObject() ) keys.insert( m.name.GetString() );
      for ( auto const & k : keys ) {
         if ( path.empty() && keptAcrossRemoval.count( k ) ) continue;
         std::string const p = path.empty() ? k : path + "." + k;
         auto ia = a.FindMember( k.c_str() );
         auto ib = b.FindMember( k.c_str() );
         if ( ia == a.MemberEnd() || ib == b.MemberEnd() ) {
            out.push_back( p + ( ia == a.MemberEnd() ? " (only in the empty cage)" : " (left behind)" ) );
         } else {
            differences( ia->value, ib->value, p, out );
         }
      }
      return;
   }
   if ( a != b ) out.push_back( path );
}

struct Removal {
   char const * image;  // under examples/modules
   K kind;
   double maxPowerW = 25;  // 1: too little, the module is held faulty
};
void PrintTo( Removal const & r, std::ostream * os ) { *os << r.image << " " << r.maxPowerW << " W"; }

std::string imagePath( char const * name ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + name;
}

class CmisRemoval : public HostTest, public ::testing::WithParamInterface< Removal > {
 protected:
   static VantrelHost::SwitchDesc cage() {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", GetParam().kind ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = GetParam().maxPowerW;
      return sw;
   }
   std::string published() {
      auto e = host().xcvrStatusDir()->entityPtr( "Ethernet1" );
      EXPECT_TRUE( e );
      Vyr::JsonOut j;
      if ( e ) Vyr::entityToJson( j, *e );
      return j.str();
   }
};

constexpr Vyr::Seconds insertedAt = 3;
constexpr Vyr::Seconds removedAt = 40;
constexpr Vyr::Seconds endAt = 50;

TEST_P( CmisRemoval, TheCagePublishesWhatANeverFilledCagePublishes ) {
   start( cage() );
   host().runUntil( insertedAt );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", imagePath( GetParam().image ), &err ) ) << err;
   host().runUntil( removedAt );
   auto const st = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( st );
   // The module was read, and brought to service or held faulty, before it
   // went.
   ASSERT_FALSE( st->vendorInfo().vendorName.empty() );
   if ( GetParam().maxPowerW < 2 ) {
      ASSERT_TRUE( st->faulty() );
   } else {
      ASSERT_EQ( st->xcvrState().state, 1 );
      ASSERT_EQ( st->xcvrState().reason, 3 );
   }
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runUntil( endAt );
   std::string const removed = published();
   EXPECT_EQ( st->presenceChanges(), 2u ) << "inserted and removed";
   EXPECT_EQ( st->lastDomUpdateTime(), std::numeric_limits< double >::infinity() );
   host_.reset();

   start( cage() );
   host().runUntil( endAt );
   std::string const empty = published();

   rapidjson::Document a, b;
   a.Parse( removed.c_str() );
   b.Parse( empty.c_str() );
   ASSERT_FALSE( a.HasParseError() );
   ASSERT_FALSE( b.HasParseError() );
   std::vector< std::string > diff;
   differences( a, b, "", diff );
   EXPECT_TRUE( diff.empty() ) << "published after the removal, unlike an empty cage: "
                               << ::testing::PrintToString( diff ) << "\nafter removal: " << removed
                               << "\nempty cage: " << empty;
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisRemoval,
   ::testing::Values( Removal{ "osfp-800g-2xdr4.hex", K::osfp },
                      Removal{ "qsfpdd-400g-dr4.hex", K::qsfpDd },
                      Removal{ "qsfpdd-400g-cr8-2m.hex", K::qsfpDd },
                      Removal{ "400zr-coherent.hex", K::qsfpDd },
                      Removal{ "400zr-coherent.hex", K::qsfpDd, 1 } ),
   []( ::testing::TestParamInfo< Removal > const & i ) {
      std::string n = i.param.image;
      n = n.substr( 0, n.find( '.' ) );
      if ( i.param.maxPowerW < 2 ) n += "_faulty";
      for ( auto & c : n ) {
         if ( !std::isalnum( static_cast< unsigned char >( c ) ) ) c = '_';
      }
      return n;
   } );

} // namespace
} // namespace VantrelTest
