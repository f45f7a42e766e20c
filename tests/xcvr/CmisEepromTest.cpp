// The CMIS parser against real module captures, our example images and
// corrupted memory.
#include "Xcvr/CmisEeprom.h"
#include "tests/host/SffDbIndex.h"

#include "sim/CmisModule.h"
#include "sim/ModuleImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

using namespace Xcvr;

using VantrelTest::unpadded;

std::string const dbDir = VantrelTest::sffDbDir() + "/";
std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

Sim::ModuleImage loadImage( std::string const & path ) {
   std::string error;
   auto img = Sim::ModuleImage::load( path, &error );
   EXPECT_TRUE( img ) << error;
   return img ? *img : Sim::ModuleImage();
}

// The raw store as the EEPROM reader fills it: lower memory, page 00h without
// a bank, every other page under its bank.
Vyr::Ptr< CmisRawEepromContents > rawFrom( Sim::ModuleImage const & img ) {
   auto raw = cmisRawEepromContentsFactory( "slot" );
   raw->memoryIs( CmisBankAndPage::lowerMemory(),
                  Pelin::Bytes( img.lower().begin(), img.lower().end() ) );
   for ( auto const & [ key, page ] : img.pages() ) {
      CmisBankAndPage const bp = key.second == 0 ? CmisBankAndPage{ CmisBankAndPage::noBank, 0 }
                                                 : CmisBankAndPage{ key.first, key.second };
      raw->memoryIs( bp, Pelin::Bytes( page.begin(), page.end() ) );
   }
   return raw;
}

struct Decoded {
   Vyr::Ptr< CmisRawEepromContents > raw;
   Vyr::Ptr< CmisDecodedEepromContents > d;
   Vyr::Ptr< CmisEepromParser > parser;
};

Decoded decode( Vyr::Ptr< CmisRawEepromContents > raw ) {
   Decoded r{ raw, cmisDecodedEepromContentsFactory( "slot" ), nullptr };
   r.parser = cmisEepromParserFactory( raw, r.d );
   r.parser->parseAll();
   return r;
}

std::string notes( CmisDecodedEepromContents const & d ) {
   std::string s;
   for ( auto const & [ k, v ] : d.invalidFieldMap() ) s += k + ": " + v + "; ";
   return s;
}

// ---------------------------------------------------------------- real modules

TEST( CmisEepromRealModules, VendorFieldsMatchTheCollection ) {
   struct Case {
      char const * file;
      std::uint8_t revision;
      bool flat;
      std::uint8_t mediaType;
      std::size_t applications;
   };
   Case const cases[] = {
      { "53-amphenol-ndyyyf-0001.hex", 0x30, true, cmisMediaPassiveCopper, 8 },
      { "54-innolight-t-dp4cnh-n00.hex", 0x30, false, cmisMediaSmf, 1 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.file );
      auto const row = VantrelTest::sffDbRow( c.file );
      ASSERT_TRUE( row );
      auto const r = decode( rawFrom( loadImage( dbDir + c.file ) ) );
      auto const & d = *r.d;
      EXPECT_EQ( d.identifier(), sffIdQsfpDd );
      EXPECT_EQ( d.revision(), c.revision );
      EXPECT_EQ( d.flatMemory(), c.flat );
      EXPECT_EQ( d.vendorName(), unpadded( row->vendor ) );
      EXPECT_EQ( d.vendorPn(), unpadded( row->model ) );
      EXPECT_EQ( d.vendorSn(), unpadded( row->serial ) );
      EXPECT_EQ( d.moduleMediaType(), c.mediaType );
      EXPECT_EQ( d.applicationMap().size(), c.applications );
      EXPECT_EQ( d.checksumValid( cmisPage00h ), std::optional< bool >( true ) );
   }
}

TEST( CmisEepromRealModules, PowerAndApplicationsOfTheOpticalModule ) {
   auto const r = decode( rawFrom( loadImage( dbDir + "54-innolight-t-dp4cnh-n00.hex" ) ) );
   auto const & d = *r.d;
   // Byte 200 A0h is class 6, byte 201 30h is 12 W.
   EXPECT_EQ( d.powerCharacteristics().powerClass, 6 );
   EXPECT_DOUBLE_EQ( d.powerCharacteristics().powerClassToWattage( XcvrType::qsfpDd ), 12.0 );
   auto const a = d.application( 1 );
   ASSERT_TRUE( a );
   EXPECT_EQ( a->hostInterfaceName(), "400GAUI-8 C2M" );
   EXPECT_EQ( a->mediaInterfaceName(), "400GBASE-DR4" );
   EXPECT_EQ( a->hostLaneCount, 8 );
   EXPECT_EQ( a->mediaLaneCount, 4 );
   EXPECT_EQ( r.parser->computeMediaType(), MediaType::mediaType400gDr4 );
   EXPECT_EQ( mediaInterfaceTechnologyName( d.mediaInterfaceTechnology() ), "1310 nm EML" );
}

// The capture has no upper pages but 00h; the simulated module answers them
// with zeros, and real modules leave the media lane assignment blank too. A blank
// assignment is not known, not impossible: the applications stay, and the
// module is what they advertise.
TEST( CmisEepromRealModules, BlankMediaLaneAssignmentKeepsTheApplications ) {
   auto raw = rawFrom( loadImage( dbDir + "54-innolight-t-dp4cnh-n00.hex" ) );
   for ( std::uint16_t pg : { 0x01, 0x02, 0x10, 0x11 } ) {
      ASSERT_FALSE( raw->memory( { 0, pg } ) );
      raw->memoryIs( { 0, pg }, Pelin::Bytes( 128, 0 ) );
   }
   Vyr::TraceSink::instance().levelIs( "CmisEepromParser", 3 );
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().clearCaptured();
   auto const r = decode( raw );
   auto const lines = Vyr::TraceSink::instance().captured();
   Vyr::TraceSink::instance().capture( false );
   Vyr::TraceSink::instance().clearLevels();
   auto const & d = *r.d;
   EXPECT_TRUE( d.valid() ) << notes( d );
   auto const a = d.application( 1 );
   ASSERT_TRUE( a );
   EXPECT_FALSE( a->mediaLaneAssignmentKnown() );
   EXPECT_EQ( a->mediaLaneStarts(), 0x11 );  // four media lanes: lane 0 or lane 4
   EXPECT_EQ( d.advertisedMediaLanes(), 0 ) << "nothing known about the module's media lanes";
   EXPECT_EQ( r.parser->computeMediaType(), MediaType::mediaType400gDr4 );
   EXPECT_NE( std::find_if( lines.begin(), lines.end(),
                            []( std::string const & l ) {
                               return l.find( "application 1: no media lane assignment, taken "
                                              "as 0x11" ) != std::string::npos;
                            } ),
              lines.end() );
}

