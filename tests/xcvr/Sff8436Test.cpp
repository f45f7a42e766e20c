// The SFF-8636 decoders against the real QSFP captures and built memory.
#include "Xcvr/Sff8436.h"

#include "sim/ModuleImage.h"
#include "tests/host/SffDbIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace Xcvr;

using VantrelTest::SffDbRow;

std::string const dbDir = VantrelTest::sffDbDir() + "/";

Sff8436IdEepromContents contentsOf( Sim::ModuleImage const & img ) {
   Sff8436IdEepromContents c;
   c.pageIs( Sff8436PageId::lowerPage00, { img.lower().begin(), img.lower().end() } );
   if ( auto const * p = img.page( 0, 0 ) ) {
      c.pageIs( Sff8436PageId::upperPage00, { p->begin(), p->end() } );
   }
   return c;
}

// The two damaged captures: 05 lost its identifier in the lower page, 13
// begins with a stray byte that shifts the whole map.
bool damaged( std::string const & file ) { return file.rfind( "05-", 0 ) == 0 || file.rfind( "13-", 0 ) == 0; }

TEST( Sff8436, EveryRealQsfpCaptureDecodesAsTheIndexSays ) {
   auto rows = VantrelTest::sffDbIndex( []( SffDbRow const & r ) { return r.qsfp(); } );
   ASSERT_GE( rows.size(), 30u );
   unsigned good = 0;
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      std::string err;
      auto img = Sim::ModuleImage::load( dbDir + r.file, &err );
      ASSERT_TRUE( img ) << err;
      auto c = contentsOf( *img );
      if ( damaged( r.file ) ) {
         EXPECT_FALSE( isSff8436Identifier( c.byte( 0 ) ) );
         continue;
      }
      ++good;
      EXPECT_TRUE( isSff8436Identifier( c.byte( 0 ) ) );
      EXPECT_EQ( c.identifier(), c.byte( 0 ) );
      EXPECT_TRUE( c.checksumValid( Sff8436PageId::upperPage00 ) )
         << "base " << int( c.baseChecksum( Sff8436PageId::upperPage00 ) ) << " calc "
         << int( c.baseChecksumCalculated( Sff8436PageId::upperPage00 ) ) << " ext "
         << int( c.extendedChecksum() ) << " calc " << int( c.extendedChecksumCalculated() );
      auto v = c.vendorInfo();
      EXPECT_EQ( v.vendorName, r.vendor );
      EXPECT_EQ( v.vendorPn, r.model );
      EXPECT_EQ( v.vendorSn, r.serial );
      EXPECT_EQ( v.vendorRev.size(), 2u );
      EXPECT_TRUE( c.describesVendor( v ) );
      EXPECT_EQ( sff8436MediaType( c ), r.moduleType );
   }
   EXPECT_EQ( good, rows.size() - 2 );
}

// describesVendor holds exactly when vendorInfo() gives the same fields:
// one byte of any field, a field one character short or a NUL turned
// into a space makes it false; without upper page 00h only the all-NUL
// fields of their full widths match.
TEST( Sff8436, DescribesVendorExactlyAsTheDecodedFields ) {
   std::string err;
   auto img = Sim::ModuleImage::load( dbDir + "34-finisar-corp-ftlc9551repm.hex", &err );
   ASSERT_TRUE( img ) << err;
   auto const c = contentsOf( *img );
   auto const v = c.vendorInfo();
   ASSERT_TRUE( c.describesVendor( v ) );
   struct Case {
      char const * name;
      std::function< void( VendorInfo & ) > change;
   };
   Case const cases[] = {
      { "name first byte", []( VendorInfo & x ) { x.vendorName[ 0 ] ^= 1; } },
      { "pn last byte", []( VendorInfo & x ) { x.vendorPn.back() ^= 1; } },
      { "rev short", []( VendorInfo & x ) { x.vendorRev.pop_back(); } },
      { "sn long", []( VendorInfo & x ) { x.vendorSn += ' '; } },
      { "date byte", []( VendorInfo & x ) { x.dateCode[ 3 ] ^= 0x40; } },
      { "empty", []( VendorInfo & x ) { x = VendorInfo{}; } },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.name );
      VendorInfo x = v;
      k.change( x );
      EXPECT_FALSE( c.describesVendor( x ) );
   }
   Sff8436IdEepromContents none;
   EXPECT_TRUE( none.describesVendor( none.vendorInfo() ) );
   EXPECT_FALSE( none.describesVendor( VendorInfo{} ) );
   EXPECT_FALSE( none.describesVendor( v ) );
}

