// The simulated SFF-8636 module: initialisation after reset, latched flags
// and IntL, page select and flat memory, writable bytes, moving DOM values.
#include "sim/ModuleFactory.h"
#include "sim/QsfpModule.h"

#include "Vyr/Clock.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

using Sim::QsfpModule;

std::string const dbDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/";

Sim::ModuleImage loadImage( std::string const & file ) {
   std::string err;
   auto img = Sim::ModuleImage::load( dbDir + file, &err );
   EXPECT_TRUE( img ) << err;
   return img ? *img : Sim::ModuleImage();
}

// A paged QSFP28 whose upper pages tell their number in byte 130.
Sim::ModuleImage pagedImage() {
   Sim::ModuleImage img( "paged" );
   img.lowerMutable()[ 0 ] = 0x11;
   img.lowerMutable()[ 22 ] = 0x20;  // 32 C
   img.lowerMutable()[ 34 ] = 0x13;  // lane 0 receive power
   for ( std::uint8_t page : { 0x00, 0x02, 0x03, 0x20, 0x21 } ) {
      img.pageMutable( 0, page )[ 2 ] = static_cast< std::uint8_t >( 0x40 + page );
   }
   img.pageMutable( 0, 0 )[ 0 ] = 0x11;
   return img;
}

std::uint8_t read1( QsfpModule & m, std::uint8_t off ) {
   std::uint8_t b = 0xee;
   EXPECT_TRUE( m.read( 0x50, off, &b, 1 ) );
   return b;
}

void write1( QsfpModule & m, std::uint8_t off, std::uint8_t v ) { EXPECT_TRUE( m.write( 0x50, off, &v, 1 ) ); }

class SimQsfpModule : public testing::Test {
 protected:
   Vyr::EventLoop loop;
};

TEST_F( SimQsfpModule, InitialisesAfterResetWhateverTheCaptureHeld ) {
   // 34 was captured with init-complete implemented but byte 6 at 0.
   auto img = loadImage( "34-finisar-corp-ftlc9551repm.hex" );
   auto mod = Vyr::ptrCast< QsfpModule >( Sim::ModuleFactory::makeModule( img ) );
   ASSERT_TRUE( mod );
   loop.runFor( 1.0 );
   ASSERT_EQ( mod->phase(), QsfpModule::Phase::ready );
   mod->resetIs( true );
   std::uint8_t b;
   EXPECT_FALSE( mod->read( 0x50, 0, &b, 1 ) );  // held in reset
   EXPECT_EQ( mod->phase(), QsfpModule::Phase::held );
   mod->resetIs( false );
   EXPECT_EQ( mod->phase(), QsfpModule::Phase::initialising );
   EXPECT_EQ( read1( *mod, 2 ) & QsfpModule::dataNotReadyBit, QsfpModule::dataNotReadyBit );
   EXPECT_EQ( read1( *mod, 6 ) & QsfpModule::initCompleteBit, 0 );
   loop.runFor( QsfpModule::initTime );
   EXPECT_EQ( mod->phase(), QsfpModule::Phase::ready );
   EXPECT_EQ( read1( *mod, 2 ) & QsfpModule::dataNotReadyBit, 0 );
   EXPECT_TRUE( mod->interrupt() );  // the init-complete flag is unmaskable
   EXPECT_EQ( read1( *mod, 2 ) & QsfpModule::intLBit, 0 );
   EXPECT_EQ( read1( *mod, 6 ) & QsfpModule::initCompleteBit, QsfpModule::initCompleteBit );
   // Latched: the read cleared it.
   EXPECT_EQ( read1( *mod, 6 ), 0 );
   EXPECT_FALSE( mod->interrupt() );
   EXPECT_EQ( read1( *mod, 2 ) & QsfpModule::intLBit, QsfpModule::intLBit );
}