TEST( CmisEepromApplications, MediaLaneStartsWhereTheAssignmentIsNotKnown ) {
   struct Case {
      std::uint8_t mediaLanes, assignment, starts;
   } const cases[] = {
      { 1, 0, 0xff }, { 2, 0, 0x55 }, { 3, 0, 0x09 }, { 4, 0, 0x11 }, { 8, 0, 0x01 },
      { 4, 0x10, 0x10 }, { 1, 0x81, 0x81 },  // a known assignment stands as it is
   };
   for ( auto const & c : cases ) {
      CmisApplication a;
      a.mediaLaneCount = c.mediaLanes;
      a.mediaLaneAssignment = c.assignment;
      EXPECT_EQ( a.mediaLaneAssignmentKnown(), c.assignment != 0 );
      EXPECT_EQ( a.mediaLaneStarts(), c.starts ) << int( c.mediaLanes ) << " " << int( c.assignment );
   }
}

// ---------------------------------------------------------------- our images

TEST( CmisEepromExamples, DecodeWithValidChecksumsAndApplications ) {
   struct App {
      std::uint8_t code, host, media, hostLanes, mediaLanes, hostAssign, mediaAssign;
   };
   struct Case {
      char const * file;
      std::uint8_t identifier;
      bool flat;
      std::uint8_t mediaType;
      MediaType computed;
      std::uint8_t mediaLanes;  // the applications' media lanes between them
      std::vector< CmisPage > checksummed;
      std::vector< App > apps;
   };
   std::vector< CmisPage > const paged = { cmisPage00h, cmisPage01h, cmisPage02h };
   Case const cases[] = {
      { "qsfpdd-400g-dr4.hex", sffIdQsfpDd, false, cmisMediaSmf, MediaType::mediaType400gDr4, 4,
        paged, { { 1, 0x11, 0x1c, 8, 4, 0x01, 0x01 }, { 2, 0x0d, 0x14, 2, 1, 0x55, 0x0f } } },
      { "osfp-800g-2xdr4.hex", sffIdOsfp, false, cmisMediaSmf, MediaType::mediaType2x400gDr4, 8,
        paged, { { 1, 0x4f, 0x1c, 4, 4, 0x11, 0x11 }, { 2, 0x4b, 0x14, 1, 1, 0xff, 0xff } } },
      { "qsfpdd-400g-cr8-2m.hex", sffIdQsfpDd, true, cmisMediaPassiveCopper,
        MediaType::mediaTypeUnknown, 0, { cmisPage00h },
        { { 1, 0x1d, 0x01, 8, 8, 0x01, 0 }, { 2, 0x1c, 0x01, 4, 4, 0x11, 0 },
          { 3, 0x1b, 0x01, 2, 2, 0x55, 0 } } },
      { "400zr-coherent.hex", sffIdQsfpDd, false, cmisMediaSmf, MediaType::mediaType400gZr, 1,
        paged, { { 1, 0x11, 0x3e, 8, 1, 0x01, 0x01 }, { 2, 0x0d, 0x3e, 2, 1, 0x55, 0x01 } } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.file );
      auto const r = decode( rawFrom( loadImage( exampleDir + c.file ) ) );
      auto const & d = *r.d;
      EXPECT_TRUE( d.valid() ) << notes( d );
      EXPECT_EQ( d.identifier(), c.identifier );
      EXPECT_EQ( d.revision(), cmisVersion5_ );
      EXPECT_EQ( d.versionString(), "5.0" );
      EXPECT_EQ( d.flatMemory(), c.flat );
      EXPECT_EQ( d.moduleMediaType(), c.mediaType );
      EXPECT_EQ( r.parser->computeMediaType(), c.computed );
      EXPECT_EQ( d.advertisedMediaLanes(), c.mediaLanes );
      EXPECT_EQ( d.checksumMap().size(), c.checksummed.size() );
      for ( auto const p : c.checksummed ) {
         EXPECT_EQ( d.checksumValid( p ), std::optional< bool >( true ) ) << stringValue( p );
         EXPECT_EQ( d.checksum( p ), d.checksumCalculated( p ) ) << stringValue( p );
      }
      ASSERT_EQ( d.applicationMap().size(), c.apps.size() );
      for ( auto const & e : c.apps ) {
         auto const a = d.application( e.code );
         ASSERT_TRUE( a ) << int( e.code );
         EXPECT_EQ( a->hostInterfaceId, e.host );
         EXPECT_EQ( a->mediaInterfaceId, e.media );
         EXPECT_EQ( a->hostLaneCount, e.hostLanes );
         EXPECT_EQ( a->mediaLaneCount, e.mediaLanes );
         EXPECT_EQ( a->hostLaneAssignment, e.hostAssign );
         EXPECT_EQ( a->mediaLaneAssignment, e.mediaAssign );
      }
   }
}

// The simulated module times ModulePwrUp/PwrDn by what it advertises; the
// parser must read the same codes from the same byte.
TEST( CmisEepromExamples, PowerTransitionDurationsAgreeWithTheSimulatedModule ) {
   for ( char const * file : { "qsfpdd-400g-dr4.hex", "osfp-800g-2xdr4.hex", "400zr-coherent.hex" } ) {
      SCOPED_TRACE( file );
      auto const img = loadImage( exampleDir + file );
      auto const r = decode( rawFrom( img ) );
      Sim::CmisModule module( img );
      EXPECT_DOUBLE_EQ( r.d->maxDurationModulePwrUp().durationUpperBound(),
                        module.advertisedPowerUpTime() );
      EXPECT_DOUBLE_EQ( r.d->maxDurationModulePwrDn().durationUpperBound(),
                        module.advertisedPowerDownTime() );
   }
}

