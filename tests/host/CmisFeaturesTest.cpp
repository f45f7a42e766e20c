// The CMIS module features end to end, on the simulated 400ZR module: laser
// frequency tuning, target output power, receiver auto-squelch, the
// FEC-degrade monitors with their status and alarms, and the CDB exchanges
// (initial read, a firmware request). Each is configured through the host's
// command-line inputs; the test looks at what went over the bus, what the
// module did, what the agent published and logged.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "host/CliConfig.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpControllerTypes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace VantrelTest {
namespace {

std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples";

std::size_t traced( std::string const & text ) {
   auto const & c = Vyr::TraceSink::instance().captured();
   return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
}

std::size_t logged( std::string const & key, std::string const & text = "" ) {
   std::size_t n = 0;
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key != key ) continue;
      if ( !text.empty() && r.text.find( text ) == std::string::npos ) continue;
      ++n;
   }
   return n;
}

// One write of the host to the module's upper memory (page as selected) or
// lower memory (page 0xFF), in bus order.
struct Write {
   unsigned page;
   unsigned offset;
   Pelin::Bytes data;
   Vyr::Seconds time;
};

// The 400ZR image with one CDB instance advertised (page 01h byte 163), its
// page checksum (byte 255 over 130-254) made good again: with a bad one the
// module is refused before its CDB is ever read.
std::string cdbImage() {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 163 - 128 ] = 0x40;
   fixChecksum( p1, 130, 255 );
   return writeImage( img, "400zr-cdb.hex" );
}

// The 400ZR image advertising neither FEC-degrade monitor (page 42h byte
// 136).
std::string unadvertisedDegradeImage() {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   img.pageMutable( 0, 0x42 )[ 136 - 128 ] = 0x00;
   return writeImage( img, "400zr-no-degrade.hex" );
}

// The 400ZR with the diagnostic pages 13h and 14h (page 01h byte 142 bit 5):
// every loopback kind and every pattern on every side (page 13h).
std::string diagImage() {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 142 - 128 ] |= 0x20;
   fixChecksum( p1, 130, 255 );
   auto & p13 = img.pageMutable( 0, 0x13 );
   p13[ 128 - 128 ] = 0x7F;
   p13[ 130 - 128 ] = 0x03;
   for ( unsigned b = 132; b < 142; ++b ) p13[ b - 128 ] = 0xFF;
   img.pageMutable( 0, 0x14 );
   return writeImage( img, "400zr-diag.hex" );
}

// The tuned frequency of the tests that do not change it.
std::string const tuned = R"("xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193100000 } } })";

class CmisFeatures : public HostTest {
 protected:
   VantrelHost::Host & run( std::string const & sections, std::string const & events = "",
                            Vyr::Seconds until = 70, std::string const & image = "modules/400zr-coherent.hex" ) {
      std::string const text = R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8,
                                                "maxPowerW": 25, "module": ")" + image + R"(" } ])" +
                               ( sections.empty() ? "" : ", " + sections ) + R"(, "events": [ )" + events + " ] }";
      std::string err;
      auto sw = VantrelHost::parseSwitchText( text, "features.json", examples, &err );
      EXPECT_TRUE( sw ) << err;
      auto & sink = Vyr::TraceSink::instance();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 7 );
      tuneLasers_ = false;  // the tests name the frequency themselves
      auto & h = start( *sw );
      h.runFor( until );
      return h;
   }
   Sim::CmisModule & module() {
      return dynamic_cast< Sim::CmisModule & >( *host().slotHardware( "Ethernet1" )->module() );
   }
   void clearBus() {
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
   }
   std::vector< Write > writes() {
      std::vector< Write > out;
      unsigned page = 0;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( !e.write || e.data.empty() || e.device != 0x50 ) continue;
            if ( e.offset == 127 ) {
               page = e.data[ 0 ];
               continue;
            }
            if ( e.offset == 126 ) continue;
            out.push_back( { e.offset < 128 ? 0xFFu : page, e.offset, e.data, e.time } );
         }
      }
      return out;
   }
   // The first write at page:offset from index from on, or npos.
   std::size_t find( std::vector< Write > const & w, unsigned page, unsigned offset, std::size_t from = 0 ) {
      for ( std::size_t i = from; i < w.size(); ++i ) {
         if ( w[ i ].page == page && w[ i ].offset == offset ) return i;
      }
      return std::string::npos;
   }
   std::size_t count( std::vector< Write > const & w, unsigned page ) {
      return std::count_if( w.begin(), w.end(), [ & ]( auto const & x ) { return x.page == page; } );
   }
   Vyr::Ptr< Moduvar::OsfpCommonSmData > ocsd() { return ctrl()->ocsd(); }
};

// ---------------------------------------------------------------- frequency

TEST_F( CmisFeatures, AFrequencyIsProgrammedWithTheDataPathDown ) {
   // 193.0 THz: channel -1 of the 100 GHz grid.
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193000000 } } } })", 79 );
   clearBus();
   Vyr::TraceSink::instance().clearCaptured();
   // Until then the tunable module had no frequency: its interface is
   // error-disabled (and that logged).
   Vyr::LogSink::instance().clear();
   h.runUntil( 110 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const w = writes();
   // The deactivation: lane 0's transmitter off, then every data path down,
   // in one request.
   auto const tx = find( w, 0x10, 130 );
   ASSERT_NE( tx, std::string::npos );
   auto const deinit = find( w, 0x10, 128, tx );
   ASSERT_NE( deinit, std::string::npos );
   EXPECT_EQ( w[ tx ].data, Pelin::Bytes{ 0x01 } );
   EXPECT_EQ( w[ deinit ].data, Pelin::Bytes{ 0xFF } );
   // Then, after at least one 2 s wait step, the grid byte and the channel.
   auto const grid = find( w, 0x12, 128, deinit );
   ASSERT_NE( grid, std::string::npos );
   EXPECT_EQ( w[ grid ].data, Pelin::Bytes{ 0x50 } ) << "100 GHz, no fine tuning";
   EXPECT_GE( w[ grid ].time - w[ deinit ].time, 2.0 );
   auto const channel = find( w, 0x12, 136, grid );
   ASSERT_NE( channel, std::string::npos );
   EXPECT_EQ( w[ channel ].data, ( Pelin::Bytes{ 0xFF, 0xFF } ) ) << "channel -1, high byte first";
   EXPECT_EQ( find( w, 0x12, 152 ), std::string::npos ) << "no fine-tuning offset without the flag";
   EXPECT_GE( traced( "Datapath is deactivated after waiting" ), 1u );
   // The module tuned, the status shows the frequency.
   EXPECT_GE( module().features().laserTunings(), 1u );
   std::uint32_t mhz = 0;
   for ( unsigned i = 0; i < 4; ++i ) mhz = ( mhz << 8 ) | module().peek( 0x50, 0, 0x12, 168 + i );
   EXPECT_EQ( mhz, 193000000u );
   EXPECT_EQ( status()->frequency(), 193000000u );
   EXPECT_EQ( status()->grid(), 5u ) << "100 GHz";
   EXPECT_EQ( status()->channel(), 0xFFFFu ) << "channel -1";
   EXPECT_EQ( logged( "TRANSCEIVER_FREQUENCY_MISCONFIGURED" ), 0u );
}

