// SFF-8472 decoders: the A0h checksum verdict, the monitors with either
// calibration, the alarm and warning words, the status's detectors.
#include "Xcvr/Sff8472.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

Pelin::Bytes a0WithChecksums() {
   Pelin::Bytes a0( 256, 0 );
   a0[ 0 ] = 0x03;
   std::memcpy( &a0[ 20 ], "VENDOR          ", 16 );
   std::memcpy( &a0[ 40 ], "PART-1          ", 16 );
   std::memcpy( &a0[ 56 ], "A1  ", 4 );
   std::memcpy( &a0[ 68 ], "SN0001          ", 16 );
   a0[ 3 ] = 0x10;  // 10GBASE-SR
   a0[ 92 ] = 0x68;
   unsigned s = 0;
   for ( int i = 0; i < 63; ++i ) s += a0[ i ];
   a0[ 63 ] = static_cast< std::uint8_t >( s );
   s = 0;
   for ( int i = 64; i < 95; ++i ) s += a0[ i ];
   a0[ 95 ] = static_cast< std::uint8_t >( s );
   return a0;
}

TEST( Sff8472, ChecksumVerdictNeedsBothCcBaseAndCcExt ) {
   auto st = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" );
   auto vendor = Xcvr::SfpVendorInfoSm::SfpVendorInfoSmIs( st );
   auto media = Xcvr::SfpMediaTypeSm::SfpMediaTypeSmIs( st );
   auto a0 = a0WithChecksums();
   st->idEepromContentsIs( 0, a0 );
   EXPECT_EQ( st->idEepromChecksumValid( 0 ), true );
   EXPECT_EQ( st->vendorInfo().vendorPn, "PART-1          " );
   EXPECT_EQ( st->vendorInfo().vendorRev, "A1  " );
   EXPECT_EQ( st->mediaType(), "10GBASE-SR" );
   EXPECT_TRUE( st->isOpticalModule() );
   for ( unsigned flip : { 10u, 70u } ) {  // one byte under each checksum
      auto bad = a0;
      bad[ flip ] ^= 0x01;
      st->idEepromContentsIs( 0, bad );
      EXPECT_EQ( st->idEepromChecksumValid( 0 ), false ) << flip;
   }
   st->idEepromContentsIs( 0, {} );
   EXPECT_FALSE( st->idEepromChecksumValid( 0 ) );
   EXPECT_EQ( st->vendorInfo().vendorPn, "" );
}

// A 25G copper cable says so by its extended code (byte 36: 0Bh CA-L, 0Ch
// CA-S, 0Dh CA-N; the last two only on a cable, byte 8) or, without one, by
// its nominal rate: 0xFF in byte 12 puts the rate in byte 66, in 250 Mb/s
// units. A passive cable at 10.3 Gb/s is 10GBASE-CR either way.
TEST( Sff8472, CopperCableMediaTypeByCodeAndRate ) {
   struct Case {
      std::uint8_t ext, cable, rate12, rate66;
      char const * want;
   };
   Case const cases[] = {
      { 0x0B, 0x04, 0xFF, 103, "25GBASE-CR" }, { 0x0C, 0x04, 0xFF, 103, "25GBASE-CR" },
      { 0x0D, 0x84, 0xFF, 103, "25GBASE-CR" }, { 0x00, 0x84, 0xFF, 103, "25GBASE-CR" },
      { 0x00, 0x04, 0xFF, 100, "25GBASE-CR" }, { 0x00, 0x04, 0xFF, 99, "10GBASE-CR" },
      { 0x00, 0x04, 103, 0, "10GBASE-CR" },    { 0x00, 0x04, 103, 103, "10GBASE-CR" },
      { 0x00, 0x08, 0xFF, 103, "10GBASE-CRA" }, { 0x0C, 0x08, 0xFF, 103, "25GBASE-CR" },
      { 0x0C, 0x00, 0xFF, 103, "Unknown" },    { 0x0D, 0x00, 103, 0, "Unknown" },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( ::testing::Message() << std::hex << unsigned( k.ext ) << " " << unsigned( k.cable ) << " "
                                         << std::dec << unsigned( k.rate12 ) << " " << unsigned( k.rate66 ) );
      Pelin::Bytes a0( 256, 0 );
      a0[ 0 ] = 0x03;
      a0[ 8 ] = k.cable;
      a0[ 12 ] = k.rate12;
      a0[ 36 ] = k.ext;
      a0[ 66 ] = k.rate66;
      Xcvr::XcvrSff8472IdEepromContents c( "Ethernet1" );
      c.contentsIs( a0 );
      EXPECT_EQ( Xcvr::sff8472MediaType( c ), k.want );
   }
}

