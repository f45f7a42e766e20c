#include "Vantrel/agent/VantrelRelluPStoreHelper.h"
#include "Vantrel/core/XcvrAgentRelluTypes.h"
#include "Xcvr/CmisStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

using Rellu::KeptStateOutcome;

std::string dump( Vyr::Entity const & e ) {
   Vyr::JsonOut j( false );
   Vyr::entityToJson( j, e );
   return j.str();
}

bool traced( std::string const & needle ) {
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      if ( l.find( needle ) != std::string::npos ) return true;
   }
   return false;
}

// A status directory with a QSFP slot (Ethernet1), a CMIS slot (Ethernet2)
// and an SFP slot (Ethernet3), and a kept-state directory of its own.
class KeptState : public ::testing::Test {
 public:
   KeptState() {
      static int n = 0;
      keptDir_ = std::filesystem::temp_directory_path() /
                 ( "vantrel-kept-" + std::to_string( getpid() ) + "-" + std::to_string( ++n ) );
      std::filesystem::create_directories( keptDir_ );
      Rellu::keptStateDirIs( keptDir_.string() );
      Vyr::TraceSink::instance().levelIs( "VantrelRelluPStoreHelper", 9 );
      Vyr::TraceSink::instance().clearCaptured();
      Vyr::TraceSink::instance().capture( true );
   }
   ~KeptState() override {
      Vyr::TraceSink::instance().capture( false );
      Vyr::TraceSink::instance().clearCaptured();
      Vyr::TraceSink::instance().levelIs( "VantrelRelluPStoreHelper", -1 );
      Rellu::keptStateDirIs( "" );
      std::error_code ec;
      std::filesystem::remove_all( keptDir_, ec );
   }
   void statusDirIs( std::string const & agent ) {
      dir = Vyr::make< Vyr::Dir >( agent );
      dir->entityIs( qsfp );
      dir->entityIs( cmis );
      dir->entityIs( sfp );
   }
   void keep( std::string const & text ) {
      std::ofstream( keptDir_ / "Vantrel.json", std::ios::binary ) << text;
   }

   std::filesystem::path keptDir_;
   Vyr::Ptr< Xcvr::QsfpNewStatus > qsfp = Vyr::make< Xcvr::QsfpNewStatus >( "Ethernet1" );
   Vyr::Ptr< Xcvr::CmisStatus > cmis = Vyr::make< Xcvr::OsfpStatus >( "Ethernet2" );
   Vyr::Ptr< Xcvr::SfpNewStatus > sfp = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet3" );
   Vyr::Ptr< Vyr::Dir > dir;
};

Xcvr::CmisTuningParamValue tuning( bool adaptive, std::uint8_t eq, std::uint8_t post,
                                   std::uint8_t pre, std::uint8_t amp ) {
   Xcvr::CmisTuningParamValue t;
   t.txInputAdaptiveEqEnable = adaptive;
   t.txInputEqualization = eq;
   t.rxOutputPostEmphasis = post;
   t.rxOutputPreEmphasis = pre;
   t.rxOutputAmplitude = amp;
   return t;
}

std::map< Xcvr::LaneId, std::uint8_t > lanes( std::initializer_list<
                                              std::pair< Xcvr::LaneId const, std::uint8_t > > l ) {
   return l;
}

// A status's lane collection as a map, to compare with lanes().
template< class M >
std::map< Xcvr::LaneId, std::uint8_t > asMap( M const & m ) {
   return { m.begin(), m.end() };
}

struct Case {
   char const * name;
   std::optional< std::string > document;  // nothing: no file kept
   KeptStateOutcome outcome;
   // Checks the slots after the restore; unset: nothing may have changed.
   std::function< void( KeptState & ) > expect;
   std::string agent = "all";
};

void PrintTo( Case const & c, std::ostream * os ) { *os << c.name; }

class KeptStateDocuments : public KeptState, public ::testing::WithParamInterface< Case > {};