// The request is published as soon as it is resolved, and the resolution
// traced; the status shows a frequency only once the module took it. Here
// the data path never reaches the deactivated state (the module advertises
// at most 10 s for it, page 01h byte 144 = 87h), so nothing reaches the
// laser and the status keeps what it had: no frequency.
TEST_F( CmisFeatures, ATuningThatFailsLeavesTheStatusWithoutTheRequestedFrequency ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 144 - 128 ] = 0x87;
   fixChecksum( p1, 130, 255 );
   auto const image = writeImage( img, "400zr-dp-durations.hex" );
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193000000 } } } })", 79,
                   image );
   clearBus();
   Vyr::TraceSink::instance().clearCaptured();
   for ( double t = 79; t < 110; t += 0.1 ) {
      for ( std::uint8_t b = 128; b < 132; ++b ) module().poke( 0x50, 0, 0x11, b, 0x33 );
      h.runUntil( t );
   }
   EXPECT_GE( traced( "handleFrequencyChange new frequency 193000000 sanitized state 1 sanitized grid grid100GHz "
                      "channel -1" ),
              1u );
   auto const cli = ocsd()->cmisConfigCli()->cmisFrequencyTuningCliConfig();
   EXPECT_EQ( cli.state, static_cast< std::uint8_t >( Xcvr::ResolvedConfigState::resolvedConfigValid ) );
   EXPECT_EQ( cli.channel, -1 );
   EXPECT_GE( traced( "timed out after waiting " ), 1u );
   auto const w = writes();
   EXPECT_EQ( find( w, 0x12, 128 ), std::string::npos ) << "no grid written";
   EXPECT_EQ( find( w, 0x12, 136 ), std::string::npos ) << "no channel written";
   EXPECT_EQ( module().features().laserTunings(), 0u );
   EXPECT_EQ( status()->frequency(), 0u );
   EXPECT_EQ( status()->channel(), 0u );
   EXPECT_EQ( status()->grid(), 0u );
}

TEST_F( CmisFeatures, AFrequencyTheModuleCannotTuneToErrorDisablesUntilAValidOne ) {
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 100000000 } } } },
                          { "at": 100, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193100000 } } } })",
                   79 );
   clearBus();
   h.runUntil( 99 );
   auto const cause = ocsd()->xcvrMisconfiguredCause();
   ASSERT_TRUE( cause );
   EXPECT_TRUE( cause->intfStatus( Quilo::IntfId( "Ethernet1/1" ).toString() ) );
   EXPECT_EQ( logged( "TRANSCEIVER_FREQUENCY_MISCONFIGURED", "Ethernet1" ), 1u );
   EXPECT_GE( traced( "Adding xcvrMisconfigured errdisable cause Ethernet1/1" ), 1u );
   EXPECT_GE( traced( "Invalid frequency config, skip module programming" ), 1u );
   EXPECT_EQ( count( writes(), 0x12 ), 0u ) << "nothing is written to the laser";
   // A valid frequency: the error-disabled interface skips the read of the
   // module's configuration, the laser is programmed, the cause goes.
   clearBus();
   h.runUntil( 130 );
   EXPECT_FALSE( cause->intfStatus( Quilo::IntfId( "Ethernet1/1" ).toString() ) );
   EXPECT_GE( traced( "Clearing xcvrMisconfigured errdisable cause Ethernet1/1" ), 1u );
   auto const w = writes();
   EXPECT_NE( find( w, 0x12, 136 ), std::string::npos );
   EXPECT_EQ( logged( "TRANSCEIVER_FREQUENCY_MISCONFIGURED" ), 1u ) << "logged once";
}

// A further configuration run (here for a squelch change) with the frequency
// still invalid, on an interface already error-disabled, adds no cause and
// logs nothing: the message is for the interface going down.
TEST_F( CmisFeatures, AnInvalidFrequencyOnAnErrorDisabledInterfaceLogsNothingMore ) {
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 100000000 } } } },
                          { "at": 100, "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                              { "valid": true, "autoSquelchEnabled": false, "overrideApplied": true } } } })",
                   79 );
   h.runUntil( 99 );
   ASSERT_TRUE( ocsd()->xcvrMisconfiguredCause()->intfStatus( Quilo::IntfId( "Ethernet1/1" ).toString() ) );
   Vyr::LogSink::instance().clear();
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 130 );
   EXPECT_GE( traced( "Invalid frequency config, skip module programming" ), 1u );
   EXPECT_EQ( traced( "Adding xcvrMisconfigured errdisable cause" ), 0u );
   EXPECT_EQ( logged( "TRANSCEIVER_FREQUENCY_MISCONFIGURED" ), 0u );
}

// 194.0 THz: a channel whose two bytes differ.
TEST_F( CmisFeatures, AChannelNumberGoesHighByteFirst ) {
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 194000000 } } } })", 79 );
   clearBus();
   h.runUntil( 110 );
   auto const channel = ocsd()->cmisConfigCli()->cmisFrequencyTuningCliConfig().channel;
   ASSERT_GT( channel, 0 );
   auto const w = writes();
   auto const at = find( w, 0x12, 136 );
   ASSERT_NE( at, std::string::npos );
   auto const u = static_cast< std::uint16_t >( channel );
   EXPECT_EQ( w[ at ].data, ( Pelin::Bytes{ std::uint8_t( u >> 8 ), std::uint8_t( u ) } ) );
   std::uint32_t mhz = 0;
   for ( unsigned i = 0; i < 4; ++i ) mhz = ( mhz << 8 ) | module().peek( 0x50, 0, 0x12, 168 + i );
   EXPECT_EQ( mhz, 194000000u );
   EXPECT_EQ( status()->frequency(), 194000000u );
}

