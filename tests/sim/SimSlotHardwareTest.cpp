#include "sim/PagedModule.h"
#include "sim/SlotHardware.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Hardware::Moduvar;
using Sim::SlotHardware;

// Remembers every reset edge it saw, with its time.
class PinModule : public Sim::PagedModule {
 public:
   PinModule() : Sim::PagedModule( Sim::ModuleImage( "pins" ), Map::paged ) {}
   std::vector< std::pair< Vyr::Seconds, bool > > resets;

 protected:
   void handleReset() override {
      resets.emplace_back( Vyr::System::currentTime(), reset() );
      Sim::PagedModule::handleReset();
   }
};

class SimSlotHardware : public testing::Test {
 protected:
   Vyr::EventLoop loop;
   Vyr::Ptr< ConfigDir > dir = Vyr::make< ConfigDir >( "config" );
   Vyr::Ptr< OsfpControllerStatus > status = Vyr::make< OsfpControllerStatus >( "Ethernet1" );
   Vyr::Ptr< Sim::SlotAccess > access =
      Vyr::make< Sim::SlotAccess >( "Ethernet1", Vyr::make< Sim::SmbusAccelerator >() );
   std::unique_ptr< SlotHardware > hw = std::make_unique< SlotHardware >(
      "Ethernet1", status, access, dir, "osfpControllerConfig" );
   Vyr::Ptr< PinModule > module = Vyr::make< PinModule >();
};

TEST_F( SimSlotHardware, InsertAndRemoveReportPresence ) {
   EXPECT_TRUE( status->modAbs() );
   EXPECT_FALSE( status->powerGood() );
   hw->insert( module );
   EXPECT_FALSE( status->modAbs() );
   EXPECT_TRUE( status->powerGood() );
   EXPECT_TRUE( status->intL() );
   EXPECT_EQ( access->module(), module );
   module->interruptIs( true );
   EXPECT_FALSE( status->intL() );
   hw->remove();
   EXPECT_TRUE( status->modAbs() );
   EXPECT_FALSE( status->powerGood() );
   EXPECT_TRUE( status->intL() );
   EXPECT_FALSE( access->module() );
   module->interruptIs( false );  // no longer watched: nothing changes
   module->interruptIs( true );
   EXPECT_TRUE( status->intL() );
}

TEST_F( SimSlotHardware, ResetReachesModuleAndStatusAfterTheDelay ) {
   hw->insert( module );
   auto cfg = dir->osfpControllerConfigIs( "Ethernet1" );  // the agent creates it later
   dir->osfpControllerConfigIs( "Ethernet2" )->resetIs( true );  // another slot's
   loop.runFor( 1.0 );
   EXPECT_FALSE( status->resetStatus() );

   Vyr::Seconds const t0 = loop.now();
   cfg->resetIs( true );
   loop.runUntil( t0 + SlotHardware::pinDelay - 1e-6 );
   EXPECT_FALSE( status->resetStatus() );
   EXPECT_FALSE( module->reset() );
   loop.runUntil( t0 + SlotHardware::pinDelay );
   EXPECT_TRUE( status->resetStatus() );
   EXPECT_TRUE( module->reset() );

   // A pulse shorter than the delay still arrives, whole and late.
   Vyr::Seconds const t1 = loop.now() + 1.0;
   loop.runUntil( t1 );
   cfg->resetIs( false );
   loop.runUntil( t1 + 0.002 );
   cfg->resetIs( true );
   loop.runUntil( t1 + 0.004 );
   cfg->resetIs( false );
   loop.runFor( 1.0 );
   ASSERT_EQ( module->resets.size(), 4u );
   EXPECT_NEAR( module->resets[ 1 ].first, t1 + SlotHardware::pinDelay, 1e-9 );
   EXPECT_NEAR( module->resets[ 2 ].first, t1 + 0.002 + SlotHardware::pinDelay, 1e-9 );
   EXPECT_NEAR( module->resets[ 3 ].first, t1 + 0.004 + SlotHardware::pinDelay, 1e-9 );
   EXPECT_FALSE( module->resets[ 3 ].second );
   EXPECT_FALSE( status->resetStatus() );

   // The agent deletes its configuration: the pin goes back to deasserted.
   cfg->resetIs( true );
   loop.runFor( 1.0 );
   dir->osfpControllerConfigDel( "Ethernet1" );
   loop.runFor( SlotHardware::pinDelay );
   EXPECT_FALSE( status->resetStatus() );
   EXPECT_FALSE( hw->config() );
}

