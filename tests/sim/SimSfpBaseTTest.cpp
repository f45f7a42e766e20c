// The simulated copper SFP PHYs at device 0x56: the MII PHY's byte-wise
// register writes and page register, the MMD PHY's three-byte addresses and
// speed status, reset through TX_DISABLE and the boot time after it.
#include "sim/ModuleFactory.h"
#include "sim/SfpBaseTModule.h"

#include <gtest/gtest.h>

namespace {

using Sim::SfpBaseTModule;

Vyr::Ptr< SfpBaseTModule > load( std::string const & path ) {
   std::string err;
   auto img = Sim::ModuleImage::load( std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + path, &err );
   EXPECT_TRUE( img ) << err;
   return Vyr::ptrCast< SfpBaseTModule >( Sim::ModuleFactory::makeModule( *img, Sim::ModuleFactory::Cage::sfp ) );
}

std::uint16_t miiRead( SfpBaseTModule & m, std::uint8_t reg ) {
   std::uint8_t b[ 2 ] = {};
   EXPECT_TRUE( m.read( 0x56, reg, b, 2 ) );
   return static_cast< std::uint16_t >( b[ 0 ] << 8 | b[ 1 ] );
}
void miiWrite( SfpBaseTModule & m, std::uint8_t reg, std::uint16_t v ) {
   std::uint8_t hi = static_cast< std::uint8_t >( v >> 8 ), lo = static_cast< std::uint8_t >( v );
   EXPECT_TRUE( m.write( 0x56, reg, &hi, 1 ) );
   EXPECT_TRUE( m.write( 0x56, reg, &lo, 1 ) );
}

TEST( SimSfpBaseT, ModulesGetThePhyTheirImageAnnounces ) {
   Vyr::EventLoop loop;
   auto g = load( "sfp-1000base-t.hex" );
   auto t = load( "sfp-10gbase-t.hex" );
   auto f = load( "sff-db/44-finisar-corp-fclf8522p2btl-dl.hex" );
   ASSERT_TRUE( g && t && f );
   EXPECT_EQ( g->phyKind(), SfpBaseTModule::PhyKind::mii );
   EXPECT_EQ( t->phyKind(), SfpBaseTModule::PhyKind::mmd );
   EXPECT_EQ( f->phyKind(), SfpBaseTModule::PhyKind::mii );
   std::string err;
   auto dac = Sim::ModuleImage::load( std::string( VANTREL_SOURCE_DIR ) +
                                         "/examples/modules/sff-db/07-fiberstore-10gsfp-pc-30-1.hex", &err );
   ASSERT_TRUE( dac );
   EXPECT_FALSE( Vyr::ptrCast< SfpBaseTModule >( Sim::ModuleFactory::makeModule( *dac, Sim::ModuleFactory::Cage::sfp ) ) );
}

TEST( SimSfpBaseT, MiiRegistersAreWrittenHighByteFirstOnTheSelectedPage ) {
   Vyr::EventLoop loop;
   auto m = load( "sfp-1000base-t.hex" );
   std::uint8_t b[ 2 ];
   EXPECT_FALSE( m->read( 0x56, 0, b, 2 ) ) << "still booting";
   loop.runFor( SfpBaseTModule::miiBootTime );
   EXPECT_EQ( miiRead( *m, 0 ), 0x0140 );
   EXPECT_EQ( miiRead( *m, 2 ), 0x0141 );
   EXPECT_EQ( m->mode(), 3 );
   // One byte is held until the second completes the value.
   std::uint8_t hi = 0x91;
   ASSERT_TRUE( m->write( 0x56, 0, &hi, 1 ) );
   EXPECT_EQ( miiRead( *m, 0 ), 0x0140 );
   miiWrite( *m, 0, 0x9140 );
   EXPECT_EQ( miiRead( *m, 0 ), 0x1140 ) << "software reset clears itself";
   miiWrite( *m, 9, 0x0C00 );
   miiWrite( *m, 4, 0x0D01 );
   EXPECT_EQ( m->mode(), 1 );
   // Page 1 is the host side; the copper page is untouched.
   miiWrite( *m, 22, 0x0001 );
   EXPECT_EQ( miiRead( *m, 22 ), 0x0001 );
   miiWrite( *m, 0, 0x8140 );
   EXPECT_EQ( miiRead( *m, 0 ), 0x0140 );
   EXPECT_EQ( m->miiRegister( 0, 0 ), 0x1140 );
   miiWrite( *m, 2, 0x1234 );
   EXPECT_EQ( m->miiRegister( 0, 2 ), 0x0141 ) << "identifier is read only";
   // Forced 100 Mb/s.
   miiWrite( *m, 22, 0 );
   miiWrite( *m, 0, 0xA100 );
   EXPECT_EQ( m->mode(), 2 );
   EXPECT_FALSE( m->readWide( 0x56, 0x3E400D, 3, b, 2 ) ) << "no MMD registers on an MII PHY";
}

TEST( SimSfpBaseT, MmdRegistersBehindThreeByteAddresses ) {
   Vyr::EventLoop loop;
   auto m = load( "sfp-10gbase-t.hex" );
   std::uint8_t b[ 2 ];
   loop.runFor( 1.0 );
   EXPECT_FALSE( m->readWide( 0x56, 0x3E400D, 3, b, 2 ) ) << "firmware still loading";
   loop.runFor( 1.0 );
   ASSERT_TRUE( m->readWide( 0x56, 0x3E400D, 3, b, 2 ) );
   EXPECT_EQ( b[ 1 ], 0x18 );
   EXPECT_EQ( m->mode(), 4 );
   std::uint8_t const noTenG[] = { 0x00, 0x03 };
   std::uint8_t const oneG[] = { 0x02, 0x00 };
   ASSERT_TRUE( m->writeWide( 0x56, 0x070020, 3, noTenG, 2 ) );
   ASSERT_TRUE( m->writeWide( 0x56, 0x07FFE9, 3, oneG, 2 ) );
   ASSERT_TRUE( m->readWide( 0x56, 0x3E400D, 3, b, 2 ) );
   EXPECT_EQ( b[ 1 ], 0x10 );
   EXPECT_EQ( m->mode(), 3 );
   ASSERT_TRUE( m->readWide( 0x56, 0x270020, 3, b, 2 ) );
   EXPECT_EQ( b[ 0 ], 0x00 );
   EXPECT_EQ( b[ 1 ], 0x03 );
   EXPECT_FALSE( m->readWide( 0x56, 0x070020, 3, b, 2 ) ) << "a read needs the read flag";
   EXPECT_FALSE( m->writeWide( 0x56, 0x270020, 3, noTenG, 2 ) ) << "a write must not carry it";
   EXPECT_FALSE( m->read( 0x56, 0, b, 2 ) ) << "no one-byte addresses on an MMD PHY";
}

TEST( SimSfpBaseT, TxDisableHoldsThePhyInResetAndRestoresItsStartValues ) {
   Vyr::EventLoop loop;
   auto m = load( "sfp-1000base-t.hex" );
   loop.runFor( 0.1 );
   miiWrite( *m, 0, 0xA100 );
   ASSERT_EQ( m->mode(), 2 );
   m->txDisableIs( true );
   std::uint8_t b[ 2 ];
   EXPECT_FALSE( m->read( 0x56, 0, b, 2 ) );
   EXPECT_EQ( m->phyResets(), 1u );
   m->txDisableIs( false );
   EXPECT_FALSE( m->read( 0x56, 0, b, 2 ) ) << "booting again";
   loop.runFor( SfpBaseTModule::miiBootTime );
   EXPECT_EQ( miiRead( *m, 0 ), 0x0140 );
   EXPECT_EQ( m->mode(), 3 );
   m->phyAnswersIs( false );
   EXPECT_FALSE( m->read( 0x56, 0, b, 2 ) );
   EXPECT_TRUE( m->read( 0x50, 0, b, 1 ) ) << "the module's memory still answers";
}

} // namespace

