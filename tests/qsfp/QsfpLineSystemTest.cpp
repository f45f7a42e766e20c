// QSFP line-system amplifiers through the host: identified as media type 14,
// their page 02h alternative thresholds read before the DOM thresholds, the
// booster and pre-amplifier transmitters set as the port's line-system
// configuration says, the stages' data-path states read by every poll and
// published with their change counts, and the laser temperatures with their
// thresholds in the port's line-system status.
#include "tests/qsfp/QsfpSlotTest.h"
#include "tests/host/AgentRoot.h"

#include "LineSystem/LineSystem.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "Xcvr/Sff8436.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"

#include <cmath>

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using VantrelHost::SlotKind;
using DP = Xcvr::DataPathState;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";
std::string const amplifier = exampleDir + "qsfp28-line-system-amplifier.hex";
std::string const sr4 = exampleDir + "qsfp28-100g-sr4.hex";

LineSystem::ControlPathConfig stage( bool enabled, bool txDisable ) {
   LineSystem::ControlPathConfig c;
   c.enabled = enabled;
   c.txDisable = txDisable;
   return c;
}

class QsfpLineSystem : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image ) {
      return startSlot( qsfpSlot( image ), "qsfp-ls" );
   }
   Vyr::Ptr< LineSystem::LineSystemStatusDir > lsStatusDir() { return agentRoot().lineSystemStatusDir(); }
   Vyr::Ptr< LineSystem::LineSystemStatus > lsStatus() {
      auto d = lsStatusDir();
      return d ? d->status( "Port1" ) : nullptr;
   }
   // The port's line-system configuration, created in the agent's directory
   // (the agent hands it to the controller).
   Vyr::Ptr< LineSystem::LineSystemCliConfig > lsConfig() {
      auto d = agentRoot().lineSystemCliConfigDir();
      EXPECT_TRUE( d );
      return Vyr::ptrCast< LineSystem::LineSystemCliConfig >(
         d->createEntity( "LineSystem::LineSystemCliConfig", "Port1" ) );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > ops() { return { accel().log().begin(), accel().log().end() }; }
   // Reads of byte 230, each with whether byte 127 was set to 0 just before.
   std::vector< bool > dataPathReads() {
      std::vector< bool > r;
      auto const o = ops();
      for ( std::size_t i = 0; i < o.size(); ++i ) {
         if ( o[ i ].write || o[ i ].offset != 230 || o[ i ].len != 1 ) continue;
         bool const selected = i > 0 && o[ i - 1 ].write && o[ i - 1 ].offset == 127 &&
                               o[ i - 1 ].data.size() == 1 && o[ i - 1 ].data[ 0 ] == 0;
         r.push_back( selected );
      }
      return r;
   }
};

TEST_F( QsfpLineSystem, AmplifierIsIdentifiedAndReadsPage02hBeforeTheDomThresholds ) {
   startWith( amplifier );
   bringUp();
   auto st = qstatus();
   EXPECT_EQ( st->mediaTypeCode(), Xcvr::qsfpMediaTypeLineSystem );
   EXPECT_EQ( st->mediaType(), "QSFP-LS" );
   EXPECT_EQ( st->vendorInfo().vendorPn.substr( 0, 11 ), "QSFP-LS-AMP" );
   // 127 <- 2, page 02h, 127 <- 0, then 127 <- 3 and the threshold block.
   auto const o = ops();
   std::size_t page2 = o.size(), page3 = o.size();
   for ( std::size_t i = 1; i + 1 < o.size(); ++i ) {
      bool const sel = o[ i - 1 ].write && o[ i - 1 ].offset == 127 && o[ i - 1 ].data.size() == 1;
      if ( !sel || o[ i ].write || o[ i ].offset != 128 ) continue;
      if ( o[ i - 1 ].data[ 0 ] == 2 && o[ i ].len == 128 && page2 == o.size() ) {
         page2 = i;
         EXPECT_TRUE( o[ i + 1 ].write && o[ i + 1 ].offset == 127 && o[ i + 1 ].data[ 0 ] == 0 );
      }
      if ( o[ i - 1 ].data[ 0 ] == 3 && o[ i ].len == 72 && page3 == o.size() ) page3 = i;
   }
   ASSERT_LT( page2, o.size() ) << "upper page 02h is read";
   ASSERT_LT( page3, o.size() );
   EXPECT_LT( page2, page3 );
   EXPECT_TRUE( st->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage02 ) );

   // The alternative thresholds: bias in mA, powers in dBm with the module's
   // exponent (10^1: +10 dB), temperature and voltage not given.
   auto const alt = st->altDomThreshold();
   EXPECT_NEAR( alt.txBias.highAlarm, 120.0, 1e-9 );
   EXPECT_NEAR( alt.txBias.highWarn, 110.0, 1e-9 );
   EXPECT_NEAR( alt.txBias.lowWarn, 20.0, 1e-9 );
   EXPECT_NEAR( alt.rxPower.highAlarm, 10.0 * std::log10( 5.0 ) + 10.0, 1e-6 );
   EXPECT_NEAR( alt.rxPower.lowAlarm, 10.0 * std::log10( 0.01 ) + 10.0, 1e-6 );
   EXPECT_NEAR( alt.txPower.highWarn, 10.0 * std::log10( 5.0 ) + 10.0, 1e-6 );
   EXPECT_NEAR( alt.txPower.lowWarn, 10.0, 1e-6 );
   EXPECT_TRUE( std::isinf( alt.temperature.highAlarm ) && alt.temperature.highAlarm < 0 );
   EXPECT_TRUE( std::isinf( alt.voltage.lowWarn ) && alt.voltage.lowWarn < 0 );
}