TEST_F( SimSlotHardware, ModuleInsertedSeesThePinsAsTheyAre ) {
   dir->osfpControllerConfigIs( "Ethernet1" )->resetIs( true );
   loop.runFor( 1.0 );
   hw->insert( module );
   EXPECT_TRUE( module->reset() );
   std::uint8_t b;
   EXPECT_FALSE( module->read( 0x50, 0, &b, 1 ) );  // held in reset: silent
}

// One class for every kind of slot: the low-power pin is found by its name
// in whichever configuration the slot has.
TEST( SimSlotHardwareKinds, LowPowerPinOfEachKind ) {
   struct Case {
      char const * kind;
      std::function< void( ConfigDir &, bool ) > setLowPower;
   };
   std::vector< Case > const cases = {
      { "osfpControllerConfig",
        []( ConfigDir & d, bool on ) { d.osfpControllerConfigIs( "Et1" )->lowPowerIs( on ); } },
      { "qsfpPlusControllerConfig",
        []( ConfigDir & d, bool on ) { d.qsfpPlusControllerConfigIs( "Et1" )->lpModeIs( on ); } },
      { "cfp2ControllerConfig",
        []( ConfigDir & d, bool on ) { d.cfp2ControllerConfigIs( "Et1" )->lowPowerIs( on ); } },
      { "sfpDdControllerConfig",
        []( ConfigDir & d, bool on ) { d.sfpDdControllerConfigIs( "Et1" )->lowPowerIs( on ); } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.kind );
      EXPECT_TRUE( SlotHardware::knownConfigKind( c.kind ) );
      Vyr::EventLoop loop;
      auto dir = Vyr::make< ConfigDir >( "config" );
      auto status = Vyr::make< ControllerStatus >( "Et1" );
      auto hw = std::make_unique< SlotHardware >( "Et1", status, nullptr, dir, c.kind );
      auto m = Vyr::make< PinModule >();
      hw->insert( m );
      c.setLowPower( *dir, true );
      loop.runFor( SlotHardware::pinDelay );
      EXPECT_TRUE( status->lowPowerStatus() );
      EXPECT_TRUE( m->lowPower() );
      EXPECT_FALSE( status->resetStatus() );
      c.setLowPower( *dir, false );
      loop.runFor( SlotHardware::pinDelay );
      EXPECT_FALSE( m->lowPower() );
   }
   EXPECT_FALSE( SlotHardware::knownConfigKind( "osfpControllerStatus" ) );
}

TEST( SimSlotHardwareKinds, SfpTxDisable ) {
   Vyr::EventLoop loop;
   auto dir = Vyr::make< ConfigDir >( "config" );
   auto status = Vyr::make< SfpPlusControllerStatus >( "Et1" );
   auto hw = std::make_unique< SlotHardware >( "Et1", status, nullptr, dir, "sfpPlusControllerConfig" );
   auto m = Vyr::make< PinModule >();
   hw->insert( m );
   dir->sfpPlusControllerConfigIs( "Et1" )->txDisableIs( true );
   loop.runFor( SlotHardware::pinDelay );
   EXPECT_TRUE( m->txDisable() );
   EXPECT_TRUE( hw->txDisableApplied() );
}

