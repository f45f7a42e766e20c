// Transmitter configuration of a CMIS module in the simulated switch: the
// transmitter-disable register follows the data-path power the controller
// recorded and the command-line map, and the output power waits for a laser
// that is still tuning.
#include "QuietMonitor.h"
#include "CaseName.h"
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/OsfpControllerSm.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;

std::string image( char const * name ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + name;
}

// A byte written to the module, with the page it went to (0x100: lower memory).
struct PageWrite {
   unsigned page;
   unsigned offset;
   unsigned value;
   bool operator==( PageWrite const & ) const = default;
};
std::ostream & operator<<( std::ostream & os, PageWrite const & w ) {
   return os << std::hex << "page " << w.page << " byte " << std::dec << w.offset << " = 0x"
             << std::hex << w.value << std::dec;
}

class CmisTxConfig : public HostTest {
 protected:
   Moduvar::ModuvarAgentSm & agentRoot() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
   }
   void insert( K kind, char const * file ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", kind ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 25;
      sw.slots.back().module = VantrelHost::ModuleDesc{ image( file ) };
      start( sw );
      host().runFor( 20 );
      ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
      ASSERT_TRUE( ctrl );
      ASSERT_TRUE( ctrl->writeShadow() );
      clearBus();
   }
   Sim::CmisModule & module() {
      return dynamic_cast< Sim::CmisModule & >( *host().slotHardware( "Ethernet1" )->module() );
   }
   std::uint8_t moduleByte( std::uint8_t page, std::uint8_t offset ) {
      return module().peek( 0x50, 0, page, offset );
   }
   // Forgets what went over the bus; the page the module has selected is
   // where the next writes without a select go.
   void clearBus() {
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
      pageAtClear = moduleByte( 0, 127 );
   }
   // Byte writes since the last clearBus, page selects followed.
   std::vector< PageWrite > writes() {
      std::vector< PageWrite > out;
      unsigned page = pageAtClear;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( !e.write || e.data.empty() ) continue;
            if ( e.offset == 127 ) {
               page = e.data[ 0 ];
               continue;
            }
            if ( e.offset == 126 ) continue;
            for ( std::size_t i = 0; i < e.data.size(); ++i ) {
               unsigned const off = e.offset + static_cast< unsigned >( i );
               out.push_back( { off < 128 ? 0x100u : page, off, e.data[ i ] } );
            }
         }
      }
      return out;
   }
   std::vector< PageWrite > writesTo( unsigned page, unsigned offset ) {
      std::vector< PageWrite > out;
      for ( auto const & w : writes() ) {
         if ( w.page == page && w.offset == offset ) out.push_back( w );
      }
      return out;
   }
   void run( std::initializer_list< Op > ops ) {
      // As the monitor queues them: a transmitter pass clears the flag that
      // owed it.
      for ( auto op : ops ) {
         if ( op == Op::txOutputDisableChange ) ctrl->pendingTxConfigEventIs( false );
         ctrl->operIs( op, true );
      }
      ctrl->maybeTriggerEvent();
      host().runFor( 2 );
   }
   bool txConfigRunning() const {
      return ctrl->activeSm() && ctrl->activeSm()->type() == Moduvar::OsfpOperSmType::txConfigSm;
   }

   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl;
   // The controller goes before the host and its event loop do.
   void TearDown() override {
      ctrl = nullptr;
      HostTest::TearDown();
   }
   unsigned pageAtClear = 0;
};

// The wanted value is computed afresh from the powered data paths and the
// command-line map: it disables and enables again.
struct TxDisableCase {
   char const * name;
   std::uint8_t dataPathPwr;
   std::uint8_t cliMap;
   std::uint8_t expected;
};
void PrintTo( TxDisableCase const & c, std::ostream * os ) { *os << c.name; }

class CmisTxDisable : public CmisTxConfig, public ::testing::WithParamInterface< TxDisableCase > {};

