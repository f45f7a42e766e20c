// The QSFP bring-up control writes as the module sees them: the interrupt
// masks of the lower page and of page 03h, the masks of the last operating
// period written back after a reset (a new module starts afresh), the signal
// tuning written at port enable and once more in operation, then once per
// change, a hitless reload that keeps the rate select and CDR setting the
// module already runs with, and what any take-over after a restart writes.
#include "tests/qsfp/QsfpSlotTest.h"

#include "CaseName.h"

#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436Control.h"
#include "sim/QsfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <map>
#include <set>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";

// Flag bytes of the lower page: 3 LOS (Rx bits 3-0), 4 Tx fault (bits 3-0).
constexpr std::uint8_t losByte = 3, faultByte = 4;

class QsfpControlWrites : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image ) {
      return startSlot( qsfpSlot( image ) );
   }
   // The bytes of every write that began at the offset of the page, each
   // write as one byte string, in bus order.
   std::vector< Pelin::Bytes > writesAt( std::uint8_t page, std::uint8_t offset ) {
      std::vector< Pelin::Bytes > out;
      auto const & w = module().writes();
      for ( std::size_t i = 0; i < w.size(); ++i ) {
         if ( w[ i ].page != page || w[ i ].offset != offset ) continue;
         Pelin::Bytes b;
         for ( std::size_t j = i; j < w.size() && j < i + w[ i ].len; ++j ) b.push_back( w[ j ].value );
         out.push_back( b );
      }
      return out;
   }
   // Writes of page 03h bytes 234-239 (the tuning controls), as (offset,
   // value) in bus order, and how many.
   std::vector< std::pair< unsigned, unsigned > > tuningWrites() {
      std::vector< std::pair< unsigned, unsigned > > out;
      for ( auto const & w : module().writes() ) {
         if ( w.page == 3 && w.offset >= 234 && w.offset <= 239 ) out.emplace_back( w.offset, w.value );
      }
      return out;
   }
   std::size_t tuningWriteCount() { return tuningWrites().size(); }
   // The first half of w written twice over: the same controls, twice.
   static std::vector< std::pair< unsigned, unsigned > > twice( std::vector< std::pair< unsigned, unsigned > > w ) {
      w.resize( w.size() / 2 );
      auto const once = w;
      w.insert( w.end(), once.begin(), once.end() );
      return w;
   }
   // The first interface's link mode, its PHY able to run 100G (14).
   void linkModeIs( Interface::EthLinkMode mode ) {
      auto cfg = intfConfig();
      auto st = phyStatus();
      ASSERT_TRUE( cfg && st );
      cfg->linkModeLocalIs( mode );
      st->phyLinkModeCapabilitiesIs( std::uint64_t( 1 ) << 14 );
   }
   // Five failed polls in a row: the fifth resets the module.
   void resetThroughFailedPolls() {
      auto const before = qsfp()->resetCount();
      accel().failNext( 5 );
      host().runFor( 12.0 );
      ASSERT_EQ( qsfp()->resetCount(), before + 1 );
      bringUp( 12.0 );
   }
};

// ---------------------------------------------------------------- the masks