// A slot without the TX_DISABLE pin never drives the module's input, also
// for a module plugged in while the agent holds the pin asserted; the
// status still reports the level the agent set.
TEST( SimSlotHardwareKinds, SfpWithoutTxDisablePinLeavesTheModuleAlone ) {
   Vyr::EventLoop loop;
   auto dir = Vyr::make< ConfigDir >( "config" );
   auto status = Vyr::make< SfpPlusControllerStatus >( "Et1" );
   auto hw = std::make_unique< SlotHardware >( "Et1", status, nullptr, dir, "sfpPlusControllerConfig" );
   EXPECT_TRUE( hw->txDisablePin() );
   hw->txDisablePinIs( false );
   auto m = Vyr::make< PinModule >();
   hw->insert( m );
   dir->sfpPlusControllerConfigIs( "Et1" )->txDisableIs( true );
   loop.runFor( SlotHardware::pinDelay );
   EXPECT_FALSE( m->txDisable() );
   EXPECT_TRUE( hw->txDisableApplied() );
   EXPECT_TRUE( status->txDisable() );
   auto other = Vyr::make< PinModule >();
   hw->insert( other );
   EXPECT_FALSE( other->txDisable() );
   // Wired again, the pin reaches the module as the agent holds it.
   hw->txDisablePinIs( true );
   EXPECT_TRUE( other->txDisable() );
   hw->txDisablePinIs( false );
   EXPECT_FALSE( other->txDisable() );
}

// An SFP slot counts each change of its RX_LOS and TX_FAULT levels, a QSFP
// slot each change of its interrupt line; a level that stays counts nothing.
class LineModule : public PinModule {
 public:
   using PinModule::rxLosOutIs;
   using PinModule::txFaultOutIs;
};

TEST( SimSlotHardwareKinds, LineChangesAreCounted ) {
   Vyr::EventLoop loop;
   auto dir = Vyr::make< ConfigDir >( "config" );
   auto sfp = Vyr::make< SfpPlusControllerStatus >( "Et1" );
   auto hw = std::make_unique< SlotHardware >( "Et1", sfp, nullptr, dir, "sfpPlusControllerConfig" );
   auto m = Vyr::make< LineModule >();
   m->rxLosOutIs( true );
   hw->insert( m );
   EXPECT_TRUE( sfp->rxLos() );
   EXPECT_EQ( sfp->rxLosChanges(), 1u );
   EXPECT_EQ( sfp->txFaultChanges(), 0u );
   m->txFaultOutIs( true );
   m->txFaultOutIs( false );
   EXPECT_EQ( sfp->txFaultChanges(), 2u );
   EXPECT_EQ( sfp->rxLosChanges(), 1u );
   m->rxLosOutIs( false );
   EXPECT_EQ( sfp->rxLosChanges(), 2u );
   EXPECT_EQ( sfp->txFaultChanges(), 2u );
   m->txFaultOutIs( true );
   hw->remove();  // the lines fall with the module
   EXPECT_FALSE( sfp->txFault() );
   EXPECT_EQ( sfp->txFaultChanges(), 4u );
   EXPECT_EQ( sfp->rxLosChanges(), 2u );

   auto qsfp = Vyr::make< QsfpPlusControllerStatus >( "Et2" );
   auto qhw = std::make_unique< SlotHardware >( "Et2", qsfp, nullptr, dir, "qsfpPlusControllerConfig" );
   auto q = Vyr::make< PinModule >();
   qhw->insert( q );
   EXPECT_EQ( qsfp->interruptStatusChanged(), 0u );
   q->interruptIs( true );
   EXPECT_FALSE( qsfp->intL() );
   EXPECT_EQ( qsfp->interruptStatusChanged(), 1u );
   q->interruptIs( false );
   EXPECT_EQ( qsfp->interruptStatusChanged(), 2u );
}

TEST( SimSlotHardwareLifetime, DyingWithPinsInFlightCancelsItsTimers ) {
   Vyr::EventLoop loop;
   auto const before = Vyr::liveObjectCount();
   {
      auto dir = Vyr::make< ConfigDir >( "config" );
      auto status = Vyr::make< OsfpControllerStatus >( "Et1" );
      auto hw = std::make_unique< SlotHardware >( "Et1", status, nullptr, dir, "osfpControllerConfig" );
      hw->insert( Vyr::make< PinModule >() );
      auto cfg = dir->osfpControllerConfigIs( "Et1" );
      cfg->resetIs( true );
      cfg->lowPowerIs( true );
      EXPECT_GT( loop.timersArmed(), 0u );
   }
   EXPECT_EQ( loop.timersArmed(), 0u );
   EXPECT_EQ( Vyr::liveObjectCount(), before );
   loop.runFor( 1.0 );
}

} // namespace