TEST( CmisEepromMaxDuration, CodesToBounds ) {
   struct Case {
      std::uint8_t code;
      double lower, upper;
      bool valid;
   };
   Case const cases[] = {
      { 0, 0.0, 0.001, true },    { 5, 0.1, 0.5, true },    { 7, 1.0, 5.0, true },
      { 9, 10.0, 60.0, true },    { 12, 600.0, 3000.0, true }, { 13, 3000.0, 6000.0, true },
      { 14, 0.0, 0.0, false },    { 15, 0.0, 0.0, false },
   };
   for ( auto const & c : cases ) {
      CmisMaxDuration d;
      d.code = c.code;
      EXPECT_EQ( d.valid(), c.valid ) << int( c.code );
      EXPECT_DOUBLE_EQ( d.durationLowerBound(), c.lower ) << int( c.code );
      EXPECT_EQ( d.durationUpperBound(), c.upper ) << int( c.code );
   }
}

// ---------------------------------------------------------------- coherent

class CmisEepromCoherent : public ::testing::Test {
 protected:
   void SetUp() override { r = decode( rawFrom( loadImage( exampleDir + "400zr-coherent.hex" ) ) ); }
   Decoded r;
};

TEST_F( CmisEepromCoherent, ModuleAdvertisement ) {
   auto const & d = *r.d;
   EXPECT_EQ( d.vendorName(), "ORRERY PHOTONICS" );
   EXPECT_EQ( d.vendorPn(), "OPX-QDD-400ZR-C" );
   EXPECT_EQ( d.vendorRev(), "A2" );
   EXPECT_EQ( d.vendorSn(), "OP2447000123" );
   EXPECT_EQ( d.dateCode(), "241120" );
   EXPECT_EQ( d.powerCharacteristics().powerClass, 8 );
   EXPECT_DOUBLE_EQ( d.powerCharacteristics().powerClassToWattage( XcvrType::qsfpDd ), 20.0 );
   EXPECT_TRUE( isCoherentMediaType( r.parser->computeMediaType() ) );
   EXPECT_TRUE( d.vdmSupported() );
   EXPECT_FALSE( d.diagPagesSupported() );
   EXPECT_TRUE( d.tunableTransmitter() );
   EXPECT_EQ( d.maxDurationDpInit().code, 9 );
   EXPECT_EQ( d.maxDurationDpDeinit().code, 7 );
   EXPECT_EQ( d.maxDurationDpTxTurnOn().code, 7 );
   EXPECT_EQ( d.maxDurationDpTxTurnOff().code, 5 );
   EXPECT_EQ( d.aux2MonitorKind(), CmisAuxMonitorKind::auxMonitorLaserTemperature );
   EXPECT_DOUBLE_EQ( d.temperature(), 40.0 );
   EXPECT_NEAR( d.voltage(), 3.3, 1e-9 );
   EXPECT_DOUBLE_EQ( d.domThreshold().temperature.lowAlarm, -5.0 );

   // One C-FEC application on the line, and a 100G two-lane host side that
   // makes it a muxponder.
   auto const app1 = d.application( 1 );
   ASSERT_TRUE( app1 );
   auto const coherent =
      CmisCoherentApplicationApi::getCoherentApplication( app1->mediaInterfaceId, d.vendorType() );
   ASSERT_TRUE( coherent );
   EXPECT_EQ( coherent->fec, CmisCoherentFec::coherentFecC );
   auto const host2 = d.application( 2 )->hostElectricalEntry();
   EXPECT_EQ( host2.speed, Interface::EthSpeed::speed100Gbps );
   EXPECT_EQ( host2.laneCount, Interface::EthLaneCount::laneCount2 );

   // The tunable laser: two grids, with their C-band channel ranges.
   auto const g100 = d.supportedChannelBoundary( 5 );
   ASSERT_TRUE( g100 );
   EXPECT_DOUBLE_EQ( g100->frequencyRange().first, 191300.0 );
   EXPECT_DOUBLE_EQ( g100->frequencyRange().second, 196100.0 );
   EXPECT_TRUE( d.supportedChannelBoundary( 7 ) );
   EXPECT_EQ( d.supportedChannelBoundaryMap().size(), 2u );
   EXPECT_TRUE( d.programmableOutputPower() );
   EXPECT_DOUBLE_EQ( decodeEnhancedDomPower( d.outputPowerMin() ), -10.0 );
   EXPECT_EQ( r.parser->reg8( 0, 0x42, 136 ), std::optional< std::uint8_t >( 0x03 ) );
}

TEST_F( CmisEepromCoherent, VdmDescriptorsSamplesAndThresholds ) {
   auto const & d = *r.d;
   EXPECT_EQ( d.maxVdmPageGroup(), 2 );
   EXPECT_EQ( d.vdmConfigMap().size(), 13u );
   EXPECT_EQ( d.vdmThresholdsMap().size(), 32u );
   struct Case {
      std::uint8_t id;
      EnhancedDomParamType type;
      double value;
      char const * units;
   };
   namespace P = EnhancedDomParam;
   Case const cases[] = {
      { 0, P::laserTemperature, 45.5, "C" },     { 1, P::esnrMedia, 18.0, "dB" },
      { 2, P::preFecBerMedia, 1.2e-4, "" },      { 4, P::laserFrequencyError, -30.0, "MHz" },
      { 64, P::cdHighGranularity, 1500.0, "ps/nm" }, { 66, P::osnr, 35.0, "dB" },
      { 69, P::txPower, -9.5, "dBm" },           { 71, P::rxSignalPower, -12.8, "dBm" },
   };
   for ( auto const & c : cases ) {
      auto const cfg = d.vdmConfig( c.id );
      ASSERT_TRUE( cfg ) << int( c.id );
      EXPECT_EQ( cfg->paramType, c.type ) << int( c.id );
      EXPECT_EQ( cfg->units(), c.units ) << int( c.id );
      EXPECT_NEAR( r.parser->decodeVdmParam( *cfg ), c.value, std::abs( c.value ) * 1e-9 )
         << int( c.id );
   }
   // eSNR (group 0, set 1) alarms at 40 dB; group 1's sets follow group 0's.
   auto const esnr = d.vdmConfig( 1 );
   auto const t = d.vdmThresholds( esnr->thresholdId );
   ASSERT_TRUE( t );
   EXPECT_DOUBLE_EQ( r.parser->decodeVdmParamValue16b( esnr->paramType, t->highAlarm ), 40.0 );
   EXPECT_EQ( d.vdmConfig( 64 )->thresholdId, 17 );
   EXPECT_EQ( d.vdmConfig( 64 )->regAddr(), CmisRegAddr::upper( 0, 0x25, 128, 2 ) );
}

