// What the EEPROM reader publishes from a decoded module (media type,
// channel counts, lane mapping and reactors, the transceiver status, the
// feature and coherent entities) and the controller's per-lane data-path,
// application and lane-mask operations. Every case starts from one of our
// example images, decoded by the parser, with the bytes under test patched.
#include "CmisSlotFixture.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpEepromStatusHelper.h"
#include "Vantrel/core/AttributeChangeFlag.h"
#include "Vantrel/lanemgr/XcvrLaneConfigSm.h"
#include "sim/ModuleImage.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace Moduvar;
using Xcvr::MediaType;
using VantrelTest::caseName;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

// Never completes: these tests issue no bus traffic.
class IdleUbok : public Hardware::UbokAccess {
 public:
   void submit( Vyr::Ptr< Hardware::UbokRequest > const & ) override {}
};

// A byte to patch: bank and page of device 0x50 (lower memory: page 0x100)
// and the offset in the 256-byte window.
struct Patch {
   std::uint16_t page;
   std::uint8_t offset;
   std::uint8_t value;
};
constexpr std::uint16_t lowerPage = 0x100;

class CmisEepromStatusFixture : public CmisTest::CmisSlotFixture {
 protected:
   void SetUp() override {
      CmisSlotFixture::SetUp();
      Xcvr::toggleStateDelAll();
      buildSlotRecord( ubok );
      ocsd->cmisCdbCapabilitiesDirIs( Vyr::make< Xcvr::CmisCdbCapabilitiesDir >( "cdb" ) );
      ocsd->cmisFwStatusDirIs( Vyr::make< Xcvr::CmisFwStatusDir >( "fw" ) );
      ocsd->testPatternStatusDirIs( Vyr::make< Xcvr::TestPatternStatusDir >( "tp" ) );
      ocsd->phyCoherentStatusDirIs( Vyr::make< Phy::Coherent::PhyCoherentStatusDir >( "phy" ) );
      auto coherent = Vyr::make< Xcvr::CoherentCmis::CmisCoherentStatusDir >( "coherent" );
      coherent->fecDegradeStatusDirIs(
         Vyr::make< Xcvr::CoherentCmis::FecDegradeStatusDir >( "fecDegrade" ) );
      ocsd->cmisCoherentStatusDirIs( coherent );
      useStatus( Vyr::make< Xcvr::QsfpDdStatus >( "Ethernet1" ) );
   }
   void TearDown() override {
      CmisSlotFixture::TearDown();
      Xcvr::toggleStateDelAll();
   }

   // A status of the slot's kind, with the lane statuses and lane
   // configuration entries the host and the lane manager would make.
   void useStatus( Vyr::Ptr< Xcvr::CmisStatus > const & st ) {
      xcvrStatus = st;
      lanes->xcvrLaneConfigDel( "Ethernet1" );
      for ( std::uint32_t l = 0; l < st->maxChannels(); ++l ) {
         st->laneStatusIs( std::to_string( l ) );
         lanes->xcvrLaneConfigIs( "Ethernet1" )->laneConfigIs( static_cast< Xcvr::LaneId >( l ) );
      }
      ocsd->xcvrStatusIs( st );
   }

   // Decodes an example image (patched) into fresh contents.
   void load( std::string const & image, std::vector< Patch > const & patches = {} ) {
      std::string error;
      auto img = Sim::ModuleImage::load( exampleDir + image, &error );
      ASSERT_TRUE( img ) << error;
      raw = Xcvr::cmisRawEepromContentsFactory( "Ethernet1" );
      std::map< std::uint16_t, Pelin::Bytes > pages;
      pages[ lowerPage ] = Pelin::Bytes( img->lower().begin(), img->lower().end() );
      for ( auto const & [ key, page ] : img->pages() ) {
         if ( key.first == 0 ) pages[ key.second ] = Pelin::Bytes( page.begin(), page.end() );
      }
      for ( auto const & p : patches ) {
         auto & bytes = pages[ p.page ];
         bytes.resize( 128 );
         bytes[ p.page == lowerPage ? p.offset : p.offset - 128 ] = p.value;
      }
      for ( auto const & [ page, bytes ] : pages ) {
         Xcvr::CmisBankAndPage const bp =
            page == lowerPage ? Xcvr::CmisBankAndPage::lowerMemory()
            : page == 0       ? Xcvr::CmisBankAndPage{ Xcvr::CmisBankAndPage::noBank, 0 }
                              : Xcvr::CmisBankAndPage{ 0, page };
         raw->memoryIs( bp, bytes );
      }
      decoded = Xcvr::cmisDecodedEepromContentsFactory( "Ethernet1" );
      manager = CmisEepromManager::CmisEepromManagerIs( "Ethernet1", xcvrStatus->xcvrType(), raw,
                                                        decoded );
      manager->eepromParser()->parseAll();
   }
   OsfpCtrlSm & start() { return startController(); }
   OsfpEepromStatusHelper helper() {
      return OsfpEepromStatusHelper( "Ethernet1", ocsd, ctrl.ptr(), decoded, manager );
   }
   // The post-read order up to the status population.
   void readAndPublish() {
      if ( !ctrl ) start();
      auto h = helper();
      h.updateXcvrStatusMediaType();
      h.setupCapabilities();
      h.setupLaneAndChannelMapping();
      h.setupLaneConfigSms();
      h.populateXcvrStatus();
   }
   Vyr::Ptr< IdleUbok > ubok = Vyr::make< IdleUbok >();
   Vyr::Ptr< Xcvr::CmisRawEepromContents > raw;
   Vyr::Ptr< Xcvr::CmisDecodedEepromContents > decoded;
   Vyr::Ptr< CmisEepromManager > manager;
};

