// The simulated SFF-8472 module: A2h from the image or from the default
// page, the status/control byte and its writable selects, the soft signals.
#include "sim/ModuleFactory.h"
#include "sim/SfpModule.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Sim::SfpModule;

std::string const dbDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/";

Vyr::Ptr< SfpModule > load( std::string const & file ) {
   std::string err;
   auto img = Sim::ModuleImage::load( dbDir + file, &err );
   EXPECT_TRUE( img ) << err;
   return Vyr::ptrCast< SfpModule >( Sim::ModuleFactory::makeModule( *img, Sim::ModuleFactory::Cage::sfp ) );
}

std::uint8_t a2( SfpModule & m, std::uint8_t off ) {
   std::uint8_t b = 0xee;
   EXPECT_TRUE( m.read( 0x51, off, &b, 1 ) );
   return b;
}

TEST( SimSfpModule, CaptureWithoutA2hAnswersFromTheDefaultPage ) {
   auto m = load( "37-finisar-corp-ftlx8571d3bcl.hex" );
   ASSERT_TRUE( m );
   EXPECT_TRUE( m->defaultA2() );
   EXPECT_EQ( a2( *m, 0 ), 75 );  // temperature high alarm, 75 C
   std::uint8_t mon[ 10 ];
   ASSERT_TRUE( m->read( 0x51, 96, mon, 10 ) );
   EXPECT_NEAR( ( mon[ 0 ] << 8 | mon[ 1 ] ) / 256.0, 30.0, 0.5 );
   EXPECT_EQ( mon[ 2 ] << 8 | mon[ 3 ], 33000 );
}

TEST( SimSfpModule, NoDiagnosticsNoA2h ) {
   auto m = load( "07-fiberstore-10gsfp-pc-30-1.hex" );
   ASSERT_TRUE( m );
   std::uint8_t b;
   EXPECT_TRUE( m->read( 0x50, 0, &b, 1 ) );
   EXPECT_FALSE( m->read( 0x51, 0, &b, 1 ) );
}

TEST( SimSfpModule, StatusControlByteFollowsSelectsPinsAndSignals ) {
   auto m = load( "37-finisar-corp-ftlx8571d3bcl.hex" );
   ASSERT_TRUE( m );
   EXPECT_EQ( a2( *m, 110 ), 0x00 );
   std::uint8_t w = 0xFF;  // only the two select bits stick
   ASSERT_TRUE( m->write( 0x51, 110, &w, 1 ) );
   EXPECT_EQ( a2( *m, 110 ), 0x40 | 0x08 | 0x80 | 0x10 );
   EXPECT_TRUE( m->softTxDisabled() );
   w = 0;
   ASSERT_TRUE( m->write( 0x51, 110, &w, 1 ) );
   m->txDisableIs( true );
   EXPECT_EQ( a2( *m, 110 ), 0x80 );
   m->txDisableIs( false );
   m->rxLosIs( true );
   m->txFaultIs( true );
   EXPECT_EQ( a2( *m, 110 ), 0x06 );
   EXPECT_TRUE( m->rxLosOut() );
   EXPECT_TRUE( m->txFaultOut() );
   w = 0x01;
   ASSERT_TRUE( m->write( 0x51, 118, &w, 1 ) );
   EXPECT_EQ( a2( *m, 118 ), 0x03 );
   EXPECT_TRUE( m->highPowerSelected() );
}

TEST( SimSfpModule, MonitorsMoveBetweenReads ) {
   auto m = load( "37-finisar-corp-ftlx8571d3bcl.hex" );
   ASSERT_TRUE( m );
   std::set< int > seen;
   for ( int i = 0; i < 8; ++i ) {
      std::uint8_t t[ 2 ];
      ASSERT_TRUE( m->read( 0x51, 96, t, 2 ) );
      seen.insert( t[ 0 ] << 8 | t[ 1 ] );
   }
   EXPECT_GT( seen.size(), 2u );
}

