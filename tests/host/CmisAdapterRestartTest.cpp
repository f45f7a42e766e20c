// Modules of another form factor in CMIS cages through a restart of the
// agent, end to end through the host: a QSFP module, an SFP behind a
// QSFP-to-SFP adapter and an SFP in an SFP-DD or DSFP cage taken over as they
// run, their pins, transmitter and PHY as the previous agent left them; a
// module found dead, or reset in the take-over, never shown usable.
#include "CmisAdapterSlot.h"
#include "Cfp2Fixture.h"

#include "host/SwitchFile.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SfpModule.h"
#include "sim/SlotHardware.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// After a hitless upgrade the nested QSFP controller starts from the pins
// the module has: a module held in low power stays so, the cage's
// low-power pin never released on the way.
TEST_F( CmisAdapterSlot, HitlessUpgradeKeepsTheLowPowerPinAsTheModuleHasIt ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   ASSERT_TRUE( swizzler() && swizzler()->osfpToQsfpSwizzler() );
   swizzler()->osfpToQsfpSwizzler()->qsfpHwConfig()->lpModeIs( true );
   host().runFor( 0.5 );
   auto const hw = host().slotHardware( "Ethernet1" );
   ASSERT_TRUE( ctrl()->ocsd()->configRt()->lowPower() );
   ASSERT_TRUE( hw->lowPowerApplied() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   bool released = false;
   for ( int i = 0; i < 100; ++i ) {
      auto c = ctrl();
      released = released || !hw->lowPowerApplied() || ( c && c->ocsd()->configRt() && !c->ocsd()->configRt()->lowPower() );
      host().runFor( 0.01 );
   }
   EXPECT_FALSE( released ) << "the low-power pin is never released";
   ASSERT_TRUE( swizzler() && swizzler()->osfpToQsfpSwizzler() );
   EXPECT_TRUE( swizzler()->osfpToQsfpSwizzler()->qsfpHwConfig()->lpMode() );
}

bool reloadUnderway( Moduvar::OsfpCtrlSm & c ) {
   auto const & r = c.ocsd()->xcvrAgentRelluReloadStatus();
   return r && r->relluReloadUnderway();
}

// An SFP behind a QSFP-to-SFP adapter in a CMIS cage of any kind that takes a
// QSFP module: the nested QSFP controller hands it to the SFP controller of
// its adapter, and the slot is seen by that SFP, as in a QSFP cage: named in
// use, its identity shown, usable, counted warm so that start-up completes;
// the same after a hitless restart, which ends, without a reset of the
// module and without the slot ever shown without it.
TEST_F( CmisAdapterSlot, SfpBehindAQsaInACmisCageComesIntoServiceColdAndAfterAHitlessRestart ) {
   for ( K const kind : { K::osfp, K::qsfpDd, K::qsfpCmis } ) {
      SCOPED_TRACE( VantrelHost::slotKindName( kind ) );
      auto sw = oneCage( kind, {} );
      sw.slots.back().module = VantrelHost::ModuleDesc{ moduleImage( sfpCapture ), "qsa" };
      start( sw );
      auto check = [ & ]( char const * when ) {
         SCOPED_TRACE( when );
         auto s = status();
         ASSERT_TRUE( s && s->qsfpStatus() );
         auto const & sfp = s->qsfpStatus()->sfpStatus();
         ASSERT_TRUE( sfp ) << "the adapter's SFP runs";
         EXPECT_EQ( s->typeInUse(), Xcvr::XcvrType::sfpPlus );
         EXPECT_EQ( s->statusInUse(), sfp );
         EXPECT_TRUE( sfp->warm() );
         EXPECT_EQ( sfp->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_FALSE( s->qsfpSwizzleRemovalPending() );
         EXPECT_TRUE( host().startupComplete() );
         EXPECT_FALSE( reloadUnderway( *ctrl() ) );
         auto const json = host().statusJson();
         EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1", "usable" } ), "true" ) << jsonAt( json, { "slots", "Ethernet1" } );
         EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1", "condition" } ), R"(["ok"])" );
         EXPECT_NE( jsonAt( json, { "slots", "Ethernet1", "vendorInfo" } ).find( model( sfpCapture ) ), std::string::npos )
            << jsonAt( json, { "slots", "Ethernet1" } );
         auto const table = host().statusTable();
         EXPECT_NE( table.find( ">sfp" ), std::string::npos ) << table;
         EXPECT_EQ( table.find( "notInitialised" ), std::string::npos ) << table;
      };
      host().runFor( 20 );
      check( "cold" );
      std::string err;
      ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
      bool absent = false;
      for ( int i = 0; i < 200; ++i ) {
         auto s = status();
         absent = absent || !s || s->presence() != Xcvr::XcvrPresence::xcvrPresent;
         host().runFor( 0.1 );
      }
      EXPECT_FALSE( absent ) << "never shown without its module";
      EXPECT_FALSE( host().slotHardware( "Ethernet1" )->resetApplied() );
      check( "after a hitless restart" );
      // Pulled, the slot is its own again and shows the cage empty.
      ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
      host().runFor( 5 );
      auto s = status();
      ASSERT_TRUE( s );
      EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
      EXPECT_FALSE( s->statusInUse() );
      EXPECT_EQ( s->typeInUse(), s->xcvrType() );
      EXPECT_FALSE( s->qsfpStatus() );
   }
}

// A hitless restart takes a QSFP module in a CMIS cage over as it is: the
// slot never shows it absent, keeps copying the nested controller's status,
// and the module is not reset.
TEST_F( CmisAdapterSlot, QsfpInACmisCageStaysInServiceThroughAHitlessRestart ) {
   for ( K const kind : { K::osfp, K::qsfpDd, K::qsfpCmis } ) {
      SCOPED_TRACE( VantrelHost::slotKindName( kind ) );
      start( oneCage( kind, qsfp28Capture ) );
      host().runFor( 20 );
      auto s = status();
      ASSERT_TRUE( s && s->qsfpStatus() );
      ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
      auto const state = s->xcvrState();
      std::string err;
      ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
      bool absent = false;
      bool reset = false;
      for ( int i = 0; i < 200; ++i ) {
         absent = absent || s->presence() != Xcvr::XcvrPresence::xcvrPresent;
         reset = reset || host().slotHardware( "Ethernet1" )->resetApplied();
         host().runFor( 0.1 );
      }
      EXPECT_FALSE( absent ) << "never shown absent";
      EXPECT_FALSE( reset ) << "never reset";
      EXPECT_FALSE( s->qsfpSwizzleRemovalPending() );
      ASSERT_TRUE( s->qsfpStatus() );
      EXPECT_EQ( s->qsfpStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( s->xcvrState(), state );
      EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( qsfp28Capture ) );
      EXPECT_TRUE( host().startupComplete() );
      EXPECT_FALSE( reloadUnderway( *ctrl() ) );
      // Still the nested status's: a change goes up.
      auto const q = s->qsfpStatus();
      q->generationIdIs( q->generationId() + 1 );
      EXPECT_EQ( s->generationId(), q->generationId() );
      auto const json = host().statusJson();
      EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1", "usable" } ), "true" ) << jsonAt( json, { "slots", "Ethernet1" } );
   }
}

// A hitless upgrade with a 1000BASE-T SFP in service behind the adapter of
// a CMIS cage: the new agent's SFP controller takes the module over as one
// of a native slot does, beside it in the same switch. It reads the PHY's
// programming back and writes nothing to the PHY that the native slot does
// not (no register 27 image, no reset through register 0), and the cage's
// TX_DISABLE is never asserted.
struct CopperTakeOver {
   char const * what;
   K kind;
   char const * adapter;
};
class CmisAdapterCopperTakeOver : public CmisAdapterSlot, public ::testing::WithParamInterface< CopperTakeOver > {};
INSTANTIATE_TEST_SUITE_P( Cages, CmisAdapterCopperTakeOver,
                          ::testing::Values( CopperTakeOver{ "sfpDd", K::sfpDd, "" },
                                             CopperTakeOver{ "dsfp", K::dsfp, "" },
                                             CopperTakeOver{ "qsa28InOsfp", K::osfp, "qsa28" } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( CmisAdapterCopperTakeOver, HitlessUpgradeWritesThePhyOnlyAsANativeSlotDoes ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   sw.name = "copper";
   auto & cage = sw.slots.emplace_back( slot( "Ethernet1", c.kind ) );
   cage.module = VantrelHost::ModuleDesc{ exampleImage( "sfp-1000base-t.hex" ), c.adapter };
   cage.lanes = c.kind == K::osfp ? 8 : 2;
   cage.maxPowerW = 20;
   auto & native = sw.slots.emplace_back( slot( "Ethernet2", K::sfp ) );
   native.module = VantrelHost::ModuleDesc{ exampleImage( "sfp-1000base-t.hex" ) };
   native.maxPowerW = 1.5;
   start( sw );
   host().runFor( 30 );
   // The SFP controller that runs the module: the root's for the slot
   // (DSFP, SFP-DD), or the one behind the nested QSFP controller's QSA28.
   auto const nestedState = [ this ] {
      Vyr::Ptr< Moduvar::SfpPlusCtrlSm > sfp = agentRoot().sfpPlusCtrlSm( "Ethernet1" );
      if ( auto sw = swizzler(); !sfp && sw && sw->osfpToQsfpSwizzler() ) {
         auto const & q = sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
         if ( q && q->qsfpToSfpSwizzler() ) sfp = q->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
      }
      return sfp ? sfp->ctrlState() : Moduvar::SfpCtrlState::init;
   };
   ASSERT_EQ( nestedState(), Moduvar::SfpCtrlState::monitoring );
   for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   auto dd = host().hwConfigRt()->sfpDdControllerConfig( "Ethernet1" );
   bool pinSeen = false;
   for ( Vyr::Seconds t = 0; t < 8.0; t += 0.01 ) {
      host().runFor( 0.01 );
      pinSeen = pinSeen || ( dd && dd->txDisable() );
   }
   EXPECT_FALSE( pinSeen );
   EXPECT_EQ( nestedState(), Moduvar::SfpCtrlState::monitoring );
   // What each slot wrote to the PHY (device 0x56): register and value.
   auto phyWrites = [ this ]( std::string const & slotName ) {
      std::vector< std::pair< std::uint32_t, std::uint8_t > > w;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) {
            if ( e.slot == slotName && e.device == 0x56 && e.write && !e.data.empty() ) {
               w.push_back( { e.offset, e.data[ 0 ] } );
            }
         }
      }
      return w;
   };
   auto const want = phyWrites( "Ethernet2" );
   ASSERT_FALSE( want.empty() );
   EXPECT_EQ( phyWrites( "Ethernet1" ), want );
}

// An SFP whose interface is shut down, in a CMIS cage whose pins carry its
// TX_DISABLE (the reset line behind a QSA, the cage's own pin in an SFP-DD
// cage): the transmitter is held off by that pin, and a hitless restart
// takes the module over as the previous agent left it, the pin never
// released on the way and the transmitter never on.
struct HeldOff {
   char const * what;
   K kind;
   char const * adapter;
};
void PrintTo( HeldOff const & h, std::ostream * os ) { *os << h.what; }
class CmisAdapterHeldOffTakeOver : public CmisAdapterSlot, public ::testing::WithParamInterface< HeldOff > {};
INSTANTIATE_TEST_SUITE_P( Cages, CmisAdapterHeldOffTakeOver,
                          ::testing::Values( HeldOff{ "qsaInOsfp", K::osfp, "qsa" },
                                             HeldOff{ "qsaInQsfpCmis", K::qsfpCmis, "qsa" },
                                             HeldOff{ "sfpInSfpDd", K::sfpDd, "" } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( CmisAdapterHeldOffTakeOver, HitlessRestartKeepsTheTransmitterOffAsTheCageHoldsIt ) {
   auto const & p = GetParam();
   auto sw = oneCage( p.kind, {} );
   sw.slots.back().module = VantrelHost::ModuleDesc{ moduleImage( sfpCapture ), p.adapter };
   if ( p.kind == K::qsfpCmis ) sw.slots.back().lanes = 4;
   start( sw );
   host().runFor( 20 );
   auto const hw = host().slotHardware( "Ethernet1" );
   auto sfp = [ & ] {
      auto m = hw->module();
      if ( auto a = Vyr::ptrCast< Sim::QsfpToSfpAdapter >( m ) ) m = a->sfp();
      return Vyr::ptrCast< Sim::SfpModule >( m );
   };
   ASSERT_TRUE( sfp() );
   ASSERT_FALSE( sfp()->transmitterDisabled() );
   // The pin that holds the transmitter off in this cage.
   auto const held = [ & ] { return p.kind == K::sfpDd ? hw->txDisableApplied() : hw->resetApplied(); };
   auto intf = Vyr::ptrCast< Interface::EthPhyIntfConfig >( host().ethIntfConfigDir()->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( intf );
   intf->enabledIs( false );
   host().runFor( 2 );
   ASSERT_TRUE( held() );
   ASSERT_TRUE( sfp()->transmitterDisabled() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   bool released = false, lit = false;
   // Watched every millisecond: a release as short as the pins' delay shows.
   for ( int i = 0; i < 5000; ++i ) {
      released = released || !held();
      lit = lit || !sfp()->transmitterDisabled();
      host().runFor( 0.001 );
   }
   EXPECT_FALSE( released ) << "the pin is never released";
   EXPECT_FALSE( lit ) << "the transmitter is never on";
   // Brought back up, the transmitter follows the interface again.
   intf->enabledIs( true );
   host().runFor( 2 );
   EXPECT_FALSE( held() );
   EXPECT_FALSE( sfp()->transmitterDisabled() );
}

// A module of another form factor in a CMIS cage, as the restart tests
// below put it there.
struct AdaptedModule {
   char const * what;
   K kind;
   std::string image;
   char const * adapter;
};
std::string adaptedName( ::testing::TestParamInfo< AdaptedModule > const & i ) { return i.param.what; }
void PrintTo( AdaptedModule const & m, std::ostream * os ) { *os << m.what; }
auto const adaptedModules = ::testing::Values(
   AdaptedModule{ "qsaInOsfp", K::osfp, sfpCapture, "qsa" },
   AdaptedModule{ "qsa28InQsfpDd", K::qsfpDd, sfpCapture, "qsa28" },
   AdaptedModule{ "qsa28InQsfpCmis", K::qsfpCmis, sfpCapture, "qsa28" },
   AdaptedModule{ "qsfpInOsfp", K::osfp, qsfp28Capture, "" },
   AdaptedModule{ "sfpInSfpDd", K::sfpDd, sfpCapture, "" },
   AdaptedModule{ "sfpInDsfp", K::dsfp, sfpCapture, "" } );

class CmisAdapterRestart : public CmisAdapterSlot, public ::testing::WithParamInterface< AdaptedModule > {
 protected:
   VantrelHost::SwitchDesc adapted() {
      auto const & p = GetParam();
      auto sw = oneCage( p.kind, {} );
      sw.slots.back().module = VantrelHost::ModuleDesc{ moduleImage( p.image ), p.adapter };
      if ( p.kind == K::qsfpCmis ) sw.slots.back().lanes = 4;
      return sw;
   }
   std::string row() { return jsonAt( host().statusJson(), { "slots", "Ethernet1" } ); }
   bool usable() { return jsonAt( row(), { "usable" } ) == "true"; }
};

// The module stops answering in service, and a hitless restart comes while
// another slot (a mid-board module that stopped answering too) holds the
// agent's start-up back, so the reload stays under way: the CMIS controller
// takes the kept status over, gets no answer, resets the module to no avail
// and holds it faulty on the slot's status, while the status in use is
// still the nested one the previous agent's adapter left. The host shows
// the module faulty and not usable, as it does a dead module in a cage of
// its own form factor.
using CmisAdapterDeadTakeOver = CmisAdapterRestart;
INSTANTIATE_TEST_SUITE_P( Modules, CmisAdapterDeadTakeOver, adaptedModules, adaptedName );

TEST_P( CmisAdapterDeadTakeOver, ADeadModuleTakenOverIsShownFaulty ) {
   auto sw = adapted();
   VantrelHost::SlotDesc mbo;
   mbo.name = "Mbo2";
   mbo.kind = K::mbo;
   VantrelHost::MboDesc m;
   mbo.lanes = VantrelHost::mboFamilyLanes( m.family );
   VantrelHost::MboNameDesc n;
   n.name = "Ethernet2";
   for ( unsigned c = 0; c < mbo.lanes; ++c ) n.channels.push_back( c );
   m.names.push_back( n );
   mbo.mbo = m;
   sw.slots.push_back( mbo );
   start( sw );
   host().runFor( 30 );
   ASSERT_TRUE( usable() ) << row();
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().slotAccess( "Mbo2" )->stopAnswering( true );
   host().runFor( 3 );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 40 );
   auto const s = status();
   ASSERT_TRUE( s && ctrl() );
   ASSERT_TRUE( reloadUnderway( *ctrl() ) ) << "the mid-board module holds the reload";
   EXPECT_TRUE( s->faulty() );
   EXPECT_FALSE( usable() ) << row();
   EXPECT_NE( jsonAt( row(), { "condition" } ).find( "\"faulty\"" ), std::string::npos ) << row();
}

// The bus fails the first reads of a hitless restart's take-over, so the
// CMIS controller resets the module and reads it again from the start: the
// nested view the previous agent left goes with the cleared status, and the
// slot's own status speaks for the cage again. The host never shows the
// module usable while the slot publishes it absent (a nested status in use
// that no longer exists would), and the module comes back into service.
using CmisAdapterTakeOverReset = CmisAdapterRestart;
INSTANTIATE_TEST_SUITE_P( Modules, CmisAdapterTakeOverReset, adaptedModules, adaptedName );

TEST_P( CmisAdapterTakeOverReset, AModuleResetInTheTakeOverIsNotShownUsableUntilItIsBack ) {
   start( adapted() );
   host().runFor( 30 );
   ASSERT_TRUE( usable() ) << row();
   host().slotAccess( "Ethernet1" )->failNext( 3 );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   bool reset = false;
   for ( int i = 0; i < 400; ++i ) {
      host().runFor( 0.1 );
      auto const s = status();
      ASSERT_TRUE( s );
      reset = reset || host().slotHardware( "Ethernet1" )->resetApplied();
      bool const nested = s->qsfpStatus() || s->sfpStatus();
      if ( !nested ) {
         EXPECT_FALSE( s->statusInUse() ) << "at " << host().loop().now();
      }
      if ( s->presence() != Xcvr::XcvrPresence::xcvrPresent ) {
         EXPECT_FALSE( usable() ) << "at " << host().loop().now() << ": " << row();
      }
   }
   EXPECT_TRUE( reset ) << "the failed take-over resets the module";
   EXPECT_TRUE( usable() ) << row();
}

} // namespace
} // namespace VantrelTest