TEST_F( CmisEepromCoherent, PerChannelCoherentStateFollowsTheRawPages ) {
   auto const parser = r.parser;
   parser->parseCoherentEvents( 0 );
   parser->parseCoherentConfigurableThresholds( 0 );
   auto const & d = *r.d;
   EXPECT_EQ( d.coherentFecDegradeEnable( 0 )->flags, 0x03 );
   EXPECT_EQ( d.coherentTxMediaAlarms( 0 )->flags, 0x00 );
   EXPECT_NEAR( decodeF16( d.coherentThresholds( 0 )->detectedDegradeRaise ), 2e-5, 1e-15 );

   // A poll splices fresh flags into page 33h; the next decode sees them.
   auto p33 = *r.raw->memory( { 0, 0x33 } );
   p33[ 1 ] = 0x24;  // Rx: demodulation loss of lock, out of alignment
   r.raw->memoryIs( { 0, 0x33 }, p33 );
   parser->parseCoherentEvents( 0 );
   EXPECT_TRUE( d.coherentRxMediaAlarms( 0 )->bit( 5 ) );
   EXPECT_TRUE( d.coherentRxMediaAlarms( 0 )->bit( 2 ) );
   EXPECT_FALSE( d.coherentRxMediaAlarms( 0 )->bit( 0 ) );

   // A page that went missing leaves no stale flags behind, and a channel
   // beyond the pages' eight is refused quietly.
   r.raw->memoryDel( { 0, 0x33 } );
   parser->parseCoherentEvents( 0 );
   EXPECT_FALSE( d.coherentRxMediaAlarms( 0 ) );
   parser->parseCoherentEvents( 23 );
   EXPECT_FALSE( d.coherentFecDegradeEnable( 23 ) );
}

// ---------------------------------------------------------------- bad data

struct Corruption {
   char const * name;
   std::function< void( CmisRawEepromContents & ) > apply;
   char const * note;  // key of invalidField that must name it
};

void poke( CmisRawEepromContents & raw, CmisBankAndPage bp, unsigned offset, std::uint8_t v ) {
   auto bytes = *raw.memory( bp );
   bytes[ offset >= 128 ? offset - 128 : offset ] = v;
   raw.memoryIs( bp, bytes );
}
CmisBankAndPage const lowerKey = CmisBankAndPage::lowerMemory();
CmisBankAndPage const p00Key{ CmisBankAndPage::noBank, 0 };

TEST( CmisEepromCorrupt, BadFieldsAreReportedInvalid ) {
   Corruption const cases[] = {
      { "QSFP+ identifier", []( auto & r ) { poke( r, lowerKey, 0, 0x0d ); }, "lower.identifier" },
      { "unknown identifier", []( auto & r ) { poke( r, lowerKey, 0, 0xee ); }, "lower.identifier" },
      { "revision 2.0", []( auto & r ) { poke( r, lowerKey, 1, 0x20 ); }, "lower.revision" },
      { "revision 7.1", []( auto & r ) { poke( r, lowerKey, 1, 0x71 ); }, "lower.revision" },
      { "reserved module state", []( auto & r ) { poke( r, lowerKey, 3, 0x0e ); },
        "lower.moduleState" },
      { "module media type", []( auto & r ) { poke( r, lowerKey, 85, 0x09 ); },
        "lower.moduleMediaType" },
      { "host lane count 0", []( auto & r ) { poke( r, lowerKey, 88, 0x04 ); }, "application.1" },
      { "host lane count 9", []( auto & r ) { poke( r, lowerKey, 88, 0x94 ); }, "application.1" },
      { "media lane count 0", []( auto & r ) { poke( r, lowerKey, 88, 0x80 ); }, "application.1" },
      { "media lane count 9", []( auto & r ) { poke( r, lowerKey, 88, 0x89 ); }, "application.1" },
      { "no host lane", []( auto & r ) { poke( r, lowerKey, 89, 0x00 ); }, "application.1" },
      { "start beyond the lanes", []( auto & r ) { poke( r, lowerKey, 93, 0x80 ); },
        "application.2" },
      { "media lanes do not fit",
        []( auto & r ) {
           poke( r, lowerKey, 88, 0x84 );       // application 1: four media lanes
           poke( r, { 0, 0x01 }, 176, 0x20 );  // starting on lane 5
        },
        "application.1" },
      { "reserved PwrUp duration", []( auto & r ) { poke( r, { 0, 0x01 }, 167, 0x4e ); },
        "page01h.maxDurationModulePwrUp" },
      { "reserved DPInit duration", []( auto & r ) { poke( r, { 0, 0x01 }, 144, 0x7f ); },
        "page01h.maxDurationDpInit" },
      { "VDM descriptor lane 9", []( auto & r ) { poke( r, { 0, 0x20 }, 130, 0x19 ); },
        "page20h.descriptor1" },
      { "VDM group not advertised", []( auto & r ) { poke( r, { 0, 0x2F }, 128, 0x00 ); },
        "page21h.group" },
      { "empty channel range", []( auto & r ) { poke( r, { 0, 0x04 }, 150, 0x40 ); },
        "page04h.grid5" },
      { "page 01h short", []( auto & r ) { r.memoryIs( { 0, 0x01 }, Pelin::Bytes( 40, 0 ) ); },
        "page01h.memory" },
      { "page 02h missing", []( auto & r ) { r.memoryDel( { 0, 0x02 } ); }, "page02h.memory" },
      { "page 00h empty", []( auto & r ) { r.memoryIs( p00Key, {} ); }, "page00h.memory" },
      { "lower memory truncated", []( auto & r ) { r.memoryIs( lowerKey, Pelin::Bytes( 60, 0x18 ) ); },
        "lower.memory" },
      { "nothing read", []( auto & r ) { r.memoryDelAll(); }, "lower.memory" },
   };
   auto const img = loadImage( exampleDir + "400zr-coherent.hex" );
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto raw = rawFrom( img );
      c.apply( *raw );
      auto const r = decode( raw );
      EXPECT_FALSE( r.d->valid() );
      if ( c.note ) {
         EXPECT_TRUE( r.d->invalidField( c.note ) ) << notes( *r.d );
      } else {
         EXPECT_FALSE( r.d->invalidFieldMap().empty() );
      }
   }
}