TEST_P( KeptStateDocuments, AppliesWhatFitsAndSkipsTheRest ) {
   Case const & c = GetParam();
   statusDirIs( c.agent );
   std::string const before = dump( *dir );
   if ( c.document ) keep( *c.document );
   EXPECT_EQ( RelluPStore::restoreKeptState( dir ), c.outcome );
   if ( c.expect ) {
      c.expect( *this );
   } else {
      EXPECT_EQ( dump( *dir ), before );
   }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P( KeptState, KeptStateDocuments, ::testing::Values(
   Case{ "Good", R"({
      "cmisDefaultTuning": { "Ethernet2": {
         "0": { "txInputAdaptiveEqEnable": true, "txInputEqualization": 3,
                "rxOutputPostEmphasis": 1, "rxOutputPreEmphasis": 2, "rxOutputAmplitude": 4 },
         "7": { "txInputEqualization": 5 } } },
      "defaultTuningValuesRead": { "Ethernet1": true, "Ethernet2": true },
      "xcvrTuningParamCapabilities": { "Ethernet1": [ true, false, true, false ] },
      "defaultTxInputEqualization": { "Ethernet1": [ 1, 2, 3, 4 ], "Ethernet2": [] },
      "defaultRxOutputPreEmphasis": { "Ethernet1": [ 5 ] },
      "defaultRxOutputAmplitude": { "Ethernet1": [ 0, 255 ] },
      "qsa28": { "Ethernet1": true },
      "someLaterMember": 1 })",
      KeptStateOutcome::restored, []( KeptState & t ) {
         auto const & c = t.cmis->defaultCmisTuningParamValueMap();
         ASSERT_EQ( c.size(), 2u );
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValue( 0 ).value(), tuning( true, 3, 1, 2, 4 ) );
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValue( 7 ).value(), tuning( false, 5, 0, 0, 0 ) );
         EXPECT_TRUE( t.qsfp->defaultTuningValuesRead() );
         Xcvr::TuningParamCapabilities caps;
         caps.rxAmplitudeSupported = true;
         caps.txInputEqualizationSupported = true;
         EXPECT_EQ( t.qsfp->xcvrTuningParamCapabilities(), caps );
         EXPECT_EQ( asMap( t.qsfp->defaultTxInputEqualizationMap() ), lanes( { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 } } ) );
         EXPECT_EQ( asMap( t.qsfp->defaultRxOutputPreEmphasisMap() ), lanes( { { 0, 5 } } ) );
         EXPECT_EQ( asMap( t.qsfp->defaultRxOutputAmplitudeMap() ), lanes( { { 0, 0 }, { 1, 255 } } ) );
         EXPECT_TRUE( t.qsfp->qsa28() );
         // QSFP members of a CMIS slot land in its nested QSFP status.
         auto nested = t.cmis->qsfpStatus();
         ASSERT_TRUE( nested );
         EXPECT_EQ( nested->name(), "Ethernet2" );
         EXPECT_TRUE( nested->defaultTuningValuesRead() );
         EXPECT_TRUE( nested->defaultTxInputEqualizationMap().empty() );
      } },
   Case{ "WrongTypes", R"({
      "cmisDefaultTuning": { "Ethernet2": {
         "0": { "txInputEqualization": "5" },
         "1": { "txInputAdaptiveEqEnable": 1 },
         "2": [ 1 ],
         "3": { "rxOutputAmplitude": 2.5 },
         "4": { "rxOutputAmplitude": 2 } } },
      "defaultTuningValuesRead": [ "Ethernet1" ],
      "xcvrTuningParamCapabilities": { "Ethernet1": [ true, 1, true ] },
      "defaultTxInputEqualization": { "Ethernet1": [ 1, "2", null, 4 ] },
      "defaultRxOutputPreEmphasis": { "Ethernet1": { "0": 1 } },
      "defaultRxOutputAmplitude": 7,
      "qsa28": { "Ethernet1": "true" } })",
      KeptStateOutcome::restored, []( KeptState & t ) {
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValueMap().size(), 1u );
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValue( 4 ), tuning( false, 0, 0, 0, 2 ) );
         EXPECT_FALSE( t.qsfp->defaultTuningValuesRead() );
         EXPECT_EQ( t.qsfp->xcvrTuningParamCapabilities(), Xcvr::TuningParamCapabilities() );
         EXPECT_EQ( asMap( t.qsfp->defaultTxInputEqualizationMap() ), lanes( { { 0, 1 }, { 3, 4 } } ) );
         EXPECT_TRUE( t.qsfp->defaultRxOutputPreEmphasisMap().empty() );
         EXPECT_TRUE( t.qsfp->defaultRxOutputAmplitudeMap().empty() );
         EXPECT_FALSE( t.qsfp->qsa28() );
         EXPECT_TRUE( traced( "txInputEqualization is string" ) );
         EXPECT_TRUE( traced( "defaultTuningValuesRead: expected an object, found array" ) );
      } },
   Case{ "OutOfRange", R"({
      "cmisDefaultTuning": { "Ethernet2": {
         "256": { "txInputEqualization": 1 }, "-1": { "txInputEqualization": 1 },
         "+1": { "txInputEqualization": 1 }, " 1": { "txInputEqualization": 1 },
         "1x": { "txInputEqualization": 1 }, "": { "txInputEqualization": 1 },
         "99999999999": { "txInputEqualization": 1 },
         "2": { "txInputEqualization": 300 }, "3": { "rxOutputPreEmphasis": -1 },
         "4": { "rxOutputPostEmphasis": 1099511627776 },
         "255": { "txInputEqualization": 9 }, "007": { "txInputEqualization": 7 } } },
      "xcvrTuningParamCapabilities": { "Ethernet1": [ true, true ] },
      "defaultTxInputEqualization": { "Ethernet1": [ 300, -1, 7, 4294967296, 256 ] } })",
      KeptStateOutcome::restored, []( KeptState & t ) {
         // Lane 0 stays untouched: "256" is no lane, not lane 0.
         auto const & c = t.cmis->defaultCmisTuningParamValueMap();
         ASSERT_EQ( c.size(), 2u );
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValue( 255 ).value(), tuning( false, 9, 0, 0, 0 ) );
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValue( 7 ).value(), tuning( false, 7, 0, 0, 0 ) );
         EXPECT_EQ( t.qsfp->xcvrTuningParamCapabilities(), Xcvr::TuningParamCapabilities() );
         // 300 is refused, not stored as its low 8 bits (44).
         EXPECT_EQ( asMap( t.qsfp->defaultTxInputEqualizationMap() ), lanes( { { 2, 7 } } ) );
         EXPECT_TRUE( traced( "lane ID: 0, txInputEqualization: 300 is not an integer 0..255" ) );
         EXPECT_TRUE( traced( "lane key \"256\" is not a lane 0..255" ) );
      } },
   Case{ "UnknownSlot", R"({
      "cmisDefaultTuning": { "Ethernet1": { "0": { "txInputEqualization": 1 } },
                             "Ethernet9": { "0": { "txInputEqualization": 1 } },
                             "Ethernet2": { "1": { "txInputEqualization": 1 } } },
      "defaultRxOutputAmplitude": { "Ethernet3": [ 1 ], "Ethernet9": [ 1 ] },
      "qsa28": { "Ethernet9": true, "Ethernet3": true, "Eth\u0000ernet1": true,
                 "Ethernet1": true } })",
      KeptStateOutcome::restored, []( KeptState & t ) {
         EXPECT_EQ( t.cmis->defaultCmisTuningParamValueMap().size(), 1u );
         EXPECT_TRUE( traced( "cmisDefaultTuning Ethernet1: not a CMIS slot" ) );
         EXPECT_TRUE( t.qsfp->qsa28() );
         EXPECT_FALSE( t.sfp->qsa28() );
         EXPECT_EQ( t.dir->entities().size(), 3u );
         EXPECT_TRUE( traced( "qsa28 Ethernet3: not a QSFP or CMIS slot" ) );
         EXPECT_TRUE( traced( "qsa28 Ethernet9: no such slot" ) );
      } },
   Case{ "Truncated", std::string( R"({ "qsa28": { "Ethernet1": true )" ),
         KeptStateOutcome::malformed, nullptr },
   Case{ "Empty", std::string(), KeptStateOutcome::malformed, nullptr },
   Case{ "Garbage", std::string( "\xff\xfe{\x01" ), KeptStateOutcome::malformed, nullptr },
   Case{ "DeeplyNested", std::string( 200000, '[' ), KeptStateOutcome::malformed, nullptr },
   Case{ "TrailingText", std::string( R"({ "qsa28": { "Ethernet1": true } } x)" ),
         KeptStateOutcome::malformed, nullptr },
   Case{ "RootNotAnObject", std::string( R"([ { "qsa28": { "Ethernet1": true } } ])" ),
         KeptStateOutcome::restored, nullptr },
   Case{ "MissingFile", std::nullopt, KeptStateOutcome::noDocument, nullptr },
   Case{ "NoMember", std::string( "{}" ), KeptStateOutcome::restored, nullptr },
   // A linecard agent reads only its own member.
   Case{ "LinecardOwnMember", R"({ "Linecard3": { "qsa28": { "Ethernet1": true } },
                                   "Linecard4": { "qsa28": { "Ethernet1": false,
                                                             "Ethernet2": true } } })",
         KeptStateOutcome::restored, []( KeptState & t ) {
            EXPECT_TRUE( t.qsfp->qsa28() );
            EXPECT_FALSE( t.cmis->qsfpStatus() );
         }, "Linecard3" },
   Case{ "LinecardAbsent", R"({ "Linecard4": { "qsa28": { "Ethernet1": true } } })",
         KeptStateOutcome::restored, []( KeptState & t ) {
            EXPECT_FALSE( t.qsfp->qsa28() );
            EXPECT_TRUE( traced( "Linecard3 key does not exist in PStore" ) );
         }, "Linecard3" },
   Case{ "LinecardNotAnObject", R"({ "Linecard3": [ 1 ] })", KeptStateOutcome::restored,
         nullptr, "Linecard3" },
   Case{ "LowerCaseLinecard", R"({ "qsa28": { "Ethernet1": true },
                                   "linecard3": { "qsa28": { "Ethernet1": true } } })",
         KeptStateOutcome::restored, []( KeptState & t ) {
            EXPECT_FALSE( t.qsfp->qsa28() );
            EXPECT_TRUE( traced( "unhandled XcvrAgent name: linecard3" ) );
         }, "linecard3" } ),
   []( ::testing::TestParamInfo< Case > const & i ) { return std::string( i.param.name ); } );