// The media type of a module is what its compliance codes name; a QSFP+
// copper cable that names none is 40GBASE-CR4 by its transmitter
// technology (byte 147, 1010b-1111b copper); a QSFP+ optic that names none
// by its laser, lane rate (byte 140) and reaches (bytes 142 single-mode km,
// 143 OM3): 850 nm at 20 Gb/s a lane over OM3 40GBASE-SR2, 1310 nm at
// 10 Gb/s a lane for 1-2 km of single-mode and over OM3 40GBASE-LM4; any
// other optic without a code stays unknown, and so does a QSFP28 without one.
TEST( Sff8436, MediaTypeOfAModuleWithoutACode ) {
   struct Case {
      std::uint8_t identifier, compliance, technology;
      std::uint8_t laneRate = 0, smfKm = 0, om3 = 0;
      char const * want = "Unknown";
   };
   Case const cases[] = {
      { 0x0D, 0x00, 0xA0, 0, 0, 0, "40GBASE-CR4" },    { 0x0C, 0x00, 0xF0, 0, 0, 0, "40GBASE-CR4" },
      { 0x0D, 0x00, 0x90 },                            { 0x0D, 0x00, 0x00 },
      { 0x0D, 0x00, 0x40 },                            { 0x11, 0x00, 0xA0 },
      { 0x0D, 0x04, 0xA0, 0, 0, 0, "40GBASE-SR4" },    { 0x0D, 0x08, 0x00, 0, 0, 0, "40GBASE-CR4" },
      // The uncoded optics of the captures 12 and 38, and their neighbours.
      { 0x0D, 0x00, 0x00, 0xCE, 0, 50, "40GBASE-SR2" }, { 0x0C, 0x00, 0x00, 0xC8, 0, 1, "40GBASE-SR2" },
      { 0x0D, 0x00, 0x00, 0x67, 0, 50 },                { 0x0D, 0x00, 0x00, 0xCE, 0, 0 },
      { 0x0D, 0x00, 0x00, 0xFF, 0, 50 },                { 0x0D, 0x00, 0x00, 0xCE, 2, 50 },
      { 0x11, 0x00, 0x00, 0xCE, 0, 50 },                { 0x0D, 0x00, 0x40, 0x67, 1, 70, "40GBASE-LM4" },
      { 0x0D, 0x00, 0x60, 0x67, 2, 70, "40GBASE-LM4" }, { 0x0D, 0x00, 0x40, 0x67, 10, 0 },
      { 0x0D, 0x00, 0x40, 0x67, 1, 0 },                 { 0x0D, 0x00, 0x40, 0x67, 10, 70 },
      { 0x0D, 0x00, 0x50, 0x67, 1, 70 },                { 0x0D, 0x00, 0x40, 0xCE, 1, 70 },
      { 0x11, 0x00, 0x40, 0x67, 1, 70 },                { 0x0D, 0x02, 0x40, 0x67, 1, 70, "40GBASE-LR4" },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( ::testing::Message() << std::hex << unsigned( k.identifier ) << " " << unsigned( k.compliance )
                                         << " " << unsigned( k.technology ) << " rate " << unsigned( k.laneRate )
                                         << " smf " << unsigned( k.smfKm ) << " om3 " << unsigned( k.om3 ) );
      Pelin::Bytes upper( 128, 0 );
      upper[ 0 ] = k.identifier;
      upper[ 131 - 128 ] = k.compliance;
      upper[ 140 - 128 ] = k.laneRate;
      upper[ 142 - 128 ] = k.smfKm;
      upper[ 143 - 128 ] = k.om3;
      upper[ 147 - 128 ] = k.technology;
      Sff8436IdEepromContents c;
      c.pageIs( Sff8436PageId::upperPage00, upper );
      EXPECT_EQ( sff8436MediaType( c ), k.want );
   }
}