// A frequency between two channels, on a module that advertises fine tuning
// (page 04h byte 129 bit 0, offsets -5 to +5 GHz in 1 MHz steps): channel 0
// of the 100 GHz grid with +1500 MHz. The grid byte carries the fine-tuning
// flag, the offset goes high byte first, and the status shows the frequency
// the module took, offset included.
TEST_F( CmisFeatures, AFineTunedFrequencyIsProgrammedAndShownWithItsOffset ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p4 = img.pageMutable( 0, 0x04 );
   p4[ 129 - 128 ] |= 0x01;
   for ( auto [ at, v ] : { std::pair{ 190u, 0x0001u }, { 192u, 0xEC78u }, { 194u, 0x1388u } } ) {
      p4[ at - 128 ] = static_cast< std::uint8_t >( v >> 8 );
      p4[ at + 1 - 128 ] = static_cast< std::uint8_t >( v );
   }
   auto const image = writeImage( img, "400zr-fine-tuning.hex" );
   auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193101500 } } } })", 79,
                   image );
   clearBus();
   h.runUntil( 110 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const cli = ocsd()->cmisConfigCli()->cmisFrequencyTuningCliConfig();
   ASSERT_TRUE( cli.fineTuning );
   EXPECT_EQ( cli.fineTuningOffset, 1500 );
   auto const w = writes();
   auto const grid = find( w, 0x12, 128 );
   ASSERT_NE( grid, std::string::npos );
   EXPECT_EQ( w[ grid ].data, Pelin::Bytes{ 0x51 } ) << "100 GHz, fine tuning on";
   auto const offset = find( w, 0x12, 152, grid );
   ASSERT_NE( offset, std::string::npos );
   EXPECT_EQ( w[ offset ].data, ( Pelin::Bytes{ 0x05, 0xDC } ) ) << "+1500 MHz, high byte first";
   std::uint32_t mhz = 0;
   for ( unsigned i = 0; i < 4; ++i ) mhz = ( mhz << 8 ) | module().peek( 0x50, 0, 0x12, 168 + i );
   EXPECT_EQ( mhz, 193101500u );
   EXPECT_EQ( status()->frequency(), 193101500u );
   EXPECT_EQ( status()->grid(), 5u ) << "100 GHz";
   EXPECT_EQ( status()->channel(), 0u );
}

// The first number after text in a captured trace line, or -1.
double tracedNumber( std::string const & text ) {
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      auto const at = l.find( text );
      if ( at == std::string::npos ) continue;
      return std::stod( l.substr( at + text.size() ) );
   }
   return -1;
}

// A module whose data paths never reach the deactivated state, advertising
// at most 10 s for DataPathDeinit and 5 s for DataPathInit (page 01h byte
// 144 = 87h): read every 2 s, the wait ends at the first read at or past
// 10 s, except that lane 0 still in DPInit there extends it once by 5 s.
// Nothing reaches the laser either way.
TEST_F( CmisFeatures, TheDeactivationWaitIsExtendedOnceForALaneStillInitialising ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 144 - 128 ] = 0x87;
   fixChecksum( p1, 130, 255 );
   auto const image = writeImage( img, "400zr-dp-durations.hex" );
   struct Case {
      std::uint8_t shown;  // both nibbles of every data-path state byte
      double waited;
      bool extended;
   };
   for ( Case const c : { Case{ 0x22, 16.0, true }, Case{ 0x33, 10.0, false } } ) {
      SCOPED_TRACE( int( c.shown ) );
      auto & h = run( "", R"({ "at": 80, "xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193000000 } } } })", 79,
                      image );
      clearBus();
      Vyr::TraceSink::instance().clearCaptured();
      for ( double t = 79; t < 200; t += 0.1 ) {
         for ( std::uint8_t b = 128; b < 132; ++b ) module().poke( 0x50, 0, 0x11, b, c.shown );
         h.runUntil( t );
      }
      EXPECT_EQ( tracedNumber( " out of " ), 10.0 );
      EXPECT_EQ( tracedNumber( "timed out after waiting " ), c.waited );
      EXPECT_EQ( traced( "waiting time is increased by" ), c.extended ? 1u : 0u );
      if ( c.extended ) {
         EXPECT_EQ( tracedNumber( "waiting time is increased by " ), 5.0 );
      }
      EXPECT_EQ( traced( "timed out after waiting" ), 1u );
      EXPECT_EQ( find( writes(), 0x12, 128 ), std::string::npos ) << "no grid write";
      EXPECT_EQ( find( writes(), 0x12, 136 ), std::string::npos ) << "no channel write";
   }
}

// With fine tuning off on both sides (the module's flag and the
// configuration's), an offset the module holds that differs from the
// configured one is no change: a further configuration run (for a squelch
// change) reads the frequency configuration and leaves the laser alone.
TEST_F( CmisFeatures, AnOffsetAloneWithFineTuningOffIsNoFrequencyChange ) {
   auto & h = run( tuned, R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                              { "valid": true, "autoSquelchEnabled": false, "overrideApplied": true } } } })",
                   79 );
   ASSERT_EQ( status()->frequency(), 193100000u );
   ASSERT_FALSE( ocsd()->cmisConfigCli()->cmisFrequencyTuningCliConfig().fineTuning );
   ASSERT_EQ( module().peek( 0x50, 0, 0x12, 128 ) & 0x01, 0 ) << "the module's fine tuning is off";
   module().poke( 0x50, 0, 0x12, 152, 0x01 );
   module().poke( 0x50, 0, 0x12, 153, 0x2C );
   clearBus();
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 110 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const w = writes();
   ASSERT_NE( find( w, 0x10, 139 ), std::string::npos ) << "the configuration run took place";
   EXPECT_GE( traced( " No frequency config change detected," ), 1u );
   for ( unsigned offset : { 128u, 136u, 152u } ) {
      EXPECT_EQ( find( w, 0x12, offset ), std::string::npos ) << "no laser write at " << offset;
   }
   EXPECT_EQ( traced( "Datapath is deactivated" ), 0u ) << "the data path stays up";
   EXPECT_EQ( find( w, 0x10, 128 ), std::string::npos ) << "no data-path deinitialisation";
   EXPECT_EQ( status()->frequency(), 193100000u );
}

// ---------------------------------------------------------------- output power and squelch

TEST_F( CmisFeatures, TheTargetOutputPowerGoesToLaneZeroHighByteFirst ) {
   auto & h = run( "", R"({ "at": 80, "xgc": { "txPowerConfig": { "Ethernet1/1": { "targetPower": -2.0 } } } })", 79 );
   clearBus();
   h.runUntil( 100 );
   auto const w = writes();
   auto const at = find( w, 0x12, 200 );
   ASSERT_NE( at, std::string::npos );
   EXPECT_EQ( w[ at ].data, ( Pelin::Bytes{ 0xFF, 0x38 } ) ) << "-200 in 0.01 dBm";
   EXPECT_EQ( find( w, 0x12, 202 ), std::string::npos ) << "lane 0's register only";
   auto const lane0 = status()->prgOutputPowerStatus( 0 );
   ASSERT_TRUE( lane0 );
   EXPECT_DOUBLE_EQ( lane0->configuredPower, -2.0 );
   EXPECT_GE( traced( "apply target tx power 0x" ), 1u );
}