// SFF-8636 layout: byte 100 Tx LOS bits 7-4 / Rx LOS bits 3-0, 101 Tx fault
// bits 3-0, 103-104 temperature and supply voltage bits 7-4; page 03h
// 242-245 a nibble a lane of high alarm, low alarm, high and low warning.
TEST( QsfpAlarmMaskContents, LanesAndAlarmsWhereTheStandardPutsThem ) {
   Xcvr::Sff8436AlarmMaskContents m;
   m.txLosAlarmsMaskIs( { 0x0F } );
   m.tempAlarmsMaskIs( 0xF0 );
   m.vccAlarmsMaskIs( 0xF0 );
   EXPECT_EQ( m.bytes(), ( Pelin::Bytes{ 0xF0, 0x00, 0x00, 0xF0, 0xF0 } ) );
   m.rxLosAlarmsMaskIs( { 0x05 } );
   m.txFaultAlarmsMaskIs( { 0x02 } );
   EXPECT_EQ( m.bytes(), ( Pelin::Bytes{ 0xF5, 0x02, 0x00, 0xF0, 0xF0 } ) );
   Xcvr::Sff8436AlarmMaskContents const back( m.bytes() );
   EXPECT_EQ( back.rxLosAlarmsMask().lanes, 0x05 );
   EXPECT_EQ( back.txFaultAlarmsMask().lanes, 0x02 );
   EXPECT_EQ( back.txLosAlarmsMask().lanes, 0x0F );
   // A short image reads as unmasked.
   EXPECT_EQ( Xcvr::Sff8436AlarmMaskContents( Pelin::Bytes{ 0x03 } ).bytes(),
              ( Pelin::Bytes{ 0x03, 0, 0, 0, 0 } ) );

   Xcvr::Sff8436Page03AlarmMaskContents p;
   p.rxPwrAlarmsMaskIs( { 0x0F } );
   p.txBiasAlarmsMaskIs( { 0x0F } );
   EXPECT_EQ( p.bytes(), ( Pelin::Bytes{ 0xCC, 0xCC, 0xCC, 0xCC } ) );
   // Lane 0 in the high nibble of the first byte; warnings left as they are.
   Xcvr::Sff8436Page03AlarmMaskContents q( Pelin::Bytes{ 0x33, 0x33, 0x00, 0x00 } );
   q.rxPwrAlarmsMaskIs( { 0x09 } );
   q.txBiasAlarmsMaskIs( { 0x02 } );
   EXPECT_EQ( q.bytes(), ( Pelin::Bytes{ 0xF3, 0x3F, 0x0C, 0x00 } ) );
   EXPECT_EQ( q.rxPwrAlarmsMask().lanes, 0x09 );
   EXPECT_EQ( q.txBiasAlarmsMask().lanes, 0x02 );
}

// A new module: bytes 100-104 in one block, then page 03h 242-245 between
// the page selects, the receive power and transmit bias alarms masked and
// their warnings not.
TEST_F( QsfpControlWrites, NewModuleGetsTheInitialMasks ) {
   startWith( sr4 );
   bringUp();
   EXPECT_EQ( writesAt( 0, 100 ), ( std::vector< Pelin::Bytes >{ { 0xF0, 0x00, 0x00, 0xF0, 0xF0 } } ) );
   EXPECT_EQ( writesAt( 3, 242 ), ( std::vector< Pelin::Bytes >{ { 0xCC, 0xCC, 0xCC, 0xCC } } ) );
   auto const & w = module().writes();
   auto at = std::find_if( w.begin(), w.end(), []( auto const & e ) { return e.page == 3 && e.offset == 242; } );
   ASSERT_NE( at, w.end() );
   ASSERT_NE( at, w.begin() );
   EXPECT_EQ( ( at - 1 )->offset, 127 );
   EXPECT_EQ( ( at - 1 )->value, 3 );
   ASSERT_LT( at + 4, w.end() );
   EXPECT_EQ( ( at + 4 )->offset, 127 );
   EXPECT_EQ( ( at + 4 )->value, 0 );
   EXPECT_EQ( module().peek( 0x50, 0, 3, 245 ), 0xCC );
   EXPECT_EQ( qsfp()->rxLosIntMask(), 0x00 );
   EXPECT_EQ( qsfp()->txFaultIntMask(), 0x00 );
   // The transmitters stay off through the bring-up (initial write, port
   // disable, port enable); operation writes the map of the interfaces.
   EXPECT_EQ( writesAt( 0, 86 ), ( std::vector< Pelin::Bytes >{ { 0x0F }, { 0x0F }, { 0x0F }, { 0x00 } } ) );
   // The port enable carries the tuning, ending with the page select back to
   // 0; the write in operation is byte 86 alone.
   auto last = std::find_if( w.rbegin(), w.rend(), []( auto const & e ) { return e.offset == 86; } );
   ASSERT_NE( last, w.rend() );
   ASSERT_LT( last + 2, w.rend() );
   EXPECT_EQ( ( last + 1 )->offset, 86 );
   EXPECT_EQ( ( last + 1 )->value, 0x0F );
   EXPECT_EQ( ( last + 2 )->offset, 127 );
   EXPECT_EQ( ( last + 2 )->value, 0 );
}