TEST_F( QsfpLineSystem, LaserTemperaturesAndTheirThresholdsReachThePortsLineSystemStatus ) {
   startWith( amplifier );
   // A third threshold group published before the module is read is kept.
   auto pre = lsStatusDir()->statusIs( "Port1" );
   auto th0 = pre->ampLaserTempThresholds();
   th0.aux3.highAlarm = 99.0;
   pre->ampLaserTempThresholdsIs( th0 );
   bringUp();
   host().runFor( 7.0 );
   auto ls = lsStatus();
   ASSERT_TRUE( ls ) << "kept under the port name Port1";
   EXPECT_DOUBLE_EQ( ls->ampLaserTemperature().aux1, 40.25 ) << "pre-amplifier";
   EXPECT_DOUBLE_EQ( ls->ampLaserTemperature().aux2, 45.5 ) << "booster";
   EXPECT_DOUBLE_EQ( ls->ampLaserTemperature().aux3, 0.0 );
   auto const th = ls->ampLaserTempThresholds();
   EXPECT_DOUBLE_EQ( th.aux1.highAlarm, 75.0 );
   EXPECT_DOUBLE_EQ( th.aux1.lowAlarm, -5.0 );
   EXPECT_DOUBLE_EQ( th.aux1.highWarn, 70.0 );
   EXPECT_DOUBLE_EQ( th.aux1.lowWarn, 0.0 );
   EXPECT_DOUBLE_EQ( th.aux2.highAlarm, 70.0 );
   EXPECT_DOUBLE_EQ( th.aux2.lowAlarm, 0.0 );
   EXPECT_DOUBLE_EQ( th.aux2.highWarn, 65.0 );
   EXPECT_DOUBLE_EQ( th.aux2.lowWarn, 5.0 );
   EXPECT_DOUBLE_EQ( th.aux3.highAlarm, 99.0 );
   EXPECT_FALSE( lsStatusDir()->status( "Ethernet1" ) );
}

// The stages' transmitters as the configuration says: bit 0 the booster,
// bit 1 the pre-amplifier; a stage not enabled is off, an enabled one
// follows its txDisable.
struct MapCase {
   char const * name;
   bool withConfig;
   LineSystem::ControlPathConfig booster, preAmp;
   std::uint8_t map;
   DP boosterState, preAmpState;
};

class QsfpLineSystemMap : public QsfpLineSystem, public ::testing::WithParamInterface< MapCase > {};

TEST_P( QsfpLineSystemMap, Byte86AndTheStagesFollowTheConfiguration ) {
   auto const & c = GetParam();
   startWith( amplifier );
   if ( c.withConfig ) {
      auto cfg = lsConfig();
      cfg->boosterIs( c.booster );
      cfg->preAmpIs( c.preAmp );
   }
   bringUp();
   host().runFor( 3.0 );
   EXPECT_EQ( qsfp()->laneEnabledMap(), c.map );
   EXPECT_EQ( module().txDisabled(), c.map );
   auto ls = lsStatus();
   ASSERT_TRUE( ls );
   EXPECT_EQ( ls->boosterState(), c.boosterState );
   EXPECT_EQ( ls->preAmpState(), c.preAmpState );
}