TEST( Sff8436, ChecksumsCatchACorruptedByteOfEitherArea ) {
   std::string err;
   auto img = Sim::ModuleImage::load( dbDir + "34-finisar-corp-ftlc9551repm.hex", &err );
   ASSERT_TRUE( img ) << err;
   struct Case {
      unsigned offset;
      bool baseOk, extOk;
   };
   Case const cases[] = { { 150, false, true }, { 191, false, true }, { 200, true, false },
                          { 223, true, false }, { 230, true, true } };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.offset );
      auto copy = *img;
      copy.pageMutable( 0, 0 )[ k.offset - 128 ] ^= 0x01;
      auto c = contentsOf( copy );
      auto up = Sff8436PageId::upperPage00;
      EXPECT_EQ( c.baseChecksum( up ) == c.baseChecksumCalculated( up ), k.baseOk );
      EXPECT_EQ( c.extendedChecksum() == c.extendedChecksumCalculated(), k.extOk );
      EXPECT_EQ( c.checksumValid( up ), k.baseOk && k.extOk );
   }
   Sff8436IdEepromContents none;
   EXPECT_FALSE( none.checksumValid( Sff8436PageId::upperPage00 ) );
   EXPECT_TRUE( none.checksumValid( Sff8436PageId::upperPage03 ) );
}

TEST( Sff8436, PowerClassFromTheExtendedIdentifier ) {
   struct Case {
      std::uint8_t ext, class8Power;
      unsigned powerClass;
      double watts;
   };
   Case const cases[] = {
      { 0x00, 0, 1, 1.5 }, { 0x40, 0, 2, 2.0 }, { 0x80, 0, 3, 2.5 }, { 0xc0, 0, 4, 3.5 },
      { 0xc1, 0, 5, 4.0 }, { 0xc2, 0, 6, 4.5 }, { 0xc3, 0, 7, 5.0 }, { 0xe3, 100, 8, 10.0 },
      { 0x20, 0, 8, 0.0 },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( int( k.ext ) );
      Sff8436IdEepromContents c;
      Pelin::Bytes up( 128, 0 );
      up[ 1 ] = k.ext;
      c.pageIs( Sff8436PageId::upperPage00, up );
      c.powerClass8().valueIs( k.class8Power );
      EXPECT_EQ( c.powerClass(), k.powerClass );
      EXPECT_DOUBLE_EQ( c.maxPowerW(), k.watts );
   }
}