// What a failed bring-up write leads to: the initial write is passed over,
// a failed port disable continues on the read-only road (identified, not
// configured, monitored; its polls then return it to operating), the other
// writes reset the module.
struct FailedWriteCase {
   char const * name;
   QsfpCtrlState before;  // the state whose transaction is the last to pass
   unsigned pass;         // transactions that pass from when it is seen
   QsfpCtrlState failing, next, end;
   unsigned resets;
   bool configured;
};
class QsfpFailedWrite : public QsfpControlWrites, public ::testing::WithParamInterface< FailedWriteCase > {};

TEST_P( QsfpFailedWrite, OutcomeOfTheState ) {
   auto const & c = GetParam();
   startWith( sr4 );
   // A write of byte 86 parks the state in the transmitter-disable machine
   // while it runs.
   auto effective = [ this ] {
      auto const & tx = qsfp()->qsfpTxDisableCtrlSm();
      if ( state() == QsfpCtrlState::doWriteEnableExtension && tx ) {
         return tx->savedCtrlState();
      }
      return state();
   };
   // The write goes on the bus right after the transaction of the state
   // before it (started at once, or once a timer fires): the write fails.
   ASSERT_TRUE( runUntil( [ & ] { return effective() == c.before; }, 12.0 ) ) << toString( state() );
   host().slotAccess( "Ethernet1" )->failNext( 1, c.pass );
   ASSERT_TRUE( runUntil( [ & ] { return effective() == c.next; }, 3.0 ) )
      << "after the failed write of " << toString( c.failing ) << ": " << toString( effective() );
   EXPECT_EQ( host().slotAccess( "Ethernet1" )->failNextCount(), 0u );
   host().runFor( 15.0 );
   EXPECT_EQ( state(), c.end ) << toString( state() );
   EXPECT_EQ( qsfp()->resetCount(), c.resets );
   // The bring-up's masks: written unless the module went the read-only road.
   bool const masked = std::any_of( module().writes().begin(), module().writes().end(),
                                    []( auto const & w ) { return w.offset == 100 && w.len == 5; } );
   EXPECT_EQ( masked, c.configured );
   auto st = Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-SR4    " );
}

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpFailedWrite,
   ::testing::Values(
      FailedWriteCase{ "initial state", QsfpCtrlState::warmup, 1, QsfpCtrlState::writingInitialState,
                       QsfpCtrlState::warmupToo, QsfpCtrlState::operating, 0, true },
      FailedWriteCase{ "port disable", QsfpCtrlState::warmupToo, 1, QsfpCtrlState::writingPortDisable,
                       QsfpCtrlState::readingEeprom, QsfpCtrlState::operating, 0, false },
      FailedWriteCase{ "page 03h masks", QsfpCtrlState::writingConfiguration, 1,
                       QsfpCtrlState::writingPage3Configuration, QsfpCtrlState::reset,
                       QsfpCtrlState::operating, 1, true },
      FailedWriteCase{ "port enable", QsfpCtrlState::writingRateSelectAndCdrControl, 0,
                       QsfpCtrlState::writingPortEnable, QsfpCtrlState::reset,
                       QsfpCtrlState::operating, 1, true } ),
   VantrelTest::caseName< FailedWriteCase > );

