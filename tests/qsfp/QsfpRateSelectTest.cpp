// Rate select and CDR control of a QSFP28 module whose lane rate the host
// sets: the CDR correction of 100G optics, the lane rate the first
// interface's forced link mode and its PHY ask for, written only when it
// differs from the module's.
#include "tests/qsfp/QsfpSlotTest.h"

#include "CaseName.h"
#include "tests/host/ImageFiles.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

#include <algorithm>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class QsfpRateSelect : public QsfpSlotTest {
 protected:
   void startWith( std::string const & image, Interface::EthLinkMode mode, std::uint64_t capabilities ) {
      startSlot( qsfpSlot( exampleDir + image ) );
      linkModeIs( mode, capabilities );
   }
   void linkModeIs( Interface::EthLinkMode mode, std::uint64_t capabilities ) {
      auto cfg = intfConfig();
      auto st = phyStatus();
      ASSERT_TRUE( cfg && st );
      cfg->linkModeLocalIs( mode );
      st->phyLinkModeCapabilitiesIs( capabilities );
   }
   std::uint8_t lower( std::uint8_t off ) { return module().peek( 0x50, 0, 0, off ); }
   // Writes of byte 87 or 98 since the last clear, as (offset, value).
   std::vector< std::pair< unsigned, unsigned > > controlWrites() {
      std::vector< std::pair< unsigned, unsigned > > out;
      for ( auto const & w : module().writes() ) {
         if ( w.offset == 87 || w.offset == 88 || w.offset == 98 ) out.emplace_back( w.offset, w.value );
      }
      return out;
   }
   static constexpr std::uint64_t bit( unsigned m ) { return std::uint64_t( 1 ) << m; }
};

TEST_F( QsfpRateSelect, Forced100GTurnsTheCdrsOnAndSetsLaneRate2 ) {
   startWith( "qsfp28-100g-sr4-rate-select.hex", 14, bit( 14 ) );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   // The CDR correction (98 = 0xFF), then the rate select of lane rate 2.
   auto w = controlWrites();
   ASSERT_GE( w.size(), 1u );
   EXPECT_EQ( w.front(), ( std::pair< unsigned, unsigned >{ 98, 0xFF } ) );
   EXPECT_EQ( lower( 87 ), 0xAA );
   EXPECT_EQ( lower( 88 ), 0xAA );
   EXPECT_EQ( lower( 98 ), 0xFF );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 2 );
   // The module runs at the wanted rate: nothing more is written.
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_TRUE( controlWrites().empty() );
   // Auto-negotiation: lane rate 1, CDRs off, written in operation.
   linkModeIs( 1, bit( 14 ) );
   host().runFor( 3.0 );
   EXPECT_EQ( lower( 87 ), 0x55 );
   EXPECT_EQ( lower( 98 ), 0x00 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 1 );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
}

// The link mode asks for a rate its PHY cannot run: the rule falls to 1.
TEST_F( QsfpRateSelect, PhyWithoutTheLinkModeGetsLaneRate1 ) {
   startWith( "qsfp28-100g-sr4-rate-select.hex", 18, bit( 14 ) );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   // 200G over four lanes is checked against 18 (absent), then the 100G
   // group against 14 (present).
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 2 );
   linkModeIs( 16, bit( 14 ) );
   host().runFor( 3.0 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 1 );
   linkModeIs( 16, bit( 16 ) );
   host().runFor( 3.0 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 3 );
   EXPECT_EQ( lower( 87 ), 0xFF );
}

// Without extended rate select only the CDR byte is written; the module
// without CDRs gets no CDR correction.
TEST_F( QsfpRateSelect, ModuleWithoutExtendedRateSelectGetsOnlyTheCdrByte ) {
   startWith( "qsfp28-100g-sr4.hex", 14, bit( 14 ) );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   auto w = controlWrites();
   ASSERT_EQ( w.size(), 1u );
   EXPECT_EQ( w.front(), ( std::pair< unsigned, unsigned >{ 98, 0xFF } ) );
   EXPECT_EQ( lower( 87 ), 0x00 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 2 );
}