TEST( Sff8436, ModuleInfoStatusAndFlagsPerLane ) {
   Sff8436ModuleInfoContents info( { 0x11, 0x07, 0x05, 0x00, 0x00, 0x00, 0x01 } );
   EXPECT_EQ( info.identifier0(), 0x11 );
   EXPECT_EQ( info.revision(), 0x07 );
   EXPECT_TRUE( info.flatMem() );
   EXPECT_TRUE( info.dataNotReady() );
   EXPECT_TRUE( info.intL() );
   EXPECT_TRUE( info.initComplete() );
   Sff8436ModuleInfoContents shortInfo( { 0x0d } );
   EXPECT_FALSE( shortInfo.initComplete() );
   EXPECT_EQ( Sff8436EnhancedOptions( 0x10 ).initCompleteImplemented(), true );
   EXPECT_EQ( Sff8436EnhancedOptions( 0x08 ).initCompleteImplemented(), false );

   // Bytes 2-14.
   Pelin::Bytes st = { 0x02, 0x5a, 0x31, 0x82, 0x01, 0x40, 0x00,
                                      0x81, 0x24, 0x00, 0x10, 0xf0, 0x0f };
   Sff8436StatusContents s( st );
   EXPECT_FALSE( s.intL() );
   EXPECT_EQ( s.rxLos(), 0x0a );
   EXPECT_EQ( s.txLos(), 0x05 );
   EXPECT_EQ( s.txFault(), 0x01 );
   EXPECT_EQ( s.txAdaptiveInputEqFault(), 0x03 );
   EXPECT_EQ( s.rxCdrLol(), 0x02 );
   EXPECT_EQ( s.txCdrLol(), 0x08 );
   EXPECT_TRUE( s.initComplete() );
   EXPECT_EQ( s.vccFlags(), 0x4 );
   // Byte 9 0x81: lane 0 high alarm (bit 7), lane 1 low warning (bit 0);
   // byte 10 0x24: lane 2 high warning (bit 5), lane 3 low alarm (bit 2).
   EXPECT_EQ( s.rxPower(), ( Sff8436LaneAlarms{ 0x01, 0x08, 0x04, 0x02 } ) );
   // Byte 12 0x10: lane 2 low warning.
   EXPECT_EQ( s.txBias(), ( Sff8436LaneAlarms{ 0x00, 0x00, 0x00, 0x04 } ) );
   // Bytes 13-14 0xf0 0x0f: every flag of lanes 0 and 3.
   EXPECT_EQ( s.txPower(), ( Sff8436LaneAlarms{ 0x09, 0x09, 0x09, 0x09 } ) );
   Sff8436StatusContents empty;
   EXPECT_EQ( empty.rxLos(), 0 );
}

TEST( Sff8436, MonitorsAndThresholdsInTheirUnits ) {
   Pelin::Bytes m( Sff8436MonitorContents::size, 0 );
   auto put = [ & ]( unsigned off, std::uint16_t v ) {
      m[ off - 22 ] = static_cast< std::uint8_t >( v >> 8 );
      m[ off - 21 ] = static_cast< std::uint8_t >( v );
   };
   put( 22, 0xf600 );  // -10 C
   put( 26, 33000 );   // 3.3 V
   put( 34 + 6, 5000 );
   put( 42 + 2, 3000 );
   put( 50, 10000 );
   Sff8436MonitorContents d( m );
   EXPECT_DOUBLE_EQ( d.temperatureC(), -10.0 );
   EXPECT_NEAR( d.vccV(), 3.3, 1e-9 );
   EXPECT_NEAR( d.rxPowerMw( 3 ), 0.5, 1e-9 );
   EXPECT_NEAR( d.txBiasMa( 1 ), 6.0, 1e-9 );
   EXPECT_NEAR( d.txPowerMw( 0 ), 1.0, 1e-9 );
   Pelin::Bytes const cut{ 1, 2 };
   EXPECT_EQ( Sff8436MonitorContents( cut ).rxPowerMw( 3 ), 0.0 );

   Pelin::Bytes p( 128, 0 );
   p[ 0 ] = 0x4b;  // 75 C high alarm
   p[ 2 ] = 0xfb;  // -5 C low alarm
   p[ 176 - 128 ] = 0x27;
   p[ 177 - 128 ] = 0x10;  // 1.0 mW
   Sff8436ThresholdContents t( p );
   EXPECT_DOUBLE_EQ( t.temperatureC().highAlarm, 75.0 );
   EXPECT_DOUBLE_EQ( t.temperatureC().lowAlarm, -5.0 );
   EXPECT_NEAR( t.rxPowerMw().highAlarm, 1.0, 1e-9 );
   EXPECT_EQ( t.txPowerMw(), Sff8436Thresholds{} );
}

} // namespace