// The masks set in operation are written back by the bring-up after a
// reset: flags that persist through it are not unmasked and masked again.
TEST_F( QsfpControlWrites, MasksOfTheLastOperatingPeriodComeBackAfterAReset ) {
   startWith( sr4 );
   bringUp();
   module().conditionIs( losByte, 0x05, true );  // lanes 0 and 2
   module().conditionIs( faultByte, 0x02, true );
   host().runFor( 2.5 );
   ASSERT_EQ( qsfp()->rxLosIntMask(), 0x05 );
   EXPECT_EQ( qsfp()->alarmMasking()->data(), ( Pelin::Bytes{ 0xF5, 0x02, 0x00, 0xF0, 0xF0 } ) );
   module().writesClear();
   resetThroughFailedPolls();
   // The reset returned the module's masks to its own; the bring-up wrote
   // the controller's image, and operation had nothing to change.
   EXPECT_EQ( writesAt( 0, 100 ), ( std::vector< Pelin::Bytes >{ { 0xF5, 0x02, 0x00, 0xF0, 0xF0 } } ) );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 100 ), 0xF5 );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 101 ), 0x02 );
   EXPECT_EQ( qsfp()->rxLosIntMask(), 0x05 );
   EXPECT_EQ( qsfp()->txFaultIntMask(), 0x02 );
   // The flags clear: unmasked in operation, and the image follows.
   module().conditionIs( losByte, 0x05, false );
   module().conditionIs( faultByte, 0x02, false );
   host().runFor( 4.5 );
   EXPECT_EQ( writesAt( 0, 100 ).back(), ( Pelin::Bytes{ 0xF0, 0x00 } ) );
   EXPECT_EQ( qsfp()->alarmMasking()->data(), ( Pelin::Bytes{ 0xF0, 0x00, 0x00, 0xF0, 0xF0 } ) );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

// The masks belong to the module: the next one inserted starts from the
// initial masks.
TEST_F( QsfpControlWrites, NextModuleStartsFromTheInitialMasks ) {
   startWith( sr4 );
   bringUp();
   module().conditionIs( losByte, 0x08, true );
   host().runFor( 2.5 );
   ASSERT_EQ( qsfp()->rxLosIntMask(), 0x08 );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 1.0 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", sr4, &err ) ) << err;
   bringUp();
   EXPECT_EQ( writesAt( 0, 100 ), ( std::vector< Pelin::Bytes >{ { 0xF0, 0x00, 0x00, 0xF0, 0xF0 } } ) );
   EXPECT_EQ( qsfp()->rxLosIntMask(), 0x00 );
   host().runFor( 6.0 );
   EXPECT_EQ( writesAt( 0, 100 ).size(), 1u );
}

// ---------------------------------------------------------------- tuning once

// The port enable of the bring-up carries the tuning, and the first pass in
// operation writes the controls once more (the bring-up write is not
// recorded), after insertion and after a reset, also when a tuning
// exception matched at bring-up; then nothing until a source changes.
struct OnceCase {
   char const * name;
   char const * overrideFile;  // tuning-exception override, or none
   std::uint8_t reg234, reg238;
};
class QsfpTuningOnce : public QsfpControlWrites, public ::testing::WithParamInterface< OnceCase > {};