// The first interface without a PHY status: no lane rate can be chosen, so
// the module's rate select is left as it is (the CDR correction of the
// bring-up still runs), and nothing is retried in operation.
TEST_F( QsfpRateSelect, FirstInterfaceWithoutPhyStatusLeavesTheRateAlone ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "qsfp";
   auto s = slot( "Ethernet1", VantrelHost::SlotKind::qsfp );
   s.module = VantrelHost::ModuleDesc{ exampleDir + "qsfp28-100g-sr4-rate-select.hex" };
   s.lanes = 4;
   sw.slots.push_back( s );
   start( sw, {}, false );
   rootObject< Vyr::Dir >( "ethIntfStatusDir" )->entityDel( "Ethernet1/1" );
   Vyr::attributeSet( root(), "resetReady", true );
   invokeRoot( "handleReady" );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( controlWrites(), ( std::vector< std::pair< unsigned, unsigned > >{ { 98, 0xFF } } ) );
   EXPECT_EQ( lower( 87 ), 0x00 );
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_TRUE( controlWrites().empty() );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
}

// The single link modes and the 200G group, each checked against its own
// PHY capability (the 200G group against 18, falling back to 14).
constexpr std::uint64_t capBit( unsigned m ) { return std::uint64_t( 1 ) << m; }

struct ModeCase {
   char const * name;
   Interface::EthLinkMode mode;
   std::uint64_t capabilities;
   Xcvr::SerdesSpeed rate;
   std::uint8_t byte87, byte98;
};
class QsfpRateSelectMode : public QsfpRateSelect, public ::testing::WithParamInterface< ModeCase > {};

TEST_P( QsfpRateSelectMode, LaneRateOfTheFirstInterface ) {
   auto const & c = GetParam();
   startWith( "qsfp28-100g-sr4-rate-select.hex", c.mode, c.capabilities );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), c.rate );
   EXPECT_EQ( lower( 87 ), c.byte87 );
   EXPECT_EQ( lower( 88 ), c.byte87 );
   EXPECT_EQ( lower( 98 ), c.byte98 );
}

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpRateSelectMode,
   ::testing::Values( ModeCase{ "forced200G8", 20, capBit( 18 ), 3, 0xFF, 0xFF },
                      ModeCase{ "forced200G8Without18", 20, capBit( 14 ), 2, 0xAA, 0xFF },
                      ModeCase{ "mode13", 13, capBit( 13 ), 3, 0xFF, 0xFF },
                      ModeCase{ "mode13Unsupported", 13, capBit( 16 ), 1, 0x55, 0x00 },
                      ModeCase{ "mode12", 12, capBit( 12 ), 2, 0xAA, 0xFF },
                      ModeCase{ "mode10", 10, capBit( 10 ), 2, 0xAA, 0xFF },
                      ModeCase{ "mode10Unsupported", 10, capBit( 12 ), 1, 0x55, 0x00 } ),
   VantrelTest::caseName< ModeCase > );

// A module that reads back with its CDRs on but lane rate 1 is at no known
// rate: it is rewritten (here to lane rate 1, CDRs off) although lane rate 1
// is what it shows.
TEST_F( QsfpRateSelect, CdrsOnWithLaneRate1AreRewritten ) {
   auto img = loadImage( exampleDir + "qsfp28-100g-sr4-rate-select.hex" );
   img.lowerMutable()[ 87 ] = 0x55;
   img.lowerMutable()[ 88 ] = 0x55;
   img.lowerMutable()[ 98 ] = 0xFF;
   auto const path = writeImage( img, "cdrs-on-rate-1.hex" );
   startSlot( qsfpSlot( path ) );
   linkModeIs( 1, bit( 14 ) );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   // No CDR correction (the CDRs are on): the rate-select write only.
   EXPECT_EQ( controlWrites(),
              ( std::vector< std::pair< unsigned, unsigned > >{ { 87, 0x55 }, { 88, 0x55 }, { 98, 0x00 } } ) );
   EXPECT_EQ( lower( 98 ), 0x00 );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), 1 );
}

