// Application selection: lane link modes x advertised applications x
// override, against the application tables of our example images and of the
// two real QSFP-DD captures, and against small tables of our own where no
// image has the shape a rule is about.
#include "Vantrel/cmis/OsfpApSelHelper.h"
#include "sim/ModuleImage.h"

#include "CaseName.h"
#include "DecodedImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Moduvar;
using VantrelTest::caseName;

// Link modes by what they carry.
constexpr Interface::EthLinkMode lm100g1 = 15, lm100g2 = 16, lm100g4 = 14, lm200g4 = 18,
                                 lm400g4 = 20, lm400g8 = 21, lm800g8 = 22, lmAuto = 1;

using VantrelTest::decodeImage;

// An advertised application: host interface code, media interface code,
// host lane count, allowed host start lanes.
Xcvr::CmisApplication app( std::uint8_t code, std::uint8_t host, std::uint8_t media,
                           std::uint8_t hostLanes, std::uint8_t starts ) {
   Xcvr::CmisApplication a;
   a.code = code;
   a.hostInterfaceId = host;
   a.mediaInterfaceId = media;
   a.hostLaneCount = hostLanes;
   a.mediaLaneCount = 1;
   a.hostLaneAssignment = starts;
   a.moduleMediaType = Xcvr::cmisMediaSmf;
   return a;
}

// Host interface codes (SFF-8024).
constexpr std::uint8_t host400gaui8 = 0x11, host200gaui4 = 0x0F, host100gaui2 = 0x0D,
                       host400gaui4 = 0x4F, host100gaui4 = 0x0C;

Vyr::Ptr< Xcvr::CmisDecodedEepromContents > table(
   std::vector< Xcvr::CmisApplication > const & apps ) {
   auto d = Xcvr::cmisDecodedEepromContentsFactory( "slot" );
   for ( auto const & a : apps ) d->applicationIs( a.code, a );
   return d;
}

Vyr::Ptr< Xcvr::XcvrLaneConfig > laneConfig( std::vector< Interface::EthLinkMode > const & modes ) {
   auto lc = Vyr::make< Xcvr::XcvrLaneConfig >( "slot" );
   for ( std::size_t l = 0; l < modes.size(); ++l ) {
      lc->laneConfigIs( static_cast< Xcvr::LaneId >( l ) )->linkModeIs( modes[ l ] );
   }
   return lc;
}

std::vector< Interface::EthLinkMode > repeat( Interface::EthLinkMode m, std::size_t n ) {
   return std::vector< Interface::EthLinkMode >( n, m );
}
std::vector< Interface::EthLinkMode > concat( std::vector< Interface::EthLinkMode > a,
                                              std::vector< Interface::EthLinkMode > const & b ) {
   a.insert( a.end(), b.begin(), b.end() );
   return a;
}

// An active control set as the module reports it: the eight AppSel bytes and
// then signal-integrity controls that must come through untouched.
Pelin::Bytes activeSet( std::uint8_t apSel ) {
   Pelin::Bytes b( 8, apSel );
   for ( std::uint8_t i = 0; i < 21; ++i ) b.push_back( static_cast< std::uint8_t >( 0xA0 + i ) );
   return b;
}

Pelin::Bytes apSels( Xcvr::CmisControlSet const & s ) {
   Pelin::Bytes v;
   for ( unsigned l = 0; l < 8; ++l ) {
      v.push_back( l < s.registerImage().size() ? s.registerImage()[ l ] : 0 );
   }
   return v;
}

Xcvr::CmisApplicationMapping overrides(
   std::vector< std::pair< Xcvr::LaneId, Xcvr::CmisLaneApSel > > const & m ) {
   Xcvr::CmisApplicationMapping r;
   for ( auto const & [ l, a ] : m ) r.laneToApplication[ l ] = a;
   return r;
}

struct SelectCase {
   std::string name;
   std::function< Vyr::Ptr< Xcvr::CmisDecodedEepromContents >() > eeprom;
   std::uint8_t lanes;
   std::vector< Interface::EthLinkMode > linkModes;
   Xcvr::CmisApplicationMapping override;
   bool is800gActiveMedia;
   std::uint8_t active;  // AppSel byte of every lane of the active set
   Pelin::Bytes expected;
};