// A target whose two bytes differ (46.60 dBm is 0x1234 in 0.01 dBm, within
// a maximum raised to 81.92 dBm on page 04h): the high byte goes first.
TEST_F( CmisFeatures, TheTargetOutputPowerBytesKeepTheirOrder ) {
   auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
   auto & p4 = img.pageMutable( 0, 0x04 );
   p4[ 198 - 128 ] = 0x20;
   p4[ 199 - 128 ] = 0x00;
   auto & h = run( "", R"({ "at": 80, "xgc": { "txPowerConfig": { "Ethernet1/1": { "targetPower": 46.6 } } } })", 79,
                   writeImage( img, "400zr-power.hex" ) );
   clearBus();
   h.runUntil( 100 );
   auto const w = writes();
   auto const at = find( w, 0x12, 200 );
   ASSERT_NE( at, std::string::npos );
   EXPECT_EQ( w[ at ].data, ( Pelin::Bytes{ 0x12, 0x34 } ) );
   EXPECT_EQ( module().peek( 0x50, 0, 0x12, 200 ), 0x12 );
   EXPECT_EQ( module().peek( 0x50, 0, 0x12, 201 ), 0x34 );
   auto const lane0 = status()->prgOutputPowerStatus( 0 );
   ASSERT_TRUE( lane0 );
   EXPECT_DOUBLE_EQ( lane0->configuredPower, 46.6 );
}

// The target configured from the start is written once, by the
// configuration that brings the module into service; the change the
// sanitizer queued meanwhile was served by that write and writes nothing more
// (until a later transmitter configuration, which programs the power again).
TEST_F( CmisFeatures, TheConfigurationWritesTheTargetOutputPowerOnce ) {
   auto & h = run( R"("xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": 193100000 } },
                              "txPowerConfig": { "Ethernet1/1": { "targetPower": -2.0 } } })",
                   "", 30 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const w = writes();
   auto const at = find( w, 0x12, 200 );
   ASSERT_NE( at, std::string::npos );
   EXPECT_EQ( w[ at ].data, ( Pelin::Bytes{ 0xFF, 0x38 } ) );
   EXPECT_EQ( find( w, 0x12, 200, at + 1 ), std::string::npos ) << "no second write";
   EXPECT_EQ( traced( "apply target tx power 0x" ), 1u );
}

TEST_F( CmisFeatures, AutoSquelchOnAndOffWritesTheDisableByte ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                              { "valid": true, "autoSquelchEnabled": false, "overrideApplied": true } } } },
                          { "at": 100, "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                              { "valid": true, "autoSquelchEnabled": true, "overrideApplied": true } } } })",
                   79 );
   clearBus();
   h.runUntil( 99 );
   auto w = writes();
   auto at = find( w, 0x10, 139 );
   ASSERT_NE( at, std::string::npos );
   EXPECT_EQ( w[ at ].data, Pelin::Bytes{ 0xFF } );
   EXPECT_EQ( module().peek( 0x50, 0, 0x10, 139 ), 0xFF );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_EQ( status()->currentRxAutoSquelch( l ), false ) << l;
   clearBus();
   h.runUntil( 120 );
   w = writes();
   at = find( w, 0x10, 139 );
   ASSERT_NE( at, std::string::npos );
   EXPECT_EQ( w[ at ].data, Pelin::Bytes{ 0x00 } );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_EQ( status()->currentRxAutoSquelch( l ), true ) << l;
}

// Page 01h byte 162 bit 3 says the receiver output pre-cursor can be set;
// whether the host may switch the receiver's auto-squelch off is byte 156
// bit 2. A module advertising only the first gets the module's own squelch
// (no override asked for); one advertising only the second gets the
// operator's setting and no pre-cursor control.
TEST_F( CmisFeatures, ThePreCursorAndTheSquelchControlAreAdvertisedApart ) {
   struct Case {
      char const * name;
      unsigned byte;
      std::uint8_t bit;
      bool preCursor, squelch;
   };
   for ( Case const c : { Case{ "pre-cursor", 162, 0x08, true, false }, Case{ "squelch", 156, 0x04, false, true } } ) {
      SCOPED_TRACE( c.name );
      auto img = loadImage( exampleImage( "400zr-coherent.hex" ) );
      auto & p1 = img.pageMutable( 0, 0x01 );
      p1[ c.byte - 128 ] = static_cast< std::uint8_t >( p1[ c.byte - 128 ] | c.bit );
      fixChecksum( p1, 130, 255 );
      auto const image = writeImage( img, std::string( "400zr-" ) + c.name + ".hex" );
      auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "rxAutoSquelchConfig":
                                 { "valid": true, "autoSquelchEnabled": false } } } })",
                      79, image );
      EXPECT_EQ( status()->cmisTuningParamCapabilities().rxOutputPreCursorSupported, c.preCursor );
      clearBus();
      h.runUntil( 100 );
      auto const sq = ocsd()->cmisConfigCli()->rxAutoSquelchConfig();
      EXPECT_TRUE( sq.valid );
      EXPECT_EQ( sq.moduleDefault, !c.squelch );
      auto const w = writes();
      auto const at = find( w, 0x10, 139 );
      if ( c.squelch ) {
         ASSERT_NE( at, std::string::npos );
         EXPECT_EQ( w[ at ].data, Pelin::Bytes{ 0xFF } ) << "auto-squelch off on every lane";
      } else {
         EXPECT_TRUE( at == std::string::npos || w[ at ].data != Pelin::Bytes{ 0xFF } );
         EXPECT_NE( module().peek( 0x50, 0, 0x10, 139 ), 0xFF );
      }
      EXPECT_EQ( h.eventFailures(), 0u );
   }
}

// ---------------------------------------------------------------- FEC degrade

// The detected monitor alone, with a clear threshold apart from its raise
// one: the module is given both, so a ratio between them keeps the alarm
// and only one below the clear threshold ends it.
TEST_F( CmisFeatures, TheDetectedMonitorClearsAtItsOwnClearThreshold ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "detectedEnabled": true, "detectedRaise": 0.002, "detectedClear": 0.0005 } } } })",
                   79 );
   auto const dir = ocsd()->cmisCoherentStatusDir()->fecDegradeStatusDir();
   Quilo::IntfId const intf( "Ethernet1/1" );
   using A = Xcvr::XcvrAlarm::AlarmStatus;
   h.runUntil( 100 );
   auto const st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_TRUE( st->detectedOperationalStatus().enabled );
   EXPECT_NEAR( st->detectedOperationalStatus().raiseThreshold, 0.002, 0.00001 );
   EXPECT_NEAR( st->detectedOperationalStatus().clearThreshold, 0.0005, 0.000005 );
   module().features().preFecBerIs( 0.01 );
   h.runUntil( 140 );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmRaised );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM", "2.00e-03" ), 1u );
   module().features().preFecBerIs( 0.001 );
   h.runUntil( 180 );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmRaised ) << "above the clear threshold";
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED" ), 0u );
   module().features().preFecBerIs( 0.0001 );
   h.runUntil( 220 );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmOk );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED", "5.00e-04" ), 1u );
   EXPECT_EQ( h.eventFailures(), 0u );
}

