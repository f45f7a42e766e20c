// Muxponder mode: derived from the selected applications of our 400G DR4
// example (100GAUI-2 makes it muxponder-capable), published in the status,
// and the all-or-nothing host transmitter-disable map.
#include "Vantrel/cmis/OsfpMuxponderModeHelper.h"
#include "sim/ModuleImage.h"

#include "CaseName.h"
#include "DecodedImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Moduvar;
using VantrelTest::caseName;

using VantrelTest::decodeImage;

class MuxponderFixture {
 protected:
   // The 400G DR4 example: application 1 is 400GAUI-8, application 2
   // 100GAUI-2 (the muxponder application) on lanes 0, 2, 4 and 6.
   Vyr::Ptr< Xcvr::CmisStatus > dr4Status( std::uint32_t maxChannels, bool capable, bool mode ) {
      auto st = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
      st->eepromContentsIs( decodeImage( "qsfpdd-400g-dr4.hex" ) );
      Xcvr::Capabilities caps;
      caps.maxChannels = maxChannels;
      caps.muxponderModeCapable = capable;
      st->capabilitiesIs( caps );
      st->muxponderModeIs( mode );
      return st;
   }
   static Vyr::Ptr< Xcvr::CmisControlSet > set( Pelin::Bytes const & b ) {
      return Xcvr::cmisControlSetFactory( Pelin::Bytes( b.begin(), b.end() ), 8 );
   }
};

struct MuxCase {
   std::string name;
   std::uint32_t maxChannels;
   bool capable;
   bool modeBefore;
   Pelin::Bytes set;
   bool mode;
   std::uint8_t activeLaneMap;
   // global host-lane disable map -> the map written in muxponder mode
   std::vector< std::pair< std::uint8_t, std::uint8_t > > txDisable;
};

class Muxponder : public MuxponderFixture, public ::testing::TestWithParam< MuxCase > {};

TEST_P( Muxponder, ModeActiveLanesAndTxDisableMap ) {
   auto const & c = GetParam();
   auto const st = dr4Status( c.maxChannels, c.capable, c.modeBefore );
   auto const h = osfpMuxponderModeHelperFactory( "Ethernet1", st );
   EXPECT_EQ( h->activeLaneMap(), 0 );
   h->computeAndSetMuxponderModeStatus( set( c.set ) );
   EXPECT_EQ( st->muxponderMode(), c.mode );
   EXPECT_EQ( h->activeLaneMap(), c.activeLaneMap );
   for ( auto const & [ global, expected ] : c.txDisable ) {
      EXPECT_EQ( h->computeHostTxDisableMap( global ), expected ) << unsigned( global );
   }
}

INSTANTIATE_TEST_SUITE_P(
   Cases, Muxponder,
   ::testing::ValuesIn( std::vector< MuxCase >{
      { "four 100G-2 data paths turn muxponder mode on", 8, true, false,
        { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2C, 0x2C }, true, 0xFF,
        { { 0xFF, 0xFF }, { 0x7F, 0x00 }, { 0x00, 0x00 } } },
      { "one 400G-8 data path turns an earlier muxponder mode off", 8, true, true,
        Pelin::Bytes( 8, 0x10 ), false, 0xFF, {} },
      { "lanes 0 2 4 6 active", 8, true, false, { 0x20, 0, 0x24, 0, 0x28, 0, 0x2C, 0 }, true, 0x55,
        { { 0x55, 0xFF }, { 0xFF, 0xFF }, { 0x15, 0x00 }, { 0xAA, 0x00 } } },
      { "no lane active", 8, true, true, Pelin::Bytes( 8, 0 ), false, 0x00,
        { { 0x00, 0xFF }, { 0x12, 0xFF } } },
      { "an unadvertised code marks its lane only", 8, true, false,
        { 0x90, 0x90, 0x90, 0x90, 0, 0, 0, 0 }, false, 0x0F, { { 0x0F, 0xFF }, { 0x07, 0x00 } } },
      { "lanes beyond maxChannels are not examined", 4, true, false,
        { 0x10, 0x10, 0x10, 0x10, 0x28, 0x28, 0x2C, 0x2C }, false, 0x0F, { { 0x0F, 0xFF } } },
      // A module that cannot run muxponder mode is never in it: a flag left
      // from an earlier module goes, and nothing stops the agent.
      { "a module that is not capable clears a stale mode", 8, false, true,
        { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2C, 0x2C }, false, 0xFF, {} },
   } ),
   caseName< MuxCase > );

