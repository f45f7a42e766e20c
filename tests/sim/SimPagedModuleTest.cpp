#include "sim/PagedModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Sim::PagedModule;

std::string const dbDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/";

// A CMIS-like image whose every upper byte tells its bank and page.
Sim::ModuleImage pagedImage() {
   Sim::ModuleImage img( "paged" );
   img.lowerMutable()[ 0 ] = 0x18;
   for ( unsigned i = 1; i < 126; ++i ) img.lowerMutable()[ i ] = static_cast< std::uint8_t >( i );
   auto fill = [ & ]( std::uint8_t bank, std::uint8_t page ) {
      auto & p = img.pageMutable( bank, page );
      for ( unsigned i = 0; i < 128; ++i ) p[ i ] = static_cast< std::uint8_t >( bank * 0x40 + page + i );
   };
   fill( 0, 0 );
   fill( 0, 1 );
   fill( 0, 0x11 );
   fill( 1, 0x11 );
   return img;
}

std::uint8_t read1( PagedModule & m, std::uint8_t dev, std::uint8_t off ) {
   std::uint8_t b = 0xee;
   EXPECT_TRUE( m.read( dev, off, &b, 1 ) );
   return b;
}

bool write1( PagedModule & m, std::uint8_t dev, std::uint8_t off, std::uint8_t v ) {
   return m.write( dev, off, &v, 1 );
}

