// What a CMIS module's monitors read as, through the host: each of the
// module's alarm and warning bits as its own event statistic, and a lane's
// Tx bias scaled by the multiplier the module advertises. (Beside
// CmisMonitorTest.cpp, whose object is already near the memory a build job
// is given.)
#include "HostFixture.h"

#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"

namespace VantrelTest {
namespace {

// A QSFP-DD cage with a 400G DR4, its monitors fixed at the image's values.
class CmisModuleMonitors : public HostTest {
 protected:
   void startSlot() {
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = VantrelHost::SlotKind::qsfpDd;
      s.lanes = 8;
      s.interfaces = 1;
      s.maxPowerW = 25;
      s.module = VantrelHost::ModuleDesc{ std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/qsfpdd-400g-dr4.hex" };
      sw.slots.push_back( s );
      start( sw );
   }
   Sim::CmisModule * module() {
      auto * hw = host().slotHardware( "Ethernet1" );
      return hw ? dynamic_cast< Sim::CmisModule * >( hw->module().ptr() ) : nullptr;
   }
   // In service: identified, taken to high power and configured.
   void bringUp() { host().runFor( 60 ); }
};

// Each bit of the module's byte 9 reaches its own event statistic, and no
// other: temperature high and low alarm and warning (bits 0-3), supply
// voltage high and low alarm and warning (bits 4-7).
TEST_F( CmisModuleMonitors, EachAlarmAndWarningBitOfTheModuleReachesItsOwnStatistic ) {
   startSlot();
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   using E = Xcvr::XcvrStatsEnt;
   struct Bit {
      char const * name;
      Zumb::ConditionStat ( *stat )( E const & );
   } const bits[] = {
      { "tempHiAlarm", []( E const & e ) { return e.tempHiAlarm(); } },
      { "tempLoAlarm", []( E const & e ) { return e.tempLoAlarm(); } },
      { "tempHiWarn", []( E const & e ) { return e.tempHiWarn(); } },
      { "tempLoWarn", []( E const & e ) { return e.tempLoWarn(); } },
      { "voltageHiAlarm", []( E const & e ) { return e.voltageHiAlarm(); } },
      { "voltageLoAlarm", []( E const & e ) { return e.voltageLoAlarm(); } },
      { "voltageHiWarn", []( E const & e ) { return e.voltageHiWarn(); } },
      { "voltageLoWarn", []( E const & e ) { return e.voltageLoWarn(); } },
   };
   for ( unsigned n = 0; n < 8; ++n ) {
      SCOPED_TRACE( bits[ n ].name );
      auto const ev = st->xcvrStatsEnt();
      ASSERT_TRUE( ev );
      std::uint32_t before[ 8 ];
      for ( unsigned k = 0; k < 8; ++k ) before[ k ] = bits[ k ].stat( *ev ).count;
      module()->raiseModuleFlag( 9, static_cast< std::uint8_t >( 1u << n ) );
      host().runFor( 1.1 );
      for ( unsigned k = 0; k < 8; ++k ) {
         EXPECT_EQ( bits[ k ].stat( *ev ).count, before[ k ] + ( k == n ? 1u : 0u ) ) << bits[ k ].name;
      }
      host().runFor( 3 );
      EXPECT_FALSE( bits[ n ].stat( *ev ).state ) << "latched: clear at the next poll";
   }
}

// The Tx bias of a lane is the module's count of 2 uA times the multiplier
// it advertises (page 01h byte 160 bits 4-3: x1, x2, x4).
class CmisTxBiasMultiplier : public CmisModuleMonitors, public ::testing::WithParamInterface< unsigned > {};

INSTANTIATE_TEST_SUITE_P( Codes, CmisTxBiasMultiplier, ::testing::Values( 0u, 1u, 2u ),
                          []( auto const & i ) { return "times" + std::to_string( 1u << i.param ); } );

TEST_P( CmisTxBiasMultiplier, TheLaneBiasIsScaledByTheAdvertisedMultiplier ) {
   unsigned const code = GetParam();
   startSlot();
   auto * m = module();
   ASSERT_TRUE( m );
   // Byte 160 set, page 01h's checksum (byte 255, over 130-254) kept right.
   std::uint8_t const old = m->peek( 0x50, 0, 0x01, 160 );
   auto const now = static_cast< std::uint8_t >( ( old & ~0x18u ) | code << 3 );
   m->poke( 0x50, 0, 0x01, 160, now );
   m->poke( 0x50, 0, 0x01, 255, static_cast< std::uint8_t >( m->peek( 0x50, 0, 0x01, 255 ) + now - old ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   for ( unsigned lane = 0; lane < 4; ++lane ) {
      auto const d = st->domInfo( static_cast< Xcvr::LaneId >( lane ) );
      ASSERT_TRUE( d ) << lane;
      unsigned const raw = m->peek( 0x50, 0, 0x11, static_cast< std::uint8_t >( 170 + 2 * lane ) ) << 8 |
                           m->peek( 0x50, 0, 0x11, static_cast< std::uint8_t >( 171 + 2 * lane ) );
      ASSERT_GT( raw, 0u ) << lane << ": a lit lane";
      EXPECT_NEAR( d->txBias, raw * 0.002 * ( 1u << code ), 1e-9 ) << lane;
   }
}

} // namespace
} // namespace VantrelTest