namespace {

// Our own QSFP28 images: identified, checksums valid, power classes and page
// 03h thresholds as made.
// While an adapter holds the status, entry 1 is the SFP's A0h as given,
// left undecoded; clearing the contents drops it, as does a write of entry
// 1 once no adapter holds the status.
TEST( Sff8436, AdapterHeldEntryOneIsTheSfpsBytes ) {
   QsfpNewStatus st( "Ethernet1" );
   std::uint8_t const one = static_cast< std::uint8_t >( Sff8436PageId::upperPage00 );
   Pelin::Bytes a0( 128, 0 );
   a0[ 0 ] = 0x03;
   st.sfpAdapterHold();
   st.idEepromContentsIs( one, a0 );
   EXPECT_EQ( st.sfpIdEepromContents(), a0 );
   EXPECT_FALSE( st.sff8436IdEepromContents().hasPage( Sff8436PageId::upperPage00 ) );
   st.clearIdEepromContents();
   EXPECT_TRUE( st.sfpIdEepromContents().empty() );
   st.idEepromContentsIs( one, a0 );
   st.sfpAdapterRelease();
   EXPECT_FALSE( st.sfpAdapterHeld() );
   st.idEepromContentsIs( one, Pelin::Bytes( 128, 0 ) );
   EXPECT_TRUE( st.sfpIdEepromContents().empty() );
   EXPECT_TRUE( st.sff8436IdEepromContents().hasPage( Sff8436PageId::upperPage00 ) );
}

TEST( Sff8436, OurOwnImages ) {
   std::string const dir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
   struct Case {
      char const * file;
      char const * pn;
      unsigned powerClass;
      double watts;
   };
   Case const cases[] = {
      { "qsfp28-100g-sr4.hex", "Q28-100G-SR4    ", 4, 3.5 },
      { "qsfp28-100g-sr4-tuning.hex", "Q28-100G-SR4    ", 4, 3.5 },
      { "qsfp28-100g-sr4-rate-select.hex", "Q28-100G-SR4    ", 4, 3.5 },
      { "qsfp28-100g-psm4.hex", "Q28-100G-PSM4   ", 4, 3.5 },
      { "qsfp28-100g-lr4-class6.hex", "Q28-100G-LR4    ", 6, 4.5 },
      { "qsfp28-100g-er4-class7.hex", "Q28-100G-ER4    ", 7, 5.0 },
      { "qsfp28-class8-4w6.hex", "Q28-100G-LR4-P8 ", 8, 4.6 },
      { "qsfp28-100g-dwdm2-enhanced-dom.hex", "Q28-100G-DWDM2  ", 4, 3.5 },
      { "qsfp28-line-system-amplifier.hex", "QSFP-LS-AMP     ", 4, 3.5 },
   };
   std::size_t files = 0;
   for ( auto const & e : std::filesystem::directory_iterator( dir ) ) {
      if ( e.path().extension() != ".hex" ) continue;
      std::string err;
      auto img = Sim::ModuleImage::load( e.path().string(), &err );
      if ( img && isSff8436Identifier( img->byte( 0 ) ) ) ++files;
   }
   EXPECT_EQ( files, std::size( cases ) ) << "a QSFP image in " << dir << " has no case here";
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.file );
      std::string err;
      auto img = Sim::ModuleImage::load( dir + k.file, &err );
      ASSERT_TRUE( img ) << err;
      auto c = contentsOf( *img );
      c.powerClass8().valueIs( img->byte( 107 ) );
      EXPECT_EQ( c.identifier(), sffIdQsfp28 );
      EXPECT_TRUE( c.checksumValid( Sff8436PageId::upperPage00 ) );
      EXPECT_EQ( c.vendorInfo().vendorPn, k.pn );
      EXPECT_EQ( c.powerClass(), k.powerClass );
      EXPECT_DOUBLE_EQ( c.maxPowerW(), k.watts );
      EXPECT_TRUE( c.enhancedOptions().initCompleteImplemented() );
      auto const * p3 = img->page( 0, 3 );
      ASSERT_TRUE( p3 );
      Sff8436ThresholdContents t( { p3->begin(), p3->end() } );
      EXPECT_DOUBLE_EQ( t.temperatureC().highAlarm, 75.0 );
      EXPECT_DOUBLE_EQ( t.temperatureC().lowAlarm, -5.0 );
      EXPECT_NEAR( t.vccV().highAlarm, 3.63, 1e-9 );
      EXPECT_NEAR( t.txBiasMa().highAlarm, 12.0, 1e-9 );
   }
}

} // namespace