TEST_F( CmisFeatures, TheExcessiveMonitorIsProgrammedRaisesAndClearsItsAlarm ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } },
                          { "at": 200, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": false } } } })",
                   79 );
   auto const dir = ocsd()->cmisCoherentStatusDir()->fecDegradeStatusDir();
   ASSERT_TRUE( dir );
   Quilo::IntfId const intf( "Ethernet1/1" );
   EXPECT_FALSE( dir->degradeStatus( intf.toString() ) ) << "no monitor, no status";
   clearBus();
   h.runUntil( 100 );
   auto const w = writes();
   auto const thresholds = find( w, 0x30, 164 );
   ASSERT_NE( thresholds, std::string::npos );
   EXPECT_EQ( w[ thresholds ].data.size(), 4u );
   EXPECT_EQ( find( w, 0x30, 160 ), std::string::npos ) << "the detected monitor is not configured";
   auto const control = find( w, 0x30, 168, thresholds );
   ASSERT_NE( control, std::string::npos );
   EXPECT_EQ( w[ control ].data, Pelin::Bytes{ 0x02 } );
   auto const st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_TRUE( st->excessiveOperationalStatus().enabled );
   EXPECT_DOUBLE_EQ( st->excessiveOperationalStatus().raiseThreshold, 0.001 );
   EXPECT_FALSE( st->detectedOperationalStatus().enabled );
   EXPECT_EQ( st->detectedAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::alarmDisabled );
   EXPECT_EQ( st->excessiveAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::alarmOk );

   // The module's pre-FEC bit-error ratio goes above the raise threshold:
   // one alarm, whatever the number of polls; below the clear one, one
   // recovery.
   module().features().preFecBerIs( 0.01 );
   h.runUntil( 140 );
   EXPECT_EQ( st->excessiveAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::alarmRaised );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM", "1.00e-03" ), 1u );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM" ), 0u );
   module().features().preFecBerIs( 0.00001 );
   h.runUntil( 180 );
   EXPECT_EQ( st->excessiveAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::alarmOk );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED", "1.00e-04" ), 1u );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM" ), 1u );

   // Both monitors off: the status goes, the control byte is written 0.
   clearBus();
   h.runUntil( 220 );
   EXPECT_FALSE( dir->degradeStatus( intf.toString() ) );
   auto const off = writes();
   auto const c2 = find( off, 0x30, 168 );
   ASSERT_NE( c2, std::string::npos );
   EXPECT_EQ( off[ c2 ].data, Pelin::Bytes{ 0x00 } );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// The monitors' configuration changed while the module degrades: each poll
// judges by the configuration of then. A monitor turned on finds the
// degrade (one alarm), the one already raised is not raised again, and a
// monitor turned off reads disabled.
TEST_F( CmisFeatures, AlarmsFollowTheMonitorsConfiguredAtEachPoll ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } },
                          { "at": 140, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001,
                                "detectedEnabled": true, "detectedRaise": 0.002, "detectedClear": 0.0005 } } } },
                          { "at": 200, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": false,
                                "detectedEnabled": true, "detectedRaise": 0.002, "detectedClear": 0.0005 } } } })",
                   79 );
   auto const dir = ocsd()->cmisCoherentStatusDir()->fecDegradeStatusDir();
   Quilo::IntfId const intf( "Ethernet1/1" );
   using A = Xcvr::XcvrAlarm::AlarmStatus;
   h.runUntil( 100 );
   module().features().preFecBerIs( 0.01 );
   h.runUntil( 139 );
   auto st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->excessiveAlarmStatus(), A::alarmRaised );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmDisabled );
   h.runUntil( 190 );
   st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->excessiveAlarmStatus(), A::alarmRaised );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmRaised );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM", "1.00e-03" ), 1u );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM", "2.00e-03" ), 1u );
   h.runUntil( 250 );
   st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->excessiveAlarmStatus(), A::alarmDisabled );
   EXPECT_EQ( st->detectedAlarmStatus(), A::alarmRaised );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED" ), 0u );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM" ), 1u );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// A raised alarm that ends with the module's removal is no recovery: the
// status reads notPresent and nothing is logged; after reinsertion the
// degrade found again is a new alarm.
TEST_F( CmisFeatures, ARemovedModuleEndsAnAlarmWithoutARecovery ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } },
                          { "at": 140, "remove": "Ethernet1" })",
                   79 );
   auto const dir = ocsd()->cmisCoherentStatusDir()->fecDegradeStatusDir();
   Quilo::IntfId const intf( "Ethernet1/1" );
   h.runUntil( 100 );
   module().features().preFecBerIs( 0.01 );
   h.runUntil( 139 );
   auto st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->excessiveAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::alarmRaised );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM" ), 1u );
   h.runUntil( 170 );
   st = dir->degradeStatus( intf.toString() );
   ASSERT_TRUE( st );
   EXPECT_EQ( st->excessiveAlarmStatus(), Xcvr::XcvrAlarm::AlarmStatus::notPresent );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED" ), 0u );
}

// A module that advertises neither FEC-degrade monitor: a change of their
// configuration programs nothing and the module stays in service, polled
// throughout; yet each poll judges the status by the monitors configured
// then: one configured reads not in force (nothing measures it), one not
// configured disabled, and the status goes when neither is.
TEST_F( CmisFeatures, UnadvertisedMonitorsStatusFollowsEachConfigurationWhileTheModuleStaysInService ) {
   auto & h = run( "",
                   R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } },
                          { "at": 140, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": false,
                                "detectedEnabled": true, "detectedRaise": 0.002, "detectedClear": 0.0005 } } } },
                          { "at": 200, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": false, "detectedEnabled": false } } } })",
                   79, unadvertisedDegradeImage() );
   using A = Xcvr::XcvrAlarm::AlarmStatus;
   auto const dir = ocsd()->cmisCoherentStatusDir()->fecDegradeStatusDir();
   ASSERT_TRUE( dir );
   std::string const intf = Quilo::IntfId( "Ethernet1/1" ).toString();
   auto const caps = dir->capabilities( intf );
   ASSERT_TRUE( caps );
   EXPECT_FALSE( caps->excessiveDegradeSupport || caps->detectedDegradeSupport );
   module().features().preFecBerIs( 0.01 );
   struct Step {
      Vyr::Seconds until;
      bool status;
      A excessive, detected;
   };
   Step const steps[] = { { 130, true, A::alarmNotInForce, A::alarmDisabled },
                          { 190, true, A::alarmDisabled, A::alarmNotInForce },
                          { 250, false, A::alarmDisabled, A::alarmDisabled } };
   clearBus();
   for ( Step const & s : steps ) {
      SCOPED_TRACE( s.until );
      std::size_t const polls = traced( "updateCmisFecDegradeAlarmStatus" );
      h.runUntil( s.until );
      EXPECT_GT( traced( "updateCmisFecDegradeAlarmStatus" ), polls + 2 ) << "polled meanwhile";
      auto const st = dir->degradeStatus( intf );
      ASSERT_EQ( bool( st ), s.status );
      if ( !st ) continue;
      EXPECT_EQ( st->excessiveAlarmStatus(), s.excessive );
      EXPECT_EQ( st->detectedAlarmStatus(), s.detected );
   }
   auto const w = writes();
   for ( unsigned offset : { 160u, 164u, 168u } ) EXPECT_EQ( find( w, 0x30, offset ), std::string::npos ) << offset;
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM" ), 0u );
   EXPECT_EQ( logged( "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM" ), 0u );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// Both monitors: the excessive thresholds (164), then the detected ones