TEST( SimPagedModule, PageAndBankSelect ) {
   auto m = Vyr::make< PagedModule >( pagedImage() );
   ASSERT_EQ( m->map(), PagedModule::Map::paged );
   EXPECT_EQ( read1( *m, 0x50, 128 ), 0x00 );  // page 00h
   struct Case {
      std::uint8_t bank, page;
      std::uint8_t expect130;
   };
   Case const cases[] = {
      { 0, 0x01, 0x01 + 2 },
      { 0, 0x11, 0x11 + 2 },
      { 1, 0x11, 0x40 + 0x11 + 2 },
      { 1, 0x01, 0x01 + 2 },  // pages below 10h are not banked
      { 0, 0x20, 0x00 },      // a page the module lacks
      { 2, 0x11, 0x00 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( testing::Message() << "bank " << int( c.bank ) << " page " << int( c.page ) );
      std::uint8_t sel[] = { c.bank, c.page };
      EXPECT_TRUE( m->write( 0x50, PagedModule::bankSelect, sel, 2 ) );
      EXPECT_EQ( read1( *m, 0x50, 130 ), c.expect130 );
      EXPECT_EQ( read1( *m, 0x50, 2 ), 2 );  // the lower page stays
      std::uint8_t const bank = c.page >= 0x10 ? c.bank : 0;
      EXPECT_EQ( m->selected( 0x50 ), ( PagedModule::PageRef{ bank, c.page } ) );
   }
}

TEST( SimPagedModule, ReadOnlyBytesIgnoreWritesButAcknowledge ) {
   auto m = Vyr::make< PagedModule >( pagedImage() );
   EXPECT_TRUE( write1( *m, 0x50, 0, 0x99 ) );
   EXPECT_TRUE( write1( *m, 0x50, 200, 0x99 ) );
   EXPECT_TRUE( write1( *m, 0x50, 125, 0x99 ) );
   EXPECT_EQ( read1( *m, 0x50, 0 ), 0x18 );
   EXPECT_EQ( read1( *m, 0x50, 200 ), 200 - 128 );
   EXPECT_EQ( read1( *m, 0x50, 125 ), 125 );
   EXPECT_FALSE( write1( *m, 0x51, 0, 0 ) );  // no such device in the paged map
   std::uint8_t b;
   EXPECT_FALSE( m->read( 0x51, 0, &b, 1 ) );
}

TEST( SimPagedModule, SequentialAccessCrossesIntoTheUpperPageAndWraps ) {
   auto m = Vyr::make< PagedModule >( pagedImage() );
   write1( *m, 0x50, PagedModule::pageSelect, 0x01 );
   Pelin::Bytes buf( 4 );
   ASSERT_TRUE( m->read( 0x50, 126, buf.data(), 4 ) );
   EXPECT_EQ( buf, ( Pelin::Bytes{ 0x00, 0x01, 0x01, 0x02 } ) );  // 126, 127, then page 01h
   ASSERT_TRUE( m->read( 0x50, 254, buf.data(), 4 ) );
   EXPECT_EQ( buf, ( Pelin::Bytes{ 0x7f, 0x80, 0x18, 0x01 } ) );  // 254, 255, then 0, 1
   // A write that runs over the page select moves the rest to the new page.
   std::uint8_t seq[] = { 0x00, 0x11, 0x55 };
   ASSERT_TRUE( m->write( 0x50, 126, seq, 3 ) );
   EXPECT_EQ( m->selected( 0x50 ), ( PagedModule::PageRef{ 0, 0x11 } ) );
   EXPECT_EQ( read1( *m, 0x50, 128 ), 0x11 );  // read-only there: the 0x55 was dropped
}

TEST( SimPagedModule, ResetSilencesTheModuleAndClearsTheSelects ) {
   auto m = Vyr::make< PagedModule >( pagedImage() );
   std::uint8_t sel[] = { 1, 0x11 };
   m->write( 0x50, PagedModule::bankSelect, sel, 2 );
   m->resetIs( true );
   std::uint8_t b;
   EXPECT_FALSE( m->read( 0x50, 0, &b, 1 ) );
   EXPECT_FALSE( write1( *m, 0x50, 127, 0 ) );
   m->resetIs( false );
   EXPECT_EQ( m->selected( 0x50 ), ( PagedModule::PageRef{ 0, 0 } ) );
   EXPECT_EQ( read1( *m, 0x50, 128 ), 0x00 );
}

TEST( SimPagedModule, SfpImagesAnswerOnA0hAndA2h ) {
   std::string err;
   // Finisar FTRJ8519P1BNL: A0h only in the dump, diagnostics advertised.
   auto withDdm = Sim::ModuleImage::load( dbDir + "00-finisar-corp-ftrj8519p1bnl.hex", &err );
   // Amphenol copper cable: no diagnostics.
   auto noDdm = Sim::ModuleImage::load( dbDir + "01-amphenol-571540007.hex", &err );
   ASSERT_TRUE( withDdm && noDdm ) << err;
   auto a = Vyr::make< PagedModule >( *withDdm );
   auto b = Vyr::make< PagedModule >( *noDdm );
   EXPECT_EQ( a->map(), PagedModule::Map::sff8472 );
   EXPECT_EQ( read1( *a, 0x50, 0 ), 0x03 );
   EXPECT_EQ( read1( *a, 0x50, 128 ), 0xff );  // A0h upper half, unpaged
   EXPECT_TRUE( write1( *a, 0x50, 127, 0x01 ) );
   EXPECT_EQ( read1( *a, 0x50, 127 ), withDdm->byte( 127 ) );  // no page select on A0h
   EXPECT_EQ( read1( *a, 0x51, 0 ), 0x00 );
   std::uint8_t x;
   EXPECT_FALSE( b->read( 0x51, 0, &x, 1 ) );
   EXPECT_FALSE( a->read( 0x52, 0, &x, 1 ) );

   // A 512-byte dump: A2h as captured, with its page select.
   Sim::ModuleImage img( "sfp512" );
   img.lowerMutable()[ 0 ] = 0x03;
   std::array< std::uint8_t, 256 > a2{};
   for ( unsigned i = 0; i < 256; ++i ) a2[ i ] = static_cast< std::uint8_t >( 255 - i );
   a2[ 127 ] = 0;
   img.a2Is( a2 );
   auto c = Vyr::make< PagedModule >( img );
   EXPECT_EQ( read1( *c, 0x51, 96 ), 255 - 96 );
   EXPECT_EQ( read1( *c, 0x51, 200 ), 255 - 200 );
   EXPECT_TRUE( write1( *c, 0x51, 127, 0x02 ) );
   EXPECT_EQ( read1( *c, 0x51, 200 ), 0x00 );
   EXPECT_EQ( read1( *c, 0x51, 96 ), 255 - 96 );
}

// The extension points a per-standard model uses: its own writable bytes,
// side effects of writes, latched flags cleared on read, default bytes of
// pages it does not hold.
class LatchingModule : public PagedModule {
 public:
   using PagedModule::PagedModule;
   Pelin::Bytes written;

 protected:
   bool writable( std::uint8_t device, std::uint8_t bank, std::uint8_t page,
                  std::uint8_t offset ) const override {
      return PagedModule::writable( device, bank, page, offset ) || ( page == 0 && offset == 200 );
   }
   void onWrite( std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t offset,
                 std::uint8_t value ) override {
      written.push_back( value );
      if ( offset == 200 ) poke( 0x50, 0, 0, 201, static_cast< std::uint8_t >( value + 1 ) );
   }
   void onRead( std::uint8_t device, std::uint8_t, std::uint8_t, std::uint8_t offset ) override {
      if ( offset == 9 ) poke( device, 0, 0, 9, 0 );
   }
   std::uint8_t absentByte( std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t ) const override {
      return 0xff;
   }
};

TEST( SimPagedModule, SubclassHooks ) {
   auto m = Vyr::make< LatchingModule >( pagedImage() );
   m->poke( 0x50, 0, 0, 9, 0x04 );  // a latched flag goes up
   std::uint8_t flags[ 2 ];
   ASSERT_TRUE( m->read( 0x50, 9, flags, 2 ) );
   EXPECT_EQ( flags[ 0 ], 0x04 );  // read as it was...
   EXPECT_EQ( read1( *m, 0x50, 9 ), 0x00 );  // ...and cleared by the read
   EXPECT_EQ( read1( *m, 0x50, 10 ), 10 );  // its neighbour is not latched

   EXPECT_TRUE( write1( *m, 0x50, 200, 0x30 ) );
   EXPECT_EQ( read1( *m, 0x50, 200 ), 0x30 );
   EXPECT_EQ( read1( *m, 0x50, 201 ), 0x31 );
   EXPECT_EQ( m->written, ( Pelin::Bytes{ 0x30 } ) );

   write1( *m, 0x50, 127, 0x42 );  // not in the image
   EXPECT_EQ( read1( *m, 0x50, 128 ), 0xff );
   EXPECT_FALSE( m->hasPage( 0x50, 0, 0x42 ) );
   m->poke( 0x50, 0, 0x42, 130, 0x07 );  // poking creates it, from the defaults
   EXPECT_TRUE( m->hasPage( 0x50, 0, 0x42 ) );
   EXPECT_EQ( read1( *m, 0x50, 130 ), 0x07 );
   EXPECT_EQ( read1( *m, 0x50, 131 ), 0xff );
}

} // namespace