TEST( CmisEepromCorrupt, RefusedApplicationsLeaveTheOthers ) {
   auto raw = rawFrom( loadImage( exampleDir + "400zr-coherent.hex" ) );
   poke( *raw, lowerKey, 88, 0x91 );  // application 1: nine host lanes
   auto const r = decode( raw );
   EXPECT_FALSE( r.d->application( 1 ) );
   EXPECT_TRUE( r.d->application( 2 ) );
   EXPECT_NE( r.d->invalidField( "application.1" )->find( "host lane count 9" ), std::string::npos );
}

TEST( CmisEepromCorrupt, BadChecksumIsAVerdictNotAnError ) {
   auto raw = rawFrom( loadImage( exampleDir + "400zr-coherent.hex" ) );
   poke( *raw, p00Key, 151, 'X' );     // a part-number letter: page 00h sum breaks
   poke( *raw, { 0, 0x01 }, 129, 9 );  // outside 130-254: page 01h sum holds
   poke( *raw, { 0, 0x02 }, 254, 1 );  // last covered byte of page 02h
   auto const r = decode( raw );
   auto const & d = *r.d;
   EXPECT_TRUE( d.valid() ) << notes( d );
   EXPECT_EQ( d.checksumValid( cmisPage00h ), std::optional< bool >( false ) );
   EXPECT_EQ( d.checksumValid( cmisPage01h ), std::optional< bool >( true ) );
   EXPECT_EQ( d.checksumValid( cmisPage02h ), std::optional< bool >( false ) );
   EXPECT_NE( d.checksum( cmisPage00h ), d.checksumCalculated( cmisPage00h ) );
}

// The vendor's text fields: trailing blanks and NULs go, a NUL before the
// end and any byte that is not printable show as '?'; the OUI in hexadecimal.
TEST( CmisEepromCorrupt, VendorTextFieldsStayPrintable ) {
   struct Case {
      char const * name;
      std::string bytes;  // the 16 bytes of the vendor name, from 129
      char const * vendorName;
   };
   using namespace std::string_literals;
   Case const cases[] = {
      { "blank padded", "ACME            ", "ACME" },
      { "NUL padded", "ACME\0\0\0\0\0\0\0\0\0\0\0\0"s, "ACME" },
      { "blanks and NULs mixed", "AC ME \0 \0     \0\0"s, "AC ME" },
      { "inner NUL", "AC\0ME           "s, "AC?ME" },
      { "control and high bytes", "A\x01" "B\x7f" "C\x80" "D\xff" "E       "s, "A?B?C?D?E" },
      { "non-printable last", "ACME           \x1f"s, "ACME           ?" },
      { "all sixteen", "0123456789ABCDEF", "0123456789ABCDEF" },
      { "all blank", "                ", "" },
      { "all NUL", std::string( 16, '\0' ), "" },
   };
   for ( auto const & c : cases ) {
      auto raw = rawFrom( loadImage( exampleDir + "400zr-coherent.hex" ) );
      ASSERT_EQ( c.bytes.size(), 16u ) << c.name;
      for ( unsigned i = 0; i < 16; ++i ) {
         poke( *raw, p00Key, 129 + i, static_cast< std::uint8_t >( c.bytes[ i ] ) );
      }
      poke( *raw, p00Key, 145, 0x0a );
      poke( *raw, p00Key, 146, 0xf5 );
      poke( *raw, p00Key, 147, 0x00 );
      auto const r = decode( raw );
      EXPECT_EQ( r.d->vendorName(), c.vendorName ) << c.name;
      EXPECT_EQ( r.d->vendorOui(), "0a:f5:00" ) << c.name;
      EXPECT_EQ( r.d->vendorRev(), "A2" ) << c.name;
   }
}

TEST( CmisEepromCorrupt, ReparsingRepairedMemoryClearsItsNotes ) {
   auto const img = loadImage( exampleDir + "400zr-coherent.hex" );
   auto raw = rawFrom( img );
   poke( *raw, lowerKey, 1, 0x20 );
   poke( *raw, { 0, 0x01 }, 167, 0xff );
   auto const r = decode( raw );
   EXPECT_FALSE( r.d->valid() );
   poke( *raw, lowerKey, 1, 0x50 );
   poke( *raw, { 0, 0x01 }, 167, 0x68 );
   r.parser->parseAll();
   EXPECT_TRUE( r.d->valid() ) << notes( *r.d );
   EXPECT_TRUE( r.d->invalidFieldMap().empty() );
}