// (160), each raise then clear, most significant byte first; control 03h.
TEST_F( CmisFeatures, BothFecDegradeMonitorsAreProgrammedInOrder ) {
   auto & h = run( "", R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001,
                                "detectedEnabled": true, "detectedRaise": 0.02, "detectedClear": 0.005 } } } })",
                   79 );
   clearBus();
   h.runUntil( 100 );
   auto const c = ocsd()->cmisConfigCli()->coherentCmisFecDegradeConfig();
   ASSERT_TRUE( c.excessiveEnabled && c.detectedEnabled );
   auto bytes = []( std::uint16_t r, std::uint16_t k ) {
      return Pelin::Bytes{ std::uint8_t( r >> 8 ), std::uint8_t( r ), std::uint8_t( k >> 8 ), std::uint8_t( k ) };
   };
   auto const w = writes();
   auto const excessive = find( w, 0x30, 164 );
   ASSERT_NE( excessive, std::string::npos );
   EXPECT_EQ( w[ excessive ].data, bytes( c.excessiveRaise, c.excessiveClear ) );
   auto const detected = find( w, 0x30, 160, excessive );
   ASSERT_NE( detected, std::string::npos );
   EXPECT_EQ( w[ detected ].data, bytes( c.detectedRaise, c.detectedClear ) );
   auto const control = find( w, 0x30, 168, detected );
   ASSERT_NE( control, std::string::npos );
   EXPECT_EQ( w[ control ].data, Pelin::Bytes{ 0x03 } );
}

// While the stand-alone machine waits to retry a failed write, a newer
// configuration ends it: the stale thresholds (the detected monitor's) never
// reach the module, the newer ones (the excessive monitor's) do.
TEST_F( CmisFeatures, ANewerFecDegradeChangeEndsTheRetryOfTheStaleOne ) {
   auto & h = run( tuned, R"({ "at": 80, "failNext": "Ethernet1" },
                          { "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "detectedEnabled": true, "detectedRaise": 0.02, "detectedClear": 0.005 } } } },
                          { "at": 80.05, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001,
                                "detectedEnabled": false } } } })",
                   79 );
   Pelin::Bytes detectedBefore;
   for ( unsigned b = 160; b < 164; ++b ) detectedBefore.push_back( module().peek( 0x50, 0, 0x30, b ) );
   auto const failed = accel().failures();
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 100 );
   EXPECT_EQ( h.eventFailures(), 0u );
   EXPECT_EQ( accel().failures(), failed + 1 );
   EXPECT_EQ( traced( "set detected FEC degrade thresholds" ), 1u ) << "the failed write is not sent again";
   EXPECT_EQ( traced( "set excessive FEC degrade thresholds" ), 1u );
   Pelin::Bytes detectedAfter;
   for ( unsigned b = 160; b < 164; ++b ) detectedAfter.push_back( module().peek( 0x50, 0, 0x30, b ) );
   EXPECT_EQ( detectedAfter, detectedBefore ) << "the stale thresholds are never written";
   auto const c = ocsd()->cmisConfigCli()->coherentCmisFecDegradeConfig();
   ASSERT_TRUE( c.excessiveEnabled && !c.detectedEnabled );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 164 ), c.excessiveRaise >> 8 );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 165 ), c.excessiveRaise & 0xFF );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 168 ), 0x02 );
}

// Two FEC-degrade changes made at the same moment on the stock module: the
// second arrives while the first one's write is on the bus. The first run
// ends once when its write completes, the second runs after it, and the
// module holds both monitors of the second.
TEST_F( CmisFeatures, TwoFecDegradeChangesAtOnceEndEachRunOnce ) {
   auto & h = run( tuned, R"({ "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } },
                          { "at": 80, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.002, "excessiveClear": 0.0002,
                                "detectedEnabled": true, "detectedRaise": 0.02, "detectedClear": 0.005 } } } })",
                   79 );
   clearBus();
   h.runUntil( 100 );
   EXPECT_EQ( h.eventFailures(), 0u );
   auto const c = ocsd()->cmisConfigCli()->coherentCmisFecDegradeConfig();
   ASSERT_TRUE( c.excessiveEnabled && c.detectedEnabled );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 168 ), 0x03 );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 160 ), c.detectedRaise >> 8 );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 161 ), c.detectedRaise & 0xFF );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 164 ), c.excessiveRaise >> 8 );
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 165 ), c.excessiveRaise & 0xFF );
   auto const w = writes();
   std::size_t controls = 0;
   for ( auto at = find( w, 0x30, 168 ); at != std::string::npos; at = find( w, 0x30, 168, at + 1 ) ) ++controls;
   EXPECT_EQ( controls, 2u ) << "one control write per change";
   EXPECT_FALSE( ctrl()->hasOper( Moduvar::OsfpOper::OsfpOperation::fecDegradeChange ) );
   host().runFor( 10 );
   EXPECT_EQ( h.eventFailures(), 0u ) << "the agent goes on";
}

// ---------------------------------------------------------------- a second change behind the first