// ---------------------------------------------------------------- media type

using CmisEepromStatusMediaTypeTest = CmisEepromStatusFixture;

struct MediaCase {
   char const * name;
   char const * image;
   MediaType type;
   std::uint8_t opticalDetect;
   std::uint32_t lineSide;
};
void PrintTo( MediaCase const & c, std::ostream * os ) { *os << c.image; }

class CmisEepromStatusMedia : public CmisEepromStatusFixture,
                              public ::testing::WithParamInterface< MediaCase > {};

TEST_P( CmisEepromStatusMedia, ExampleImagesPublishTypeKindAndChannels ) {
   auto const & c = GetParam();
   load( c.image );
   auto h = helper();
   h.updateXcvrStatusMediaType();
   h.setupCapabilities();
   EXPECT_EQ( xcvrStatus->detectedMediaType(), std::uint8_t( c.type ) );
   EXPECT_EQ( xcvrStatus->cmisMediaType(), std::uint8_t( c.type ) );
   EXPECT_EQ( xcvrStatus->opticalDetect(), c.opticalDetect );
   EXPECT_EQ( xcvrStatus->capabilities().maxChannels, 8u );
   EXPECT_EQ( xcvrStatus->capabilities().lineSideChannels, c.lineSide );
}

INSTANTIATE_TEST_SUITE_P(
   Examples, CmisEepromStatusMedia,
   ::testing::Values( MediaCase{ "Dr4", "qsfpdd-400g-dr4.hex", MediaType::mediaType400gDr4, 1, 4 },
                      MediaCase{ "TwoDr4", "osfp-800g-2xdr4.hex", MediaType::mediaType2x400gDr4, 1, 8 },
                      MediaCase{ "Cr8", "qsfpdd-400g-cr8-2m.hex", MediaType::mediaTypeCopper, 0, 8 },
                      MediaCase{ "Zr", "400zr-coherent.hex", MediaType::mediaType400gZr, 2, 1 } ),
   caseName< MediaCase > );

TEST_F( CmisEepromStatusMediaTypeTest, OverrideWinsButDetectionDecidesOpticalKind ) {
   load( "qsfpdd-400g-cr8-2m.hex" );
   xcvrStatus->overrideMediaTypeIs( "mediaTypeOptical" );
   helper().updateXcvrStatusMediaType();
   EXPECT_EQ( xcvrStatus->detectedMediaType(), std::uint8_t( MediaType::mediaTypeCopper ) );
   EXPECT_EQ( xcvrStatus->cmisMediaType(), std::uint8_t( MediaType::mediaTypeOptical ) );
   EXPECT_EQ( xcvrStatus->mediaType(), "mediaTypeOptical" );
   EXPECT_EQ( xcvrStatus->opticalDetect(), 0 ) << "a copper module is not optical";
}

TEST_F( CmisEepromStatusMediaTypeTest, ACageThatFitsNoTypeGetsUnknownAndItsOwnLanes ) {
   // A DR4 module in a two-lane cage: neither the parser's type nor the
   // QSFP-DD fallback fits, so the type is unknown and the media channels
   // come from the first application (4), beyond the cage's 2 lanes.
   useStatus( Vyr::make< Xcvr::SfpDdStatus >( "Ethernet1" ) );
   load( "qsfpdd-400g-dr4.hex" );
   auto h = helper();
   h.updateXcvrStatusMediaType();
   h.setupCapabilities();
   EXPECT_EQ( xcvrStatus->cmisMediaType(), 0 );
   EXPECT_EQ( xcvrStatus->capabilities().maxChannels, 2u );
   EXPECT_EQ( xcvrStatus->capabilities().lineSideChannels, 2u );
   EXPECT_EQ( traced( "setting lineSideChannels to default value" ), 1u );
}

TEST_F( CmisEepromStatusMediaTypeTest, SfpDdIdentifierGetsTheSfpDdFallbackType ) {
   // The same memory calling itself SFP-DD gets the SFP-DD fallback type.
   useStatus( Vyr::make< Xcvr::SfpDdStatus >( "Ethernet1" ) );
   load( "qsfpdd-400g-dr4.hex", { { lowerPage, 0, Xcvr::sffIdSfpDd } } );
   EXPECT_EQ( helper().detectMediaType(), MediaType::mediaTypeSfpDdOptical );
}