TEST_P( CmisTxDisable, TheCommandLineMapAndThePoweredDataPathsReachByte130 ) {
   auto const & c = GetParam();
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->writeShadow()->dataPathPwrIs( c.dataPathPwr );
   ctrl->writeShadow()->txDisableIs( 0xAA );  // whatever was written before
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( c.cliMap );
   ctrl->laneDisableMapIs( 0xFF );
   run( { Op::txOutputDisableChange } );
   EXPECT_EQ( writesTo( 0x10, 130 ), ( std::vector< PageWrite >{ { 0x10, 130, c.expected } } ) );
   EXPECT_EQ( moduleByte( 0x10, 130 ), c.expected );
   EXPECT_EQ( ctrl->writeShadow()->txDisable(), c.expected );
   // The lanes whose data path is up are no longer owed a disable.
   EXPECT_EQ( ctrl->laneDisableMap(), std::uint8_t( 0xFF & ~std::uint8_t( ~c.dataPathPwr ) ) );
   EXPECT_FALSE( txConfigRunning() );
   EXPECT_FALSE( ctrl->cmisSmbusTraceEnable() );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisTxDisable,
   ::testing::Values( TxDisableCase{ "AllPoweredNothingDisabled", 0xFF, 0x00, 0x00 },
                      TxDisableCase{ "CommandLineLanesOnly", 0xFF, 0x05, 0x05 },
                      // Every host lane of a 400ZR module carries its one media lane.
                      TxDisableCase{ "NoDataPathPoweredDisablesTheMediaLane", 0x00, 0x00, 0x01 },
                      TxDisableCase{ "BothSources", 0x0F, 0x80, 0x81 } ),
   caseName< TxDisableCase > );

TEST_F( CmisTxConfig, NothingIsWrittenWhenTheShadowAlreadyHoldsTheValue ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->writeShadow()->dataPathPwrIs( 0xFF );
   ctrl->writeShadow()->txDisableIs( 0x05 );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x05 );
   ctrl->laneDisableMapIs( 0x03 );
   run( { Op::txOutputDisableChange } );
   EXPECT_TRUE( writesTo( 0x10, 130 ).empty() );
   EXPECT_EQ( ctrl->laneDisableMap(), 0x03 );  // no host lane is down
   EXPECT_FALSE( txConfigRunning() );
}

// With the wanted value already in the shadow nothing is written, and the
// lanes whose data path is down are still no longer owed a disable; the
// other lanes' bits stay.
struct SettledCase {
   char const * name;
   std::uint8_t dataPathPwr;
   std::uint8_t shadowTxDisable;  // already the wanted value
   std::uint8_t cliMap;
   std::uint8_t laneDisableMap;
   std::uint8_t laneDisableMapAfter;
};
void PrintTo( SettledCase const & c, std::ostream * os ) { *os << c.name; }

class CmisTxDisableSettled : public CmisTxConfig,
                             public ::testing::WithParamInterface< SettledCase > {};

TEST_P( CmisTxDisableSettled, NothingToWriteStillClearsTheLanesThatAreDown ) {
   auto const & c = GetParam();
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->writeShadow()->dataPathPwrIs( c.dataPathPwr );
   ctrl->writeShadow()->txDisableIs( c.shadowTxDisable );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( c.cliMap );
   ctrl->laneDisableMapIs( c.laneDisableMap );
   run( { Op::txOutputDisableChange } );
   EXPECT_TRUE( writesTo( 0x10, 130 ).empty() );
   EXPECT_EQ( ctrl->writeShadow()->txDisable(), c.shadowTxDisable );
   EXPECT_EQ( ctrl->laneDisableMap(), c.laneDisableMapAfter );
   EXPECT_FALSE( txConfigRunning() );
}

// Every host lane of a 400ZR module carries its one media lane.
INSTANTIATE_TEST_SUITE_P(
   Cases, CmisTxDisableSettled,
   ::testing::Values( SettledCase{ "HostLanes4To7Down", 0x0F, 0x01, 0x00, 0xFF, 0x0F },
                      SettledCase{ "EveryLaneDownAndTheCommandLine", 0x00, 0x81, 0x80, 0xA5, 0x00 },
                      SettledCase{ "HostLane0Down", 0xFE, 0x05, 0x04, 0x03, 0x02 } ),
   caseName< SettledCase > );

