// QSFP modules in service through the host: flags raised in the module reach
// the interfaces' fault status with their counts, fast polling through the
// clear read, the DOM values and thresholds (with fallbacks and overrides),
// enhanced DOM with its SNMP index, and performance monitoring.
#include "tests/qsfp/QsfpSlotTest.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;
using LF = Interface::LocalFaultStatus;
using TF = Interface::TxFaultStatus;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";
std::string const psm4 = exampleDir + "qsfp28-100g-psm4.hex";
std::string const dwdm2 = exampleDir + "qsfp28-100g-dwdm2-enhanced-dom.hex";

// Flag bytes of the lower page: 3 LOS (Rx bits 3-0), 4 Tx fault (bits 3-0).
constexpr std::uint8_t losByte = 3, faultByte = 4;

class QsfpMonitor : public QsfpSlotTest {
 protected:
   // One QSFP slot with interfaces sharing its four lanes evenly, each at the
   // given PHY speed (an Interface::EthSpeed value).
   VantrelHost::Host & startWith( std::string const & image, unsigned interfaces = 1,
                                  std::uint8_t speed = 10 ) {
      auto & h = startSlot( qsfpSlot( image, interfaces ) );
      for ( auto const & [ name, e ] : h.ethIntfStatusDir()->entities() ) {
         if ( auto st = Vyr::ptrCast< Interface::EthPhyIntfStatus >( e ) ) st->speedIs( speed );
      }
      return h;
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > eixs( std::string const & intf = "Ethernet1/1" ) {
      return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( intf ) );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > ops() {
      return { accel().log().begin(), accel().log().end() };
   }
   std::vector< double > statusReads() {
      std::vector< double > t;
      for ( auto const & e : ops() ) {
         if ( !e.write && e.offset == 2 && e.len == 13 ) t.push_back( e.time );
      }
      return t;
   }
   void swapTo( std::string const & image ) {
      ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
      host().runFor( 1.0 );
      std::string err;
      ASSERT_TRUE( host().insertModule( "Ethernet1", image, &err ) ) << err;
      // Bring-up, with the settle times of the transmitter-disable writes
      // made before the module is identified (1 s each).
      host().runFor( 15.0 );
      ASSERT_EQ( state(), QsfpCtrlState::operating );
   }
};

TEST_F( QsfpMonitor, TxFaultRaisedAndClearedReachesTheInterfaceWithItsCounts ) {
   startWith( sr4 );
   bringUp();
   auto x = eixs();
   ASSERT_TRUE( x );
   // The first poll settles both statuses from unknown: one change each.
   EXPECT_EQ( x->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( x->localFaultStatus(), LF::localFaultNotDetected );
   EXPECT_EQ( x->txFaultStatusChanges(), 1u );
   EXPECT_EQ( x->localFaultStatusChanges(), 1u );
   host().runFor( 10.0 );
   EXPECT_EQ( x->txFaultStatusChanges(), 1u ) << "a steady module changes nothing";

   module().conditionIs( faultByte, 0x02, true );  // lane 1
   double const raised = host().now();
   host().runFor( 2.5 );
   EXPECT_EQ( x->txFaultStatus(), TF::txFaultDetected );
   EXPECT_EQ( x->txFaultStatusChanges(), 2u );
   EXPECT_GT( x->txFaultStatusChangeTime(), raised );
   EXPECT_EQ( qsfp()->txFault(), 0x02 );
   EXPECT_EQ( qsfp()->txFaultEvents( 1 ).value_or( 0 ), 1u );
   EXPECT_EQ( qsfp()->txFaultEventsSinceInsertion( 1 ).value_or( 0 ), 1u );
   EXPECT_FALSE( qsfp()->txFaultEvents( 0 ) );
   // A fault that stays counts once.
   host().runFor( 10.0 );
   EXPECT_EQ( qsfp()->txFaultEvents( 1 ).value_or( 0 ), 1u );

   module().conditionIs( faultByte, 0x02, false );
   host().runFor( 5.0 );
   EXPECT_EQ( x->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( x->txFaultStatusChanges(), 3u );
   EXPECT_EQ( qsfp()->txFaultEvents( 1 ).value_or( 0 ), 2u );
   EXPECT_EQ( x->localFaultStatusChanges(), 1u );
}

// An interface's transceiver status put in anew after a steady stretch, with
// the directory's notifications on or off, is the one the next poll writes.
class QsfpMonitorReplacedIntfStatus : public QsfpMonitor, public ::testing::WithParamInterface< bool > {};

TEST_P( QsfpMonitorReplacedIntfStatus, IsWrittenByTheNextPoll ) {
   startWith( sr4 );
   bringUp();
   host().runFor( 10.0 );
   auto const old = eixs();
   ASSERT_TRUE( old );
   ASSERT_EQ( old->localFaultStatus(), LF::localFaultNotDetected );
   auto dir = host().intfXcvrStatusDir();
   dir->hasNotificationActiveIs( GetParam() );
   auto fresh = Vyr::make< Interface::EthIntfXcvrStatus >( "Ethernet1/1" );
   dir->entityIs( fresh );
   dir->hasNotificationActiveIs( true );
   ASSERT_EQ( eixs(), fresh );
   host().runFor( 2.5 );
   EXPECT_EQ( fresh->localFaultStatus(), LF::localFaultNotDetected );
   EXPECT_EQ( fresh->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( fresh->localFaultStatusChanges(), 1u );
   // The one taken out hears nothing more.
   module().conditionIs( losByte, 0x01, true );
   host().runFor( 2.5 );
   EXPECT_EQ( fresh->localFaultStatus(), LF::localFaultDetected );
   EXPECT_EQ( old->localFaultStatus(), LF::localFaultNotDetected );
}

INSTANTIATE_TEST_SUITE_P( Notifications, QsfpMonitorReplacedIntfStatus, ::testing::Bool(),
                          []( auto const & i ) { return std::string( i.param ? "On" : "Off" ); } );

TEST_F( QsfpMonitor, RxLosRaisesLocalFaultAndPollsThroughTheClearRead ) {
   startWith( sr4 );
   bringUp();
   auto x = eixs();
   accel().clearLog();
   module().conditionIs( losByte, 0x01, true );
   host().runFor( 2.5 );
   EXPECT_EQ( x->localFaultStatus(), LF::localFaultDetected );
   EXPECT_EQ( qsfp()->rxLosEvents( 0 ).value_or( 0 ), 1u );
   EXPECT_TRUE( qsfp()->fastPoll() );
   // Polled every second, each poll a clear read and, 0.301 s on, the read
   // that counts.
   accel().clearLog();
   host().runFor( 10.0 );
   auto t = statusReads();
   ASSERT_GE( t.size(), 12u );
   unsigned pairs = 0;
   for ( std::size_t i = 1; i < t.size(); ++i ) {
      double d = t[ i ] - t[ i - 1 ];
      bool clearToKept = std::abs( d - 0.301 ) < 0.02;
      EXPECT_TRUE( clearToKept || std::abs( d - 1.0 ) < 0.1 ) << "reads " << d << " s apart";
      if ( clearToKept ) ++pairs;
   }
   EXPECT_GE( pairs, 6u );
   module().conditionIs( losByte, 0x01, false );
   host().runFor( 3.0 );
   EXPECT_EQ( x->localFaultStatus(), LF::localFaultNotDetected );
   EXPECT_FALSE( qsfp()->fastPoll() );
   EXPECT_EQ( x->localFaultStatusChanges(), 3u );
}

TEST_F( QsfpMonitor, LatchedLossOfSignalGoneByTheSecondReadIsNotReported ) {
   startWith( sr4 );
   bringUp();
   // A lasting loss of signal on lane 0 turns fast polling on; a one-off on
   // lane 1 latched while the controller waits for its next poll is cleared
   // by that poll's clear read and never counted.
   module().conditionIs( losByte, 0x01, true );
   host().runFor( 2.5 );
   ASSERT_TRUE( qsfp()->fastPoll() );
   for ( int i = 0; i < 100 && state() != QsfpCtrlState::operating; ++i ) host().runFor( 0.01 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   module().latch( losByte, 0x02 );
   host().runFor( 3.0 );
   EXPECT_EQ( qsfp()->rxLosEvents( 1 ).value_or( 0 ), 0u );
   EXPECT_EQ( qsfp()->rxLos(), 0x01 );
}

struct MaskCase {
   unsigned interfaces;
   std::uint8_t speed;
   std::uint8_t faultLanes;           // lanes with Tx fault in the module
   std::vector< std::string > faulted;  // interfaces that must report it
};
std::ostream & operator<<( std::ostream & os, MaskCase const & c ) {
   return os << c.interfaces << " interfaces at speed " << unsigned( c.speed ) << ", lanes 0x" << std::hex
             << unsigned( c.faultLanes );
}

class QsfpLaneMask : public QsfpMonitor, public ::testing::WithParamInterface< MaskCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpLaneMask,
   ::testing::Values(
      // One four-lane interface: 40G/100G/200G widen to all lanes, 50G does not.
      MaskCase{ 1, 10, 0x08, { "Ethernet1/1" } }, MaskCase{ 1, 8, 0x04, { "Ethernet1/1" } },
      MaskCase{ 1, 11, 0x02, { "Ethernet1/1" } }, MaskCase{ 1, 9, 0x02, {} },
      MaskCase{ 1, 9, 0x01, { "Ethernet1/1" } },
      // Interfaces on lanes 0 and 2 only: 50G gives each its two lanes; 100G
      // widens lane 0's to all four; 200G keeps single lanes.
      MaskCase{ 2, 9, 0x02, { "Ethernet1/1" } }, MaskCase{ 2, 9, 0x08, { "Ethernet1/3" } },
      MaskCase{ 2, 10, 0x08, { "Ethernet1/1" } }, MaskCase{ 2, 11, 0x02, {} },
      // Four single-lane interfaces: each its own lane.
      MaskCase{ 4, 7, 0x04, { "Ethernet1/3" } }, MaskCase{ 4, 7, 0x09, { "Ethernet1/1", "Ethernet1/4" } } ) );

TEST_P( QsfpLaneMask, TxFaultReachesTheInterfacesOfItsLanes ) {
   auto const & c = GetParam();
   startWith( sr4, c.interfaces, c.speed );
   bringUp();
   module().conditionIs( faultByte, c.faultLanes, true );
   host().runFor( 3.0 );
   std::vector< std::string > faulted;
   for ( auto const & [ name, e ] : host().intfXcvrStatusDir()->entities() ) {
      auto x = Vyr::ptrCast< Interface::EthIntfXcvrStatus >( e );
      if ( x && x->txFaultStatus() == TF::txFaultDetected ) faulted.push_back( name );
   }
   EXPECT_EQ( faulted, c.faulted );
}

TEST_F( QsfpMonitor, DomFollowsTheModule ) {
   startWith( sr4 );
   bringUp();
   auto st = qstatus();
   EXPECT_TRUE( st->domNonzeroTxPower() );
   double const t0 = st->lastDomUpdateTime();
   EXPECT_GT( t0, 0.0 );
   std::set< double > temps, rx;
   for ( int i = 0; i < 6; ++i ) {
      host().runFor( 6.5 );
      temps.insert( st->temperature() );
      rx.insert( st->rxPower( 2 ).value_or( 0 ) );
      EXPECT_NEAR( st->temperature(), 34.5, 1.0 );
      EXPECT_NEAR( st->voltage(), 3.3, 0.05 );
   }
   EXPECT_GT( st->lastDomUpdateTime(), t0 + 30.0 );
   EXPECT_GT( temps.size(), 1u ) << "the module's values move and the status follows";
   EXPECT_GT( rx.size(), 1u );
   // Removal forgets the power seen.
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.2 );
   EXPECT_FALSE( st->domNonzeroTxPower() );
}

// Every monitor of the block (bytes 22-57) is published from its own bytes,
// in its unit: after a poll the status holds what the module's bytes held
// as they were read, each lane's last word too.
TEST_F( QsfpMonitor, EveryMonitorIsPublishedFromItsOwnBytes ) {
   startWith( sr4 );
   bringUp();
   host().runFor( 10.0 );
   auto st = qstatus();
   ASSERT_TRUE( st );
   auto word = [ this ]( unsigned offset ) {
      auto const byte = [ this ]( unsigned o ) { return module().peek( 0x50, 0, 0, static_cast< std::uint8_t >( o ) ); };
      return static_cast< std::uint16_t >( ( byte( offset ) << 8 ) | byte( offset + 1 ) );
   };
   EXPECT_DOUBLE_EQ( st->temperature(), static_cast< std::int16_t >( word( 22 ) ) / 256.0 );
   EXPECT_DOUBLE_EQ( st->voltage(), word( 26 ) * 0.0001 );
   struct Lanes {
      char const * what;
      unsigned first;  // the lane 0 word
      double unit;
      double ( *published )( Xcvr::QsfpNewStatus const &, Xcvr::LaneId );
   };
   using S = Xcvr::QsfpNewStatus const &;
   for ( auto const & m :
         { Lanes{ "rxPower", 34, 0.0001, []( S s, Xcvr::LaneId l ) { return s.rxPower( l ).value_or( -1 ); } },
           Lanes{ "txBias", 42, 0.002, []( S s, Xcvr::LaneId l ) { return s.txBias( l ).value_or( -1 ); } },
           Lanes{ "txPower", 50, 0.0001, []( S s, Xcvr::LaneId l ) { return s.txPower( l ).value_or( -1 ); } } } ) {
      for ( Xcvr::LaneId lane = 0; lane < 4; ++lane ) {
         double const expected = word( m.first + 2 * lane ) * m.unit;
         EXPECT_GT( expected, 0.0 ) << m.what << " " << unsigned( lane ) << ": the image measures every lane";
         EXPECT_DOUBLE_EQ( m.published( *st, lane ), expected ) << m.what << " lane " << unsigned( lane );
      }
   }
}

TEST_F( QsfpMonitor, ThresholdsOfPage3Published ) {
   startWith( sr4 );
   bringUp();
   auto st = qstatus();
   auto const & d = st->domThreshold();
   EXPECT_DOUBLE_EQ( d.temperature.highAlarm, 75.0 );
   EXPECT_DOUBLE_EQ( d.temperature.lowAlarm, -5.0 );
   EXPECT_NEAR( d.voltage.highAlarm, 3.63, 1e-9 );
   EXPECT_NEAR( d.txBias.highAlarm, 12.0, 1e-9 );
   EXPECT_GT( d.rxPower.highAlarm, d.rxPower.highWarn );
   EXPECT_GT( d.rxPower.lowWarn, d.rxPower.lowAlarm );
   EXPECT_EQ( st->detectedDomThresholdData(), st->domThresholdRegisterData() );
   EXPECT_EQ( st->detectedDomThresholdData().size(), 72u );
   EXPECT_FALSE( st->domThresholdOverridden() );
   EXPECT_GT( st->lastDomThresholdsUpdateTime(), 0.0 );
}

double dBmToMw( double dBm ) { return std::pow( 10.0, dBm / 10.0 ); }

TEST_F( QsfpMonitor, OverrideSwitchAppliesTheLastMatchingEntryAndOffRestoresTheModule ) {
   startWith( sr4 );
   bringUp();
   auto st = qstatus();
   auto const own = st->domThreshold();
   auto xgc = host().xgc();
   auto a = xgc->domThresholdOverrideIs( "a" );
   a->vendorPnIs( "Q28-100G-SR4" );
   a->rxPowerIs( { 1.0, -10.0, 0.0, -9.0 } );
   a->txPowerIs( { 2.0, -8.0, 1.0, -7.0 } );
   auto b = xgc->domThresholdOverrideIs( "b" );
   b->vendorNameIs( "VANTREL" );
   b->rxPowerIs( { 3.0, -12.0, 2.0, -11.0 } );
   b->txPowerIs( { 4.0, -6.0, 3.0, -5.0 } );
   auto z = xgc->domThresholdOverrideIs( "z" );
   z->vendorPnIs( "SOMETHING ELSE" );
   z->rxPowerIs( { 9.0, 9.0, 9.0, 9.0 } );
   xgc->domThresholdOverrideEnabledIs( true );
   host().runFor( 2.5 );
   EXPECT_TRUE( st->domThresholdOverridden() );
   auto const & d = st->domThreshold();
   EXPECT_NEAR( d.rxPower.highAlarm, dBmToMw( 3.0 ), 1e-4 );
   EXPECT_NEAR( d.rxPower.lowWarn, dBmToMw( -11.0 ), 1e-4 );
   EXPECT_NEAR( d.txPower.lowAlarm, dBmToMw( -6.0 ), 1e-4 );
   EXPECT_EQ( d.temperature, own.temperature ) << "only power thresholds are overridden";
   xgc->domThresholdOverrideEnabledIs( false );
   host().runFor( 2.5 );
   EXPECT_FALSE( st->domThresholdOverridden() );
   EXPECT_EQ( st->domThreshold(), own );
}

// A new module that no entry matches keeps its own thresholds and is not
// reported overridden, though the module before it was.
TEST_F( QsfpMonitor, NewModuleNoOverrideMatchesIsNotOverridden ) {
   startWith( sr4 );
   auto xgc = host().xgc();
   auto a = xgc->domThresholdOverrideIs( "a" );
   a->vendorPnIs( "Q28-100G-SR4" );
   a->rxPowerIs( { 1.0, -10.0, 0.0, -9.0 } );
   xgc->domThresholdOverrideEnabledIs( true );
   bringUp();
   auto st = qstatus();
   ASSERT_TRUE( st->domThresholdOverridden() );
   swapTo( psm4 );
   EXPECT_EQ( st->vendorInfo().vendorPn, "Q28-100G-PSM4   " );
   EXPECT_FALSE( st->domThresholdOverridden() );
   EXPECT_EQ( st->domThresholdRegisterData(), st->detectedDomThresholdData() );
}

TEST_F( QsfpMonitor, EnhancedDomModuleIsReadPublishedAndPolledEverySecond ) {
   startWith( dwdm2 );
   bringUp();
   auto st = qstatus();
   ASSERT_TRUE( st->isEnhancedDomSupported() );
   EXPECT_EQ( st->mediaTypeCode(), 106u );
   EXPECT_TRUE( st->enhancedDomValuesAvailable() );
   // The parameter-configuration read masks the 24 flags and resets the
   // counters, on page 20h, before page 00h is selected again.
   auto log = ops();
   auto cfg = std::find_if( log.begin(), log.end(), []( auto const & e ) {
      return !e.write && e.offset == 200 && e.len == 48;
   } );
   ASSERT_NE( cfg, log.end() );
   std::vector< std::pair< std::uint32_t, std::uint8_t > > writes;
   for ( auto it = cfg + 1; it != log.end() && it->write && writes.size() < 14; ++it ) {
      writes.push_back( { it->offset, it->data.empty() ? 0 : it->data[ 0 ] } );
   }
   std::vector< std::pair< std::uint32_t, std::uint8_t > > want;
   for ( std::uint32_t o = 140; o <= 151; ++o ) want.push_back( { o, 0xFF } );
   want.push_back( { 250, 0x80 } );
   want.push_back( { 127, 0x00 } );
   EXPECT_EQ( writes, want );

   auto i1 = st->enhancedDomInfo( 1 );
   ASSERT_TRUE( i1 );
   EXPECT_EQ( i1->paramType, 19u );
   EXPECT_NEAR( i1->value, 3e-5, 1e-12 );
   EXPECT_NEAR( i1->highAlarm, 1e-4, 1e-12 );
   EXPECT_FALSE( st->enhancedDomInfo( 9 ) );

   accel().clearLog();
   host().runFor( 10.0 );
   auto t = statusReads();
   ASSERT_GE( t.size(), 8u );
   for ( std::size_t i = 1; i < t.size(); ++i ) EXPECT_NEAR( t[ i ] - t[ i - 1 ], 1.0, 0.1 );
   EXPECT_GT( st->lastEnhancedDomUpdateTime(), host().now() - 1.5 );
}

// Every configured parameter of a known kind has its own key: the
// module-wide uncorrected-BER count no longer takes lane 0's key 4.
TEST_F( QsfpMonitor, SnmpIndexIsUniqueAndBelongsToTheModuleInTheSlot ) {
   startWith( dwdm2 );
   bringUp();
   auto st = qstatus();
   Vyr::BlockMap< std::uint32_t, std::uint8_t > want = { { 2, 6 }, { 3, 5 }, { 4, 7 }, { 27, 8 } };
   EXPECT_EQ( st->enhancedDomMappingMap(), want );
   std::set< std::uint8_t > params;
   for ( auto const & [ k, p ] : st->enhancedDomMappingMap() ) params.insert( p );
   EXPECT_EQ( params.size(), st->enhancedDomMappingMap().size() );
   swapTo( sr4 );
   EXPECT_TRUE( st->enhancedDomMappingMap().empty() );
   EXPECT_FALSE( st->enhancedDomInfo( 1 ) );
   EXPECT_FALSE( st->enhancedDomValuesAvailable() );
}

TEST_F( QsfpMonitor, PerformanceMonitoringFoldsValuesAndClosesPeriods ) {
   startWith( dwdm2 );
   host().xgc()->performanceMonitoringPeriodIs( 10 );
   qstatus()->performanceMonitoringEnabledIs( true );
   bringUp();
   auto st = qstatus();
   host().runFor( 3.0 );
   auto pm = st->performanceMonitoring();
   ASSERT_TRUE( pm.running.valid );
   auto const * mn = pm.running.parameter( "preFECBERMin" );
   ASSERT_TRUE( mn );
   EXPECT_NEAR( mn->value, 3e-5, 1e-12 );
   auto const * mx = pm.running.parameter( "preFECBERMax" );
   ASSERT_TRUE( mx );
   EXPECT_NEAR( mx->value, 3e-5, 1e-12 );
   auto const * avg = pm.running.parameter( "preFECBERAvg" );
   ASSERT_TRUE( avg );
   EXPECT_NEAR( avg->value, 3e-5, 1e-12 );
   // 6e-5 is above the warning (5e-5) and below the alarm (1e-4).
   auto const * warn = pm.running.parameter( "preFECBERHighWarnExceeded" );
   ASSERT_TRUE( warn );
   EXPECT_GE( warn->value, 2.0 );
   EXPECT_EQ( pm.running.parameter( "preFECBERHighAlarmExceeded" )->value, 0.0 );
   EXPECT_EQ( pm.running.parameter( "tempAlarmExceeded" )->value, 0.0 );
   ASSERT_TRUE( pm.running.parameter( "uncorrectedBERHighAlarmExceeded" ) );
   EXPECT_EQ( pm.running.parameter( "uncorrectedBERHighAlarmExceeded" )->value, 0.0 ) << "v = 0 counts nothing";
   double const start = pm.running.startTime;
   host().runFor( 12.0 );
   pm = st->performanceMonitoring();
   EXPECT_GT( pm.running.startTime, start );
   EXPECT_GE( pm.completed.parameter( "preFECBERHighWarnExceeded" )->value, 5.0 );
   EXPECT_DOUBLE_EQ( pm.completed.updateTime, pm.running.startTime );
}

// With fast polling the period closes (and the module's counters reset) in
// the read that counts, not in the clear read whose values are dropped.
TEST_F( QsfpMonitor, PeriodRolloverRidesOnTheKeptRead ) {
   startWith( dwdm2 );
   host().xgc()->performanceMonitoringPeriodIs( 0 );
   qstatus()->performanceMonitoringEnabledIs( true );
   bringUp();
   module().conditionIs( losByte, 0x01, true );
   host().runFor( 2.5 );
   ASSERT_TRUE( qsfp()->fastPoll() );
   accel().clearLog();
   host().runFor( 6.0 );
   auto log = ops();
   auto reads = statusReads();
   ASSERT_GE( reads.size(), 6u );
   unsigned resets = 0;
   for ( auto const & e : log ) {
      if ( !( e.write && e.offset == 250 ) ) continue;
      ++resets;
      // The status read of the same transaction came 0.301 s after a clear read.
      auto it = std::find_if( reads.rbegin(), reads.rend(), [ & ]( double t ) { return t <= e.time; } );
      ASSERT_NE( it, reads.rend() );
      auto prev = std::next( it );
      if ( prev == reads.rend() ) continue;  // the log began within this poll
      EXPECT_NEAR( *it - *prev, 0.301, 0.02 ) << "counter reset at " << e.time << " rode on a clear read";
   }
   EXPECT_GE( resets, 4u );
}

// The threshold counts of performance monitoring, value by value: a bit
// error ratio at or above its high alarm threshold counts as an alarm, at
// or above its high warning threshold (and below the alarm) as a warning; a
// module temperature at or above the high alarm or at or below the low
// alarm counts as an alarm, else at or beyond a warning threshold as a
// warning. Equal counts as beyond. Each case holds one value in the module
// and watches which count rises while it is folded in.
//
// The module: pre-FEC BER threshold-count parameter 5 (page 20h byte 160)
// against set 1 of page 21h (high alarm 1e-4, high warning 5e-5); the
// uncorrected one, parameter 6 (byte 162), against set 2 (1e-8, 1e-9);
// temperature thresholds edited to 75, 70, 10 and 5 C. BER words are
// mantissa (bits 10-0) times ten to the exponent (bits 15-11) minus 24.
struct PmCountCase {
   char const * name;
   std::uint8_t preFec[ 2 ], uncorrected[ 2 ];  // page 20h words of parameters 5 and 6
   std::int16_t temperature;                    // in 1/256 C
   char const * counts;                         // the count that rises, or ""
   bool zeroSet1 = false;                       // threshold set 1 all zero
};
std::ostream & operator<<( std::ostream & os, PmCountCase const & c ) { return os << c.name; }

constexpr std::int16_t degrees( int c ) { return static_cast< std::int16_t >( c * 256 ); }

class QsfpPmCounts : public QsfpMonitor, public ::testing::WithParamInterface< PmCountCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpPmCounts,
   ::testing::Values(
      PmCountCase{ "preFecBelowWarning", { 0x89, 0xF3 }, {}, degrees( 40 ), "" },
      PmCountCase{ "preFecAtWarning", { 0x89, 0xF4 }, {}, degrees( 40 ), "preFECBERHighWarnExceeded" },
      PmCountCase{ "preFecBelowAlarm", { 0x90, 0x63 }, {}, degrees( 40 ), "preFECBERHighWarnExceeded" },
      PmCountCase{ "preFecAtAlarm", { 0x90, 0x64 }, {}, degrees( 40 ), "preFECBERHighAlarmExceeded" },
      PmCountCase{ "preFecAboveAlarm", { 0x90, 0x65 }, {}, degrees( 40 ), "preFECBERHighAlarmExceeded" },
      // A reading of 0 counts nothing, even against thresholds of 0.
      PmCountCase{ "preFecZeroAgainstZeroThresholds", {}, {}, degrees( 40 ), "", true },
      PmCountCase{ "uncorrectedBelowWarning", {}, { 0x68, 0x63 }, degrees( 40 ), "" },
      PmCountCase{ "uncorrectedAtWarning", {}, { 0x68, 0x64 }, degrees( 40 ), "uncorrectedBERHighWarnExceeded" },
      PmCountCase{ "uncorrectedBelowAlarm", {}, { 0x70, 0x63 }, degrees( 40 ), "uncorrectedBERHighWarnExceeded" },
      PmCountCase{ "uncorrectedAtAlarm", {}, { 0x70, 0x64 }, degrees( 40 ), "uncorrectedBERHighAlarmExceeded" },
      PmCountCase{ "uncorrectedAboveAlarm", {}, { 0x70, 0x65 }, degrees( 40 ), "uncorrectedBERHighAlarmExceeded" },
      PmCountCase{ "tempBelowHighWarning", {}, {}, degrees( 70 ) - 1, "" },
      PmCountCase{ "tempAtHighWarning", {}, {}, degrees( 70 ), "tempWarnExceeded" },
      PmCountCase{ "tempBelowHighAlarm", {}, {}, degrees( 75 ) - 1, "tempWarnExceeded" },
      PmCountCase{ "tempAtHighAlarm", {}, {}, degrees( 75 ), "tempAlarmExceeded" },
      PmCountCase{ "tempAboveHighAlarm", {}, {}, degrees( 75 ) + 1, "tempAlarmExceeded" },
      PmCountCase{ "tempAboveLowWarning", {}, {}, degrees( 10 ) + 1, "" },
      PmCountCase{ "tempAtLowWarning", {}, {}, degrees( 10 ), "tempWarnExceeded" },
      PmCountCase{ "tempAboveLowAlarm", {}, {}, degrees( 5 ) + 1, "tempWarnExceeded" },
      PmCountCase{ "tempAtLowAlarm", {}, {}, degrees( 5 ), "tempAlarmExceeded" },
      PmCountCase{ "tempBelowLowAlarm", {}, {}, degrees( 5 ) - 1, "tempAlarmExceeded" } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

TEST_P( QsfpPmCounts, EqualToAThresholdCountsAsBeyondIt ) {
   auto const & c = GetParam();
   auto img = loadImage( dwdm2 );
   // Temperature 0 in the image: the simulated module leaves the live value
   // where the test puts it.
   img.lowerMutable()[ 22 ] = 0;
   img.lowerMutable()[ 23 ] = 0;
   auto & p3 = img.pageMutable( 0, 3 );
   std::int16_t const limits[] = { degrees( 75 ), degrees( 5 ), degrees( 70 ), degrees( 10 ) };
   for ( unsigned i = 0; i < 4; ++i ) {
      p3[ 2 * i ] = static_cast< std::uint8_t >( static_cast< std::uint16_t >( limits[ i ] ) >> 8 );
      p3[ 2 * i + 1 ] = static_cast< std::uint8_t >( limits[ i ] );
   }
   if ( c.zeroSet1 ) {
      auto & p21 = img.pageMutable( 0, 0x21 );
      for ( unsigned i = 0; i < 8; ++i ) p21[ i ] = 0;
   }
   startWith( writeImage( img, std::string( "pm-count-" ) + c.name + ".hex" ) );
   host().xgc()->performanceMonitoringPeriodIs( 3600 );
   qstatus()->performanceMonitoringEnabledIs( true );
   auto & m = module();
   auto put = [ &m ]( std::uint8_t page, std::uint8_t offset, std::uint8_t hi, std::uint8_t lo ) {
      m.poke( 0x50, 0, page, offset, hi );
      m.poke( 0x50, 0, page, static_cast< std::uint8_t >( offset + 1 ), lo );
   };
   put( 0x20, 160, c.preFec[ 0 ], c.preFec[ 1 ] );
   put( 0x20, 162, c.uncorrected[ 0 ], c.uncorrected[ 1 ] );
   auto const t = static_cast< std::uint16_t >( c.temperature );
   put( 0, 22, static_cast< std::uint8_t >( t >> 8 ), static_cast< std::uint8_t >( t ) );
   bringUp();
   auto st = qstatus();
   ASSERT_EQ( st->domThreshold().temperature.highAlarm, 75.0 );
   ASSERT_EQ( st->domThreshold().temperature.lowWarn, 10.0 );
   // Settled on the values, then counted over a few fold-ins.
   host().runFor( 2.5 );
   char const * const names[] = { "preFECBERHighAlarmExceeded", "preFECBERHighWarnExceeded",
                                  "uncorrectedBERHighAlarmExceeded", "uncorrectedBERHighWarnExceeded",
                                  "tempAlarmExceeded", "tempWarnExceeded" };
   auto counts = [ & ] {
      std::map< std::string, double > out;
      auto const pm = st->performanceMonitoring();
      for ( auto const * n : names ) {
         auto const * p = pm.running.parameter( n );
         out[ n ] = p ? p->value : 0.0;
      }
      return out;
   };
   auto const before = counts();
   host().runFor( 3.0 );
   auto const after = counts();
   for ( auto const * n : names ) {
      double const rose = after.at( n ) - before.at( n );
      if ( std::string( n ) == c.counts ) {
         EXPECT_GE( rose, 2.0 ) << n;
      } else {
         EXPECT_EQ( rose, 0.0 ) << n;
      }
   }
}

} // namespace

namespace {

// A module that left its transmit high alarm unprogrammed gets the first
// matching fallback entry's value there, and only there; what was detected
// stays as read.
TEST_F( QsfpMonitor, UnprogrammedPowerThresholdTakesTheFirstMatchingFallback ) {
   startWith( sr4 );
   auto fallback = agentRoot().domFallbackThresholdDir();
   ASSERT_TRUE( fallback );
   auto dir = const_cast< Xcvr::DomThresholdOverrideDir * >( fallback.ptr() );
   auto add = [ & ]( std::string const & name, std::string const & pn, double txHighAlarm ) {
      auto o = Vyr::make< Xcvr::DomThresholdOverride >( name );
      o->vendorPnIs( pn );
      o->txPowerIs( { txHighAlarm, -20.0, txHighAlarm - 1, -19.0 } );
      o->rxPowerIs( { 5.0, -20.0, 4.0, -19.0 } );
      dir->entityIs( o );
   };
   add( "a-other", "NOT THIS ONE", 7.0 );
   add( "b-first", "Q28-100G", 5.0 );
   add( "c-second", "Q28-100G-SR4", 6.0 );
   // Transmit power high alarm (page 03h bytes 192-193) unprogrammed.
   module().poke( 0x50, 0, 3, 192, 0 );
   module().poke( 0x50, 0, 3, 193, 0 );
   bringUp();
   auto st = qstatus();
   Xcvr::Sff8436DomThresholdContents detected( st->detectedDomThresholdData() );
   Xcvr::Sff8436DomThresholdContents inForce( st->domThresholdRegisterData() );
   EXPECT_EQ( detected.txPowerHighAlarm(), 0u );
   EXPECT_EQ( inForce.txPowerHighAlarm(), Xcvr::decibelTo16BitDomValue( 5.0 ) );
   EXPECT_EQ( inForce.txPowerHighWarn(), detected.txPowerHighWarn() );
   EXPECT_EQ( inForce.rxPowerHighAlarm(), detected.rxPowerHighAlarm() );
   EXPECT_FALSE( st->domThresholdOverridden() );
}

} // namespace

namespace {

struct RepairCase {
   char const * vendor;
   char const * pn;
   std::uint8_t compliance;  // byte 131: 0x02 40GBASE-LR4, 0x04 40GBASE-SR4
   bool repaired;
};
std::ostream & operator<<( std::ostream & os, RepairCase const & c ) { return os << c.vendor << "/" << c.pn; }

class QsfpThresholdRepair : public QsfpMonitor, public ::testing::WithParamInterface< RepairCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpThresholdRepair,
   ::testing::Values( RepairCase{ "Torlex Networks ", "QSFP-40G-OMNI   ", 0x02, true },
                      RepairCase{ "Torlex Networks ", "QSFP-40G-OMNX   ", 0x02, false },
                      RepairCase{ "Torlex Networks ", "QSFP-40G-OMNI   ", 0x04, false },
                      RepairCase{ "Torlex Network  ", "QSFP-40G-OMNI   ", 0x02, false } ) );

// The mis-programmed 40G module gets its eight power thresholds repaired in
// what is detected; any other module keeps what it holds.
TEST_P( QsfpThresholdRepair, MisprogrammedModuleIsRepaired ) {
   auto const & c = GetParam();
   startWith( sr4 );
   auto & m = module();
   auto put = [ & ]( unsigned off, std::string const & text ) {
      for ( std::size_t i = 0; i < text.size(); ++i ) {
         m.poke( 0x50, 0, 0, static_cast< std::uint8_t >( off + i ), static_cast< std::uint8_t >( text[ i ] ) );
      }
   };
   put( 148, c.vendor );
   put( 168, c.pn );
   m.poke( 0x50, 0, 0, 131, c.compliance );
   unsigned sum = 0;
   for ( unsigned off = 128; off < 191; ++off ) sum += m.peek( 0x50, 0, 0, static_cast< std::uint8_t >( off ) );
   m.poke( 0x50, 0, 0, 191, static_cast< std::uint8_t >( sum ) );
   Pelin::Bytes asRead;
   for ( unsigned off = 128; off < 200; ++off ) asRead.push_back( m.peek( 0x50, 0, 3, static_cast< std::uint8_t >( off ) ) );
   bringUp();
   auto st = qstatus();
   ASSERT_EQ( st->vendorInfo().vendorPn, c.pn );
   auto const & detected = st->detectedDomThresholdData();
   if ( !c.repaired ) {
      EXPECT_EQ( detected, asRead );
      return;
   }
   Xcvr::Sff8436DomThresholdContents t( detected );
   EXPECT_EQ( t.txPowerHighWarn(), Xcvr::decibelTo16BitDomValue( 4.3 ) );
   EXPECT_EQ( t.txPowerLowWarn(), Xcvr::decibelTo16BitDomValue( -7.0 ) );
   EXPECT_EQ( t.txPowerHighAlarm(), Xcvr::decibelTo16BitDomValue( 8.17 ) );
   EXPECT_EQ( t.txPowerLowAlarm(), Xcvr::decibelTo16BitDomValue( -11.0 ) );
   EXPECT_EQ( t.rxPowerHighWarn(), Xcvr::decibelTo16BitDomValue( 7.3 ) );
   EXPECT_EQ( t.rxPowerLowWarn(), Xcvr::decibelTo16BitDomValue( -13.7 ) );
   EXPECT_EQ( t.rxPowerHighAlarm(), Xcvr::decibelTo16BitDomValue( 8.17 ) );
   EXPECT_EQ( t.rxPowerLowAlarm(), Xcvr::decibelTo16BitDomValue( -17.7 ) );
   // Temperature and the rest as read.
   EXPECT_TRUE( std::equal( detected.begin(), detected.begin() + 48, asRead.begin() ) );
   EXPECT_EQ( st->domThresholdRegisterData(), detected );
}

} // namespace

namespace {

// After the poll that finds a flag the masks of bytes 100-101 are written to
// follow it; after the poll that finds it gone, written back.
TEST_F( QsfpMonitor, InterruptMasksFollowTheFlags ) {
   startWith( sr4, 4, 7 );
   bringUp();
   auto maskWrites = [ & ] {
      std::vector< Pelin::Bytes > w;
      for ( auto const & e : ops() ) {
         if ( e.write && e.offset == 100 ) w.push_back( e.data );
      }
      return w;
   };
   accel().clearLog();
   host().runFor( 6.0 );
   EXPECT_TRUE( maskWrites().empty() ) << "flags and masks agree";
   module().conditionIs( losByte, 0x04, true );  // lane 2
   module().conditionIs( faultByte, 0x01, true );
   host().runFor( 2.5 );
   EXPECT_EQ( qsfp()->rxLosIntMask(), 0x04 );
   EXPECT_EQ( qsfp()->txFaultIntMask(), 0x01 );
   EXPECT_EQ( maskWrites(), std::vector< Pelin::Bytes >{ Pelin::Bytes( { 0xF4, 0x01 } ) } );
   EXPECT_EQ( module().peek( 0x50, 0, 0, 100 ), 0xF4 );
   module().conditionIs( losByte, 0x04, false );
   module().conditionIs( faultByte, 0x01, false );
   host().runFor( 4.0 );
   auto w = maskWrites();
   ASSERT_EQ( w.size(), 2u );
   EXPECT_EQ( w.back(), Pelin::Bytes( { 0xF0, 0x00 } ) );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
}

} // namespace

namespace {

// A module that offers pages 20h/21h but is not of a kind polled fast: its
// thresholds and parameter configuration are read at bring-up, its counters
// are not reset, and it is polled every two seconds.
TEST_F( QsfpMonitor, EnhancedDomPagesOfAnotherMediaTypeAreReadButNotPolledFast ) {
   startWith( sr4 );
   auto & m = module();
   m.poke( 0x50, 0, 0, 195, static_cast< std::uint8_t >( m.peek( 0x50, 0, 0, 195 ) | 0x01 ) );
   unsigned sum = 0;
   for ( unsigned off = 192; off < 223; ++off ) sum += m.peek( 0x50, 0, 0, static_cast< std::uint8_t >( off ) );
   m.poke( 0x50, 0, 0, 223, static_cast< std::uint8_t >( sum ) );
   m.poke( 0x50, 0, 0x20, 200, 0x10 );  // parameter 1: threshold set 1, type 19
   m.poke( 0x50, 0, 0x20, 201, 19 );
   bringUp();
   auto st = qstatus();
   ASSERT_TRUE( st->isEnhancedDomSupported() );
   EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaTypeOther );
   EXPECT_TRUE( st->enhancedDomValuesAvailable() );
   ASSERT_TRUE( st->enhancedDomInfo( 1 ) );
   EXPECT_EQ( st->enhancedDomInfo( 1 )->paramType, 19u );
   auto log = ops();
   EXPECT_TRUE( std::any_of( log.begin(), log.end(),
                             []( auto const & e ) { return !e.write && e.offset == 200 && e.len == 48; } ) );
   EXPECT_TRUE( std::none_of( log.begin(), log.end(), []( auto const & e ) { return e.write && e.offset == 250; } ) );
   accel().clearLog();
   host().runFor( 10.0 );
   auto t = statusReads();
   ASSERT_GE( t.size(), 4u );
   for ( std::size_t i = 1; i < t.size(); ++i ) EXPECT_NEAR( t[ i ] - t[ i - 1 ], 2.0, 0.1 );
}

} // namespace
