// The loopback control bytes and the loopback maps: a configuration to the
// module's four bytes, the bytes to a status, their comparison, and the
// change log naming the lanes a write turns on or off.
#include "Vantrel/cmis/CmisLoopbackSm.h"

#include "Vyr/Log.h"

#include <gtest/gtest.h>

namespace VantrelTest {
namespace {

using Mode = Xcvr::CmisLoopback::Mode;
namespace Lb = Moduvar::CmisLoopback;

Vyr::Ptr< Xcvr::CmisLoopback::Config > config( std::initializer_list< std::pair< unsigned, Mode > > media,
                                               std::initializer_list< std::pair< unsigned, Mode > > host ) {
   auto c = Vyr::make< Xcvr::CmisLoopback::Config >( "Ethernet1" );
   for ( auto [ k, m ] : media ) c->mediaLoopbackIs( static_cast< Xcvr::ChannelId >( k ), m );
   for ( auto [ k, m ] : host ) c->hostLoopbackIs( static_cast< Xcvr::LaneId >( k ), m );
   return c;
}

Vyr::Ptr< Xcvr::CmisLoopback::Status > status( Pelin::Bytes const & b ) {
   auto s = Vyr::make< Xcvr::CmisLoopback::Status >( "Ethernet1" );
   Lb::Impl::statusFromValue( *s, b );
   return s;
}

std::vector< std::string > logged() {
   std::vector< std::string > v;
   for ( auto const & r : Vyr::LogSink::instance().records() ) v.push_back( r.key + ": " + r.text );
   return v;
}

TEST( CmisLoopbackMap, ConfigurationToControlBytes ) {
   auto const c = config( { { 0, Mode::output }, { 2, Mode::output }, { 9, Mode::output } },
                          { { 7, Mode::input }, { 12, Mode::input }, { 3, Mode::none } } );
   auto const v = Lb::Impl::registerValues( c.ptr() );
   // Lanes 8 and above set no bit.
   EXPECT_EQ( ( std::array< std::uint8_t, 4 >{ 0x05, 0x00, 0x00, 0x80 } ), v );
   EXPECT_EQ( ( std::array< std::uint8_t, 4 >{} ), Lb::Impl::registerValues( nullptr ) );
}

TEST( CmisLoopbackMap, ControlBytesToStatus ) {
   // A lane with both bits of a side set ends in mode 2.
   auto const s = status( { 0x03, 0x01, 0x00, 0x00 } );
   ASSERT_EQ( s->mediaLoopbackMap().size(), 8u );
   ASSERT_EQ( s->hostLoopbackMap().size(), 8u );
   EXPECT_EQ( s->mediaLoopback( 0 ), Mode::input );
   EXPECT_EQ( s->mediaLoopback( 1 ), Mode::output );
   for ( std::uint8_t n = 2; n < 8; ++n ) EXPECT_EQ( s->mediaLoopback( n ), Mode::none ) << int( n );
   for ( std::uint8_t n = 0; n < 8; ++n ) EXPECT_EQ( s->hostLoopback( n ), Mode::none ) << int( n );
   // Read again: the earlier maps leave nothing behind.
   Lb::Impl::statusFromValue( *s, { 0x00, 0x00, 0x04, 0x00 } );
   EXPECT_EQ( s->mediaLoopback( 0 ), Mode::none );
   EXPECT_EQ( s->hostLoopback( 2 ), Mode::output );
}

TEST( CmisLoopbackMap, ComparisonLooksAtTheStatusLanesOnly ) {
   auto const s = status( { 0x05, 0x00, 0x00, 0x80 } );
   EXPECT_TRUE( Lb::Impl::compareConfig(
      *s, *config( { { 0, Mode::output }, { 2, Mode::output }, { 15, Mode::input } }, { { 7, Mode::input } } ) ) );
   EXPECT_FALSE( Lb::Impl::compareConfig( *s, *config( { { 0, Mode::output } }, { { 7, Mode::input } } ) ) );
   EXPECT_FALSE( Lb::Impl::compareConfig(
      *s, *config( { { 0, Mode::output }, { 2, Mode::input } }, { { 7, Mode::input } } ) ) );
   EXPECT_FALSE( Lb::Impl::compareConfig( *s, Lb::Sm::nullConfig() ) );
   EXPECT_TRUE( Lb::Impl::compareConfig( *status( { 0, 0, 0, 0 } ), Lb::Sm::nullConfig() ) );
}

struct LogCase {
   char const * name;
   Pelin::Bytes current;
   std::vector< std::pair< unsigned, Mode > > media, host;
   bool noConfig;
   std::vector< std::string > expected;
};
void PrintTo( LogCase const & c, std::ostream * os ) { *os << c.name; }
class CmisLoopbackLog : public ::testing::TestWithParam< LogCase > {};

TEST_P( CmisLoopbackLog, ChangedLanesAreLoggedBySideAndTrafficSource ) {
   auto const & c = GetParam();
   Vyr::LogSink::instance().clear();
   auto cfg = Vyr::make< Xcvr::CmisLoopback::Config >( "cfg" );
   for ( auto [ k, m ] : c.media ) cfg->mediaLoopbackIs( static_cast< Xcvr::ChannelId >( k ), m );
   for ( auto [ k, m ] : c.host ) cfg->hostLoopbackIs( static_cast< Xcvr::LaneId >( k ), m );
   Lb::Logging::logChangesHelper( Lb::Logging::LoggingPolicy{}, *status( c.current ),
                                  c.noConfig ? Vyr::Ptr< Xcvr::CmisLoopback::Config const >()
                                             : Vyr::Ptr< Xcvr::CmisLoopback::Config const >( cfg ) );
   EXPECT_EQ( logged(), c.expected );
}

std::string const conf = "TRANSCEIVER_LOOPBACK_CONF: Loopback for transceiver in slot Ethernet1 with traffic source ";
std::string const unconf =
   "TRANSCEIVER_LOOPBACK_UNCONF: Loopback for transceiver in slot Ethernet1 with traffic source ";

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisLoopbackLog,
   ::testing::Values(
      LogCase{ "UnconfiguredWithoutConfiguration", { 0x08, 0, 0, 0 }, {}, {}, true,
               { unconf + "system on Media side has been unconfigured on lane(s) 4" } },
      // From one mode to the other: logged as configured to the new one only.
      LogCase{ "MovedToTheOtherMode", { 0x08, 0, 0, 0 }, { { 3, Mode::input } }, {}, false,
               { conf + "network on Media side has been configured on lane(s) 4" } },
      LogCase{ "InAgreement", { 0x05, 0, 0, 0x80 }, { { 0, Mode::output }, { 2, Mode::output } },
               { { 7, Mode::input } }, false, {} },
      LogCase{ "HostLanesJoinedWithoutBlanks", { 0, 0, 0, 0 }, {},
               { { 0, Mode::output }, { 1, Mode::output }, { 5, Mode::output } }, false,
               { conf + "network on Host side has been configured on lane(s) 1,2,6" } },
      // Pass order: media before host; per side unconfigured from 1,
      // configured to 1, unconfigured from 2, configured to 2.
      LogCase{ "EveryPassInOrder", { 0x01, 0x02, 0x04, 0x08 },
               { { 4, Mode::output }, { 5, Mode::input } }, { { 6, Mode::output }, { 7, Mode::input } }, false,
               { unconf + "system on Media side has been unconfigured on lane(s) 1",
                 conf + "system on Media side has been configured on lane(s) 5",
                 unconf + "network on Media side has been unconfigured on lane(s) 2",
                 conf + "network on Media side has been configured on lane(s) 6",
                 unconf + "network on Host side has been unconfigured on lane(s) 3",
                 conf + "network on Host side has been configured on lane(s) 7",
                 unconf + "system on Host side has been unconfigured on lane(s) 4",
                 conf + "system on Host side has been configured on lane(s) 8" } } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

} // namespace
} // namespace VantrelTest