// Whatever the bytes, decoding finishes and every advertised lane stays in
// range. Run under the sanitizers this also catches reads past a page.
TEST( CmisEepromCorrupt, RandomMemoryNeverBreaksTheParser ) {
   std::mt19937 rng( 20241120 );
   std::uniform_int_distribution< int > byte( 0, 255 );
   std::vector< CmisBankAndPage > const pages = {
      p00Key, { 0, 0x01 }, { 0, 0x02 }, { 0, 0x04 }, { 0, 0x10 }, { 0, 0x11 }, { 0, 0x12 },
      { 0, 0x13 }, { 0, 0x20 }, { 0, 0x21 }, { 0, 0x22 }, { 0, 0x23 }, { 0, 0x28 }, { 0, 0x2F },
      { 0, 0x30 }, { 0, 0x33 },
   };
   for ( int round = 0; round < 300; ++round ) {
      auto raw = cmisRawEepromContentsFactory( "fuzz" );
      auto fill = [ & ]( std::size_t n ) {
         Pelin::Bytes b( n );
         for ( auto & x : b ) x = static_cast< std::uint8_t >( byte( rng ) );
         return b;
      };
      // Every few rounds a page comes up short.
      raw->memoryIs( lowerKey, fill( round % 7 == 0 ? byte( rng ) % 128 : 128 ) );
      for ( auto const & bp : pages ) {
         if ( byte( rng ) < 200 ) raw->memoryIs( bp, fill( round % 5 == 0 ? byte( rng ) % 129 : 128 ) );
      }
      auto const r = decode( raw );
      for ( ChannelId c = 0; c < 24; ++c ) {
         r.parser->parseCoherentEvents( c );
         r.parser->parseCoherentConfigurableThresholds( c );
         r.parser->parseFrequencyTuningStatus( c );
      }
      for ( auto const & [ id, cfg ] : r.d->vdmConfigMap() ) {
         EXPECT_LT( cfg.lane, 8 );
         r.parser->decodeVdmParam( cfg );
      }
      for ( auto const & [ code, a ] : r.d->applicationMap() ) {
         EXPECT_GE( a.hostLaneCount, 1 );
         EXPECT_LE( a.hostLaneCount, 8 );
         EXPECT_GE( a.mediaLaneCount, 1 );
         EXPECT_LE( a.mediaLaneCount, 8 );
      }
      if ( !isCmisIdentifier( r.d->identifier() ) ) {
         EXPECT_FALSE( r.d->valid() );
      }
   }
}

// ---------------------------------------------------------------- parsers

TEST( CmisEepromParsers, PageListsAndRegisterReads ) {
   auto const raw = rawFrom( loadImage( exampleDir + "qsfpdd-400g-dr4.hex" ) );
   auto const d = cmisDecodedEepromContentsFactory( "slot" );
   auto const cmis = cmisEepromParserFactory( raw, d );
   auto const sfpDd = sfpDdEepromParserFactory( raw, d );
   std::vector< CmisBankAndPage > const required = { { 0, 0x01 }, { 0, 0x02 }, { 0, 0x10 },
                                                     { 0, 0x11 } };
   EXPECT_EQ( cmis->getRequiredUpperPages(), required );
   EXPECT_EQ( cmis->getTunableTxPages(), ( std::vector< CmisBankAndPage >{ { 0, 0x04 }, { 0, 0x12 } } ) );
   // The SFP-DD map keeps the same pages of its one bank.
   EXPECT_EQ( sfpDd->getRequiredUpperPages(), required );
   // Lower memory, page 00h under no bank, and a banked page; nothing for a
   // page the store lacks.
   EXPECT_EQ( cmis->reg8( 0, 0, 0 ), std::optional< std::uint8_t >( 0x18 ) );
   EXPECT_EQ( cmis->reg8( 0, 0, 129 ), std::optional< std::uint8_t >( 'V' ) );
   EXPECT_EQ( cmis->reg8( 0, 0x01, 167 ), std::optional< std::uint8_t >( 0x46 ) );
   EXPECT_FALSE( cmis->reg8( 0, 0x13, 128 ) );
   EXPECT_FALSE( cmis->regBytes( CmisRegAddr::lower( 120, 16 ) ) );
   // The identifier alone, as the reader has it after its first read.
   auto const one = cmisRawEepromContentsFactory( "slot" );
   one->memoryIs( lowerKey, { 0x19 } );
   auto const d1 = cmisDecodedEepromContentsFactory( "slot" );
   cmisEepromParserFactory( one, d1 )->parseLowerPage00h();
   EXPECT_EQ( d1->identifier(), sffIdOsfp );
   EXPECT_TRUE( d1->invalidFieldMap().empty() ) << notes( *d1 );
}

// The multimode media interface codes of SFF-8024, every one the table
// names.
TEST( CmisEepromParsers, MultimodeMediaInterfaceNames ) {
   std::pair< std::uint8_t, char const * > const codes[] = {
      { 0x01, "10GBASE-SW" },     { 0x02, "10GBASE-SR" },      { 0x03, "25GBASE-SR" },
      { 0x04, "40GBASE-SR4" },    { 0x05, "40GE SWDM4 MSA" },  { 0x06, "40GE BiDi" },
      { 0x07, "50GBASE-SR" },     { 0x08, "100GBASE-SR10" },   { 0x09, "100GBASE-SR4" },
      { 0x0A, "100GE SWDM4 MSA" }, { 0x0B, "100GE BiDi" },     { 0x0C, "100GBASE-SR2" },
      { 0x0D, "100GBASE-SR1" },   { 0x0E, "200GBASE-SR4" },    { 0x0F, "400GBASE-SR16" },
      { 0x10, "400GBASE-SR8" },   { 0x11, "400GBASE-SR4" },
   };
   for ( auto const & [ code, name ] : codes ) {
      EXPECT_EQ( mediaInterfaceName( cmisMediaMmf, code ), name ) << int( code );
   }
   EXPECT_EQ( mediaInterfaceName( cmisMediaMmf, 0x00 ), "unknown (0x00)" );
}