MapCase const mapCases[] = {
   { "NoConfiguration", false, {}, {}, 0x00, DP::dataPathActivated, DP::dataPathActivated },
   { "BoosterOffPreAmpOn", true, stage( false, false ), stage( true, false ),
     0x01, DP::dataPathDeactivated, DP::dataPathActivated },
   { "BothOnBothTxDisabled", true, stage( true, true ), stage( true, true ), 0x03,
     DP::dataPathDeactivated, DP::dataPathDeactivated },
   { "BothOn", true, stage( true, false ), stage( true, false ), 0x00,
     DP::dataPathActivated, DP::dataPathActivated },
   { "NeitherEnabled", true, stage( false, false ), stage( false, false ), 0x03,
     DP::dataPathDeactivated, DP::dataPathDeactivated },
};
INSTANTIATE_TEST_SUITE_P( Cases, QsfpLineSystemMap, ::testing::ValuesIn( mapCases ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

TEST_F( QsfpLineSystem, AConfigurationChangeInServiceWritesByte86AndCountsTheStateChange ) {
   startWith( amplifier );
   auto cfg = lsConfig();
   cfg->boosterIs( stage( false, false ) );
   cfg->preAmpIs( stage( true, false ) );
   bringUp();
   host().runFor( 3.0 );
   auto ls = lsStatus();
   ASSERT_TRUE( ls );
   ASSERT_EQ( ls->boosterState(), DP::dataPathDeactivated );
   auto const boosterChanges = ls->boosterStateChange().count;
   auto const preAmpChanges = ls->preAmpStateChange().count;
   // Steady polls: the same byte again counts nothing.
   host().runFor( 10.0 );
   EXPECT_EQ( ls->boosterStateChange().count, boosterChanges );
   EXPECT_EQ( ls->preAmpStateChange().count, preAmpChanges );

   module().writesClear();
   double const changed = host().now();
   cfg->boosterIs( stage( true, false ) );
   EXPECT_EQ( qsfp()->configuredLaneMap(), 0x00 );
   host().runFor( 3.0 );
   Pelin::Bytes byte86;
   for ( auto const & w : module().writes() ) {
      if ( w.page == 0 && w.offset == 86 ) byte86.push_back( w.value );
   }
   EXPECT_EQ( byte86, Pelin::Bytes{ 0x00 } );
   EXPECT_EQ( ls->boosterState(), DP::dataPathActivated );
   EXPECT_EQ( ls->boosterStateChange().count, boosterChanges + 1 );
   EXPECT_GT( ls->boosterStateChange().lastChange, changed );
   EXPECT_EQ( ls->preAmpStateChange().count, preAmpChanges );

   // The module reports its pre-amplifier initialising: published at the
   // next poll, the booster untouched.
   module().dataPathStatesHold( 0x42 );
   host().runFor( 2.5 );
   EXPECT_EQ( ls->preAmpState(), DP::dataPathInit );
   EXPECT_EQ( ls->boosterState(), DP::dataPathActivated );
   EXPECT_EQ( ls->preAmpStateChange().count, preAmpChanges + 1 );
}

TEST_F( QsfpLineSystem, EveryPollReadsByte230AfterSelectingPage00hAndPublishesIt ) {
   startWith( amplifier );
   bringUp();
   accel().clearLog();
   module().dataPathStatesHold( 0x41 );
   host().runFor( 13.0 );
   auto const reads = dataPathReads();
   std::size_t polls = 0, domReads = 0;
   for ( auto const & e : ops() ) {
      if ( !e.write && e.offset == 2 && e.len == 13 ) ++polls;
      if ( !e.write && e.offset == 22 && e.len == 36 ) ++domReads;
   }
   ASSERT_GE( polls, 5u );
   EXPECT_GE( domReads, 2u );
   EXPECT_EQ( reads.size(), polls ) << "one read of byte 230 per poll";
   for ( bool sel : reads ) EXPECT_TRUE( sel ) << "byte 127 <- 0 right before";
   auto ls = lsStatus();
   EXPECT_EQ( ls->boosterState(), DP::dataPathActivated ) << "code 4 in bits 7-4";
   EXPECT_EQ( ls->preAmpState(), DP::dataPathDeactivated ) << "code 1 in bits 3-0";
}

// The port's entry taken out after a steady stretch (with the directory's
// notifications on or off) is made again by the next poll, and one put in
// its place is the one the polls publish into.
struct EntryCase {
   char const * name;
   bool notifications;
   bool putBack;  // the test puts a fresh entry in itself
};

class QsfpLineSystemEntry : public QsfpLineSystem, public ::testing::WithParamInterface< EntryCase > {};

TEST_P( QsfpLineSystemEntry, TakenOutOrReplacedIsPublishedAgain ) {
   auto const & c = GetParam();
   startWith( amplifier );
   bringUp();
   module().dataPathStatesHold( 0x41 );
   host().runFor( 10.0 );
   auto const old = lsStatus();
   ASSERT_TRUE( old );
   ASSERT_EQ( old->boosterState(), DP::dataPathActivated );
   auto dir = lsStatusDir();
   dir->hasNotificationActiveIs( c.notifications );
   dir->statusDel( "Port1" );
   Vyr::Ptr< LineSystem::LineSystemStatus > fresh;
   if ( c.putBack ) fresh = dir->statusIs( "Port1" );
   dir->hasNotificationActiveIs( true );
   host().runFor( 7.0 );
   auto const now = lsStatus();
   ASSERT_TRUE( now );
   EXPECT_NE( now, old );
   if ( c.putBack ) {
      EXPECT_EQ( now, fresh );
   }
   EXPECT_EQ( now->boosterState(), DP::dataPathActivated );
   EXPECT_EQ( now->preAmpState(), DP::dataPathDeactivated );
   EXPECT_DOUBLE_EQ( now->ampLaserTemperature().aux1, 40.25 );
   // Later changes reach the entry in the directory alone.
   module().dataPathStatesHold( 0x42 );
   host().runFor( 2.5 );
   EXPECT_EQ( now->preAmpState(), DP::dataPathInit );
   EXPECT_EQ( old->preAmpState(), DP::dataPathDeactivated );
}

EntryCase const entryCases[] = {
   { "TakenOut", true, false },
   { "TakenOutUnheard", false, false },
   { "Replaced", true, true },
   { "ReplacedUnheard", false, true },
};
INSTANTIATE_TEST_SUITE_P( Cases, QsfpLineSystemEntry, ::testing::ValuesIn( entryCases ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

TEST_F( QsfpLineSystem, ConfigurationAttachedAgainOrDroppedAsTheAgentHandsItOver ) {
   startWith( amplifier );
   auto cfg = lsConfig();
   cfg->boosterIs( stage( true, true ) );
   cfg->preAmpIs( stage( true, true ) );
   bringUp();
   auto sm = qsfp();
   ASSERT_EQ( sm->lineSystemCliConfig(), cfg.ptr() );
   EXPECT_EQ( sm->laneEnabledMap(), 0x03 );
   module().writesClear();
   // The configuration already watched: nothing runs again.
   sm->lineSystemCliConfigIs( cfg );
   host().runFor( 3.0 );
   EXPECT_TRUE( module().writes().empty() || module().writes().back().offset != 86 );
   // Withdrawn: the reactor goes, the map waits for the next evaluation.
   agentRoot().lineSystemCliConfigDir()->entityDel( "Port1" );
   EXPECT_EQ( sm->lineSystemCliConfig(), nullptr );
   EXPECT_EQ( sm->configuredLaneMap(), 0x03 );
   host().runFor( 3.0 );
   EXPECT_EQ( sm->configuredLaneMap(), 0x00 ) << "no configuration: recomputed after the next poll";
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

TEST_F( QsfpLineSystem, AnOrdinaryModuleHasNoLineSystemReadsOrStatus ) {
   startWith( sr4 );
   auto cfg = lsConfig();
   cfg->boosterIs( stage( true, true ) );
   host().runFor( 12.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   auto const before = qsfp()->laneEnabledMap();
   cfg->preAmpIs( stage( true, true ) );
   EXPECT_EQ( qsfp()->laneEnabledMap(), before );
   host().runFor( 8.0 );
   EXPECT_TRUE( dataPathReads().empty() );
   EXPECT_FALSE( lsStatus() );
   EXPECT_EQ( module().txDisabled(), 0x00 ) << "the interface's lanes, not the line-system configuration";
}

} // namespace