// clang-format on

TEST_F( KeptState, NothingKeptMeansNothingRead ) {
   statusDirIs( "all" );
   keep( R"({ "qsa28": { "Ethernet1": true } })" );
   Rellu::keptStateDirIs( "" );
   EXPECT_EQ( RelluPStore::restoreKeptState( dir ), KeptStateOutcome::noKeptStateDir );
   EXPECT_FALSE( qsfp->qsa28() );
}

TEST_F( KeptState, UnreadableDocumentIsRefused ) {
   statusDirIs( "all" );
   std::filesystem::create_directories( keptDir_ / "Vantrel.json" );
   EXPECT_EQ( RelluPStore::restoreKeptState( dir ), KeptStateOutcome::unreadable );
}

TEST_F( KeptState, RestoreOverwritesOnlyWhatTheDocumentNames ) {
   statusDirIs( "all" );
   qsfp->defaultTxInputEqualizationIs( 0, 9 );
   qsfp->defaultTxInputEqualizationIs( 5, 9 );
   keep( R"({ "defaultTxInputEqualization": { "Ethernet1": [ 1, 2 ] } })" );
   EXPECT_EQ( RelluPStore::restoreKeptState( dir ), KeptStateOutcome::restored );
   EXPECT_EQ( asMap( qsfp->defaultTxInputEqualizationMap() ), lanes( { { 0, 1 }, { 1, 2 }, { 5, 9 } } ) );
   // The restorer keeps nothing alive once the restore is over.
   EXPECT_EQ( dir->references(), 1 );
}

