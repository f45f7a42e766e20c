// A pluggable line-system module in the simulated switch: identified as one,
// preconfigured in low power, taken out of it, and its booster and
// pre-amplifier powered and enabled as the slot's line-system configuration
// says.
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

class CmisPolsConfig : public HostTest {
 protected:
   Moduvar::ModuvarAgentSm & agentRoot() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
   }
   // An empty cage whose line-system configuration is set before the module
   // goes in.
   void startEmpty( K kind ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", kind ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 25;
      start( sw );
      host().runFor( 3 );
      ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
      ASSERT_TRUE( ctrl );
   }
   LineSystem::LineSystemCliConfig & lineSystem() {
      return *ctrl->ocsd()->localLineSystemCliConfig();
   }
   // Forgets what went over the bus; the page the module has selected is
   // where the next writes without a select go.
   void clearBus() {
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
      auto * hw = host().slotHardware( "Ethernet1" );
      auto * m = hw && hw->module() ? dynamic_cast< Sim::CmisModule * >( hw->module().ptr() ) : nullptr;
      pageAtClear = m ? m->peek( 0x50, 0, 0, 127 ) : 0;
   }
   void insert( char const * file ) {
      clearBus();
      std::string err;
      ASSERT_TRUE( host().insertModule( "Ethernet1", image( file ), &err ) ) << err;
      host().runFor( 20 );
   }
   Sim::CmisModule & module() {
      return dynamic_cast< Sim::CmisModule & >( *host().slotHardware( "Ethernet1" )->module() );
   }
   std::uint8_t moduleByte( std::uint8_t page, std::uint8_t offset ) {
      return module().peek( 0x50, 0, page, offset );
   }
   // The low-power pin as the agent drives it.
   bool lowPowerPin() { return ctrl->configRt()->lowPower(); }
   // The data-path, transmitter and global-control writes, in order.
   std::vector< PageWrite > controlWrites() {
      std::vector< PageWrite > out;
      unsigned page = pageAtClear;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( !e.write || e.data.empty() ) continue;
            if ( e.offset == 127 ) page = e.data[ 0 ];
            if ( e.offset == 126 || e.offset == 127 ) continue;
            unsigned const p = e.offset < 128 ? 0x100u : page;
            bool const control = ( p == 0x10 && ( e.offset == 128 || e.offset == 130 ) ) ||
                                 ( p == 0x100 && e.offset == 26 );
            if ( control ) out.push_back( { p, e.offset, e.data[ 0 ] } );
         }
      }
      return out;
   }

   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl;
   // The controller goes before the host and its event loop do.
   void TearDown() override {
      ctrl = nullptr;
      HostTest::TearDown();
   }
   unsigned pageAtClear = 0;
};

TEST_F( CmisPolsConfig, TheAmplifierImageIsALineSystemModule ) {
   startEmpty( K::osfp );
   insert( "osfp-pols-amplifier.hex" );
   auto const st = ctrl->xcvrStatus();
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->cmisMediaType(), Xcvr::mediaTypePols );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
   EXPECT_FALSE( ctrl->polsConfigSm() );
}

// Preconfiguration in one request (every data path down, every transmitter
// off, the low-power bits cleared), then the data paths and transmitters the
// configuration asks for. The data-path byte is 1 for an amplifier that is
// not enabled.
struct AmplifierCase {
   char const * name;
   LineSystem::ControlPathConfig booster;
   LineSystem::ControlPathConfig preAmp;
   std::uint8_t deinit;     // page 10h byte 128 at the end
   std::uint8_t txDisable;  // page 10h byte 130 at the end
};
void PrintTo( AmplifierCase const & c, std::ostream * os ) { *os << c.name; }

class CmisPolsAmplifiers : public CmisPolsConfig,
                           public ::testing::WithParamInterface< AmplifierCase > {};