TEST_F( SimQsfpModule, StaysNotReadyThroughTheInitialisationsAskedFor ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   mod->notReadyInits( 2 );
   for ( int i = 0; i < 3; ++i ) {
      SCOPED_TRACE( i );
      mod->resetIs( true );
      mod->resetIs( false );
      loop.runFor( 1.0 );
      EXPECT_EQ( ( read1( *mod, 2 ) & QsfpModule::dataNotReadyBit ) != 0, i < 2 );
   }
}

TEST_F( SimQsfpModule, LatchedFlagsClearOnReadAndLastingConditionsLatchAgain ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   std::uint8_t flags[ 12 ];
   ASSERT_TRUE( mod->read( 0x50, 3, flags, 12 ) );  // clears init complete
   EXPECT_FALSE( mod->interrupt() );

   mod->latch( 4, 0x02 );  // lane 1 transmitter fault, once
   mod->conditionIs( 3, 0x01, true );  // lane 0 receiver LOS, lasting
   EXPECT_TRUE( mod->interrupt() );
   EXPECT_EQ( read1( *mod, 4 ), 0x02 );
   EXPECT_EQ( read1( *mod, 4 ), 0x00 );
   EXPECT_EQ( read1( *mod, 3 ), 0x01 );
   EXPECT_EQ( read1( *mod, 3 ), 0x01 );  // still there
   EXPECT_TRUE( mod->interrupt() );
   // Masked (byte 100 bit 0): the flag reads but IntL is released.
   write1( *mod, 100, 0x01 );
   EXPECT_FALSE( mod->interrupt() );
   EXPECT_EQ( read1( *mod, 3 ), 0x01 );
   write1( *mod, 100, 0x00 );
   EXPECT_TRUE( mod->interrupt() );
   mod->conditionIs( 3, 0x01, false );
   EXPECT_EQ( read1( *mod, 3 ), 0x01 );  // the latch outlives the cause once
   EXPECT_EQ( read1( *mod, 3 ), 0x00 );
   EXPECT_FALSE( mod->interrupt() );
}

TEST_F( SimQsfpModule, PageSelectAndFlatMemory ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   for ( std::uint8_t page : { 0x02, 0x03, 0x20, 0x21, 0x00 } ) {
      SCOPED_TRACE( int( page ) );
      write1( *mod, 127, page );
      EXPECT_EQ( read1( *mod, 130 ), 0x40 + page );
   }
   write1( *mod, 127, 0x03 );
   mod->resetIs( true );  // a reset selects page 00h again
   mod->resetIs( false );
   EXPECT_EQ( read1( *mod, 130 ), 0x40 );

   auto img = pagedImage();
   img.lowerMutable()[ 2 ] = QsfpModule::flatMemoryBit;
   auto flat = Vyr::make< QsfpModule >( img );
   loop.runFor( 1.0 );
   EXPECT_TRUE( flat->flatMemory() );
   write1( *flat, 127, 0x03 );
   EXPECT_EQ( read1( *flat, 127 ), 0x00 );
   EXPECT_EQ( read1( *flat, 130 ), 0x40 );
   EXPECT_EQ( read1( *flat, 2 ) & QsfpModule::flatMemoryBit, QsfpModule::flatMemoryBit );
}

TEST_F( SimQsfpModule, WritableControlsAndWhatAResetRestores ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   std::uint8_t const initial[] = { 0x0f, 0, 0, 0, 0, 0, 0, 0x05 };  // bytes 86-93
   EXPECT_TRUE( mod->write( 0x50, 86, initial, sizeof initial ) );
   EXPECT_EQ( mod->txDisabled(), 0x0f );
   EXPECT_EQ( read1( *mod, 93 ), 0x05 );
   write1( *mod, 0, 0x55 );  // the identifier is read-only
   EXPECT_EQ( read1( *mod, 0 ), 0x11 );
   write1( *mod, 127, 0x00 );
   write1( *mod, 200, 0x77 );  // page 00h is read-only
   EXPECT_EQ( read1( *mod, 200 ), 0x00 );
   write1( *mod, 127, 0x02 );
   write1( *mod, 200, 0x77 );  // page 02h is user memory
   EXPECT_EQ( read1( *mod, 200 ), 0x77 );
   mod->resetIs( true );
   mod->resetIs( false );
   EXPECT_EQ( mod->txDisabled(), 0x00 );
   EXPECT_EQ( read1( *mod, 93 ), 0x00 );
}