TEST_P( QsfpTuningOnce, OneWritePerChange ) {
   auto const & c = GetParam();
   startWith( exampleDir + "qsfp28-100g-sr4-tuning.hex" );
   if ( *c.overrideFile ) host().xgc()->tuningExceptionOverrideSrcIs( c.overrideFile );
   bringUp();
   host().runFor( 10.0 );
   EXPECT_EQ( tuningWriteCount(), 12u );
   EXPECT_EQ( tuningWrites(), twice( tuningWrites() ) );
   EXPECT_EQ( module().peek( 0x50, 0, 3, 234 ), c.reg234 );
   EXPECT_EQ( module().peek( 0x50, 0, 3, 238 ), c.reg238 );
   module().writesClear();
   resetThroughFailedPolls();
   host().runFor( 10.0 );
   EXPECT_EQ( tuningWriteCount(), 12u );
   EXPECT_EQ( module().peek( 0x50, 0, 3, 234 ), c.reg234 );
   module().writesClear();
   host().runFor( 10.0 );
   EXPECT_EQ( tuningWriteCount(), 0u );
   // A change is written once.
   auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
   Xcvr::LaneTuningParameter lane0;
   lane0.txInputEqualization = Xcvr::TuningValue::of( 7 );
   cli->slotTuningParamsIs( 0, lane0 );
   module().writesClear();
   qsfp()->xcvrConfigCliIs( cli );
   host().runFor( 10.0 );
   EXPECT_EQ( tuningWriteCount(), 6u );
   EXPECT_EQ( module().peek( 0x50, 0, 3, 234 ) >> 4, 7 );
}

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTuningOnce,
                          ::testing::Values( OnceCase{ "module defaults", "", 0x12, 0x10 },
                                             OnceCase{ "exception matched at bring-up", "override-all.csv", 0x33,
                                                       0x11 } ),
                          VantrelTest::caseName< OnceCase > );

// ---------------------------------------------------------------- hitless

// A hitless reload takes over a module that runs at the lane rate wanted:
// the rate select and CDR state read back is kept (no write of 87-88 or 98,
// not even the CDR correction of a 100G optic with its CDRs off), and the
// port enable writes the transmitter map read back, not 0x0F.
struct HitlessCase {
   char const * name;
   Interface::EthLinkMode mode;
   Xcvr::SerdesSpeed speed;
   std::uint8_t byte98;
};
class QsfpHitlessRateSelect : public QsfpControlWrites, public ::testing::WithParamInterface< HitlessCase > {};

TEST_P( QsfpHitlessRateSelect, ReloadKeepsTheModulesSetting ) {
   auto const & c = GetParam();
   startWith( exampleDir + "qsfp28-100g-sr4-rate-select.hex" );
   linkModeIs( c.mode );
   bringUp();
   host().runFor( 4.0 );
   ASSERT_EQ( qsfp()->curRateSelectSpeed(), c.speed );
   ASSERT_EQ( module().peek( 0x50, 0, 0, 98 ), c.byte98 );
   ASSERT_EQ( module().txDisabled(), 0x00 );
   module().writesClear();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   linkModeIs( c.mode );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   EXPECT_EQ( qsfp()->curRateSelectSpeed(), c.speed );
   for ( std::uint8_t off : { 87, 88, 98 } ) {
      EXPECT_TRUE( writesAt( 0, off ).empty() ) << "byte " << unsigned( off ) << " written";
   }
   EXPECT_EQ( module().peek( 0x50, 0, 0, 98 ), c.byte98 );
   auto const port = writesAt( 0, 86 );
   ASSERT_FALSE( port.empty() );
   for ( auto const & b : port ) EXPECT_EQ( b, Pelin::Bytes{ 0x00 } );
   EXPECT_EQ( qsfp()->laneEnabledMap(), 0x00 );
}

// What a take-over after a restart (normal or hitless) writes to a module
// in service, and nothing else: byte 86 with the map read back from it; the
// tuning controls once, on the first pass in operation, with the values
// the module already holds; the interrupt masks when the flags taken over
// differ from the controller's masks; rate select and CDR control only when
// the module's bytes no longer decode to the lane rate wanted (here they
// were lost while the agent was down). Page selects (byte 127) come with
// the page 03h accesses.
struct TakeOverCase {
   char const * name;
   unsigned mode;     // start-up mode of the restart
   bool rateLost;     // bytes 87, 88 and 98 cleared while the agent is down
   bool losLane0;     // receive LOS on lane 0 across the restart
};
class QsfpTakeOverWrites : public QsfpControlWrites, public ::testing::WithParamInterface< TakeOverCase > {};