TEST_P( CmisPolsAmplifiers, AreSetAsTheLineSystemConfigurationSays ) {
   auto const & c = GetParam();
   startEmpty( K::osfp );
   lineSystem().boosterIs( c.booster );
   lineSystem().preAmpIs( c.preAmp );
   insert( "osfp-pols-amplifier.hex" );
   std::vector< PageWrite > expected = { { 0x10, 128, 0xFF }, { 0x10, 130, 0xFF },
                                         { 0x100, 26, 0x00 }, { 0x10, 128, c.deinit } };
   if ( c.txDisable != 0xFF ) expected.push_back( { 0x10, 130, c.txDisable } );
   auto got = controlWrites();
   // The EEPROM reader's own low-power request comes first.
   ASSERT_FALSE( got.empty() );
   EXPECT_EQ( got.front(), ( PageWrite{ 0x100, 26, 0x50 } ) );
   got.erase( got.begin() );
   EXPECT_EQ( got, expected );
   EXPECT_EQ( moduleByte( 0x10, 128 ), c.deinit );
   EXPECT_EQ( moduleByte( 0x10, 130 ), c.txDisable );
   EXPECT_FALSE( lowPowerPin() );
   auto const & shadow = ctrl->writeShadow();
   EXPECT_EQ( shadow->dataPathPwr(), std::uint8_t( ~c.deinit ) );
   EXPECT_EQ( shadow->txDisable(), c.txDisable );
   EXPECT_EQ( shadow->globalControl(), 0x00 );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
}

INSTANTIATE_TEST_SUITE_P(
   Cases, CmisPolsAmplifiers,
   ::testing::Values(
      AmplifierCase{ "both enabled and transmitting", { true, false }, { true, false }, 0x00, 0x00 },
      AmplifierCase{ "booster only", { true, false }, { false, true }, 0x02, 0x02 },
      AmplifierCase{ "pre-amplifier only, booster off", { false, true }, { true, false }, 0x01, 0x01 },
      AmplifierCase{ "nothing enabled", {}, {}, 0x03, 0x00 } ),
   caseName< AmplifierCase > );

// A CMIS 3.0 module powers a data path up with a set bit: the
// deinitialisation bytes go to it complemented, so the preconfiguration
// takes every data path down. A QSFP-DD module of that revision keeps its
// low-power pin, and one without transmitter disable gets no transmitter
// write (an empty request that still completes).
TEST_F( CmisPolsConfig, ACmis3ModuleGetsTheDataPathBytesInItsOwnPolarity ) {
   startEmpty( K::qsfpDd );
   lineSystem().boosterIs( { true, true } );
   lineSystem().preAmpIs( { false, false } );
   insert( "qsfpdd-pols-amplifier-cmis3.hex" );
   auto got = controlWrites();
   ASSERT_FALSE( got.empty() );
   got.erase( got.begin() );  // the reader's low-power request
   EXPECT_EQ( got, ( std::vector< PageWrite >{
                      { 0x10, 128, 0x00 }, { 0x100, 26, 0x00 }, { 0x10, 128, 0xFD } } ) );
   // The booster (and the lanes without an amplifier) powered, the
   // pre-amplifier not: what 02h means to a later revision.
   EXPECT_EQ( moduleByte( 0x10, 128 ), 0xFD );
   EXPECT_TRUE( lowPowerPin() );
   EXPECT_EQ( ctrl->writeShadow()->dataPathPwr(), 0xFD );
   EXPECT_EQ( ctrl->writeShadow()->txDisable(), 0x00 );
   EXPECT_FALSE( ctrl->polsConfigSm() );
   EXPECT_EQ( module().moduleState(), Sim::CmisModule::ModuleState::ready );
}

// A later change of the configuration finds the module out of low power:
// no preconfiguration, only what differs from the shadow.
TEST_F( CmisPolsConfig, AChangeLaterWritesOnlyWhatDiffers ) {
   startEmpty( K::osfp );
   lineSystem().boosterIs( { true, false } );
   lineSystem().preAmpIs( { true, false } );
   insert( "osfp-pols-amplifier.hex" );
   clearBus();
   lineSystem().preAmpIs( { true, true } );
   ctrl->operIs( Op::polsConfig, true );
   ctrl->maybeTriggerEvent();
   host().runFor( 2 );
   EXPECT_EQ( controlWrites(), ( std::vector< PageWrite >{ { 0x10, 130, 0x02 } } ) );
   EXPECT_EQ( moduleByte( 0x10, 130 ), 0x02 );

   clearBus();
   ctrl->operIs( Op::polsConfig, true );
   ctrl->maybeTriggerEvent();
   host().runFor( 2 );
   EXPECT_TRUE( controlWrites().empty() );
   EXPECT_FALSE( ctrl->polsConfigSm() );
}

