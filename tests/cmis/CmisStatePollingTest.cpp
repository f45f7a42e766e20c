// Poll timing from the advertised MaxDuration code, the polling
// configuration's string form, and the host and media lane maps.
#include "Vantrel/cmis/CmisStatePollingSm.h"
#include "Vantrel/cmis/OsfpDataPathHelper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Moduvar::CmisStatePollingConfig;

struct TimingCase {
   std::uint8_t code;
   Vyr::Seconds startTime;
   Vyr::Seconds interval;
   Vyr::Seconds maxThreshold;  // NaN: the code's upper bound
};

class PollTiming : public ::testing::TestWithParam< TimingCase > {};

TEST_P( PollTiming, FollowsTheCodesRange ) {
   auto const & c = GetParam();
   Xcvr::CmisMaxDuration const code{ c.code };
   Vyr::Seconds const bound = code.durationUpperBound();
   auto const cfg = Moduvar::buildPollingConfig( code, { 0x06 }, { 0x0E } );
   EXPECT_EQ( cfg.startTime(), std::isnan( c.startTime ) ? bound : c.startTime );
   EXPECT_EQ( cfg.interval(), c.interval );
   EXPECT_EQ( cfg.maxThreshold(), std::isnan( c.maxThreshold ) ? bound : c.maxThreshold );
   EXPECT_EQ( cfg.expectedValue(), Pelin::Bytes{ 0x06 } );
   EXPECT_EQ( cfg.bitMask(), Pelin::Bytes{ 0x0E } );
}

constexpr double bound = std::numeric_limits< double >::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
   Codes, PollTiming,
   ::testing::Values( TimingCase{ 0, 1.0, 0.0, 0.0 }, TimingCase{ 14, 1.0, 0.0, 0.0 },
                      TimingCase{ 15, 1.0, 0.0, 0.0 },
                      // below a second: a read at the bound and one more
                      TimingCase{ 1, bound, 1.0, 1.0 }, TimingCase{ 6, bound, 1.0, 1.0 },
                      // seconds: every second until the bound
                      TimingCase{ 7, 1.0, 1.0, bound }, TimingCase{ 9, 1.0, 1.0, bound },
                      // minutes: every 20 s until the bound
                      TimingCase{ 10, 20.0, 20.0, bound }, TimingCase{ 12, 20.0, 20.0, bound },
                      TimingCase{ 13, 20.0, 20.0, bound },
                      // not a 4-bit code: one read at once
                      TimingCase{ 16, 0.0, 0.0, 0.0 }, TimingCase{ 255, 0.0, 0.0, 0.0 } ) );

TEST( PollingConfig, StringFormRoundTripsAndRefusesOtherText ) {
   CmisStatePollingConfig const c( 1.0, 1.0, 5.0, { 0x06, 0x10 }, { 0x0E, 0xFF } );
   std::string const s = c.valueToStrep();
   EXPECT_EQ( s, "Value('Moduvar::CmisStatePollingConfig', ** {'startTime': 1.0, 'interval': 1.0, "
                 "'maxThreshold': 5.0, 'expectedValue': '0610', 'bitMask': '0eff'})" );
   auto const back = CmisStatePollingConfig::valueFromStrep( s );
   ASSERT_TRUE( back );
   EXPECT_EQ( *back, c );
   EXPECT_FALSE( CmisStatePollingConfig::valueFromStrep( s + " " ) );
   EXPECT_FALSE( CmisStatePollingConfig::valueFromStrep( s.substr( 0, s.size() - 1 ) ) );
   EXPECT_FALSE( bool( CmisStatePollingConfig() ) );
   EXPECT_TRUE( bool( c ) );
}

TEST( PollingConfig, IntervalBeyondAMinuteIsRefused ) {
   CmisStatePollingConfig c;
   EXPECT_THROW( c.intervalIs( 61.0 ), std::out_of_range );
   EXPECT_THROW( c.intervalIs( -1.0 ), std::out_of_range );
   c.intervalIs( 60.0 );
   EXPECT_EQ( c.interval(), 60.0 );
   std::string const s = "Value('Moduvar::CmisStatePollingConfig', ** {'startTime': 1.0, "
                         "'interval': 61.0, 'maxThreshold': 5.0, 'expectedValue': '06', "
                         "'bitMask': '0e'})";
   try {
      CmisStatePollingConfig::valueFromStrep( s );
      ADD_FAILURE() << "no range error";
   } catch ( std::out_of_range const & e ) {
      EXPECT_STREQ( e.what(), "Moduvar::CmisStatePollingConfig::interval < 0 or > 60.0 not allowed" );
   }
}