// A host lane the lane mapping does not carry (the mapping of a fragmented
// application covers only its own lanes) feeds no media lane: its powered-down
// data path disables no transmitter.
TEST_F( CmisTxConfig, AHostLaneOutsideTheLaneMappingDisablesNoMediaLane ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   auto const mapping = ctrl->mapping();
   ASSERT_TRUE( mapping );
   ASSERT_TRUE( Xcvr::LaneMapping::populateLaneMapping( *mapping, 4, 1 ) );
   ctrl->writeShadow()->txDisableIs( 0xAA );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x00 );
   ctrl->writeShadow()->dataPathPwrIs( 0x0F );  // host lanes 4-7 down, not mapped
   run( { Op::txOutputDisableChange } );
   EXPECT_EQ( writesTo( 0x10, 130 ), ( std::vector< PageWrite >{ { 0x10, 130, 0x00 } } ) );
   ctrl->writeShadow()->dataPathPwrIs( 0x0E );  // host lane 0 down, mapped to media lane 0
   clearBus();
   run( { Op::txOutputDisableChange } );
   EXPECT_EQ( writesTo( 0x10, 130 ), ( std::vector< PageWrite >{ { 0x10, 130, 0x01 } } ) );
}

// A power-only run, or a pass the monitor still owes, leaves the register
// alone; the owed pass, queued by the monitor once the slot is idle, writes
// it once.
TEST_F( CmisTxConfig, TheRegisterIsLeftAloneWithoutItsOwnOperationOrWhileAPassIsOwed ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->writeShadow()->dataPathPwrIs( 0xFF );
   // The map change leaves a pass owed, as the slot reactor does.
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x05 );
   ctrl->pendingTxConfigEventIs( true );
   ctrl->operIs( Op::txOutputPowerChange, true );
   ctrl->operIs( Op::txOutputDisableChange, true );
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   ctrl->maybeTriggerEvent();
   // The monitor queues the owed pass once lane 0's data path is
   // initialized or activated (the coherent data path takes its time).
   host().runFor( 60 );
   EXPECT_FALSE( ctrl->hasOper( Op::txOutputDisableChange ) );
   EXPECT_FALSE( ctrl->pendingTxConfigEvent() );
   // Both queued runs went by without the register (the power-only one and
   // the one that found the pass owed); the monitor's pass wrote it.
   std::size_t runs = 0;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      if ( l.find( "Osfp transition to txOutputDisableChange" ) != std::string::npos ) ++runs;
   }
   EXPECT_GE( runs, 2u );
   EXPECT_EQ( writesTo( 0x10, 130 ), ( std::vector< PageWrite >{ { 0x10, 130, 0x05 } } ) );
}

// A module that does not implement transmitter disable gets no write; the
// request goes out empty and the run still ends.
TEST_F( CmisTxConfig, AModuleWithoutTxDisableGetsNoWriteAndTheRunEnds ) {
   insert( K::qsfpDd, "qsfpdd-400g-dr4.hex" );
   std::uint8_t const before = moduleByte( 0x10, 130 );  // what the power-up left
   ctrl->writeShadow()->dataPathPwrIs( 0xFF );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x05 );
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( { 100, true } );
   ctrl->laneDisableMapIs( 0xFF );
   run( { Op::txOutputDisableChange } );
   EXPECT_TRUE( writesTo( 0x10, 130 ).empty() );
   EXPECT_EQ( moduleByte( 0x10, 130 ), before );
   EXPECT_FALSE( txConfigRunning() );
   EXPECT_EQ( ctrl->laneDisableMap(), 0xFF );
   EXPECT_FALSE( ctrl->pendingOutputPowerConfigEvent() );
}

// The output power waits for a laser that is tuning: the run reads the
// laser status and, with a tuning in progress on channel 0, leaves the power
// to a later pass.
struct TuningCase {
   char const * name;
   std::uint8_t laserStatus;  // page 12h byte 222
   bool deferred;
};
void PrintTo( TuningCase const & c, std::ostream * os ) { *os << c.name; }

class CmisTxOutputPower : public CmisTxConfig, public ::testing::WithParamInterface< TuningCase > {};