std::function< Vyr::Ptr< Xcvr::CmisDecodedEepromContents >() > image( std::string f ) {
   return [ f ] { return decodeImage( f ); };
}

// Application 3 is the only 4-lane 100G application and may start on lanes
// 0 and 4; 1 and 2 are lower codes that must not match a 100G-4 lane.
auto const threeApps = [] {
   return table( { app( 1, host400gaui8, 0x1C, 8, 0x01 ), app( 2, host100gaui2, 0x14, 2, 0x55 ),
                   app( 3, host100gaui4, 0x14, 4, 0x11 ) } );
};

// As threeApps, with application 3 also allowed to start on lane 6, where
// its four lanes do not fit an eight-lane module.
auto const threeAppsStartingOnSix = [] {
   return table( { app( 1, host400gaui8, 0x1C, 8, 0x01 ), app( 2, host100gaui2, 0x14, 2, 0x55 ),
                   app( 3, host100gaui4, 0x14, 4, 0x51 ) } );
};

std::vector< SelectCase > selectCases() {
   using V = Pelin::Bytes;
   return {
      // Our own tables where the example images have no such shape.
      { "two 4-lane ports on application 3", threeApps, 8, repeat( lm100g4, 8 ), {}, false, 0x10,
        V{ 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 } },
      { "lowest matching code wins",
        [] {
           return table( { app( 1, host400gaui8, 0x1C, 8, 0x01 ),
                           app( 2, host100gaui4, 0x14, 4, 0x11 ),
                           app( 5, host100gaui4, 0x14, 4, 0x11 ) } );
        },
        8, repeat( lm100g4, 8 ), {}, false, 0x00,
        V{ 0x20, 0x20, 0x20, 0x20, 0x28, 0x28, 0x28, 0x28 } },
      { "a code that may not start on the lane gives way to the next",
        [] {
           return table( { app( 1, host400gaui8, 0x1C, 8, 0x01 ),
                           app( 2, host100gaui4, 0x14, 4, 0x01 ),
                           app( 4, host100gaui4, 0x14, 4, 0x10 ) } );
        },
        8, repeat( lm100g4, 8 ), {}, false, 0x00,
        V{ 0x20, 0x20, 0x20, 0x20, 0x48, 0x48, 0x48, 0x48 } },
      // Lanes 4 and 5 take application 2; lane 6 would need lanes 6 to 9 and
      // is refused, lane 7 lies inside that data path. With lanes left
      // without an application on a module whose application 1 is not
      // 400G-FR4 the set is not usable: the partial match repeats lane 0's
      // application 3 from lane 4 on.
      { "a data path that does not fit leaves its lanes to the partial match",
        threeAppsStartingOnSix, 8,
        concat( repeat( lm100g4, 4 ), { lm100g2, lm100g2, lm100g4, lm100g4 } ), {}, false, 0x00,
        V{ 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 } },
      { "four configured lanes keep the active bytes above them", threeApps, 8,
        repeat( lm100g4, 4 ), {}, false, 0x16, V{ 0x30, 0x30, 0x30, 0x30, 0x16, 0x16, 0x16, 0x16 } },
      // The override is the whole answer, unchecked.
      { "override on lane 0 only", threeApps, 8, repeat( lm100g4, 8 ),
        overrides( { { 0, { 2, 0 } } } ), false, 0x10, V{ 0x20, 0, 0, 0, 0, 0, 0, 0 } },
      { "override with start lanes", threeApps, 8, {},
        overrides( { { 4, { 3, 4 } }, { 5, { 3, 4 } }, { 6, { 9, 6 } } } ), false, 0x10,
        V{ 0, 0, 0, 0, 0x38, 0x38, 0x9C, 0 } },

      // The 800G OSFP example: 400GAUI-4 (1, start lanes 0 and 4) and
      // 100GAUI-1 (2, every lane).
      { "800G OSFP split into two 400G ports", image( "osfp-800g-2xdr4.hex" ), 8,
        repeat( lm400g4, 8 ), {}, true, 0x00, V{ 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18, 0x18 } },
      { "800G OSFP as eight 100G ports", image( "osfp-800g-2xdr4.hex" ), 8, repeat( lm100g1, 8 ),
        {}, false, 0x00, V{ 0x20, 0x22, 0x24, 0x26, 0x28, 0x2A, 0x2C, 0x2E } },
      // Mixed codes on an 800G active module are not usable: lane 0's
      // 400G application is repeated over lanes 4 to 7.
      { "800G OSFP mixed ports fall back to the partial match", image( "osfp-800g-2xdr4.hex" ), 8,
        concat( repeat( lm400g4, 4 ), repeat( lm100g1, 4 ) ), {}, true, 0x00,
        V{ 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18, 0x18 } },
      { "800G OSFP mixed ports on a module that may mix", image( "osfp-800g-2xdr4.hex" ), 8,
        concat( repeat( lm400g4, 4 ), repeat( lm100g1, 4 ) ), {}, false, 0x00,
        V{ 0x10, 0x10, 0x10, 0x10, 0x28, 0x2A, 0x2C, 0x2E } },
      // No application carries 800G: nothing matches, lane 0 has no code
      // to repeat, application 1 goes on its start lanes 0 and 4.
      { "800G OSFP with an 800G port gets the default set", image( "osfp-800g-2xdr4.hex" ), 8,
        repeat( lm800g8, 8 ), {}, true, 0x00, V{ 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18, 0x18 } },

      { "400G DR4 as one 400G-8 port", image( "qsfpdd-400g-dr4.hex" ), 8, repeat( lm400g8, 8 ), {},
        false, 0x00, V{ 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },
      { "400G DR4 as four 100G-2 ports", image( "qsfpdd-400g-dr4.hex" ), 8, repeat( lm100g2, 8 ),
        {}, false, 0x10, V{ 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2C, 0x2C } },
      { "400G DR4 with unsupported link modes gets the default set", image( "qsfpdd-400g-dr4.hex" ),
        8, repeat( lmAuto, 8 ), {}, false, 0x20, V{ 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },

      { "copper QSFP-DD as two 200G-4 ports", image( "qsfpdd-400g-cr8-2m.hex" ), 8,
        repeat( lm200g4, 8 ), {}, false, 0x10, V{ 0x20, 0x20, 0x20, 0x20, 0x28, 0x28, 0x28, 0x28 } },
      { "copper QSFP-DD as four 100G-2 ports", image( "qsfpdd-400g-cr8-2m.hex" ), 8,
        repeat( lm100g2, 8 ), {}, false, 0x10, V{ 0x30, 0x30, 0x34, 0x34, 0x38, 0x38, 0x3C, 0x3C } },

      // The real captures (CMIS 3.0): every application of the copper cable
      // starts on lane 0 only, so a second 200G port finds none, and the
      // set falls back to application 1 over all eight lanes.
      { "real copper capture as two 200G-4 ports", image( "sff-db/53-amphenol-ndyyyf-0001.hex" ), 8,
        repeat( lm200g4, 8 ), {}, false, 0x10, V{ 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },
      { "real copper capture as one 400G-8 port", image( "sff-db/53-amphenol-ndyyyf-0001.hex" ), 8,
        repeat( lm400g8, 8 ), {}, false, 0x00, V{ 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },
      { "real optical capture as two 100G-4 ports", image( "sff-db/54-innolight-t-dp4cnh-n00.hex" ),
        8, repeat( lm100g4, 8 ), {}, false, 0x00,
        V{ 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 } },
   };
}

class ApSelSelection : public ::testing::TestWithParam< SelectCase > {};

TEST_P( ApSelSelection, StagedApSelBytes ) {
   auto const & c = GetParam();
   auto const eeprom = c.eeprom();
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( c.linkModes ), eeprom, c.lanes,
                                          {}, false, c.is800gActiveMedia, c.override );
   auto const active = activeSet( c.active );
   auto const set = h->generateControlSet( active );
   ASSERT_TRUE( set );
   EXPECT_EQ( apSels( *set ), c.expected ) << set->prettyStringRep();
   // The rest of the set is the active one's.
   ASSERT_GE( set->registerImage().size(), active.size() );
   EXPECT_TRUE(
      std::equal( active.begin() + 8, active.end(), set->registerImage().begin() + 8 ) );
}

INSTANTIATE_TEST_SUITE_P( Cases, ApSelSelection, ::testing::ValuesIn( selectCases() ),
                          caseName< SelectCase > );

// Which try produced the set is announced at level 0, and the fallbacks do
// not run when the exact match is usable.
struct TraceCase {
   std::string name;
   std::vector< Interface::EthLinkMode > linkModes;
   bool partial;
   bool fallbackDefault;
};

class ApSelFallbackTrace : public ::testing::TestWithParam< TraceCase > {
 protected:
   void SetUp() override {
      sink.clearCaptured();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 0 );
   }
   void TearDown() override {
      sink.capture( false );
      sink.clearLevels();
      sink.clearCaptured();
   }
   bool traced( std::string const & text ) const {
      auto const & lines = sink.captured();
      return std::any_of( lines.begin(), lines.end(),
                          [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   }
   Vyr::TraceSink & sink = Vyr::TraceSink::instance();
};

TEST_P( ApSelFallbackTrace, EachFallbackIsAnnounced ) {
   auto const & c = GetParam();
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( c.linkModes ),
                                          decodeImage( "osfp-800g-2xdr4.hex" ), 8, {}, false, true,
                                          {} );
   h->generateControlSet( activeSet( 0 ) );
   EXPECT_EQ( traced( "Ethernet1 has unusable ApSel codes, so we try partial match ApSel." ),
              c.partial );
   EXPECT_EQ( traced( "Ethernet1 has unusable ApSel codes, so we write default ApSel." ),
              c.fallbackDefault );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ApSelFallbackTrace,
   ::testing::ValuesIn( std::vector< TraceCase >{
      { "exact match", repeat( lm400g4, 8 ), false, false },
      { "partial match", concat( repeat( lm400g4, 4 ), repeat( lm100g1, 4 ) ), true, false },
      { "default", repeat( lm800g8, 8 ), true, true },
   } ),
   caseName< TraceCase > );

// ---------------------------------------------------------------- steps
TEST( ApSelSteps, EmptyLaneConfigurationLeavesTheActiveSet ) {
   auto const h =
      osfpApSelHelperFactory( "Ethernet1", laneConfig( {} ), threeApps(), 8, {}, false, false, {} );
   auto const set = h->matchControlSet( activeSet( 0x16 ) );
   EXPECT_EQ( apSels( *set ), Pelin::Bytes( 8, 0x16 ) );
}

TEST( ApSelSteps, PartialMatchOfAnEmptyLaneZeroIsUnchanged ) {
   auto const h =
      osfpApSelHelperFactory( "Ethernet1", laneConfig( {} ), threeApps(), 8, {}, false, false, {} );
   Pelin::Bytes const match{ 0x00, 0x00, 0x00, 0x00, 0x38, 0x38, 0x38, 0x38 };
   EXPECT_EQ( apSels( *h->partialMatchControlSet( match ) ),
              Pelin::Bytes( match.begin(), match.end() ) );
}

TEST( ApSelSteps, DefaultSetFillsEverySupportedStartLaneOfApplicationOne ) {
   // Application 1 two lanes wide on lanes 0, 2 and 6.
   auto const eeprom = table( { app( 1, host100gaui2, 0x14, 2, 0x45 ) } );
   auto const h =
      osfpApSelHelperFactory( "Ethernet1", laneConfig( {} ), eeprom, 8, {}, false, false, {} );
   EXPECT_EQ( apSels( *h->defaultControlSet( activeSet( 0x30 ) ) ),
              ( Pelin::Bytes{ 0x10, 0x10, 0x14, 0x14, 0, 0, 0x1C, 0x1C } ) );
}

TEST( ApSelSteps, LinkModesWithoutSpeedGetNoApplication ) {
   auto const h =
      osfpApSelHelperFactory( "Ethernet1", laneConfig( {} ), threeApps(), 8, {}, false, false, {} );
   for ( unsigned m = 0; m < 40; ++m ) {
      EXPECT_EQ( h->supportedLinkMode( static_cast< Interface::EthLinkMode >( m ) ),
                 m >= 9 && m <= 22 )
         << m;
   }
   // Lanes 0-3 at a 100G-4 link mode, lanes 4-7 at modes the selection does
   // not know.
   auto const h2 = osfpApSelHelperFactory(
      "Ethernet1", laneConfig( concat( repeat( lm100g4, 4 ), { 0, 8, 23, 200 } ) ), threeApps(), 8,
      {}, false, false, {} );
   EXPECT_EQ( apSels( *h2->matchControlSet( activeSet( 0x10 ) ) ),
              ( Pelin::Bytes{ 0x30, 0x30, 0x30, 0x30, 0, 0, 0, 0 } ) );
}

TEST( ApSelSteps, ADataPathThatDoesNotFitSkipsTheLanesAfterIt ) {
   auto & sink = Vyr::TraceSink::instance();
   sink.clearCaptured();
   sink.capture( true );
   sink.levelIs( "ModuvarSm", 7 );
   auto const h = osfpApSelHelperFactory(
      "Ethernet1", laneConfig( concat( repeat( lm100g4, 4 ), { lm100g2, lm100g2, lm100g4, lm100g4 } ) ),
      threeAppsStartingOnSix(), 8, {}, false, false, {} );
   auto const set = h->matchControlSet( activeSet( 0x10 ) );
   auto const lines = sink.captured();
   sink.capture( false );
   sink.clearLevels();
   sink.clearCaptured();
   EXPECT_EQ( apSels( *set ), ( Pelin::Bytes{ 0x30, 0x30, 0x30, 0x30, 0x28, 0x28, 0,
                                                             0 } ) );
   auto const has = [ & ]( std::string const & t ) {
      return std::any_of( lines.begin(), lines.end(),
                          [ & ]( auto const & l ) { return l.find( t ) != std::string::npos; } );
   };
   EXPECT_TRUE( has( "Ethernet1 ignoring ApSel: 3 for lane 6. Requires too many lanes." ) );
   EXPECT_TRUE( has( "Ethernet1 skipping lane: 7, lanesToSkip  remaining: 3" ) );
   EXPECT_TRUE( has( "Ethernet1 picking ApSel start lane 4 -> code: 2, lanes: 2" ) );
   EXPECT_TRUE( has( "Ethernet1 skipping lane: 1, lanesToSkip  remaining: 2" ) );
}

// A lane configuration wider than a control set is data the set cannot
// carry: the first eight lanes are selected, the rest ignored.
TEST( ApSelSteps, LaneConfigurationBeyondEightLanes ) {
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( repeat( lm100g4, 12 ) ),
                                          threeApps(), 8, {}, false, false, {} );
   auto const set = h->generateControlSet( activeSet( 0 ) );
   EXPECT_EQ( apSels( *set ), ( Pelin::Bytes{ 0x30, 0x30, 0x30, 0x30, 0x38, 0x38,
                                                             0x38, 0x38 } ) );
   EXPECT_LE( set->registerImage().size(), activeSet( 0 ).size() );
}

// ---------------------------------------------------------------- validity
struct ValidCase {
   std::string name;
   std::uint8_t app1Media;
   std::uint8_t app2Starts;  // host start lanes of application 2 (200G-4)
   Pelin::Bytes set;
   bool is800g;
   bool allowMixed;
   bool valid;
};

class ApSelValidity : public ::testing::TestWithParam< ValidCase > {};

TEST_P( ApSelValidity, ControlSet ) {
   auto const & c = GetParam();
   auto const eeprom = table( { app( 1, host400gaui8, c.app1Media, 8, 0x01 ),
                                app( 2, host200gaui4, c.app1Media, 4, c.app2Starts ),
                                app( 3, host400gaui4, c.app1Media, 4, 0x11 ) } );
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( {} ), eeprom, 8, {}, false,
                                          c.is800g, {} );
   h->allow800GMixedApplicationCodesIs( c.allowMixed );
   auto const set = Xcvr::cmisControlSetFactory( Pelin::Bytes( c.set.begin(), c.set.end() ), 8 );
   EXPECT_EQ( h->validControlSet( set ), c.valid );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ApSelValidity,
   ::testing::ValuesIn( std::vector< ValidCase >{
      { "all lanes active", 0x1C, 0x01, { 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10 }, false,
        false, true },
      { "inactive lanes on a module that is not 400G-FR4", 0x1C, 0x01,
        { 0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0 }, false, false, false },
      { "inactive lanes on 400G-FR4 behind a fragmented application", 0x1D, 0x01,
        { 0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0 }, false, false, true },
      { "inactive lanes on 400G-FR4 behind an application that fills the module", 0x1D, 0x11,
        { 0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0 }, false, false, false },
      { "inactive lane 0 on 400G-FR4", 0x1D, 0x01, { 0, 0, 0, 0, 0x28, 0x28, 0x28, 0x28 }, false,
        false, false },
      { "inactive lanes on 400G-FR4 behind an unadvertised code", 0x1D, 0x01,
        { 0x70, 0x70, 0x70, 0x70, 0, 0, 0, 0 }, false, false, false },
      { "800G active media with mixed codes", 0x1C, 0x11,
        { 0x10, 0x10, 0x10, 0x10, 0x28, 0x28, 0x28, 0x28 }, true, false, false },
      { "800G active media with mixed codes allowed", 0x1C, 0x11,
        { 0x10, 0x10, 0x10, 0x10, 0x28, 0x28, 0x28, 0x28 }, true, true, true },
      { "800G active media with one code", 0x1C, 0x11,
        { 0x30, 0x30, 0x30, 0x30, 0x38, 0x38, 0x38, 0x38 }, true, false, true },
   } ),
   caseName< ValidCase > );

// ---------------------------------------------------------------- coherent
// Application 1 runs O-FEC (media 0x46), application 2 C-FEC (0x3E), both
// 400GAUI-8 on lane 0.
auto const coherentApps = [] {
   return table( { app( 1, host400gaui8, 0x46, 8, 0x01 ), app( 2, host400gaui8, 0x3E, 8, 0x01 ) } );
};

struct CoherentCase {
   std::string name;
   std::uint8_t fec;
   std::uint8_t state;
   std::uint8_t lane0;  // AppSel byte of the exact match on lane 0
};

class ApSelCoherent : public ::testing::TestWithParam< CoherentCase > {};

TEST_P( ApSelCoherent, FecFilter ) {
   auto const & c = GetParam();
   CoherentCliConfig cfg;
   cfg.fec = static_cast< Xcvr::CmisCoherentFec >( c.fec );
   cfg.state = static_cast< Xcvr::ResolvedConfigState >( c.state );
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( repeat( lm400g8, 8 ) ),
                                          coherentApps(), 8, cfg, true, false, {} );
   auto const set = h->matchControlSet( activeSet( 0x00 ) );
   EXPECT_EQ( set->laneApSel( 0 ), c.lane0 );
   EXPECT_EQ( set->laneApSel( 7 ), c.lane0 );
   ASSERT_TRUE( h->osfpApSelCoherentHelper() );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, ApSelCoherent,
   ::testing::ValuesIn( std::vector< CoherentCase >{
      { "C-FEC configured", 1, 1, 0x20 },
      { "O-FEC configured", 2, 1, 0x10 },
      { "no FEC configured refuses every candidate", 0, 1, 0x00 },
      { "unknown FEC refuses every candidate", 7, 1, 0x00 },
      { "configuration not in force", 1, 0, 0x10 },
      { "configuration not resolved", 2, 2, 0x10 },
      { "configuration in an unknown state", 1, 5, 0x00 },
   } ),
   caseName< CoherentCase > );