// Page 01h byte 159 bits 2-4 say which aux monitors there are, byte 145 bits
// 0-2 what each measures; the other bits of both bytes change nothing.
TEST( CmisEepromParsers, AuxMonitorKindsFromTheirTypeBits ) {
   using K = CmisAuxMonitorKind;
   struct Case {
      std::uint8_t supported, types;
      K aux1, aux2, aux3;
   } const cases[] = {
      { 0x00, 0x07, K::auxMonitorNone, K::auxMonitorNone, K::auxMonitorNone },
      { 0x1c, 0x00, K::auxMonitorCustom, K::auxMonitorLaserTemperature,
        K::auxMonitorLaserTemperature },
      { 0x1c, 0x07, K::auxMonitorTecCurrent, K::auxMonitorTecCurrent, K::auxMonitorVcc2 },
      { 0x18, 0x02, K::auxMonitorNone, K::auxMonitorTecCurrent, K::auxMonitorLaserTemperature },
      { 0x10, 0x04, K::auxMonitorNone, K::auxMonitorNone, K::auxMonitorVcc2 },
      { 0x7f, 0xf8, K::auxMonitorCustom, K::auxMonitorLaserTemperature,
        K::auxMonitorLaserTemperature },  // custom monitor and reserved bits set
   };
   auto const img = loadImage( exampleDir + "400zr-coherent.hex" );
   for ( auto const & c : cases ) {
      SCOPED_TRACE( fmt::format( "159={:#04x} 145={:#04x}", c.supported, c.types ) );
      auto raw = rawFrom( img );
      poke( *raw, { 0, 0x01 }, 159, c.supported );
      poke( *raw, { 0, 0x01 }, 145, c.types );
      auto const r = decode( raw );
      EXPECT_EQ( r.d->aux1MonitorKind(), c.aux1 );
      EXPECT_EQ( r.d->aux2MonitorKind(), c.aux2 );
      EXPECT_EQ( r.d->aux3MonitorKind(), c.aux3 );
   }
}

// parseAll decodes from scratch: whatever an earlier decode of other bytes
// left, the result is the one a fresh decode of the same bytes gives.
TEST( CmisEepromParsers, EveryFullDecodeStartsClean ) {
   auto json = []( CmisDecodedEepromContents const & d ) {
      Vyr::JsonOut j;
      Vyr::entityToJson( j, d );
      return j.str();
   };
   auto fill = []( CmisRawEepromContents & raw, CmisRawEepromContents const & from ) {
      raw.memoryDelAll();
      for ( auto const & [ bp, bytes ] : from.memoryMap() ) raw.memoryIs( bp, bytes );
   };
   auto example = [ & ]( char const * file ) { return rawFrom( loadImage( exampleDir + file ) ); };
   auto pagedBitOf = []( Vyr::Ptr< CmisRawEepromContents > raw ) {
      poke( *raw, lowerKey, 2, 0x00 );  // the flat image read as paged: no pages
      return raw;
   };
   struct Case {
      char const * name;
      Vyr::Ptr< CmisRawEepromContents > first, second;
   } const cases[] = {
      { "paged, then the same bytes flat", pagedBitOf( example( "qsfpdd-400g-cr8-2m.hex" ) ),
        example( "qsfpdd-400g-cr8-2m.hex" ) },
      { "coherent, then a plain optical module", example( "400zr-coherent.hex" ),
        example( "qsfpdd-400g-dr4.hex" ) },
      { "800G, then a real capture", example( "osfp-800g-2xdr4.hex" ),
        rawFrom( loadImage( dbDir + "54-innolight-t-dp4cnh-n00.hex" ) ) },
      { "a module, then nothing", example( "400zr-coherent.hex" ),
        cmisRawEepromContentsFactory( "slot" ) },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto const again = decode( c.first );
      fill( *c.first, *c.second );
      again.parser->parseAll();
      auto const fresh = decode( c.second );
      EXPECT_EQ( again.d->valid(), fresh.d->valid() ) << notes( *again.d );
      EXPECT_EQ( notes( *again.d ), notes( *fresh.d ) );
      EXPECT_EQ( json( *again.d ), json( *fresh.d ) );
   }
}

TEST( CmisEepromParsers, SfpDdAcceptsTwoLanesOnly ) {
   auto raw = cmisRawEepromContentsFactory( "slot" );
   Pelin::Bytes lower( 128, 0 );
   lower[ 0 ] = sffIdSfpDd;
   lower[ 1 ] = 0x40;
   lower[ 3 ] = 0x03;
   lower[ 85 ] = cmisMediaMmf;
   // 2 x 50G-SR on two lanes, then one asking for four.
   Pelin::Bytes const apps = { 0x09, 0x06, 0x22, 0x01, 0x0b, 0x09, 0x44, 0x01, 0xff };
   std::copy( apps.begin(), apps.end(), lower.begin() + 86 );
   raw->memoryIs( lowerKey, lower );
   auto const d = cmisDecodedEepromContentsFactory( "slot" );
   sfpDdEepromParserFactory( raw, d )->parseLowerPage00h();
   EXPECT_TRUE( d->application( 1 ) );
   EXPECT_FALSE( d->application( 2 ) );
   EXPECT_TRUE( d->invalidField( "application.2" ) );
}

// Lower byte 41 is the fault cause from CMIS 5.0 on and only in the CMIS
// memory map; a re-decode follows the byte.
TEST( CmisEepromParsers, ModuleFaultCauseByRevisionAndMemoryMap ) {
   struct Case {
      bool sfpDd;
      std::uint8_t revision;
      std::uint8_t byte41;
      std::uint8_t cause;
   } const cases[] = { { false, 0x50, 0x02, 0x02 }, { false, 0x52, 0x21, 0x21 },
                       { false, 0x40, 0x02, 0 },    { false, 0x30, 0x02, 0 },
                       { true, 0x50, 0x02, 0 } };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( ::testing::Message() << "sfpDd " << c.sfpDd << " revision " << int( c.revision ) );
      auto raw = cmisRawEepromContentsFactory( "slot" );
      Pelin::Bytes lower( 128, 0 );
      lower[ 0 ] = c.sfpDd ? sffIdSfpDd : sffIdQsfpDd;
      lower[ 1 ] = c.revision;
      lower[ 3 ] = 5 << 1;  // ModuleFault
      lower[ 41 ] = c.byte41;
      raw->memoryIs( lowerKey, lower );
      auto const d = cmisDecodedEepromContentsFactory( "slot" );
      Vyr::Ptr< CmisBaseEepromParser > parser;
      if ( c.sfpDd ) parser = sfpDdEepromParserFactory( raw, d );
      else parser = cmisEepromParserFactory( raw, d );
      parser->parseLowerPage00h();
      EXPECT_EQ( CmisBaseEepromParser::valueToModuleState( d->moduleStateValue() ),
                 CmisModuleState::moduleFault );
      EXPECT_EQ( d->moduleFaultCause(), c.cause );
      lower[ 41 ] = 0;
      raw->memoryIs( lowerKey, lower );
      parser->parseModuleFaultCause( c.revision );
      EXPECT_EQ( d->moduleFaultCause(), 0 ) << "follows the byte";
   }
}