TEST_P( CmisTxOutputPower, ALaserStillTuningDefersTheOutputPower ) {
   auto const & c = GetParam();
   insert( K::qsfpDd, "400zr-coherent.hex" );
   module().poke( 0x50, 0, 0x12, 222, c.laserStatus );
   // The change itself queues a run; the pass of interest is the next one.
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( { -100, true } );
   host().runFor( 2 );
   ctrl->pendingOutputPowerConfigEventIs( true );
   run( { Op::txOutputPowerChange } );
   EXPECT_EQ( ctrl->pendingOutputPowerConfigEvent(), c.deferred );
   EXPECT_FALSE( ctrl->hasOper( Op::txOutputPowerChange ) );
   EXPECT_FALSE( txConfigRunning() );
   // What was read is kept in the module memory as the agent knows it.
   auto const raw = ctrl->rawEeprom();
   auto const page = raw->memory( Xcvr::CmisBankAndPage::upper( 0, 0x12 ) );
   ASSERT_TRUE( page );
   EXPECT_EQ( ( *page )[ 222 - 128 ], c.laserStatus );
}

INSTANTIATE_TEST_SUITE_P( Cases, CmisTxOutputPower,
                          ::testing::Values( TuningCase{ "Idle", 0x00, false },
                                             TuningCase{ "Unlocked", 0x01, false },
                                             TuningCase{ "Tuning", 0x02, true } ),
                          caseName< TuningCase > );

TEST_F( CmisTxConfig, AnInvalidOutputPowerEndsTheRunWithoutTheLaserRead ) {
   // The monitor reads the laser status with the VDM pages; here only the
   // run's own reads count.
   QuietMonitor quiet;
   insert( K::qsfpDd, "400zr-coherent.hex" );
   // The module's output power is programmable: without the sanitizer the
   // published setting stays the invalid one it was made with.
   ctrl->xcvrConfigCliSanitizerSmDel();
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( {} );
   ctrl->pendingOutputPowerConfigEventIs( true );
   run( { Op::txOutputPowerChange } );
   EXPECT_FALSE( ctrl->pendingOutputPowerConfigEvent() );
   bool laserRead = false;
   for ( auto const & [ id, a ] : host().accelerators() ) {
      for ( auto const & e : a->log() ) laserRead = laserRead || ( !e.write && e.offset == 222 );
   }
   EXPECT_FALSE( laserRead );
}

// A module with programmable output power but no laser status page in what
// was read: nothing to splice, and the power goes ahead.
TEST_F( CmisTxConfig, WithoutALaserStatusPageTheOutputPowerGoesAhead ) {
   insert( K::qsfpDd, "qsfpdd-400g-dr4.hex" );
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( { 0, true } );
   host().runFor( 2 );
   ctrl->pendingOutputPowerConfigEventIs( true );
   run( { Op::txOutputPowerChange } );
   EXPECT_FALSE( ctrl->pendingOutputPowerConfigEvent() );
   EXPECT_FALSE( txConfigRunning() );
   EXPECT_FALSE( ctrl->rawEeprom()->memory( Xcvr::CmisBankAndPage::upper( 0, 0x12 ) ) );
}

TEST_F( CmisTxConfig, AnOverheatingModuleIsLeftAlone ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->xcvrStatus()->overheatingIs( true );
   ctrl->writeShadow()->dataPathPwrIs( 0xFF );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x05 );
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( { 0, true } );
   ctrl->operIs( Op::txOutputDisableChange, true );
   ctrl->operIs( Op::txOutputPowerChange, true );
   ctrl->maybeTriggerEvent();
   host().runFor( 2 );
   // Nothing but the power-down the overheating itself queues.
   for ( auto const & w : writes() ) {
      EXPECT_EQ( w, ( PageWrite{ 0x100, 26, w.value | 0x50u } ) );
   }
   EXPECT_FALSE( ctrl->hasOper( Op::txOutputDisableChange ) );
   EXPECT_FALSE( ctrl->hasOper( Op::txOutputPowerChange ) );
}