// ---------------------------------------------------------------- lane maps

Vyr::Ptr< Xcvr::LaneMapping > mapping( unsigned host, unsigned media ) {
   auto m = Vyr::make< Xcvr::LaneMapping >( "map" );
   Xcvr::LaneMapping::populateLaneMapping( *m, host, media );
   return m;
}

struct MapCase {
   unsigned host, media;
   std::uint8_t maxHostLanes;
   std::uint8_t hostBits, mediaBits;  // host -> media
   std::uint8_t mediaIn, hostOut;     // media -> host
};

class LaneMaps : public ::testing::TestWithParam< MapCase > {};

TEST_P( LaneMaps, ConvertBothWays ) {
   auto const & c = GetParam();
   auto const h = Moduvar::osfpDataPathHelperFactory( mapping( c.host, c.media ), c.maxHostLanes );
   EXPECT_EQ( h->hostToMediaRepresentation( c.hostBits ), c.mediaBits );
   EXPECT_EQ( h->mediaToHostRepresentation( c.mediaIn ), c.hostOut );
}

INSTANTIATE_TEST_SUITE_P(
   Maps, LaneMaps,
   ::testing::Values( MapCase{ 8, 8, 8, 0xA5, 0xA5, 0x5A, 0x5A },  // one to one
                      MapCase{ 8, 4, 8, 0x02, 0x01, 0x01, 0x03 },  // pairs of host lanes
                      MapCase{ 8, 4, 8, 0xFF, 0x0F, 0xF0, 0x00 },  // no channel 4-7
                      MapCase{ 8, 8, 0, 0xFF, 0x00, 0x01, 0x01 },  // no host lanes counted
                      MapCase{ 4, 4, 4, 0xFF, 0x0F, 0xFF, 0x0F },  // a 4-lane module
                      MapCase{ 8, 1, 8, 0x80, 0x01, 0x01, 0xFF },  // eight onto one
                      // host lanes 4-7 of an 8-lane module outside the mapping
                      MapCase{ 4, 4, 8, 0xF1, 0x01, 0x0F, 0x0F },
                      // ... alone: they disable nothing, not media lane 0
                      MapCase{ 4, 4, 8, 0xF0, 0x00, 0x00, 0x00 },
                      // mapped host lanes beyond the module's count are not
                      // its lanes; the way back knows no count
                      MapCase{ 8, 8, 4, 0xF0, 0x00, 0xF0, 0xF0 },
                      MapCase{ 8, 8, 4, 0xFF, 0x0F, 0x00, 0x00 } ) );

struct NormalizeCase {
   Pelin::Bytes apSel;
   std::uint8_t maxHostLanes;
   std::uint8_t action, widened;
};

class DataPathWidening : public ::testing::TestWithParam< NormalizeCase > {};

TEST_P( DataPathWidening, TakesWholeDataPaths ) {
   auto const & c = GetParam();
   auto const h = Moduvar::osfpDataPathHelperFactory( mapping( 8, 8 ), c.maxHostLanes );
   h->controlSetIs( Xcvr::cmisControlSetFactory( c.apSel, 8 ) );
   EXPECT_EQ( h->normalizeDataPathAction( c.action ), c.widened );
}

Pelin::Bytes const twoByFour{ 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 };
Pelin::Bytes const mixedCode{ 0x30, 0x30, 0x20, 0x30, 0x38, 0x38, 0x38, 0x38 };
INSTANTIATE_TEST_SUITE_P(
   Sets, DataPathWidening,
   ::testing::Values( NormalizeCase{ twoByFour, 8, 0x04, 0x0F }, NormalizeCase{ twoByFour, 8, 0x11, 0xFF },
                      NormalizeCase{ twoByFour, 8, 0x00, 0x00 }, NormalizeCase{ twoByFour, 8, 0x80, 0xF0 },
                      // another code splits a data path on an 8-lane module ...
                      NormalizeCase{ mixedCode, 8, 0x01, 0x03 }, NormalizeCase{ mixedCode, 8, 0x04, 0x04 },
                      // ... and not on a 4-lane one
                      NormalizeCase{ mixedCode, 4, 0x01, 0x0F },
                      // one application a lane: every lane its own data path
                      NormalizeCase{ { 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E }, 8, 0x05, 0x05 } ) );

} // namespace