// A hitless reload ends when the agent reports its start-up complete: the
// host clears the reload status, and the controller made during the reload
// sees it end (the transmitter maps follow the interfaces again). A normal
// restart has no reload at all.
TEST_F( QsfpRateSelect, ControllerSeesTheEndOfAHitlessReload ) {
   for ( unsigned mode : { 1u, 2u } ) {
      SCOPED_TRACE( mode );
      startWith( "qsfp28-100g-sr4.hex", 14, bit( 14 ) );
      host().runFor( 12.0 );
      ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
      ASSERT_FALSE( qsfp()->relluReloadUnderway() );
      std::string err;
      ASSERT_TRUE( host().restartAgent( mode, &err ) ) << err;
      auto sm = qsfp();
      ASSERT_TRUE( sm );
      for ( int i = 0; i < 100 && sm->ctrlState() != QsfpCtrlState::operating; ++i ) host().runFor( 0.005 );
      ASSERT_EQ( sm->ctrlState(), QsfpCtrlState::operating );
      ASSERT_FALSE( host().startupComplete() );
      EXPECT_EQ( sm->relluReloadUnderway(), mode == 2 );
      host().runFor( 20.0 );
      EXPECT_TRUE( host().startupComplete() );
      EXPECT_FALSE( sm->relluReloadUnderway() );
      EXPECT_EQ( sm, qsfp() );
      EXPECT_EQ( sm->ctrlState(), QsfpCtrlState::operating );
      EXPECT_EQ( sm->resetCount(), 0u );
      sm = {}; // the controller goes with its host's event loop
      TearDown();
   }
}

// A module put in while the agent is down meets the new agent with nothing
// kept of it: it is brought up in full. Its CDRs, found off, are turned on
// after a normal restart, but left as they are while a hitless reload takes
// the slot over (the lane-rate write still follows the first interface).
TEST_F( QsfpRateSelect, CdrCorrectionIsLeftOutDuringAHitlessReload ) {
   for ( unsigned mode : { 1u, 2u } ) {
      SCOPED_TRACE( mode );
      startSlot( qsfpSlot( {} ) );
      linkModeIs( 1, bit( 14 ) );
      host().runFor( 5.0 );
      ASSERT_FALSE( qsfp()->relluReloadUnderway() );
      std::string err;
      ASSERT_TRUE( host().restartAgent( mode, &err, [ & ] {
         ASSERT_TRUE( host().insertModule( "Ethernet1", exampleDir + "qsfp28-100g-sr4-rate-select.hex", &err ) ) << err;
      } ) ) << err;
      ASSERT_EQ( lower( 98 ), 0x00 );
      auto sm = qsfp();
      ASSERT_TRUE( sm );
      EXPECT_EQ( sm->relluReloadUnderway(), mode == 2 );
      for ( int i = 0; i < 2000 && sm->ctrlState() != QsfpCtrlState::operating; ++i ) host().runFor( 0.005 );
      ASSERT_EQ( sm->ctrlState(), QsfpCtrlState::operating );
      // The bring-up decided while the reload was still under way.
      EXPECT_EQ( sm->relluReloadUnderway(), mode == 2 );
      auto const w = controlWrites();
      bool const corrected = std::find( w.begin(), w.end(), std::pair< unsigned, unsigned >{ 98, 0xFF } ) != w.end();
      EXPECT_EQ( corrected, mode == 1 );
      EXPECT_NE( std::find( w.begin(), w.end(), std::pair< unsigned, unsigned >{ 98, 0x00 } ), w.end() );
      EXPECT_EQ( lower( 98 ), 0x00 );
      EXPECT_EQ( sm->curRateSelectSpeed(), 1 );
      sm = {}; // the controller goes with its host's event loop
      TearDown();
   }
}

} // namespace