// The text fields of A0h: every unprintable byte (NUL, control, DEL, the
// upper half) reads as a blank, a field is as long as it is declared, and a
// page decoded again replaces the fields of the page before (a short page
// leaves blanks where it ends). Longer fields and fields past the page read
// alike.
TEST( Sff8472, TextFieldsReadUnprintableAndMissingBytesAsBlanks ) {
   struct Case {
      char const * name;
      Pelin::Bytes vendor;  // bytes 20.. (the rest 0x00)
      std::size_t size;                    // of the page
      char const * want;
   };
   Case const cases[] = {
      { "printable", { 'A', 'C', 'M', 'E', ' ', 'C', 'O' }, 256, "ACME CO         " },
      { "NULs", {}, 256, "                " },
      { "control, DEL and upper half",
        { 'A', 0x09, 'B', 0x7F, 'C', 0x80, 'D', 0xFF, 'E', 0x1F, 0x20, '~' },
        256,
        "A B C D E  ~    " },
      { "all sixteen printable", { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p' },
        256,
        "abcdefghijklmnop" },
      { "page ends inside the field", { 'X', 'Y', 'Z', 'W' }, 23, "XYZ             " },
   };
   Xcvr::XcvrSff8472IdEepromContents c( "Ethernet1" );
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.name );
      Pelin::Bytes a0( k.size, 0 );
      a0[ 0 ] = 0x03;
      for ( std::size_t i = 0; i < k.vendor.size() && 20 + i < a0.size(); ++i ) a0[ 20 + i ] = k.vendor[ i ];
      c.contentsIs( a0 );  // the same contents object: each page replaces the last
      EXPECT_EQ( c.vendorInfo().vendorName, k.want );
      EXPECT_EQ( c.vendorInfo().vendorName.size(), 16u );
      EXPECT_EQ( c.text( 20, 16 ), k.want );
   }
   Pelin::Bytes a0( 256, 0 );
   for ( unsigned i = 0; i < 256; ++i ) a0[ i ] = static_cast< std::uint8_t >( 'A' + i % 26 );
   a0[ 250 ] = 0x00;
   c.contentsIs( a0 );
   // Longer than any field, across a blank.
   EXPECT_EQ( c.text( 240, 16 ), "GHIJKLMNOP RSTUV" );
   EXPECT_EQ( c.text( 0, 30 ), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD" );
   // Past the end of the page: blanks.
   EXPECT_EQ( c.text( 250, 10 ), " RSTUV    " );
   EXPECT_EQ( c.text( 252, 20 ), std::string( "STUV" ) + std::string( 16, ' ' ) );
   EXPECT_EQ( c.text( 300, 4 ), "    " );
}

TEST( Sff8472, ExternalCalibrationAppliesSlopesOffsetsAndThePolynomial ) {
   Pelin::Bytes a2( 106, 0 );
   auto w = [ &a2 ]( unsigned off, std::uint16_t v ) {
      a2[ off ] = static_cast< std::uint8_t >( v >> 8 );
      a2[ off + 1 ] = static_cast< std::uint8_t >( v );
   };
   auto f = [ &w ]( unsigned off, float v ) {
      std::uint32_t u;
      std::memcpy( &u, &v, 4 );
      w( off, static_cast< std::uint16_t >( u >> 16 ) );
      w( off + 2, static_cast< std::uint16_t >( u ) );
   };
   w( 84, 0x0200 );  // temperature slope 2.0
   w( 86, 256 );     // offset: one degree
   w( 96, 10 * 256 );
   w( 76, 0x0100 );
   w( 100, 1000 );
   f( 68, 2.0f );  // RX power = 2 x + 100
   f( 72, 100.0f );
   w( 104, 1000 );
   Xcvr::Sff8472Monitors ext( a2, true ), internal( a2, false );
   EXPECT_DOUBLE_EQ( ext.temperatureC(), 21.0 );
   EXPECT_DOUBLE_EQ( internal.temperatureC(), 10.0 );
   EXPECT_DOUBLE_EQ( ext.txBiasMa(), 2.0 );
   EXPECT_NEAR( ext.rxPowerMw(), 2100 * 0.0001, 1e-9 );
   EXPECT_NEAR( internal.rxPowerMw(), 1000 * 0.0001, 1e-9 );
}

TEST( Sff8472, AlarmAndWarningWords ) {
   Xcvr::Sff8472StatusContents sc( { 0x80, 0x40, 0, 0, 0x01, 0x80 } );
   EXPECT_EQ( sc.alarmStatus(), 0x8040 );  // temperature high, RX power low
   EXPECT_EQ( sc.warnStatus(), 0x0180 );
   Xcvr::Sff8472StatusContents shortBuf( { 0x80 } );
   EXPECT_EQ( shortBuf.alarmStatus(), 0x8000 );
   EXPECT_EQ( shortBuf.warnStatus(), 0 );
}