TEST_F( SimQsfpModule, LowPowerFromThePinOrTheOverride ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   struct Case {
      bool pin;
      std::uint8_t byte93;
      bool low;
   };
   Case const cases[] = { { false, 0x00, false }, { true, 0x00, true },  { true, 0x01, false },
                          { false, 0x03, true },  { true, 0x04, true },  { false, 0x02, false } };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( testing::Message() << c.pin << " " << int( c.byte93 ) );
      mod->lowPowerIs( c.pin );
      write1( *mod, 93, c.byte93 );
      EXPECT_EQ( mod->lowPowerMode(), c.low );
   }
}

TEST_F( SimQsfpModule, DomValuesMoveBetweenReads ) {
   auto mod = Vyr::make< QsfpModule >( pagedImage() );
   loop.runFor( 1.0 );
   std::set< unsigned > temps, power;
   for ( int i = 0; i < 8; ++i ) {
      std::uint8_t dom[ 36 ];
      ASSERT_TRUE( mod->read( 0x50, 22, dom, sizeof dom ) );
      temps.insert( ( dom[ 0 ] << 8 ) | dom[ 1 ] );
      power.insert( ( dom[ 12 ] << 8 ) | dom[ 13 ] );
      EXPECT_EQ( dom[ 14 ], 0 );  // lane 1 not monitored in the image: stays 0
      EXPECT_NEAR( ( dom[ 0 ] << 8 ) | dom[ 1 ], 0x2000, 64 );
   }
   EXPECT_GT( temps.size(), 2u );
   EXPECT_GT( power.size(), 2u );
}

// pagedImage with thresholds in upper page 03h (temperature 75 / -5 / 70 /
// 0 C, transmit power 1.5 / 0.1 / 1.2 / 0.2 mW, receive power none: zeros),
// power class 2, and every lane at 1 mW and 6 mA but lane 3 at 1.3 mW,
// above its high warning.
Sim::ModuleImage thresholdImage() {
   auto img = pagedImage();
   auto put = []( auto & p, unsigned off, std::uint16_t v ) {
      p[ off ] = static_cast< std::uint8_t >( v >> 8 );
      p[ off + 1 ] = static_cast< std::uint8_t >( v );
   };
   auto & p3 = img.pageMutable( 0, 0x03 );
   std::uint16_t const temp[] = { 75 * 256, static_cast< std::uint16_t >( -5 * 256 ), 70 * 256, 0 };
   std::uint16_t const tx[] = { 15000, 1000, 12000, 2000 };
   for ( unsigned i = 0; i < 4; ++i ) {
      put( p3, 2 * i, temp[ i ] );
      put( p3, 64 + 2 * i, tx[ i ] );
   }
   img.pageMutable( 0, 0x00 )[ 1 ] = 0x40;
   auto & lo = img.lowerMutable();
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      put( lo, 42 + 2 * lane, 3000 );
      put( lo, 50 + 2 * lane, lane == 2 ? 13000 : 10000 );
   }
   return img;
}