// Each command-line change that a machine of its own serves, made twice at
// the same moment: the second is queued while the first one's request is on
// the bus. The first run ends once, the second runs after it, and the module
// ends holding the second setting; nothing is left pending.
TEST_F( CmisFeatures, ASecondChangeQueuedWhileTheFirstIsOnTheBusRunsAfterIt ) {
   struct Case {
      char const * what;
      std::string first, second;  // the action of each event
      unsigned page, offset;
      Pelin::Bytes held;
   };
   auto cli = []( std::string const & attrs ) { return R"("xcvrConfigCli": { "Ethernet1/1": { )" + attrs + " } }"; };
   auto squelch = [ & ]( bool on ) {
      return cli( std::string( R"("rxAutoSquelchConfig": { "valid": true, "autoSquelchEnabled": )" ) +
                  ( on ? "true" : "false" ) + R"(, "overrideApplied": true })" );
   };
   auto frequency = []( std::string const & mhz ) {
      return R"("xgc": { "tuningConfig": { "Ethernet1/1": { "frequency": )" + mhz + " } } }";
   };
   auto power = []( std::string const & dbm ) {
      return R"("xgc": { "txPowerConfig": { "Ethernet1/1": { "targetPower": )" + dbm + " } } }";
   };
   // F16 of 1e-3 and 2e-3 as the sanitizer codes them: checked below
   // against the sanitized configuration rather than spelled out.
   Case const cases[] = {
      { "squelch", squelch( false ), squelch( true ), 0x10, 139, { 0x00 } },
      { "output power", power( "-2.0" ), power( "-3.0" ), 0x12, 200, { 0xFE, 0xD4 } },
      { "FEC degrade",
        cli( R"("fecDegradeConfig": { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 })" ),
        cli( R"("fecDegradeConfig": { "excessiveEnabled": true, "excessiveRaise": 0.002, "excessiveClear": 0.0002 })" ),
        0x30, 164, {} },
      { "frequency", frequency( "193000000" ), frequency( "193200000" ), 0x12, 136, { 0x00, 0x01 } },
      { "loopback", cli( R"("cmisLoopbackConfig": { "mediaLoopback": { "0": 1 } })" ),
        cli( R"("cmisLoopbackConfig": { "hostLoopback": { "0": 1 } })" ), 0x13, 180, { 0x00, 0x00, 0x01, 0x00 } },
      { "test pattern", cli( R"("testPatternConfig": { "hostGenerator": { "enabled": true, "pattern": 4 } })" ),
        cli( R"("testPatternConfig": { "hostChecker": { "enabled": true, "pattern": 4 } })" ), 0x13, 160, { 0xFF } },
   };
   for ( Case const & c : cases ) {
      SCOPED_TRACE( c.what );
      auto & h = run( tuned, R"({ "at": 80, )" + c.first + R"( }, { "at": 80, )" + c.second + " }", 79, diagImage() );
      clearBus();
      h.runUntil( 130 );
      EXPECT_EQ( h.eventFailures(), 0u );
      Pelin::Bytes held = c.held;
      if ( held.empty() ) {
         auto const f = ocsd()->cmisConfigCli()->coherentCmisFecDegradeConfig();
         held = { std::uint8_t( f.excessiveRaise >> 8 ), std::uint8_t( f.excessiveRaise ),
                  std::uint8_t( f.excessiveClear >> 8 ), std::uint8_t( f.excessiveClear ) };
      }
      Pelin::Bytes inModule;
      for ( unsigned i = 0; i < held.size(); ++i ) {
         inModule.push_back( module().peek( 0x50, 0, c.page, static_cast< std::uint8_t >( c.offset + i ) ) );
      }
      EXPECT_EQ( inModule, held );
      auto const w = writes();
      std::size_t last = std::string::npos;
      for ( auto at = find( w, c.page, c.offset ); at != std::string::npos; at = find( w, c.page, c.offset, at + 1 ) ) {
         last = at;
      }
      ASSERT_NE( last, std::string::npos );
      EXPECT_EQ( w[ last ].data, held ) << "the last write is the second setting";
      std::vector< std::string > pending;
      for ( auto const & [ op, flag ] : ctrl()->operMap() ) {
         if ( op != Moduvar::OsfpOper::OsfpOperation::monitor ) pending.push_back( std::string( Moduvar::OsfpOper::stringValue( op ) ) );
      }
      EXPECT_TRUE( pending.empty() ) << fmt::format( "{}", fmt::join( pending, " " ) );
   }
}

// ---------------------------------------------------------------- CDB

TEST_F( CmisFeatures, TheInitialCdbReadPublishesTheFirmwareFeatures ) {
   run( "", "", 70, cdbImage() );
   auto const & seen = module().features().cdbCommands();
   EXPECT_NE( std::find( seen.begin(), seen.end(), 0x0041 ), seen.end() ) << "firmware-management features";
   auto const fw = Vyr::ptrCast< Xcvr::CmisFwStatus >( ocsd()->cmisFwStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( fw );
   ASSERT_TRUE( fw->initialRead() );
   EXPECT_TRUE( fw->initialRead()->done() );
   ASSERT_TRUE( fw->firmwareCapabilities() );
   EXPECT_TRUE( fw->firmwareCapabilities()->writeAccessSupported() );
   EXPECT_GE( traced( "cdbInitialReadHelperSm completed execution successfully" ), 1u );
}

// A firmware request after the initial read.
TEST_F( CmisFeatures, AFirmwareRequestMarksThePortBusyWhileItRunsAndHidesThePassword ) {
   auto & h = run( "", R"({ "at": 80, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                              { "requestType": 1, "requestText": "image.bin", "timestamp": 80 } } } })",
                   79, cdbImage() );
   clearBus();
   auto const busy = ocsd()->busySmbusAccelStatus();
   ASSERT_TRUE( busy );
   bool sawBusy = false;
   for ( double t = 80; t < 100 && !sawBusy; t += 0.005 ) {
      h.runUntil( t );
      for ( auto const & [ accel, ports ] : busy->xcvrBusyAccelPortsMap() ) {
         sawBusy = sawBusy || ports.portStatus().count( "Ethernet1" ) > 0;
      }
   }
   EXPECT_TRUE( sawBusy ) << "marked busy while the firmware request runs";
   h.runUntil( 120 );
   EXPECT_GE( traced( "Ethernet1 is now busy on accel" ), 1u );
   EXPECT_GE( traced( "Ethernet1 is no longer busy on accel" ), 1u );
   for ( auto const & [ accel, ports ] : busy->xcvrBusyAccelPortsMap() ) {
      EXPECT_EQ( ports.portStatus().count( "Ethernet1" ), 0u ) << "the mark is cleared at the end";
   }
   EXPECT_GE( traced( "cdbFwManagerHelperSm" ), 1u );
   // The module was given the configured password; neither the bus log nor
   // the bus trace shows it.
   EXPECT_EQ( module().features().cdbHostPassword(), h.xgc()->cdbPassword() );
   bool passwordLogged = false;
   for ( auto const & [ id, a ] : h.accelerators() ) {
      for ( auto const & e : a->log() ) {
         if ( !e.write || e.device != 0x50 || e.offset > 125 || e.offset + e.data.size() <= 122 ) continue;
         if ( e.offset >= 122 ) {
            passwordLogged = true;
            EXPECT_NE( Sim::SmbusAccelerator::logLine( e ).find( "**" ), std::string::npos )
               << Sim::SmbusAccelerator::logLine( e );
         }
      }
   }
   EXPECT_TRUE( passwordLogged );
   EXPECT_EQ( traced( "val size 4 access size 1 str 00001011" ), 0u );
   // The module runs its firmware hitless: no reinitialisation follows.
   EXPECT_EQ( traced( "finished handling a hitfull firmware request" ), 0u );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// Only an update or a download (types 1 and 2) holds the bus for a long
// run: a request of type 3 runs without marking the port busy.
TEST_F( CmisFeatures, AFirmwareRequestOfType3LeavesThePortFree ) {
   auto & h = run( "", R"({ "at": 80, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                              { "requestType": 3, "requestText": "image.bin", "timestamp": 80 } } } })",
                   79, cdbImage() );
   auto const busy = ocsd()->busySmbusAccelStatus();
   ASSERT_TRUE( busy );
   bool sawBusy = false;
   for ( double t = 80; t < 120; t += 0.005 ) {
      h.runUntil( t );
      for ( auto const & [ accel, ports ] : busy->xcvrBusyAccelPortsMap() ) {
         sawBusy = sawBusy || ports.portStatus().count( "Ethernet1" ) > 0;
      }
   }
   EXPECT_GE( traced( "cdbFwManagerHelperSm" ), 1u ) << "the request ran";
   EXPECT_FALSE( sawBusy );
   EXPECT_EQ( traced( "Ethernet1 is now busy on accel" ), 0u );
   EXPECT_EQ( h.eventFailures(), 0u );
}

// An abort (type 4) stops the request that runs when it is published. The
// abort then has a run of its own, which a change queued meanwhile (FEC
// degrade, a later operation) does not stop: no request is pending then.
TEST_F( CmisFeatures, AnAbortStopsOnlyARunningRequest ) {
   auto & h = run( tuned, R"({ "at": 80, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                              { "requestType": 1, "requestText": "image.bin", "timestamp": 80 } } } },
                          { "at": 80.01, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                              { "requestType": 4, "requestText": "image.bin", "timestamp": 80.01 } } } },
                          { "at": 80.011, "xcvrConfigCli": { "Ethernet1/1": { "fecDegradeConfig":
                              { "excessiveEnabled": true, "excessiveRaise": 0.001, "excessiveClear": 0.0001 } } } })",
                   79, cdbImage() );
   Vyr::TraceSink::instance().clearCaptured();
   h.runUntil( 80.0105 );
   EXPECT_EQ( traced( "cdbFwManagerHelperSm terminated execution early" ), 1u ) << "the update is stopped";
   h.runUntil( 130 );
   EXPECT_EQ( traced( "terminated execution early" ), 1u ) << "the abort's own run is not";
   EXPECT_EQ( module().peek( 0x50, 0, 0x30, 168 ), 0x02 ) << "the change queued meanwhile ran after it";
   EXPECT_EQ( h.eventFailures(), 0u );
}