class MuxponderTrace : public MuxponderFixture, public ::testing::Test {
 protected:
   void SetUp() override {
      sink.clearCaptured();
      sink.capture( true );
      sink.levelIs( "ModuvarSm", 7 );
   }
   void TearDown() override {
      sink.capture( false );
      sink.clearLevels();
      sink.clearCaptured();
   }
   std::size_t traced( std::string const & t ) const {
      auto const & l = sink.captured();
      return static_cast< std::size_t >( std::count_if(
         l.begin(), l.end(), [ & ]( auto const & s ) { return s.find( t ) != std::string::npos; } ) );
   }
   Vyr::TraceSink & sink = Vyr::TraceSink::instance();
};

// The change is traced with both values and written once; a repeat of the
// same set writes nothing.
TEST_F( MuxponderTrace, AChangeIsWrittenOnce ) {
   auto const st = dr4Status( 8, true, false );
   auto const h = osfpMuxponderModeHelperFactory( "Ethernet1", st );
   struct Watch : Vyr::NotifieeConst {
      void onAttribute( std::string_view attr, std::string const & ) override {
         if ( attr == Xcvr::CmisStatus::Attr::muxponderMode ) ++writes;
      }
      int writes = 0;
   } watch;
   watch.notifierIs( st.ptr() );
   auto const mux = set( { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2C, 0x2C } );
   h->computeAndSetMuxponderModeStatus( mux );
   h->computeAndSetMuxponderModeStatus( mux );
   EXPECT_TRUE( st->muxponderMode() );
   EXPECT_EQ( watch.writes, 1 );
   EXPECT_EQ( traced( "Ethernet1 current muxponderMode status: false, new muxponderMode status: "
                      "true" ),
              1u );
   EXPECT_EQ( traced( "Ethernet1 active lanes map: 0xff" ), 2u );
}

TEST_F( MuxponderTrace, ModeInForceOnlyOnACapableModule ) {
   auto const capable = dr4Status( 8, true, true );
   EXPECT_TRUE( muxponderModeInForce( *capable, "Ethernet1" ) );
   EXPECT_TRUE( capable->muxponderMode() );
   auto const stale = dr4Status( 8, false, true );
   EXPECT_FALSE( muxponderModeInForce( *stale, "Ethernet1" ) );
   EXPECT_FALSE( stale->muxponderMode() );
   EXPECT_EQ( traced( "Ethernet1 muxponderMode set on a module that is not muxponder capable; "
                      "cleared" ),
              1u );
   auto const off = dr4Status( 8, true, false );
   EXPECT_FALSE( muxponderModeInForce( *off, "Ethernet1" ) );
}

// The decoded EEPROM the helper reads is the status's own.
TEST( MuxponderEeprom, ParsedEepromIsTheStatusField ) {
   auto st = Vyr::make< Xcvr::CmisStatus >( "Ethernet1" );
   auto const h = osfpMuxponderModeHelperFactory( "Ethernet1", st );
   EXPECT_FALSE( h->parsedEeprom() );
   auto const d = Xcvr::cmisDecodedEepromContentsFactory( "Ethernet1" );
   h->parsedEepromIs( d );
   EXPECT_EQ( st->eepromContents().ptr(), d.ptr() );
   h->parsedEepromDel();
   EXPECT_FALSE( st->eepromContents() );
}

} // namespace