// The modules whose TX_DISABLE (10G) or RX_LOS (1G) pin is taken, by the
// vendor name and part number of their A0h: whole fields, blanks around
// them aside, vendor and part number together.
TEST( Sff8472, PinTakingModulesAreKnownByVendorAndPartNumber ) {
   struct Case {
      char const * vendor;
      char const * pn;
      bool mrat, rax;
   };
   Case const cases[] = {
      { "EXAMPLE OPTICS  ", "EXO-10G-MRAT    ", true, false },
      { "  EXAMPLE OPTICS", "  EXO-10G-MRAT  ", true, false },
      { "EXAMPLE OPTICS  ", "EXO-1G-RAX      ", false, true },
      { "EXAMPLE OPTICS  ", "EXO-10G-MRAT2   ", false, false },  // not a prefix match
      { "EXAMPLE OPTICS  ", "EXO-10G-MRA     ", false, false },
      { "example optics  ", "EXO-10G-MRAT    ", false, false },
      { "OTHER OPTICS    ", "EXO-1G-RAX      ", false, false },
      { "VENDOR          ", "PART-1          ", false, false },
   };
   auto st = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" );
   EXPECT_FALSE( st->isSfp10gMrat() );
   EXPECT_FALSE( st->isSfp1gRax() );
   for ( auto const & c : cases ) {
      auto a0 = a0WithChecksums();
      std::memcpy( &a0[ 20 ], c.vendor, 16 );
      std::memcpy( &a0[ 40 ], c.pn, 16 );
      st->idEepromContentsIs( 0, a0 );
      EXPECT_EQ( st->isSfp10gMrat(), c.mrat ) << c.vendor << "/" << c.pn;
      EXPECT_EQ( st->isSfp1gRax(), c.rax ) << c.vendor << "/" << c.pn;
   }
   // A status that no longer holds the module's A0h names no module.
   auto a0 = a0WithChecksums();
   std::memcpy( &a0[ 20 ], "EXAMPLE OPTICS  ", 16 );
   std::memcpy( &a0[ 40 ], "EXO-1G-RAX      ", 16 );
   st->idEepromContentsIs( 0, a0 );
   ASSERT_TRUE( st->isSfp1gRax() );
   st->idEepromContentsIs( 0, {} );
   EXPECT_FALSE( st->isSfp1gRax() );
}

// Blocks of A2h registers land alike in a status nobody watches and in one
// whose registers are watched: new registers before, between and after the
// ones held, overwritten ones, a block cut at byte 255; the watcher hears
// each register that is new or changed, once, and no other.
TEST( Sff8472, RegisterBlocksAreStoredAlikeWatchedOrNot ) {
   struct Block {
      std::uint8_t first;
      std::size_t size;
      std::uint8_t seed;  // byte i is seed + i
   };
   Block const blocks[] = {
      { 96, 10, 1 },     // into an empty status
      { 0, 40, 50 },     // before the ones held
      { 144, 2, 7 },     // after them
      { 56, 50, 90 },    // between, then over 96-105
      { 56, 50, 90 },    // the same again: nothing changes
      { 100, 3, 200 },   // a few of them changed
      { 250, 10, 30 },   // cut at byte 255
      { 39, 3, 50 },     // across the end of a run: 39 unchanged, 40-41 changed
   };
   struct Watcher : Vyr::NotifieeConst {
      explicit Watcher( Xcvr::SfpNewStatus const * st ) {
         attributesOfInterestIs( { Xcvr::SfpNewStatus::Attr::registerData } );
         notifierIs( st );
      }
      void onAttribute( std::string_view, std::string const & key ) override { heard.push_back( key ); }
      std::vector< std::string > heard;
   };
   auto quiet = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" );
   auto watched = Vyr::make< Xcvr::SfpNewStatus >( "Ethernet2" );
   Watcher w( watched.ptr() );
   std::map< std::uint16_t, std::uint8_t > held;
   for ( auto const & b : blocks ) {
      Pelin::Bytes bytes( b.size );
      for ( std::size_t i = 0; i < b.size; ++i ) bytes[ i ] = static_cast< std::uint8_t >( b.seed + i );
      std::vector< std::string > expectHeard;
      for ( std::size_t i = 0; i < b.size && b.first + i < 256; ++i ) {
         auto const k = Xcvr::sff8472RegisterKey( unsigned( b.first + i ) );
         auto const it = held.find( k );
         if ( it == held.end() || it->second != bytes[ i ] ) expectHeard.push_back( Vyr::keyToString( k ) );
         held[ k ] = bytes[ i ];
      }
      w.heard.clear();
      quiet->registerDataIs( b.first, bytes );
      watched->registerDataIs( b.first, bytes );
      std::string const at = "block at " + std::to_string( b.first );
      EXPECT_EQ( w.heard, expectHeard ) << at;
      std::map< std::uint16_t, std::uint8_t > const q( quiet->registerDataMap().begin(), quiet->registerDataMap().end() );
      std::map< std::uint16_t, std::uint8_t > const wd( watched->registerDataMap().begin(),
                                                        watched->registerDataMap().end() );
      EXPECT_EQ( q, held ) << at;
      EXPECT_EQ( wd, held ) << at;
      EXPECT_DOUBLE_EQ( quiet->temperature(), watched->temperature() ) << at;
      EXPECT_DOUBLE_EQ( quiet->rxPower(), watched->rxPower() ) << at;
   }
   w.notifierIs( nullptr );
}

} // namespace