// The error status counts each entry into ModuleFault once, where the
// module-fault entry is supported, and keeps the cause only while in fault.
// Filling and clearing the entries by lists: the same entries whether or not
// anyone watches, entries already held kept as they are, and a watcher told
// of each in the order the list gives.
TEST( CmisErrorStatus, EntriesFilledAndClearedByList ) {
   std::vector< std::string > const inOrder = { "zeta", "alpha", "mid", "beta", "kept" };
   auto sorted = inOrder;
   std::sort( sorted.begin(), sorted.end() );
   struct Keys : Vyr::NotifieeConst {
      std::vector< std::string > keys;
      void onAttribute( std::string_view a, std::string const & key ) override {
         if ( a == CmisErrorStatus::Attr::errorInfo ) keys.push_back( key );
      }
   };
   auto names = []( CmisErrorStatus const & es ) {
      std::vector< std::string > v;
      for ( auto const & [ k, e ] : es.errorInfoMap() ) {
         EXPECT_EQ( e->name(), k );
         v.push_back( k );
      }
      return v;
   };
   // Held before: one of the list's names, one outside it, at either end.
   std::vector< std::vector< std::string > > const helds = { {}, { "mid" }, { "aaa", "kept" }, { "zzz", "alpha" } };
   for ( auto const & held : helds ) {
      for ( bool const watched : { false, true } ) {
         SCOPED_TRACE( ::testing::Message() << held.size() << " held, watched " << watched );
         auto const es = Vyr::make< CmisErrorStatus >( "Ethernet1" );
         std::vector< Vyr::Ptr< XcvrErrorInfo > > before;
         for ( auto const & n : held ) {
            before.push_back( es->errorInfoIs( n ) );
            before.back()->countIs( 7 );
         }
         Keys w;
         if ( watched ) w.notifierIs( es.ptr() );
         es->errorInfoIsEach( inOrder, sorted );
         auto expected = sorted;
         for ( auto const & n : held ) {
            if ( std::find( sorted.begin(), sorted.end(), n ) == sorted.end() ) expected.push_back( n );
         }
         std::sort( expected.begin(), expected.end() );
         EXPECT_EQ( names( *es ), expected );
         for ( auto const & e : before ) EXPECT_EQ( es->errorInfo( e->name() ), e );
         for ( auto const & n : sorted ) {
            bool const wasHeld = std::find( held.begin(), held.end(), n ) != held.end();
            EXPECT_EQ( es->errorInfo( n )->count(), wasHeld ? 7u : 0u ) << n;
         }
         std::vector< std::string > told;
         for ( auto const & n : inOrder ) {
            if ( std::find( held.begin(), held.end(), n ) == held.end() ) told.push_back( n );
         }
         if ( watched ) {
            EXPECT_EQ( w.keys, told );
         }
         w.keys.clear();
         es->errorInfoDelEach( inOrder, sorted, "kept" );
         std::vector< std::string > left = { "kept" };
         for ( auto const & n : held ) {
            if ( std::find( sorted.begin(), sorted.end(), n ) == sorted.end() ) left.push_back( n );
         }
         std::sort( left.begin(), left.end() );
         EXPECT_EQ( names( *es ), left );
         std::vector< std::string > gone;
         for ( auto const & n : inOrder ) {
            if ( n != "kept" ) gone.push_back( n );
         }
         if ( watched ) {
            EXPECT_EQ( w.keys, gone );
         }
      }
   }
}

TEST( CmisErrorStatus, ModuleFaultCauseCountsEntriesIntoTheFault ) {
   using S = CmisModuleState;
   struct Step {
      S state;
      std::uint8_t cause;
      bool inFault;
      std::uint8_t kept;
      std::uint32_t count;
   } const steps[] = {
      { S::moduleLowPwr, 0x02, false, 0, 0 },   // a cause outside the fault means nothing
      { S::moduleFault, 0x02, true, 0x02, 1 },
      { S::moduleFault, 0x02, true, 0x02, 1 },  // the same report again
      { S::moduleFault, 0x01, true, 0x01, 1 },  // still the same fault, new cause
      { S::moduleStateUnknown, 0, false, 0, 1 },
      { S::moduleFault, 0x03, true, 0x03, 2 },
      { S::moduleReady, 0, false, 0, 2 },
   };
   Vyr::EventLoop loop( false, 12.5 );
   auto const es = Vyr::make< CmisErrorStatus >( "Ethernet1" );
   auto const entry = es->errorInfoIs( "moduleFault" );
   for ( auto const & s : steps ) {
      SCOPED_TRACE( ::testing::Message() << toString( s.state ) << " cause " << int( s.cause ) );
      es->updateModuleFaultCause( s.state, s.cause );
      EXPECT_EQ( es->moduleInFault(), s.inFault );
      EXPECT_EQ( es->moduleFaultCause(), s.kept );
      EXPECT_EQ( entry->count(), s.count );
   }
   EXPECT_EQ( entry->lastTime(), 12.5 );
   // A revision without the entry's support, or no entry at all: nothing counts.
   entry->supportedIs( false );
   es->updateModuleFaultCause( S::moduleFault, 0x02 );
   EXPECT_EQ( entry->count(), 2u );
   EXPECT_TRUE( es->moduleInFault() );
   auto const bare = Vyr::make< CmisErrorStatus >( "Ethernet2" );
   bare->updateModuleFaultCause( S::moduleFault, 0x02 );
   EXPECT_EQ( bare->moduleFaultCause(), 0x02 );
}

} // namespace