TEST( ApSelCoherentFilter, KeptWhileNameAndConfigurationStay ) {
   CoherentCliConfig cfg;
   cfg.fec = static_cast< Xcvr::CmisCoherentFec >( 1 );
   cfg.state = static_cast< Xcvr::ResolvedConfigState >( 1 );
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( repeat( lm400g8, 8 ) ),
                                          coherentApps(), 8, cfg, true, false, {} );
   EXPECT_FALSE( h->osfpApSelCoherentHelper() );
   h->matchControlSet( activeSet( 0 ) );
   auto const first = h->osfpApSelCoherentHelper();
   ASSERT_TRUE( first );
   h->matchControlSet( activeSet( 0 ) );
   EXPECT_EQ( h->osfpApSelCoherentHelper().ptr(), first.ptr() );
   EXPECT_EQ( h->osfpApSelCoherentHelperIs( "Ethernet1", cfg ).ptr(), first.ptr() );
   CoherentCliConfig ofec = cfg;
   ofec.fec = static_cast< Xcvr::CmisCoherentFec >( 2 );
   auto const second = h->osfpApSelCoherentHelperIs( "Ethernet1", ofec );
   EXPECT_NE( second.ptr(), first.ptr() );
   EXPECT_EQ( second->coherentCliConfig(), ofec );
   EXPECT_NE( h->osfpApSelCoherentHelperIs( "Ethernet2", ofec ).ptr(), second.ptr() );
   auto const detached = h->osfpApSelCoherentHelperDel();
   EXPECT_TRUE( detached );
   EXPECT_FALSE( h->osfpApSelCoherentHelper() );
}