// A failed write is retried; a reset queued meanwhile ends the run instead.
TEST_F( CmisTxConfig, AFailedWriteIsRetriedAndAResetQueuedMeanwhileEndsTheRun ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ctrl->writeShadow()->dataPathPwrIs( 0xFF );
   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x05 );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   run( { Op::txOutputDisableChange } );
   EXPECT_EQ( moduleByte( 0x10, 130 ), 0x05 );
   EXPECT_FALSE( txConfigRunning() );

   ctrl->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x00 );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   ctrl->operIs( Op::txOutputDisableChange, true );
   ctrl->maybeTriggerEvent();
   host().runFor( 0.05 );  // the failure is in, the retry not yet
   ctrl->operIs( Op::faulty, true );
   ctrl->maybeTriggerEvent();
   EXPECT_FALSE( txConfigRunning() );
   host().runFor( 2 );
   EXPECT_EQ( moduleByte( 0x10, 130 ), 0x05 );
}

// The operator's output power for a module whose power is programmable: the
// sanitizer publishes it valid and clamped, and the transmitter
// configuration goes to the module (its laser status read first).
TEST_F( CmisTxConfig, TheGlobalOutputPowerOfTheInterfaceIsSanitizedAndApplied ) {
   QuietMonitor quiet;
   insert( K::qsfpDd, "400zr-coherent.hex" );
   auto const caps = ctrl->xcvrStatus()->prgOutputPowerCapabilities();
   ASSERT_TRUE( ctrl->xcvrStatus()->capabilities().programmableOutputPower );
   auto const intf = ctrl->ocsd()->xcvrConfig()->intfName( 0 ).value_or( "" );
   host().xgc()->txPowerConfigIs( intf )->targetPowerIs( caps.maxPower + 10 );
   auto const c = ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfig();
   EXPECT_TRUE( c.valid );
   EXPECT_EQ( c.targetPower, Xcvr::encodeEnhancedDomPower( caps.maxPower ) );
   host().runFor( 5 );
   bool laserRead = false;
   for ( auto const & [ id, a ] : host().accelerators() ) {
      for ( auto const & e : a->log() ) laserRead = laserRead || ( !e.write && e.offset == 222 );
   }
   EXPECT_TRUE( laserRead );
}

// End to end through the sanitizer: the operator disables the transmitter
// of a ZR module's interface in the global configuration; the sanitizer
// sets lane 0 of the disable map, the slot reactor leaves the pass to the
// monitor, and its transmitter configuration writes the module's disable
// register. The coherent data path takes some 40 s to initialize; until the
// monitor's deferred pass has run after that, the transmitter is still off
// from the bring-up, and a disable then has nothing to write.
TEST_F( CmisTxConfig, TheGlobalTransmitDisableOfTheInterfaceReachesTheModule ) {
   insert( K::qsfpDd, "400zr-coherent.hex" );
   ASSERT_EQ( ctrl->xcvrStatus()->opticalDetect(), 2 ) << "a coherent module";
   EXPECT_TRUE( moduleByte( 0x10, 130 ) & 0x01 ) << "still off from the bring-up";
   host().runFor( 60 );
   ASSERT_FALSE( ctrl->pendingTxConfigEvent() );
   ASSERT_FALSE( moduleByte( 0x10, 130 ) & 0x01 ) << "on once the data path is initialized";
   clearBus();
   auto const intf = ctrl->ocsd()->xcvrConfig()->intfName( 0 ).value_or( "" );
   host().xgc()->txDisabledIntfIs( Quilo::IntfId( intf ), true );
   EXPECT_EQ( ctrl->cmisConfigCli()->laneTransmitOutputDisableMap(), 0x01 );
   host().runFor( 5 );

   auto const w = writesTo( 0x10, 130 );
   ASSERT_FALSE( w.empty() );
   EXPECT_TRUE( w.back().value & 0x01 );
   EXPECT_TRUE( moduleByte( 0x10, 130 ) & 0x01 );
   clearBus();
   host().xgc()->txDisabledIntfDel( Quilo::IntfId( intf ) );
   EXPECT_EQ( ctrl->cmisConfigCli()->laneTransmitOutputDisableMap(), 0x00 );
   host().runFor( 5 );
   EXPECT_FALSE( moduleByte( 0x10, 130 ) & 0x01 );
}

} // namespace
} // namespace VantrelTest