// On a module that cannot run its firmware hitless, the end of a request of
// type 1 or 3 queues a reinitialisation; a download alone (type 2) does not.
TEST_F( CmisFeatures, AHitfullFirmwareRequestReinitialisesTheModule ) {
   for ( int type : { 1, 2, 3 } ) {
      SCOPED_TRACE( type );
      auto & h = run( "", R"({ "at": 80, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                                 { "requestType": )" + std::to_string( type ) +
                             R"(, "requestText": "image.bin", "timestamp": 80 } } } })",
                      79, cdbImage() );
      auto const fw = Vyr::ptrCast< Xcvr::CmisFwStatus >( ocsd()->cmisFwStatusDir()->entityPtr( "Ethernet1" ) );
      ASSERT_TRUE( fw && fw->firmwareCapabilities() );
      fw->firmwareCapabilities()->hitlessIs( false );
      Vyr::TraceSink::instance().clearCaptured();
      h.runUntil( 120 );
      EXPECT_GE( traced( "cdbFwManagerHelperSm" ), 1u );
      EXPECT_EQ( traced( "Ethernet1 finished handling a hitfull firmware request. Queuing up a reinitialize event" ),
                 type == 2 ? 0u : 1u );
   }
}

// The host password is a hidden setting of the global configuration: the
// CDB helpers write the configured value to the module (privileged firmware
// commands then succeed), and nothing the agent or the bus shows carries it
// in the clear: not the bus log, not a trace of any handle, not a log.
TEST_F( CmisFeatures, TheConfiguredCdbPasswordGoesOverTheBusAndIsShownNowhere ) {
   constexpr std::uint32_t password = 0x5A3C9E17;
   auto & h = run( "", R"({ "at": 80, "xcvrCmisCdbCli": { "Ethernet1": { "fwManagementRequest":
                              { "requestType": 2, "requestText": "image.bin", "timestamp": 80 } } } })",
                   79, cdbImage() );
   h.xgc()->cdbPasswordIs( password );
   module().features().cdbPasswordIs( password );
   auto & sink = Vyr::TraceSink::instance();
   sink.levelIs( "*", 9 );
   sink.clearCaptured();
   auto const busy = ocsd()->busySmbusAccelStatus();
   ASSERT_TRUE( busy );
   bool sawBusy = false;
   for ( double t = 80; t < 120; t += 0.005 ) {
      h.runUntil( t );
      for ( auto const & [ accel, ports ] : busy->xcvrBusyAccelPortsMap() ) {
         sawBusy = sawBusy || ports.portStatus().count( "Ethernet1" ) > 0;
      }
   }
   EXPECT_TRUE( sawBusy ) << "a download marks the port busy too";
   h.runUntil( 120 );
   EXPECT_EQ( h.eventFailures(), 0u );
   for ( auto const & [ accel, ports ] : busy->xcvrBusyAccelPortsMap() ) {
      EXPECT_EQ( ports.portStatus().count( "Ethernet1" ), 0u );
   }

   Pelin::Bytes const bytes{ 0x5A, 0x3C, 0x9E, 0x17 };
   std::size_t sent = 0;
   std::vector< std::string > lines;
   for ( auto const & [ id, a ] : h.accelerators() ) {
      for ( auto const & e : a->log() ) {
         lines.push_back( Sim::SmbusAccelerator::logLine( e ) );
         if ( e.write && e.device == 0x50 && e.offset == 122 && e.data == bytes ) ++sent;
      }
   }
   EXPECT_GE( sent, 1u ) << "the password, high byte first, at lower 122-125";
   EXPECT_EQ( module().features().cdbHostPassword(), password );
   auto const & seen = module().features().cdbCommands();
   EXPECT_NE( std::find( seen.begin(), seen.end(), 0x0107 ), seen.end() ) << "the download completed";
   auto const fw = Vyr::ptrCast< Xcvr::CmisFwStatus >( ocsd()->cmisFwStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( fw && fw->requestStatus() );
   EXPECT_EQ( fw->requestStatus()->state(), 2 ) << "privileged commands accepted";

   for ( auto const & r : Vyr::LogSink::instance().records() ) lines.push_back( r.text );
   lines.insert( lines.end(), sink.captured().begin(), sink.captured().end() );
   ASSERT_FALSE( sink.captured().empty() );
   std::size_t masked = 0;
   for ( auto const & l : lines ) {
      std::string low = l;
      std::transform( low.begin(), low.end(), low.begin(), []( unsigned char c ) { return std::tolower( c ); } );
      for ( char const * shown : { "5a3c9e17", "5a 3c 9e 17", "1514972695" } ) {
         EXPECT_EQ( low.find( shown ), std::string::npos ) << l;
      }
      if ( l.find( "**" ) != std::string::npos ) ++masked;
   }
   EXPECT_GE( masked, 1u ) << "the password write is shown masked";
}

} // namespace
} // namespace VantrelTest