TEST( ApSelCoherentFilter, NoFilterOnModulesThatAreNotCoherent ) {
   CoherentCliConfig cfg;
   cfg.fec = static_cast< Xcvr::CmisCoherentFec >( 2 );
   cfg.state = static_cast< Xcvr::ResolvedConfigState >( 1 );
   auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( repeat( lm400g8, 8 ) ),
                                          coherentApps(), 8, cfg, false, false, {} );
   EXPECT_EQ( h->matchControlSet( activeSet( 0 ) )->laneApSel( 0 ), 0x10 );
   EXPECT_FALSE( h->osfpApSelCoherentHelper() );
}

// The 400ZR example advertises 400GAUI-8 and 100GAUI-2 on media code 3Eh
// (C-FEC): an O-FEC configuration finds nothing, and the configuration gets
// application 1 from the default set.
TEST( ApSelCoherentFilter, ZrExampleWithTheWrongFecGetsTheDefaultSet ) {
   auto const zr = decodeImage( "400zr-coherent.hex" );
   for ( std::uint8_t fec : { 1, 2 } ) {
      CoherentCliConfig cfg;
      cfg.fec = static_cast< Xcvr::CmisCoherentFec >( fec );
      cfg.state = static_cast< Xcvr::ResolvedConfigState >( 1 );
      auto const h = osfpApSelHelperFactory( "Ethernet1", laneConfig( repeat( lm100g2, 8 ) ), zr, 8,
                                             cfg, true, false, {} );
      auto const exact = h->matchControlSet( activeSet( 0 ) );
      auto const staged = h->generateControlSet( activeSet( 0 ) );
      if ( fec == 1 ) {
         EXPECT_EQ( apSels( *exact ), ( Pelin::Bytes{ 0x20, 0x20, 0x24, 0x24, 0x28,
                                                                     0x28, 0x2C, 0x2C } ) );
         EXPECT_EQ( apSels( *staged ), apSels( *exact ) );
      } else {
         EXPECT_EQ( apSels( *exact ), Pelin::Bytes( 8, 0 ) );
         EXPECT_EQ( apSels( *staged ), ( Pelin::Bytes{ 0x10, 0x10, 0x10, 0x10, 0x10,
                                                                      0x10, 0x10, 0x10 } ) );
      }
   }
}

} // namespace