// No light from a lane whose transmitter is disabled, nor from any lane of a
// module in low power, unless it is of power class 1: transmit power and
// bias read 0, and come back with the light.
TEST_F( SimQsfpModule, TransmitMonitorsFollowTheTransmitter ) {
   for ( bool class1 : { false, true } ) {
      SCOPED_TRACE( class1 ? "power class 1" : "power class 2" );
      auto img = thresholdImage();
      if ( class1 ) img.pageMutable( 0, 0x00 )[ 1 ] = 0x00;
      auto mod = Vyr::make< QsfpModule >( img );
      loop.runFor( 1.0 );
      auto const lanes = [ & ] {
         std::uint8_t dom[ 16 ];
         EXPECT_TRUE( mod->read( 0x50, 42, dom, sizeof dom ) );
         std::array< unsigned, 4 > lit{};
         for ( unsigned l = 0; l < 4; ++l ) lit[ l ] = ( dom[ 2 * l ] << 8 | dom[ 2 * l + 1 ] ) + ( dom[ 8 + 2 * l ] << 8 | dom[ 9 + 2 * l ] );
         return lit;
      };
      for ( unsigned v : lanes() ) EXPECT_GT( v, 10000u );
      write1( *mod, QsfpModule::txDisableByte, 0x01 );
      auto l = lanes();
      EXPECT_EQ( l[ 0 ], 0u );
      EXPECT_GT( l[ 1 ], 10000u );
      write1( *mod, QsfpModule::txDisableByte, 0x00 );
      mod->lowPowerIs( true );
      l = lanes();
      EXPECT_EQ( l[ 3 ] == 0, !class1 );
      mod->lowPowerIs( false );
      EXPECT_GT( lanes()[ 3 ], 10000u );
   }
}

// Flags of the monitors beyond the module's thresholds latch (byte 6 bits 7
// and 5: temperature high alarm and warning; byte 14 bits 7-4: lane 3's
// transmit power), clear on read and latch again while the monitor stays
// beyond; zero thresholds (receive power) and a disabled transmitter raise
// nothing.
TEST_F( SimQsfpModule, MonitorsBeyondTheirThresholdsLatchTheirFlags ) {
   auto mod = Vyr::make< QsfpModule >( thresholdImage() );
   loop.runFor( 1.0 );
   read1( *mod, 6 );  // Initialization Complete
   EXPECT_EQ( read1( *mod, 6 ), 0x00 );
   mod->temperatureIs( 100 );
   mod->temperatureIs( 40 );
   EXPECT_EQ( read1( *mod, 6 ), 0xa0 ) << "latched while it was hot";
   EXPECT_EQ( read1( *mod, 6 ), 0x00 );
   mod->temperatureIs( 72 );
   EXPECT_EQ( read1( *mod, 6 ), 0x20 );
   EXPECT_EQ( read1( *mod, 6 ), 0x20 ) << "again while it stays beyond";
   EXPECT_TRUE( mod->interrupt() ) << "IntL follows";
   EXPECT_EQ( read1( *mod, 14 ), 0x20 ) << "lane 3 transmit power high warning";
   for ( std::uint8_t b : { 7, 9, 10, 11, 12, 13 } ) EXPECT_EQ( read1( *mod, b ), 0x00 ) << int( b );
   write1( *mod, QsfpModule::txDisableByte, 0x04 );
   read1( *mod, 14 );
   EXPECT_EQ( read1( *mod, 14 ), 0x00 ) << "a disabled transmitter";
}

TEST_F( SimQsfpModule, EveryImageInAQsfpCageIsAQsfpModule ) {
   // 05 lost its identifier; in a QSFP cage it is still the QSFP module it is.
   auto img = loadImage( "05-oem-qsfp-40g-sr4.hex" );
   EXPECT_FALSE( Vyr::ptrCast< QsfpModule >( Sim::ModuleFactory::makeModule( img ) ) );
   auto mod = Vyr::ptrCast< QsfpModule >(
      Sim::ModuleFactory::makeModule( img, Sim::ModuleFactory::Cage::qsfp ) );
   ASSERT_TRUE( mod );
   loop.runFor( 1.0 );
   EXPECT_EQ( read1( *mod, 0 ), 0x00 );
   // An SFP image with diagnostics stays an SFP.
   auto sfp = loadImage( "19-ibm-amphenol-90y9428-n28500a.hex" );
   EXPECT_FALSE( Vyr::ptrCast< QsfpModule >(
      Sim::ModuleFactory::makeModule( sfp, Sim::ModuleFactory::Cage::qsfp ) ) );
}

} // namespace