TEST_F( KeptState, RestorerReflection ) {
   statusDirIs( "all" );
   auto & reg = Vyr::TypeRegistry::instance();
   auto r = reg.create( "RelluPStore::Restorer", Vyr::Args( { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( dir.ptr() ) ) } ) );
   ASSERT_TRUE( r );
   auto restorer = Vyr::ptrCast< RelluPStore::Restorer >( r );
   ASSERT_TRUE( restorer );
   EXPECT_EQ( restorer->helperName(), "Vantrel" );
   EXPECT_EQ( std::get< std::string >( *Vyr::attributeGet( *r, "name" ) ), "all" );
   EXPECT_FALSE( Vyr::attributeSet( *r, "name", std::string( "x" ) ) );
   EXPECT_FALSE( Vyr::attributeSet( *r, "outputDir", Vyr::Value() ) );
   EXPECT_EQ( restorer->outputDir(), dir );
   auto got = reg.invoke( *r, "getQsfpStatus",
                          Vyr::Args( { std::string( "Ethernet2" ),
                                       Vyr::Ptr< Vyr::PtrInterface >( dir.ptr() ) } ) );
   ASSERT_TRUE( got );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *got ).ptr(), cmis->qsfpStatus().ptr() );
   EXPECT_FALSE( RelluPStore::Restorer::getQsfpStatus( "Ethernet3", dir ) );
   EXPECT_FALSE( RelluPStore::Restorer::getQsfpStatus( "Ethernet1", nullptr ) );
}

TEST( KeptStateReloadStatus, StartsFalseAndReflectsItsOneFlag ) {
   auto s = Vyr::TypeRegistry::instance().create( "XcvrAgentRelluReloadStatus", Vyr::Args() );
   ASSERT_TRUE( s );
   EXPECT_FALSE( std::get< bool >( *Vyr::attributeGet( *s, "relluReloadUnderway" ) ) );
   EXPECT_TRUE( Vyr::attributeSet( *s, "relluReloadUnderway", true ) );
   EXPECT_TRUE( Vyr::ptrCast< XcvrAgentRelluReloadStatus >( s )->relluReloadUnderway() );
   EXPECT_FALSE( Vyr::attributeGet( *s, "name" ) );
   EXPECT_FALSE( Vyr::TypeRegistry::instance().invoke( *s, "relluReloadUnderwayIs", Vyr::Args() ) );
   // The host hands a name along; it is not kept.
   EXPECT_TRUE( Vyr::TypeRegistry::instance().create( "XcvrAgentRelluReloadStatus",
                                                      Vyr::Args( { std::string( "x" ) } ) ) );
}

} // namespace