TEST( SimSfpModule, AnyNonCmisImageInAnSfpCageIsAnSfp ) {
   // A shifted capture: its identifier byte reads 0x00.
   auto m = load( "15-3m-1410-p17-00-3-00.hex" );
   EXPECT_TRUE( m );
}

} // namespace

namespace {

// The default page's thresholds: temperature 75 / -5 / 70 / 0 C, TX power
// 1.5 / 0.1 / 1.2 / 0.15 mW; its monitors read 30 C and 0.5 mW out.
void thresholdsIs( SfpModule & m, std::uint8_t at, std::uint16_t const ( &t )[ 4 ] ) {
   for ( unsigned i = 0; i < 4; ++i ) {
      std::uint8_t const b[] = { static_cast< std::uint8_t >( t[ i ] >> 8 ), static_cast< std::uint8_t >( t[ i ] ) };
      m.poke( 0x51, 0, 0, static_cast< std::uint8_t >( at + 2 * i ), b[ 0 ] );
      m.poke( 0x51, 0, 0, static_cast< std::uint8_t >( at + 2 * i + 1 ), b[ 1 ] );
   }
}

} // namespace

// SFP flags are not latched: bytes 112-113 (alarms) and 116-117 (warnings)
// read set while a monitor is beyond the module's threshold (bit 7
// temperature high, bit 1 TX power high, 113 bit 6 RX power low); a block
// of zero thresholds raises nothing, and a transmitter that is off reads 0
// bias and power and raises no transmitter flag.
TEST( SimSfpModule, FlagsReadAsTheMonitorsStandAgainstTheThresholds ) {
   auto m = load( "37-finisar-corp-ftlx8571d3bcl.hex" );
   ASSERT_TRUE( m );
   for ( std::uint8_t b : { 112, 113, 116, 117 } ) EXPECT_EQ( a2( *m, b ), 0x00 ) << int( b );
   m->temperatureIs( 100 );
   EXPECT_EQ( a2( *m, 112 ), 0x80 );
   EXPECT_EQ( a2( *m, 116 ), 0x80 );
   m->temperatureIs( 72 );
   EXPECT_EQ( a2( *m, 112 ), 0x00 );
   EXPECT_EQ( a2( *m, 116 ), 0x80 );
   m->temperatureIs( 30 );
   EXPECT_EQ( a2( *m, 116 ), 0x00 ) << "not latched";

   // TX power 0.5 mW against a high warning of 0.4 mW; RX power 0.4 mW
   // against a low alarm of 0.45 mW.
   thresholdsIs( *m, 24, { 15000, 1000, 4000, 1500 } );
   thresholdsIs( *m, 32, { 15000, 4500, 12000, 5000 } );
   EXPECT_EQ( a2( *m, 116 ), 0x02 );
   EXPECT_EQ( a2( *m, 113 ), 0x40 );
   EXPECT_EQ( a2( *m, 117 ), 0x40 );
   thresholdsIs( *m, 32, { 0, 0, 0, 0 } );
   EXPECT_EQ( a2( *m, 113 ), 0x00 ) << "zero thresholds are none";

   m->txDisableIs( true );
   EXPECT_EQ( a2( *m, 116 ), 0x00 ) << "a transmitter that is off";
   std::uint8_t mon[ 4 ];
   ASSERT_TRUE( m->read( 0x51, 100, mon, 4 ) );
   EXPECT_EQ( mon[ 0 ] | mon[ 1 ] | mon[ 2 ] | mon[ 3 ], 0 ) << "no bias, no light";
   m->txDisableIs( false );
   ASSERT_TRUE( m->read( 0x51, 100, mon, 4 ) );
   EXPECT_EQ( mon[ 2 ] << 8 | mon[ 3 ], 5000 );
   std::uint8_t const soft = SfpModule::softTxDisableSelect;
   ASSERT_TRUE( m->write( 0x51, SfpModule::statusControlByte, &soft, 1 ) );
   ASSERT_TRUE( m->read( 0x51, 100, mon, 4 ) );
   EXPECT_EQ( mon[ 2 ] << 8 | mon[ 3 ], 0 ) << "the soft select turns it off too";
}