TEST_P( QsfpTakeOverWrites, OnlyWhatTheTakeOverNames ) {
   auto const & c = GetParam();
   startWith( exampleDir + "qsfp28-100g-sr4-rate-select.hex" );
   linkModeIs( 14 );  // forced 100G: lane rate 2, CDRs on
   bringUp();
   host().runFor( 4.0 );
   if ( c.losLane0 ) {
      module().conditionIs( losByte, 0x01, true );
      host().runFor( 3.0 );
      ASSERT_EQ( qsfp()->rxLosIntMask(), 0x01 );
   }
   auto & m = module();
   std::map< unsigned, std::uint8_t > held;  // the module's bytes before the restart
   for ( unsigned off : { 86, 87, 88, 98, 100, 101 } ) held[ off ] = m.peek( 0x50, 0, 0, static_cast< std::uint8_t >( off ) );
   for ( unsigned off = 234; off <= 239; ++off ) held[ off ] = m.peek( 0x50, 0, 3, static_cast< std::uint8_t >( off ) );
   ASSERT_EQ( held[ 98 ], 0xFF );
   m.writesClear();
   std::string err;
   ASSERT_TRUE( host().restartAgent( c.mode, &err, [ & ] {
      if ( !c.rateLost ) return;
      for ( std::uint8_t off : { 87, 88, 98 } ) module().poke( 0x50, 0, 0, off, 0 );
   } ) ) << err;
   linkModeIs( 14 );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
   std::map< unsigned, Pelin::Bytes > written;  // by page 03h offset or lower byte
   std::vector< unsigned > tuningOrder;
   for ( auto const & w : module().writes() ) {
      if ( w.offset == 127 ) {
         EXPECT_TRUE( w.value == 0 || w.value == 3 ) << "page select " << unsigned( w.value );
         continue;
      }
      written[ w.offset ].push_back( w.value );
      if ( w.page == 3 ) tuningOrder.push_back( w.offset );
      EXPECT_EQ( w.page == 3, w.offset >= 234 && w.offset <= 239 ) << "byte " << unsigned( w.offset );
   }
   std::set< unsigned > want = { 86, 234, 235, 236, 237, 238, 239 };
   if ( c.rateLost ) want.insert( { 87, 88, 98 } );
   if ( c.losLane0 ) want.insert( { 100, 101 } );
   std::set< unsigned > got;
   for ( auto const & [ off, values ] : written ) got.insert( off );
   EXPECT_EQ( got, want );
   for ( auto const & [ off, values ] : written ) {
      SCOPED_TRACE( off );
      ASSERT_EQ( values.size(), 1u ) << "written more than once";
      if ( off == 100 ) {
         EXPECT_EQ( values[ 0 ], 0xF1 );  // transmit LOS masked on all lanes, receive LOS on lane 0
      } else if ( off == 101 ) {
         EXPECT_EQ( values[ 0 ], 0x00 );
      } else {
         EXPECT_EQ( values[ 0 ], held[ off ] );  // the map, rate and tuning the module ran with
      }
   }
   EXPECT_EQ( tuningOrder, ( std::vector< unsigned >{ 234, 235, 236, 237, 238, 239 } ) );
}

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpTakeOverWrites,
                          ::testing::Values( TakeOverCase{ "restart", 1, false, false },
                                             TakeOverCase{ "restart, rate lost", 1, true, false },
                                             TakeOverCase{ "restart, LOS on lane 0", 1, false, true },
                                             TakeOverCase{ "hitless", 2, false, false },
                                             TakeOverCase{ "hitless, rate lost", 2, true, false },
                                             TakeOverCase{ "hitless, LOS on lane 0", 2, false, true } ),
                          VantrelTest::caseName< TakeOverCase > );

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpHitlessRateSelect,
                          ::testing::Values( HitlessCase{ "forced 100G, lane rate 2, CDRs on", 14, 2, 0xFF },
                                             HitlessCase{ "auto-negotiation, lane rate 1, CDRs off", 1, 1, 0x00 } ),
                          VantrelTest::caseName< HitlessCase > );

} // namespace