TEST_F( CmisEepromStatusMediaTypeTest, QsfpWithCmisInAQsfpDdCageHasTheLanesOfAQsfp ) {
   load( "qsfpdd-400g-dr4.hex", { { lowerPage, 0, Xcvr::sffIdQsfpCmis } } );
   auto q = helper();
   q.updateXcvrStatusMediaType();
   q.setupCapabilities();
   EXPECT_EQ( xcvrStatus->capabilities().maxChannels, 4u );
}

TEST_F( CmisEepromStatusMediaTypeTest, TwoDr4PortsInAFourLaneCageAreGenericOptical ) {
   // Two DR4 ports do not fit a four-lane cage: the generic optical type of
   // the module's form factor, with the first application's media lanes.
   useStatus( Vyr::make< Xcvr::QsfpCmisStatus >( "Ethernet1" ) );
   load( "osfp-800g-2xdr4.hex" );
   auto d = helper();
   d.updateXcvrStatusMediaType();
   d.setupCapabilities();
   EXPECT_EQ( xcvrStatus->cmisMediaType(), std::uint8_t( MediaType::mediaTypeOptical ) );
   EXPECT_EQ( xcvrStatus->capabilities().maxChannels, 4u );
   EXPECT_EQ( xcvrStatus->capabilities().lineSideChannels, 4u );
}

// ---------------------------------------------------------------- lanes

using CmisEepromStatusLanesTest = CmisEepromStatusFixture;

TEST_F( CmisEepromStatusLanesTest, MappingAndOneReactorPerLane ) {
   load( "qsfpdd-400g-dr4.hex" );
   start();
   auto h = helper();
   h.updateXcvrStatusMediaType();
   h.setupCapabilities();
   h.setupLaneAndChannelMapping();
   h.setupLaneConfigSms();
   auto const m = ctrl->mapping();
   ASSERT_TRUE( m );
   EXPECT_EQ( m->laneToChannels(), 8u );
   EXPECT_EQ( m->txChannelToLanes(), 4u );
   EXPECT_EQ( m->txChannelToLane( 1 ), 0x0Cu ) << "host lanes 2 and 3 on channel 1";
   EXPECT_EQ( ctrl->laneConfigSmCount(), 8u );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
      ASSERT_TRUE( ctrl->laneConfigSm( l ) );
      EXPECT_EQ( ctrl->laneConfigSm( l )->channelId(), l / 2 );
      EXPECT_EQ( ctrl->laneConfigSm( l )->xcvrSlot(), "Ethernet1" );
   }
   // A second pass keeps the reactors.
   auto const first = ctrl->laneConfigSm( 0 );
   h.setupLaneConfigSms();
   EXPECT_EQ( ctrl->laneConfigSm( 0 ), first );
}

TEST_F( CmisEepromStatusLanesTest, MoreMediaThanHostLanesIsMappedBestEffort ) {
   load( "qsfpdd-400g-dr4.hex" );
   start();
   xcvrStatus->capabilitiesIs( { 4, false, 8 } );
   helper().setupLaneAndChannelMapping();
   EXPECT_EQ( traced( "number of host lanes was less than number of media lanes" ), 1u );
   EXPECT_EQ( ctrl->mapping()->laneToChannels(), 4u );
   EXPECT_EQ( ctrl->mapping()->txChannelToLanes(), 4u );
}

// ---------------------------------------------------------------- status

using CmisEepromStatusPopulateTest = CmisEepromStatusFixture;