namespace {

// The register-access PHY: its start values, the direct address (low byte
// first, address then data phase), the mailbox (a command carried out
// 0.05 s later), the soft reset and its boot time, and TX_DISABLE leaving
// it alone.
TEST( SimSfpBaseT, RegisterAccessPhyAnswersTheMailboxAndTheDirectAddress ) {
   Vyr::EventLoop loop;
   auto m = load( "sfp-10gbase-t-mra.hex" );
   ASSERT_TRUE( m );
   ASSERT_EQ( m->phyKind(), SfpBaseTModule::PhyKind::mra );
   std::uint8_t const addr[ 2 ] = { 0x00, 0xC4 };  // 0xC400, low byte first
   EXPECT_FALSE( m->write( 0x25, 0x07, addr, 2 ) ) << "still booting";
   loop.runFor( SfpBaseTModule::mmdBootTime );
   EXPECT_EQ( m->mmdRegister( 7, 0x0000 ), 0x3000 );
   EXPECT_EQ( m->mmdRegister( 7, 0x0010 ), 0x9141 );
   EXPECT_EQ( m->mmdRegister( 7, 0x0020 ), 0x1181 );
   EXPECT_EQ( m->mmdRegister( 7, 0xC400 ), 0x8040 );
   EXPECT_EQ( m->mode(), 0 ) << "five speeds advertised";
   ASSERT_TRUE( m->write( 0x25, 0x07, addr, 2 ) );
   std::uint8_t b[ 2 ] = {};
   ASSERT_TRUE( m->read( 0x25, 0x47, b, 2 ) );
   EXPECT_EQ( b[ 0 ], 0x40 );
   EXPECT_EQ( b[ 1 ], 0x80 );
   std::uint8_t const word[ 2 ] = { 0x40, 0x00 };
   ASSERT_TRUE( m->write( 0x25, 0x27, word, 2 ) );
   EXPECT_EQ( m->mmdRegister( 7, 0xC400 ), 0x0040 );
   EXPECT_FALSE( m->read( 0x25, 0x27, b, 2 ) ) << "data is read at 0x40 | MMD only";
   // The mailbox: a read of 7.0x0000, not done until its time has come.
   std::uint8_t const cmd[ 6 ] = { 0x07, 0x00, 0x00, 0x00, 0x00, 0x01 };
   ASSERT_TRUE( m->write( 0x51, 250, cmd, 6 ) );
   std::uint8_t st = 0xff;
   ASSERT_TRUE( m->read( 0x51, 255, &st, 1 ) );
   EXPECT_EQ( st & 0x0c, 0 );
   loop.runFor( SfpBaseTModule::mailboxLatency );
   std::uint8_t mb[ 6 ] = {};
   ASSERT_TRUE( m->read( 0x51, 250, mb, 6 ) );
   EXPECT_EQ( Pelin::Bytes( mb, mb + 6 ), ( Pelin::Bytes{ 0x07, 0x00, 0x00, 0x30, 0x00, 0x05 } ) );
   // An error on demand.
   m->phyFailNext( 1 );
   ASSERT_TRUE( m->write( 0x51, 250, cmd, 6 ) );
   loop.runFor( SfpBaseTModule::mailboxLatency );
   ASSERT_TRUE( m->read( 0x51, 255, &st, 1 ) );
   EXPECT_EQ( st, 0x09 ) << "read, error";
   // TX_DISABLE is no reset of this PHY; 30.0 bit 15 is.
   m->txDisableIs( true );
   EXPECT_EQ( m->mmdRegister( 7, 0xC400 ), 0x0040 );
   m->txDisableIs( false );
   std::uint8_t const gaddr[ 2 ] = { 0x00, 0x00 }, reset[ 2 ] = { 0x00, 0xB0 };
   ASSERT_TRUE( m->write( 0x25, 0x1E, gaddr, 2 ) );
   ASSERT_TRUE( m->write( 0x25, 0x3E, reset, 2 ) );
   EXPECT_EQ( m->softResets(), 1u );
   EXPECT_EQ( m->mmdRegister( 7, 0xC400 ), 0x8040 );
   EXPECT_FALSE( m->read( 0x25, 0x47, b, 2 ) ) << "booting again";
   loop.runFor( SfpBaseTModule::mmdBootTime );
   EXPECT_TRUE( m->read( 0x25, 0x47, b, 2 ) );
   // Programmed for 10 Gb/s: the status registers follow.
   m->mmdRegisterIs( 7, 0x0000, 0x3200 );
   m->mmdRegisterIs( 7, 0x0010, 0x9001 );
   m->mmdRegisterIs( 7, 0x0020, 0x1001 );
   m->mmdRegisterIs( 7, 0xC400, 0x0040 );
   EXPECT_EQ( m->mode(), 4 );
   EXPECT_EQ( m->mmdRegister( 1, 0xE800 ), 1 );
   EXPECT_EQ( m->mmdRegister( 4, 0xE812 ), 0x3301 );
}

} // namespace