// The preconfiguration leaves an overheating module alone: the only control
// write is the power-down the overheating itself queues.
TEST_F( CmisPolsConfig, AnOverheatingModuleIsNotTouched ) {
   startEmpty( K::osfp );
   insert( "osfp-pols-amplifier.hex" );
   clearBus();
   ctrl->xcvrStatus()->overheatingIs( true );
   lineSystem().boosterIs( { true, true } );
   ctrl->operIs( Op::polsConfig, true );
   ctrl->maybeTriggerEvent();
   host().runFor( 2 );
   for ( auto const & w : controlWrites() ) {
      EXPECT_EQ( w.page, 0x100u ) << w;
      EXPECT_EQ( w.offset, 26u ) << w;
      EXPECT_EQ( w.value & 0x50u, 0x50u ) << w;  // low power requested
   }
   EXPECT_FALSE( ctrl->hasOper( Op::polsConfig ) );
}

// The low-power wait is a timer; a presence change during it ends the run
// and no data-path write follows.
TEST_F( CmisPolsConfig, ARemovalDuringTheLowPowerWaitEndsTheRun ) {
   startEmpty( K::osfp );
   lineSystem().boosterIs( { true, false } );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", image( "osfp-pols-amplifier.hex" ), &err ) ) << err;
   for ( int i = 0; i < 400 && !ctrl->polsConfigSm(); ++i ) host().runFor( 0.05 );
   ASSERT_TRUE( ctrl->polsConfigSm() );
   for ( int i = 0; i < 40 && moduleByte( 0x10, 128 ) != 0xFF; ++i ) host().runFor( 0.01 );
   host().runFor( 0.05 );
   ASSERT_EQ( moduleByte( 0x10, 128 ), 0xFF );
   host().removeModule( "Ethernet1" );
   host().runFor( 5 );
   EXPECT_FALSE( ctrl->polsConfigSm() );
   EXPECT_EQ( ctrl->writeShadow() ? ctrl->writeShadow()->dataPathPwr() : 0, 0 );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// The command line can call any module a line-system one, and a transmitter
// change reaches the controller for any module: a flat-memory cable, which
// has no controls to set, is left alone by both machines.
TEST_F( CmisPolsConfig, AModuleWithoutWritableMemoryIsLeftAlone ) {
   startEmpty( K::qsfpDd );
   insert( "qsfpdd-400g-cr8-2m.hex" );
   ASSERT_EQ( ctrl->xcvrStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   ASSERT_FALSE( ctrl->xcvrStatus()->writableEeprom() );
   clearBus();
   ctrl->cmisConfigCli()->overrideMediaTypeIs( Xcvr::MediaType::mediaTypePols );
   host().runFor( 2 );
   ctrl->cmisConfigCli()->cmisPrgOutputPowerCliConfigIs( { 0, true } );
   for ( Op op : { Op::polsConfig, Op::txOutputDisableChange, Op::txOutputPowerChange } ) {
      ctrl->operIs( op, true );
   }
   ctrl->maybeTriggerEvent();
   host().runFor( 2 );
   EXPECT_TRUE( controlWrites().empty() );
   for ( Op op : { Op::polsConfig, Op::txOutputDisableChange, Op::txOutputPowerChange } ) {
      EXPECT_FALSE( ctrl->hasOper( op ) ) << toString( op );
   }
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// A failed transfer after the preconfiguration is retried: the step is taken
// again from the configuration and the shadow, and the run ends as it would
// have.
TEST_F( CmisPolsConfig, AFailedDataPathWriteIsRetried ) {
   startEmpty( K::osfp );
   lineSystem().boosterIs( { true, false } );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", image( "osfp-pols-amplifier.hex" ), &err ) ) << err;
   for ( int i = 0; i < 2000 && !ctrl->polsConfigSm(); ++i ) host().runFor( 0.01 );
   ASSERT_TRUE( ctrl->polsConfigSm() );
   std::uint32_t const failures = ctrl->smbusFailCount();
   // The preconfiguration is on the bus; the next transfer fails.
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   host().runFor( 20 );
   EXPECT_EQ( ctrl->smbusFailCount(), failures + 1 );
   EXPECT_EQ( moduleByte( 0x10, 128 ), 0x02 );
   EXPECT_EQ( moduleByte( 0x10, 130 ), 0x00 );
   EXPECT_EQ( ctrl->writeShadow()->dataPathPwr(), 0xFD );
   EXPECT_FALSE( ctrl->polsConfigSm() );
}

} // namespace
} // namespace VantrelTest