// Lower bytes 72-73 (where bytes 200-201 would fall if read from the lower
// page) hold nonsense; only page 00h counts.
struct PowerCase {
   char const * name;
   char const * image;
   std::uint8_t byte200, byte201;
   double watts;
};
void PrintTo( PowerCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromStatusPower : public CmisEepromStatusFixture,
                              public ::testing::WithParamInterface< PowerCase > {};

TEST_P( CmisEepromStatusPower, PowerComesFromUpperPage00h ) {
   auto const & c = GetParam();
   load( c.image, { { 0, 200, c.byte200 }, { 0, 201, c.byte201 }, { lowerPage, 72, 0xFF },
                    { lowerPage, 73, 0xFF } } );
   readAndPublish();
   EXPECT_DOUBLE_EQ( xcvrStatus->powerCharacteristic(), c.watts );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisEepromStatusPower,
   ::testing::Values( PowerCase{ "Dr4MaxPower", "qsfpdd-400g-dr4.hex", 0x00, 0x30, 12.0 },
                      PowerCase{ "Cr8MaxPower", "qsfpdd-400g-cr8-2m.hex", 0x00, 0x06, 1.5 },
                      PowerCase{ "Dr4ClassOnly", "qsfpdd-400g-dr4.hex", 0x60, 0x00, 8.0 } ),
   caseName< PowerCase > );

struct MonitorCase {
   char const * name;
   char const * image;
   bool flat, force;
   std::uint8_t byte159, byte160;
   Xcvr::DomCapabilities dom;
   Xcvr::CmisAuxCapabilities aux;
};
void PrintTo( MonitorCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromStatusMonitors : public CmisEepromStatusFixture,
                                 public ::testing::WithParamInterface< MonitorCase > {};

TEST_P( CmisEepromStatusMonitors, FollowWritabilityOpticsAndForcing ) {
   auto const & c = GetParam();
   param->forceDomCapabilitiesIs( c.force );
   load( c.image, { { 1, 159, c.byte159 }, { 1, 160, c.byte160 } } );
   xcvrStatus->flatMemoryIs( c.flat );
   readAndPublish();
   EXPECT_EQ( xcvrStatus->domCapabilities(), c.dom );
   EXPECT_EQ( xcvrStatus->auxCapabilities(), c.aux );
   EXPECT_EQ( xcvrStatus->domThresholdValid(), !c.flat );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisEepromStatusMonitors,
   ::testing::Values(
      MonitorCase{ "not writable, forced", "qsfpdd-400g-dr4.hex", true, true, 0x1E, 0x07, {}, {} },
      MonitorCase{ "copper: temperature and voltage only", "qsfpdd-400g-cr8-2m.hex", false, false,
                   0x1E, 0x07, { true, true, false, false, false }, {} },
      MonitorCase{ "optical, nothing advertised, forced", "qsfpdd-400g-dr4.hex", false, true, 0, 0,
                   { true, true, true, true, true }, { true, true, true } },
      MonitorCase{ "optical, as advertised", "qsfpdd-400g-dr4.hex", false, false, 0x04, 0x05,
                   { true, false, true, false, true }, { false, false, true } } ),
   caseName< MonitorCase > );

TEST_F( CmisEepromStatusPopulateTest, PerLaneEntriesAndRevisionGatedOutputSignalState ) {
   load( "qsfpdd-400g-dr4.hex" );
   readAndPublish();
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
      EXPECT_EQ( xcvrStatus->defaultRxAutoSquelch( l ), true );
      EXPECT_EQ( xcvrStatus->currentRxAutoSquelch( l ), true );
   }
   auto const oss = xcvrStatus->cmisOutputSignalState();
   ASSERT_TRUE( oss ) << "CMIS 5.0";
   EXPECT_EQ( oss->cmisRxOutputSignalStatsMap().size(), 8u );
   EXPECT_EQ( oss->cmisTxOutputSignalStatsMap().size(), 4u );
   EXPECT_TRUE( xcvrStatus->applicationStatus() );
   EXPECT_TRUE( xcvrStatus->xcvrStatsEnt() );
   EXPECT_EQ( xcvrStatus->vendorInfo().vendorName, decoded->vendorName() );
   // What the read published goes with the module.
   Xcvr::clearCmisStatus( *xcvrStatus );
   EXPECT_FALSE( xcvrStatus->laneMapping() );
   EXPECT_FALSE( xcvrStatus->applicationStatus() );
   EXPECT_FALSE( xcvrStatus->cmisOutputSignalState() );
   EXPECT_EQ( xcvrStatus->domCapabilities(), Xcvr::DomCapabilities{} );
}

TEST_F( CmisEepromStatusPopulateTest, NoOutputSignalStateBeforeCmis5 ) {
   load( "qsfpdd-400g-dr4.hex", { { lowerPage, 1, 0x40 } } );
   readAndPublish();
   EXPECT_FALSE( xcvrStatus->cmisOutputSignalState() ) << "CMIS 4.0";
}

TEST_F( CmisEepromStatusPopulateTest, TunableModuleGetsEveryGridAndChannelEntries ) {
   load( "400zr-coherent.hex" );
   readAndPublish();
   ASSERT_TRUE( decoded->tunableTransmitter() );
   EXPECT_TRUE( xcvrStatus->capabilities().frequencyTunable );
   EXPECT_EQ( xcvrStatus->cmisFrequencyTuningRangeMap().size(), 8u );
   // Grids the module does not offer come from an all-zero boundary.
   for ( std::uint8_t g = 0; g < 8; ++g ) {
      if ( decoded->supportedChannelBoundary( g ) ) continue;
      EXPECT_EQ( xcvrStatus->cmisFrequencyTuningRange( g ), Xcvr::CmisFrequencyRange{} );
   }
   EXPECT_EQ( xcvrStatus->cmisFrequencyTuningStatsMap().size(),
              xcvrStatus->capabilities().lineSideChannels );
   EXPECT_TRUE( xcvrStatus->vdmCapabilities().vdmSupported );
   EXPECT_TRUE( xcvrStatus->performanceMonitoringStatus() );
}

// ---------------------------------------------------------------- features

using CmisEepromStatusFeaturesTest = CmisEepromStatusFixture;

struct CdbCase {
   char const * name;
   std::uint8_t b163, b164, b165, b166;
   std::uint8_t instances, eplPages;
   std::uint16_t epl, lpl;
   double extBusy, busy;
};
void PrintTo( CdbCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromStatusCdb : public CmisEepromStatusFixture,
                            public ::testing::WithParamInterface< CdbCase > {};

TEST_P( CmisEepromStatusCdb, AdvertisementDecoding ) {
   auto const & c = GetParam();
   load( "qsfpdd-400g-dr4.hex",
         { { 1, 163, c.b163 }, { 1, 164, c.b164 }, { 1, 165, c.b165 }, { 1, 166, c.b166 } } );
   start();
   auto h = helper();
   h.populateCmisCdbCapabilities();
   h.populateCmisFirmwareStatus();
   auto const cdb = Vyr::ptrCast< Xcvr::CmisCdbCapabilities >(
      ocsd->cmisCdbCapabilitiesDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( cdb );
   EXPECT_EQ( cdb->cdbInstancesSupported(), c.instances );
   EXPECT_EQ( cdb->cdbMaxEplPages(), c.eplPages );
   EXPECT_EQ( cdb->maxEplTransactionSize(), c.epl );
   EXPECT_EQ( cdb->maxLplTransactionSize(), c.lpl );
   EXPECT_NEAR( cdb->cdbExtMaxBusyTime(), c.extBusy, 1e-9 );
   EXPECT_NEAR( cdb->cdbMaxBusyTime(), c.busy, 1e-9 );
   EXPECT_TRUE( ctrl->hasOper( OsfpOper::OsfpOperation::cdbInitialReadRequest ) );
   EXPECT_TRUE( ocsd->cmisFwStatusDir()->entityPtr( "Ethernet1" ) );
}

INSTANTIATE_TEST_SUITE_P(
   Advertisements, CmisEepromStatusCdb,
   ::testing::Values( CdbCase{ "OneInstance", 0x40, 0x00, 0x00, 0x00, 1, 0, 8, 8, 0.16, 0.08 },
                      CdbCase{ "EplPages", 0x45, 0xFF, 0x05, 50, 1, 8, 2048, 128, 0.8, 0.03 },
                      CdbCase{ "TwoInstances", 0x8F, 0x0F, 0x1F, 100, 2, 0, 128, 128, 4.96, 0.0 } ),
   caseName< CdbCase > );

TEST_F( CmisEepromStatusFeaturesTest, NoCdbQueuesNothing ) {
   load( "qsfpdd-400g-dr4.hex", { { 1, 163, 0x00 } } );
   start();
   helper().populateCmisCdbCapabilities();
   helper().populateCmisFirmwareStatus();
   EXPECT_FALSE( ctrl->hasOper( OsfpOper::OsfpOperation::cdbInitialReadRequest ) );
   EXPECT_FALSE( ocsd->cmisFwStatusDir()->entityPtr( "Ethernet1" ) );
   EXPECT_EQ( traced( "CDB is not supported" ), 1u );
}

struct ErrorEntriesCase {
   char const * name;
   std::uint8_t revision;
   std::vector< std::string > unsupported;
};
void PrintTo( ErrorEntriesCase const & c, std::ostream * os ) { *os << c.name; }

class CmisEepromStatusErrorEntries : public CmisEepromStatusFixture,
                                     public ::testing::WithParamInterface< ErrorEntriesCase > {};

TEST_P( CmisEepromStatusErrorEntries, SupportedByRevision ) {
   auto const & c = GetParam();
   load( "qsfpdd-400g-dr4.hex", { { lowerPage, 1, c.revision } } );
   auto h = helper();
   h.populateCmisErrorStatus();
   h.populateCmisErrorStatusSupported();
   auto const es = ocsd->cmisErrorStatus();
   EXPECT_EQ( es->errorInfoMap().size(), 11u );
   for ( auto const & n : OsfpEepromStatusHelper::cmisErrorInfoNames() ) {
      bool const expectUnsupported =
         std::find( c.unsupported.begin(), c.unsupported.end(), n ) != c.unsupported.end();
      EXPECT_EQ( es->errorInfo( n )->supported(), !expectUnsupported ) << n;
   }
   es->errorInfo( "faultyState" )->countIs( 2 );
   h.doClearCmisErrorStatus();
   // Everything goes but the faulty state, which is only cleared.
   ASSERT_EQ( es->errorInfoMap().size(), 1u );
   EXPECT_EQ( es->errorInfo( "faultyState" )->count(), 0u );
}

INSTANTIATE_TEST_SUITE_P(
   Revisions, CmisEepromStatusErrorEntries,
   ::testing::Values( ErrorEntriesCase{ "Cmis30", 0x30,
                                        { "modulePowerUpTimeout", "modulePowerDownTimeout",
                                          "vdmFreezeTimeout", "vdmUnfreezeTimeout", "moduleFault" } },
                      ErrorEntriesCase{ "Cmis40", 0x40, { "moduleFault" } },
                      ErrorEntriesCase{ "Cmis50", 0x50, {} } ),
   caseName< ErrorEntriesCase > );

TEST_F( CmisEepromStatusFeaturesTest, TestPatternCapabilitiesNeedDiagPagesAndCmis4 ) {
   load( "qsfpdd-400g-dr4.hex" );
   helper().populateTestPatternCapabilities();
   EXPECT_TRUE( ocsd->testPatternStatusDir()->entities().empty() );

   load( "qsfpdd-400g-dr4.hex", { { 1, 142, std::uint8_t( decoded->supportedPages() | 0x20 ) } } );
   helper().populateTestPatternCapabilities();
   auto const caps = Vyr::ptrCast< Xcvr::TestPatternCapabilities >(
      ocsd->testPatternStatusDir()->entityPtr( Xcvr::testPatternCapabilitiesKey( "Ethernet1/1" ) ) );
   ASSERT_TRUE( caps );
   EXPECT_EQ( caps->generationId(), 1u );
   EXPECT_EQ( caps->clockSourceSupported( 0 ), true );
   ASSERT_TRUE( caps->mediaCheckerCaps() );
   helper().doClearTestPatternAttributes();
   EXPECT_TRUE( ocsd->testPatternStatusDir()->entities().empty() );

   auto side = Vyr::make< Xcvr::TestPatternSideCapabilities >( "side" );
   OsfpEepromStatusHelper::populatePatternTypeCapabilities( *side, 0xFFFF );
   for ( std::uint8_t t = 0; t <= 12; ++t ) EXPECT_EQ( side->patternCapabilities( t ), true );
   EXPECT_FALSE( side->patternCapabilities( 13 ) ) << "reserved: not written";
   EXPECT_EQ( side->patternCapabilities( 14 ), false );
   EXPECT_EQ( side->patternCapabilities( 15 ), false );
}

// ---------------------------------------------------------------- coherent

using CmisEepromStatusCoherentTest = CmisEepromStatusFixture;

TEST_F( CmisEepromStatusCoherentTest, ZrModulePublishesFecMuxponderAndPhyStatus ) {
   load( "400zr-coherent.hex", { { 0x42, 136, 0x02 } } );
   readAndPublish();
   helper().initializePhyCoherentStatus();
   EXPECT_EQ( xcvrStatus->fecCapabilities(), ( Xcvr::CmisCoherentFecCapabilities{ true, false } ) );
   EXPECT_TRUE( xcvrStatus->capabilities().muxponderModeCapable );
   EXPECT_EQ( xcvrStatus->cmisCoherentMediaStatsMap().size(),
              xcvrStatus->capabilities().lineSideChannels );
   auto const fd = ocsd->cmisCoherentStatusDir()->fecDegradeStatusDir()->capabilities( "Ethernet1/1" );
   ASSERT_TRUE( fd );
   EXPECT_TRUE( fd->excessiveDegradeSupport );
   EXPECT_FALSE( fd->detectedDegradeSupport );
   auto const phy = Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >(
      ocsd->phyCoherentStatusDir()->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( phy );
   auto const fec = phy->fecCapabilities( Phy::Coherent::modulationDefault );
   ASSERT_TRUE( fec );
   EXPECT_EQ( fec->cFec, 1 );
   EXPECT_EQ( fec->oFec, 0 );
   EXPECT_EQ( fec->defaultEncoding, Phy::Coherent::coherentEncodingCFec );

   // The next read's entry removes what the coherent module left.
   auto h = helper();
   h.doMaybeClearPhyCoherentStatus();
   h.doClearCmisCoherentStatus();
   EXPECT_FALSE( ocsd->phyCoherentStatusDir()->entityPtr( "Ethernet1/1" ) );
   EXPECT_FALSE( ocsd->cmisCoherentStatusDir()->fecDegradeStatusDir()->capabilities( "Ethernet1/1" ) );
}

TEST_F( CmisEepromStatusCoherentTest, NonCoherentModuleTouchesNoCoherentEntity ) {
   load( "qsfpdd-400g-dr4.hex" );
   readAndPublish();
   EXPECT_TRUE( xcvrStatus->cmisCoherentMediaStatsMap().empty() );
   EXPECT_FALSE( ocsd->cmisCoherentStatusDir()->fecDegradeStatusDir()->capabilities( "Ethernet1/1" ) );
   EXPECT_FALSE( xcvrStatus->capabilities().muxponderModeCapable );
}

// ---------------------------------------------------------------- data path

using CmisDataPathTest = CmisEepromStatusFixture;

// The controller's own EEPROM store, as the reader fills it on a cold read.
void fillControllerEeprom( OsfpCtrlSm & ctrl, Xcvr::CmisRawEepromContents const & raw ) {
   for ( auto const & [ bp, bytes ] : raw.memoryMap() ) ctrl.rawEeprom()->memoryIs( bp, bytes );
}

TEST_F( CmisDataPathTest, DataPathStatesPerHostLane ) {
   // Lanes 0-3 activated, 4 initialised, 5 deactivated, 6 reserved code, 7 0.
   load( "qsfpdd-400g-dr4.hex", { { 0x11, 128, 0x44 }, { 0x11, 129, 0x44 }, { 0x11, 130, 0x17 },
                                  { 0x11, 131, 0x0E } } );
   start();
   readAndPublish();
   ctrl->dataPathStateParse( manager->eepromParser() );
   using D = Xcvr::DataPathState;
   D const expected[] = { D::dataPathActivated, D::dataPathActivated, D::dataPathActivated,
                          D::dataPathActivated, D::dataPathInitialized, D::dataPathDeactivated,
                          D::dataPathStateUnknown, D::dataPathStateUnknown };
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_EQ( xcvrStatus->dataPathState( l ), expected[ l ] );

   // Without lanes nothing is published.
   xcvrStatus->dataPathStateDelAll();
   xcvrStatus->capabilitiesIs( {} );
   ctrl->dataPathStateParse( manager->eepromParser() );
   EXPECT_TRUE( xcvrStatus->dataPathStateMap().empty() );
}

struct ApplicationCase {
   char const * name;
   std::uint8_t codes[ 4 ];
   std::uint8_t state, reason;
};
void PrintTo( ApplicationCase const & c, std::ostream * os ) { *os << c.name; }

class CmisDataPathApplication : public CmisEepromStatusFixture,
                                public ::testing::WithParamInterface< ApplicationCase > {};

TEST_P( CmisDataPathApplication, ApplicationStatusAndConfigState ) {
   auto const & c = GetParam();
   useStatus( Vyr::make< Xcvr::QsfpCmisStatus >( "Ethernet1" ) );
   load( "qsfpdd-400g-dr4.hex", { { 0x11, 202, std::uint8_t( c.codes[ 0 ] | c.codes[ 1 ] << 4 ) },
                                  { 0x11, 203, std::uint8_t( c.codes[ 2 ] | c.codes[ 3 ] << 4 ) } } );
   start();
   fillControllerEeprom( *ctrl, *raw );
   xcvrStatus->capabilitiesIs( { 4, false, 4 } );
   xcvrStatus->applicationStatusIs();
   ctrl->populateApplicationStatus( Xcvr::cmisControlSetFactory( { 0x13, 0x13, 0x13, 0x13 }, 4 ) );
   auto const app = xcvrStatus->applicationStatus();
   EXPECT_EQ( app->configState(), c.state );
   EXPECT_EQ( app->configStateReason(), c.reason );
   EXPECT_EQ( app->activeApplication( 0 ), ( Xcvr::CmisLaneApSel{ 1, 1 } ) );
   EXPECT_EQ( app->configErrorCodes( 1 ), Xcvr::valueToConfigErrorCode( c.codes[ 1 ] ) );
   EXPECT_EQ( app->activeApplicationMap().size(), 4u );
}

INSTANTIATE_TEST_SUITE_P(
   ErrorCodes, CmisDataPathApplication,
   ::testing::Values( ApplicationCase{ "Codes1111", { 1, 1, 1, 1 }, 0, 1 },
                      ApplicationCase{ "Codes0000", { 0, 0, 0, 0 }, 0, 0 },
                      ApplicationCase{ "Codes1011", { 1, 0, 1, 1 }, 0, 1 },
                      ApplicationCase{ "Codes1301", { 1, 3, 0, 1 }, 1, 2 },
                      ApplicationCase{ "Codes1C11", { 1, 0xC, 1, 1 }, 1, 2 } ),
   caseName< ApplicationCase > );

TEST_F( CmisDataPathTest, ConfigStateOnTheErrorStatus ) {
   auto & c = start();
   struct Case {
      bool error;
      std::uint8_t first, second;
      std::uint32_t count;
      std::uint8_t status;
   } const cases[] = {
      { false, 3, 3, 0, 0 },  // nothing defined
      { false, 2, 3, 0, 1 },  // configured
      { true, 3, 3, 1, 2 },   // rejected, whatever the counts
   };
   auto const cs = ocsd->cmisErrorStatus()->configState();
   ASSERT_TRUE( cs );
   for ( auto const & k : cases ) {
      c.doUpdateConfigState( k.error, k.first, k.second );
      EXPECT_EQ( cs->count(), k.count );
      EXPECT_EQ( cs->configurationStatus(), k.status );
   }
   EXPECT_EQ( cs->updates(), 3u );
}

TEST_F( CmisDataPathTest, HostLaneDisableMapFollowsLaneConfiguration ) {
   useStatus( Vyr::make< Xcvr::QsfpCmisStatus >( "Ethernet1" ) );
   load( "qsfpdd-400g-dr4.hex", { { lowerPage, 0, Xcvr::sffIdQsfpCmis } } );
   readAndPublish();
   auto const xlc = lanes->xcvrLaneConfig( "Ethernet1" );
   xlc->laneConfig( 1 )->txEnableIs( false );
   xlc->laneConfig( 3 )->txEnableIs( false );
   EXPECT_EQ( ctrl->getHostLaneDisableMap(), 0x0A );
   EXPECT_EQ( ctrl->getDesiredApplyDataPathInit(), 0x0F );
   xcvrStatus->capabilitiesIs( {} );
   EXPECT_EQ( ctrl->getHostLaneDisableMap(), 0 );
}

TEST_F( CmisDataPathTest, LaneMappingPlainAndFragmented ) {
   load( "qsfpdd-400g-dr4.hex" );
   readAndPublish();
   EXPECT_EQ( ctrl->updateXcvrStatusLaneMapping()->laneToChannels(), 8u );
   EXPECT_FALSE( ctrl->isFragmentedApp() ) << "not a line-system module";

   // A line-system module whose shadowed lane-0 application uses 4 of 8 lanes.
   xcvrStatus->cmisMediaTypeIs( 128 );
   Xcvr::CmisApplication partial;
   partial.code = 2;
   partial.hostLaneCount = 4;
   partial.mediaLaneCount = 1;
   ctrl->parsedEeprom()->applicationIs( 2, partial );
   ctrl->writeShadowIs()->activeControlSetIs( { 0x00 } );
   EXPECT_FALSE( ctrl->isFragmentedApp() ) << "no application selected";
   ctrl->writeShadowIs()->activeControlSetIs( { 0x20 } );
   EXPECT_TRUE( ctrl->isFragmentedApp() );
   auto const m = ctrl->updateXcvrStatusLaneMapping();
   EXPECT_EQ( m->laneToChannels(), 4u );
   EXPECT_EQ( m->txChannelToLanes(), 1u );
}

TEST_F( CmisDataPathTest, LaneCountsBeyondTheRangesAreUnsupportedData ) {
   load( "qsfpdd-400g-dr4.hex" );
   readAndPublish();
   // Corrupt counts: more lanes than any lane number can name.
   xcvrStatus->capabilitiesIs( { 40, false, 40 } );
   xcvrStatus->dataPathStateDelAll();
   ctrl->dataPathStateParse( manager->eepromParser() );
   EXPECT_EQ( xcvrStatus->dataPathStateMap().size(), Xcvr::cmisMaxChannels );
   auto const app = xcvrStatus->applicationStatus();
   app->activeApplicationDelAll();
   ctrl->populateApplicationStatus( Xcvr::cmisControlSetFactory( { 0x11 }, 40 ) );
   EXPECT_TRUE( app->activeApplicationMap().empty() );
   EXPECT_EQ( ctrl->updateXcvrStatusLaneMapping()->laneToChannels(), 0u );
   EXPECT_EQ( ctrl->getHostLaneDisableMap(), 0 );
}

// A mapping populated again over what an earlier population left: the
// counts it is given decide it, whatever was there (another module's
// mapping, a stray or altered entry); one that already holds the mapping of
// those counts is left as it is, its watchers told nothing.
TEST( LaneMappingPopulation, TheCountsDecideWhateverTheMappingHeldBefore ) {
   using M = Xcvr::LaneMapping;
   struct Case {
      char const * name;
      std::uint32_t beforeHost, beforeMedia;  // populated with these first
      std::function< void( M & ) > alter;     // then altered (null: as populated)
      std::uint32_t host, media;              // populated again with these
      bool told;                              // the watcher hears a change
   };
   Case const cases[] = {
      { "Fresh", 0, 0, nullptr, 8, 4, true },
      { "SameCounts", 8, 4, nullptr, 8, 4, false },
      { "SameCountsOneChannelEach", 8, 8, nullptr, 8, 8, false },
      { "MediaZeroAsHost", 8, 8, nullptr, 8, 0, false },
      { "OtherMediaCount", 8, 8, nullptr, 8, 4, true },
      { "OtherHostCount", 8, 4, nullptr, 4, 1, true },
      { "StrayLaneEntry", 8, 4, []( M & m ) { m.laneToChannelIs( 9, 0 ); }, 8, 4, true },
      { "AlteredLaneEntry", 8, 4, []( M & m ) { m.laneToChannelIs( 3, 0 ); }, 8, 4, true },
      { "AlteredTxEntry", 8, 4, []( M & m ) { m.txChannelToLaneIs( 1, 0x01 ); }, 8, 4, true },
      { "MissingRxEntry", 8, 4, []( M & m ) { m.rxChannelToLaneDel( 3 ); }, 8, 4, true },
      { "StrayRxEntry", 8, 4, []( M & m ) { m.rxChannelToLaneIs( 5, 0x80 ); }, 8, 4, true },
      { "Unrepresentable", 8, 4, nullptr, 40, 4, true },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.name );
      auto const m = Vyr::make< M >( "Ethernet1" );
      if ( k.beforeHost ) M::populateLaneMapping( *m, k.beforeHost, k.beforeMedia );
      if ( k.alter ) k.alter( *m );
      Vantrel::AttributeChangeFlag heard(
         m.ptr(), { M::Attr::laneToChannel, M::Attr::txChannelToLane, M::Attr::rxChannelToLane } );
      heard.changedIs( false );
      bool const ok = M::populateLaneMapping( *m, k.host, k.media );
      // What a mapping never populated before gets from the same counts.
      auto const fresh = Vyr::make< M >( "fresh" );
      EXPECT_EQ( M::populateLaneMapping( *fresh, k.host, k.media ), ok );
      EXPECT_EQ( std::map( m->laneToChannelMap().begin(), m->laneToChannelMap().end() ),
                 std::map( fresh->laneToChannelMap().begin(), fresh->laneToChannelMap().end() ) );
      EXPECT_EQ( std::map( m->txChannelToLaneMap().begin(), m->txChannelToLaneMap().end() ),
                 std::map( fresh->txChannelToLaneMap().begin(), fresh->txChannelToLaneMap().end() ) );
      EXPECT_EQ( std::map( m->rxChannelToLaneMap().begin(), m->rxChannelToLaneMap().end() ),
                 std::map( fresh->rxChannelToLaneMap().begin(), fresh->rxChannelToLaneMap().end() ) );
      EXPECT_EQ( heard.changed(), k.told );
   }
}

} // namespace
