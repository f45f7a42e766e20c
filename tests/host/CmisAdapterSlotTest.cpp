// Modules of another form factor in CMIS cages, end to end through the host:
// a QSFP28 capture in a QSFP-DD cage run by a nested QSFP controller, an SFP
// capture in an SFP-DD or DSFP cage run by the SFP controller the adapter
// creator builds; what the slot publishes under its own name, the pins the
// nested controllers reach, and what removal leaves.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "Cfp2Fixture.h"

#include "host/SwitchFile.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SfpModule.h"
#include "sim/SlotHardware.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"
#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

std::string const qsfp28Capture = "25-lumentum-lq210cr-caa1.hex";
std::string const sfpCapture = "37-finisar-corp-ftlx8571d3bcl.hex";

class CmisAdapterSlot : public HostTest {
 protected:
   VantrelHost::SwitchDesc oneCage( K kind, std::string const & image ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "adapter";
      sw.slots.push_back( slot( "Ethernet1", kind, image ) );
      sw.slots.back().lanes = kind == K::sfpDd || kind == K::dsfp ? 2 : 8;
      sw.slots.back().maxPowerW = 20;
      return sw;
   }
   Vyr::Ptr< Moduvar::CmisSwizzlerSm > swizzler() {
      auto c = ctrl();
      return c ? Vyr::ptrCast< Moduvar::CmisSwizzlerSm >( c->activeSm() ) : Vyr::Ptr< Moduvar::CmisSwizzlerSm >();
   }
   std::string model( std::string const & file ) {
      for ( auto const & r : sffDbIndex() ) {
         if ( r.file == file ) return unpadded( r.model );
      }
      return {};
   }
};

// The QSFP28 module is identified by the CMIS controller, handed to the
// nested QSFP controller, brought up and published as the slot's module;
// pulling it takes the nested controller and entities away.
TEST_F( CmisAdapterSlot, QsfpInQsfpDdCageIsRunByTheNestedQsfpController ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   auto sw = swizzler();
   ASSERT_TRUE( sw ) << "the swizzler stays the active machine";
   ASSERT_TRUE( sw->osfpToQsfpSwizzler() );
   auto nested = sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
   ASSERT_TRUE( nested );
   auto s = status();
   ASSERT_TRUE( s );
   EXPECT_EQ( s->name(), "Ethernet1" );
   EXPECT_TRUE( s->adapterPresent() );
   ASSERT_TRUE( s->qsfpStatus() );
   ASSERT_TRUE( s->qsfpConfig() );
   EXPECT_EQ( s->qsfpStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( s->qsfpStatus()->warm() );
   EXPECT_TRUE( s->qsfpStatus()->inAdapter() );
   // Published under the slot's name, from the nested status.
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( qsfp28Capture ) );
   EXPECT_NE( host().statusTable().find( "qsfpDd>qsfp" ), std::string::npos ) << host().statusTable();
   EXPECT_EQ( s->generationId(), s->qsfpStatus()->generationId() );
   EXPECT_EQ( s->typeInUse(), Xcvr::XcvrType::qsfpPlus );
   // The nested controller drives the cage's pins: out of reset.
   EXPECT_FALSE( ctrl()->ocsd()->configRt()->reset() );
   EXPECT_FALSE( host().slotHardware( "Ethernet1" )->resetApplied() );
   // The slot's owner holds the interface's PHY sequence-status
   // registration; the nested controller is named on it as the adapter's
   // receiver and makes none of its own.
   auto const & cbDir = ctrl()->ocsd()->xcvrEthPhyIntfSeqStatusCbDir();
   ASSERT_TRUE( cbDir );
   auto const registrations = cbDir->xcvrEthPhyIntfSeqStatusCbMap().size();
   Vyr::Ptr< Moduvar::XcvrEthPhyIntfSeqStatusCb > cb;
   for ( auto const & [ id, c ] : cbDir->xcvrEthPhyIntfSeqStatusCbMap() ) {
      if ( c->adapterReactor() == nested.ptr() ) cb = c;
      EXPECT_NE( c->parentReactor(), nested.ptr() ) << "no registration of the nested controller's own";
   }
   ASSERT_TRUE( cb ) << "the nested controller receives the interface's PHY sequence status";
   EXPECT_NE( cb->xcvrType(), Moduvar::MultiLaneXcvrType::sff8436 );
   auto * const owner = cb->parentReactor();
   EXPECT_TRUE( owner );
   // Tuned as the road says, on the QSFP lanes only.
   auto const & qc = *s->qsfpConfig();
   EXPECT_EQ( qc.rxOutputAmplitude( 3 ).value_or( Xcvr::TuningValue{} ), Xcvr::TuningValue::of( 2 ) );
   EXPECT_FALSE( qc.rxOutputAmplitude( 4 ) );
   // The nested controller's status follows the cage's interrupt-line
   // change count and operational mode.
   {
      auto const & nestedHw = sw->osfpToQsfpSwizzler()->qsfpHwStatus();
      ASSERT_TRUE( nestedHw );
      auto pinStatus = ctrl()->ocsd()->status();
      auto const changes = pinStatus->interruptStatusChanged();
      pinStatus->interruptStatusChangedIs( changes + 4 );
      EXPECT_EQ( nestedHw->interruptStatusChanged(), changes + 4 );
      pinStatus->operationalModeIs( 1 );
      EXPECT_EQ( nestedHw->operationalMode(), 1 );
      pinStatus->operationalModeIs( 0 );
      EXPECT_EQ( nestedHw->operationalMode(), 0 );
      pinStatus->interruptStatusChangedIs( changes );
   }
   // The end of diagnostics brings the module up again as a new insertion.
   host().runFor( 20 );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_FALSE( ctrl()->ocsd()->configRt()->reset() );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( swizzler() );
   EXPECT_FALSE( s->qsfpStatus() );
   EXPECT_FALSE( s->qsfpConfig() );
   EXPECT_FALSE( s->adapterPresent() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( s->typeInUse(), s->xcvrType() );
   // The registration stays the owner's, without the adapter's receiver.
   EXPECT_EQ( cbDir->xcvrEthPhyIntfSeqStatusCbMap().size(), registrations );
   EXPECT_EQ( cb->parentReactor(), owner );
   EXPECT_EQ( cb->adapterReactor(), nullptr );
   nested = nullptr;

   // And the next one is identified again.
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( qsfp28Capture ), &err ) ) << err;
   host().runFor( 20 );
   ASSERT_TRUE( swizzler() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( qsfp28Capture ) );
}

// A line-system module behind the QSFP road: the nested controller's
// amplifier stages show as the slot's data-path states of lanes 0 and 1,
// from the moment the adapter is made and on every change.
TEST_F( CmisAdapterSlot, NestedLineSystemStagesShowAsTheSlotsDataPathStates ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   auto sw = swizzler();
   ASSERT_TRUE( sw && sw->osfpToQsfpSwizzler() );
   auto const & conv = sw->osfpToQsfpSwizzler()->osfpToQsfpHardwareConverter();
   auto nested = sw->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
   ASSERT_TRUE( conv && nested );
   auto ls = nested->lineSystemStatus();
   ASSERT_TRUE( ls );
   EXPECT_EQ( conv->lineSystemStatus(), ls ) << "watching the nested controller's port";
   auto s = status();
   ASSERT_TRUE( s );
   using D = Xcvr::DataPathState;
   struct Case {
      D booster, preAmp;
   };
   for ( auto const & c : { Case{ D::dataPathActivated, D::dataPathDeactivated },
                            Case{ D::dataPathInit, D::dataPathActivated },
                            Case{ D::dataPathTxTurnOff, D::dataPathTxTurnOff } } ) {
      ls->boosterStateIs( c.booster );
      ls->preAmpStateIs( c.preAmp );
      EXPECT_EQ( s->dataPathState( 0 ).value_or( D::dataPathStateUnknown ), c.booster );
      EXPECT_EQ( s->dataPathState( 1 ).value_or( D::dataPathStateUnknown ), c.preAmp );
   }
   // A new status is copied as soon as it is watched; the old one no longer.
   auto other = Vyr::make< LineSystem::LineSystemStatus >( "other" );
   other->boosterStateIs( D::dataPathInitialized );
   conv->lineSystemStatusIs( other );
   EXPECT_EQ( s->dataPathState( 0 ).value_or( D::dataPathStateUnknown ), D::dataPathInitialized );
   ls->boosterStateIs( D::dataPathDeinit );
   EXPECT_EQ( s->dataPathState( 0 ).value_or( D::dataPathStateUnknown ), D::dataPathInitialized );
   conv->lineSystemStatusIs( nullptr );
   other->boosterStateIs( D::dataPathActivated );
   EXPECT_EQ( s->dataPathState( 0 ).value_or( D::dataPathStateUnknown ), D::dataPathInitialized );
}

// Once the removal is pending, the nested QSFP status no longer speaks for
// the slot: its changes are not copied up.
TEST_F( CmisAdapterSlot, PendingRemovalStopsTheNestedStatusReachingTheSlot ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   ASSERT_TRUE( swizzler() && swizzler()->osfpToQsfpSwizzler() );
   auto s = status();
   ASSERT_TRUE( s && s->qsfpStatus() );
   auto const q = s->qsfpStatus();
   q->generationIdIs( q->generationId() + 1 );
   ASSERT_EQ( s->generationId(), q->generationId() ) << "copied while the adapter runs";
   auto const gen = s->generationId();
   s->qsfpSwizzleRemovalPendingIs( true );
   q->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   q->generationIdIs( gen + 1 );
   EXPECT_EQ( s->generationId(), gen );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// Every run of the copy takes the nested status's lane statistics of the
// module's four lanes, a lane it has none for as all zero (whatever the
// slot held there), and its presence only once it is known: a nested
// presence not yet determined leaves the slot's as it is, while the rest
// is copied all the same.
TEST_F( CmisAdapterSlot, NestedLaneStatisticsAndAKnownPresenceReachTheSlot ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   ASSERT_TRUE( swizzler() && swizzler()->osfpToQsfpSwizzler() );
   auto s = status();
   ASSERT_TRUE( s && s->qsfpStatus() );
   auto const q = s->qsfpStatus();
   ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto stats = []( std::uint32_t events ) {
      Xcvr::LaneEventStats l;
      l.rxLosEvents = events;
      return l;
   };
   for ( Xcvr::LaneId lane = 0; lane < 8; ++lane ) s->laneStatsIs( lane, stats( 90 + lane ) );
   q->laneStatsIs( 1, stats( 11 ) );
   q->laneStatsDel( 2 );
   q->laneStatsIs( 3, stats( 13 ) );
   q->generationIdIs( q->generationId() + 1 );
   EXPECT_EQ( s->laneStats( 1 ).value_or( stats( 0 ) ).rxLosEvents, 11u );
   EXPECT_EQ( s->laneStats( 2 ).value_or( stats( 99 ) ), Xcvr::LaneEventStats{} );
   EXPECT_EQ( s->laneStats( 3 ).value_or( stats( 0 ) ).rxLosEvents, 13u );
   EXPECT_EQ( s->laneStats( 4 ).value_or( stats( 0 ) ).rxLosEvents, 94u ) << "the module has four lanes";
   auto vendor = q->vendorInfo();
   vendor.vendorSn = "NEWSERIAL";
   q->vendorInfoIs( vendor );
   q->presenceIs( Xcvr::XcvrPresence::xcvrPresenceUnknown );
   q->generationIdIs( q->generationId() + 1 );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->vendorInfo().vendorSn, "NEWSERIAL" );
   EXPECT_EQ( s->generationId(), q->generationId() );
   q->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
}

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

// A diagnostic request interrupts the QSFP road: the adapter goes (its
// nested entities with it), the swizzler is queued to run after the
// diagnostics, and the removal stays pending: the slot's status is no
// longer written from the nested side and keeps what it last showed.
TEST_F( CmisAdapterSlot, DiagnosticRequestEndsTheQsfpAdapterAndLeavesTheRemovalPending ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   ASSERT_TRUE( swizzler() );
   auto s = status();
   ASSERT_TRUE( s && s->qsfpStatus() );
   auto const gen = s->generationId();
   auto const vendor = s->vendorInfo();
   auto c = ctrl();
   c->enterDiag();
   EXPECT_FALSE( swizzler() );
   EXPECT_TRUE( c->diagSm() );
   EXPECT_TRUE( c->hasOper( Moduvar::OsfpOper::OsfpOperation::swizzler ) ) << "to run after the diagnostics";
   EXPECT_TRUE( s->qsfpSwizzleRemovalPending() );
   EXPECT_FALSE( s->qsfpStatus() );
   EXPECT_FALSE( s->qsfpConfig() );
   host().runFor( 10 );
   EXPECT_TRUE( s->qsfpSwizzleRemovalPending() );
   EXPECT_FALSE( s->adapterPresent() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->generationId(), gen );
   EXPECT_EQ( s->vendorInfo(), vendor );
}

// The SFP module in an SFP-DD cage: the creator's SFP controller runs it on
// the nested view; the cage's three SFP pins are the nested controller's,
// and its signals reach the nested controller's status.
TEST_F( CmisAdapterSlot, SfpInSfpDdCageIsRunByTheAdaptersSfpController ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   ASSERT_TRUE( swizzler() );
   auto sm = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   auto adapter = creator->cmisToSfpAdapter();
   ASSERT_TRUE( adapter );
   EXPECT_TRUE( adapter->sfpDdToSfpHardwareConverter() );
   EXPECT_FALSE( adapter->dsfpToSfpHardwareConverter() );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() && s->sfpConfig() );
   EXPECT_TRUE( s->sfpStatus()->swizzled() );
   EXPECT_EQ( s->sfpStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
   EXPECT_EQ( s->generationId(), s->sfpStatus()->generationId() );
   auto const caps = s->sfpConfig()->sfpSlotCapabilities();
   EXPECT_EQ( caps.txDisablePin, 1 );
   EXPECT_EQ( caps.txFaultPin, 0 );
   EXPECT_EQ( caps.rxLosPin, 1 );

   // Nested pins to the cage: TX_DISABLE, as0 -> speed1, as1 -> speed2.
   auto dd = host().hwConfigRt()->sfpDdControllerConfig( "Ethernet1" );
   ASSERT_TRUE( dd );
   auto const & nested = adapter->sfpHwConfig();
   // Each pin on its own, so that a crossed pair shows.
   struct Pins {
      bool txDisable, as0, as1;
   };
   for ( auto const & p : { Pins{ true, false, false }, Pins{ false, true, false }, Pins{ false, false, true },
                            Pins{ true, true, true }, Pins{ false, false, false } } ) {
      nested->txDisableIs( p.txDisable );
      nested->as0Is( p.as0 );
      nested->as1Is( p.as1 );
      EXPECT_EQ( dd->txDisable(), p.txDisable );
      EXPECT_EQ( dd->speed1(), p.as0 );
      EXPECT_EQ( dd->speed2(), p.as1 );
      host().runFor( 0.1 );
      EXPECT_EQ( host().slotHardware( "Ethernet1" )->txDisableApplied(), p.txDisable );
      EXPECT_EQ( host().slotHardware( "Ethernet1" )->module()->txDisable(), p.txDisable );
      // Back up as the cage reports them.
      EXPECT_EQ( adapter->sfpHwStatus()->txDisable(), p.txDisable );
      EXPECT_EQ( adapter->sfpHwStatus()->as0(), p.as0 );
      EXPECT_EQ( adapter->sfpHwStatus()->as1(), p.as1 );
   }
   // The cage's operational mode reaches the nested controller and comes
   // back to the cage's pin configuration.
   auto pinStatus = ctrl()->ocsd()->status();
   pinStatus->operationalModeIs( 1 );
   EXPECT_EQ( nested->operationalMode(), 1 );
   EXPECT_EQ( adapter->sfpHwStatus()->operationalMode(), 1 );
   EXPECT_EQ( ctrl()->ocsd()->configRt()->operationalMode(), 1 );
   pinStatus->operationalModeIs( 0 );
   host().runFor( 5 );

   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( swizzler() );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( s->sfpStatus() );
   EXPECT_FALSE( s->sfpConfig() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
}

// The SFP-DD cage's receiver loss of signal and transmitter fault reach
// the nested controller's status as the cage reports them, each on its own
// line, whichever of the cage's pins moved.
TEST_F( CmisAdapterSlot, SfpDdCageSignalsReachTheNestedControllerStatus ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const & nested = creator->cmisToSfpAdapter()->sfpHwStatus();
   auto pins = ctrl()->ocsd()->status();
   struct Case {
      bool rxLos, txFault;
   };
   for ( auto const & c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } } ) {
      // The cage counts its lines' changes; the counts cross as they stand.
      if ( pins->rxLos() != c.rxLos ) pins->rxLosChangesIs( pins->rxLosChanges() + 1 );
      if ( pins->txFault() != c.txFault ) pins->txFaultChangesIs( pins->txFaultChanges() + 3 );
      pins->rxLosIs( c.rxLos );
      pins->txFaultIs( c.txFault );
      EXPECT_EQ( nested->rxLosStatus().level, c.rxLos ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->txFaultStatus().level, c.txFault ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->rxLosStatus().changes, pins->rxLosChanges() ) << c.rxLos << c.txFault;
      EXPECT_EQ( nested->txFaultStatus().changes, pins->txFaultChanges() ) << c.rxLos << c.txFault;
   }
   EXPECT_GT( nested->rxLosStatus().changes, 0u );
   EXPECT_GT( nested->txFaultStatus().changes, 0u );
   // A count that moves alone (the line went and came back between two
   // samples of its level) crosses too, each on its own.
   pins->rxLosChangesIs( pins->rxLosChanges() + 2 );
   EXPECT_EQ( nested->rxLosStatus().changes, pins->rxLosChanges() );
   pins->txFaultChangesIs( pins->txFaultChanges() + 2 );
   EXPECT_EQ( nested->txFaultStatus().changes, pins->txFaultChanges() );
   // A change of a speed pin alone hands the signals on too.
   pins->rxLosIs( true );
   nested->rxLosStatusIs( { false, nested->rxLosStatus().changes } );
   pins->speed2Is( !pins->speed2() );
   EXPECT_TRUE( nested->rxLosStatus().level );
}

// Records what the slot's status carries each time its generation id moves.
class GenerationWatcher : public Vyr::NotifieeConst {
 public:
   explicit GenerationWatcher( Xcvr::XcvrNewStatus const * s ) : s_( s ) { notifierIs( s ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr == Xcvr::XcvrNewStatus::Attr::generationId ) seen.emplace_back( s_->generationId(), s_->vendorInfo() );
   }
   std::vector< std::pair< std::uint32_t, Xcvr::VendorInfo > > seen;

 private:
   Xcvr::XcvrNewStatus const * s_;
};

// The slot's adapter creator builds a QSFP adapter only through the type
// registry. Given the inputs the slot's own swizzler was made from (once
// that one is let go), it runs the nested QSFP controller again; the same
// inputs give the same adapter, other ones a new one in its place, an
// argument that does not fit is refused, and Del hands back the one held.
TEST_F( CmisAdapterSlot, CreatorBuildsAQsfpAdapterOnlyThroughTheRegistry ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   auto sw = swizzler();
   ASSERT_TRUE( sw && sw->osfpToQsfpSwizzler() );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   EXPECT_FALSE( creator->cmisToQsfpAdapter() ) << "the slot's swizzler runs its own";
   auto h = sw->osfpToQsfpSwizzler()->handles();
   sw->osfpToQsfpSwizzlerDel();

   auto & reg = Vyr::TypeRegistry::instance();
   auto const * sig = reg.type( "Moduvar::XcvrAdapterCreatorSm" )->signature( "cmisToQsfpAdapterIs" );
   ASSERT_TRUE( sig );
   ASSERT_EQ( sig->size(), 25u );
   EXPECT_EQ( sig->front().name, "name" );
   EXPECT_EQ( ( *sig )[ 23 ].name, "sliceModelName" );
   EXPECT_EQ( sig->back().name, "tuningExceptionData" );
   auto held = [ & ]( std::string_view op, Vyr::Args const & a ) {
      Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > out;
      auto const v = reg.invoke( *creator, op, a );
      EXPECT_TRUE( v ) << op;
      if ( v ) {
         EXPECT_TRUE( Vyr::ValueTraits< decltype( out ) >::from( *v, out ) ) << op;
      }
      return out;
   };
   auto first = held( "cmisToQsfpAdapterIs", cmisToQsfpAdapterArgs( h ) );
   ASSERT_TRUE( first );
   EXPECT_EQ( first->handles(), h ) << "each input reaches its place";
   EXPECT_TRUE( first->qsfpPlusCtrlSm() );
   EXPECT_EQ( creator->cmisToQsfpAdapter(), first );
   EXPECT_EQ( held( "cmisToQsfpAdapterIs", cmisToQsfpAdapterArgs( h ) ), first );
   first = nullptr;

   h.sliceModelName = "another slice";
   auto const second = held( "cmisToQsfpAdapterIs", cmisToQsfpAdapterArgs( h ) );
   ASSERT_TRUE( second );
   EXPECT_EQ( second->handles().sliceModelName, "another slice" ) << "built anew from the new inputs";
   EXPECT_EQ( creator->cmisToQsfpAdapter(), second );

   EXPECT_THROW( reg.invoke( *creator, "cmisToQsfpAdapterIs", Vyr::Args( { std::string( "Ethernet1" ) } ) ),
                 Vyr::Args::ArgError );
   EXPECT_EQ( creator->cmisToQsfpAdapter(), second );
   EXPECT_EQ( held( "cmisToQsfpAdapterDel", {} ), second );
   EXPECT_FALSE( creator->cmisToQsfpAdapter() );
}

// The nested status is copied up with its generation id last: a watcher of
// the slot's generation id finds the copied contents in place.
TEST_F( CmisAdapterSlot, SlotGenerationMovesAfterTheCopiedContents ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   auto nestedStatus = Vyr::make< Xcvr::SfpNewStatus >( "nested" );
   auto nestedConfig = Vyr::make< Xcvr::SfpConfig >( "nested" );
   auto a = Moduvar::CmisToSfpAdapter::CmisToSfpAdapterIs(
      "Ethernet1", ctrl()->ocsd()->status(), Vyr::make< Moduvar::CmisHwAgnosticControllerConfig >( "pins" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( "Ethernet1" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" ), s, nullptr, nestedStatus,
      nestedConfig );
   ASSERT_TRUE( a );
   GenerationWatcher w( s.ptr() );
   Xcvr::VendorInfo v = s->vendorInfo();
   v.vendorPn = "NESTED-PN";
   nestedStatus->vendorInfoIs( v );
   nestedStatus->generationIdIs( s->generationId() + 5 );
   ASSERT_FALSE( w.seen.empty() );
   EXPECT_EQ( w.seen.back().first, nestedStatus->generationId() );
   EXPECT_EQ( w.seen.back().second.vendorPn, "NESTED-PN" ) << "contents in place when the generation moves";
   a->hasNotificationActiveIs( false );
}

// A DSFP cage carries none of the SFP's pins: only the operational mode
// crosses, and the SFP controller is told so.
TEST_F( CmisAdapterSlot, SfpInDsfpCageHasOnlyTheOperationalMode ) {
   start( oneCage( K::dsfp, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   ASSERT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   auto adapter = r.adapterCreatorSm( "Ethernet1" )->cmisToSfpAdapter();
   ASSERT_TRUE( adapter && adapter->dsfpToSfpHardwareConverter() );
   auto s = status();
   ASSERT_TRUE( s && s->sfpConfig() );
   auto const caps = s->sfpConfig()->sfpSlotCapabilities();
   EXPECT_EQ( caps.txDisablePin, 0 );
   EXPECT_EQ( caps.txFaultPin, 0 );
   EXPECT_EQ( caps.rxLosPin, 0 );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto pins = ctrl()->ocsd()->configRt();
   bool const before = pins->txDisable();
   adapter->sfpHwConfig()->txDisableIs( !adapter->sfpHwConfig()->txDisable() );
   adapter->sfpHwConfig()->as0Is( !adapter->sfpHwConfig()->as0() );
   EXPECT_EQ( pins->txDisable(), before );
   EXPECT_FALSE( pins->speed1() );
   ctrl()->ocsd()->status()->operationalModeIs( 1 );
   EXPECT_EQ( adapter->sfpHwStatus()->operationalMode(), 1 );
   EXPECT_EQ( adapter->sfpHwConfig()->operationalMode(), 1 );
   EXPECT_EQ( pins->operationalMode(), 1 );
   // The converter names the cage's side after the CMIS pin layer.
   auto const & conv = adapter->dsfpToSfpHardwareConverter();
   EXPECT_EQ( conv->cmisHwStatus(), ctrl()->ocsd()->status() );
   EXPECT_EQ( conv->cmisHwConfig(), pins );
   EXPECT_EQ( conv->cmisXcvrStatus(), s );
   EXPECT_TRUE( Vyr::attributeGet( *conv, "cmisHwStatus" ) );
   EXPECT_FALSE( Vyr::attributeGet( *conv, "sfpDdHwStatus" ) );
   EXPECT_TRUE( Vyr::TypeRegistry::instance().invoke( *conv, "handleCmisHwStatus", {} ) );
}

// The SFP-DD converter names the cage's side after its cage, as accessors
// and as attributes by name, its slot status as the SFP-DD status it is;
// the nested SFP side has the same names in both twins.
TEST_F( CmisAdapterSlot, SfpDdConverterNamesItsHandlesAfterItsCage ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto adapter = agentRoot().adapterCreatorSm( "Ethernet1" )->cmisToSfpAdapter();
   ASSERT_TRUE( adapter && adapter->sfpDdToSfpHardwareConverter() );
   auto const & conv = adapter->sfpDdToSfpHardwareConverter();
   EXPECT_EQ( conv->sfpDdHwStatus(), ctrl()->ocsd()->status() );
   EXPECT_EQ( conv->sfpDdHwConfig(), ctrl()->ocsd()->configRt() );
   ASSERT_TRUE( conv->sfpDdXcvrStatus() );
   EXPECT_EQ( conv->sfpDdXcvrStatus().ptr(), status().ptr() );
   EXPECT_EQ( conv->sfpHwStatus(), adapter->sfpHwStatus() );
   EXPECT_EQ( conv->sfpXcvrConfig(), adapter->sfpXcvrConfig() );
   auto handle = [ & ]( std::string_view n ) -> Vyr::PtrInterface const * {
      auto const v = Vyr::attributeGet( *conv, n );
      auto const * p = v ? std::get_if< Vyr::Ptr< Vyr::PtrInterface > >( &*v ) : nullptr;
      return p ? p->ptr() : nullptr;
   };
   EXPECT_EQ( handle( "sfpDdHwStatus" ), conv->sfpDdHwStatus().ptr() );
   EXPECT_EQ( handle( "sfpDdXcvrStatus" ), status().ptr() );
   EXPECT_EQ( handle( "sfpHwConfig" ), adapter->sfpHwConfig().ptr() );
   EXPECT_EQ( handle( "sfpXcvrStatus" ), adapter->sfpXcvrStatus().ptr() );
   EXPECT_FALSE( Vyr::attributeGet( *conv, "cmisHwStatus" ) ) << "the DSFP twin's name";
   auto const name = Vyr::attributeGet( *conv, "name" );
   ASSERT_TRUE( name );
   EXPECT_EQ( std::get< std::string >( *name ), conv->name() );
   auto & reg = Vyr::TypeRegistry::instance();
   EXPECT_TRUE( reg.invoke( *conv, "handleSfpDdHwStatus", {} ) );
   EXPECT_FALSE( reg.invoke( *conv, "handleCmisHwStatus", {} ) );
   EXPECT_EQ( handle( "sfpDdToSfpHardwareConverter" ), nullptr ) << "an attribute of the adapter, not the converter";
   auto const held = Vyr::attributeGet( *adapter, "sfpDdToSfpHardwareConverter" );
   ASSERT_TRUE( held );
   EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *held ).ptr(), conv.ptr() );
}

// The adapter is made over a slot without transceiver configuration: the
// nested lane 0 has no name, and nothing breaks.
TEST_F( CmisAdapterSlot, AdapterWithoutSlotConfigurationNamesNoInterface ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   auto nestedStatus = Vyr::make< Xcvr::SfpNewStatus >( "nested" );
   auto nestedConfig = Vyr::make< Xcvr::SfpConfig >( "nested" );
   nestedConfig->intfNameIs( 0, "stale" );
   auto a = Moduvar::CmisToSfpAdapter::CmisToSfpAdapterIs(
      "Ethernet1", ctrl()->ocsd()->status(), Vyr::make< Moduvar::CmisHwAgnosticControllerConfig >( "pins" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerStatus >( "Ethernet1" ),
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" ), s, nullptr, nestedStatus,
      nestedConfig );
   ASSERT_TRUE( a && a->sfpDdToSfpHardwareConverter() );
   EXPECT_EQ( nestedConfig->intfName( 0 ).value_or( "?" ), "" );
   EXPECT_EQ( a->sfpDdToSfpHardwareConverter()->laneZeroIntf(), "" );
   nestedStatus->generationIdIs( 77 );
   EXPECT_EQ( s->generationId(), 77u );
   a->hasNotificationActiveIs( false );
}

// An SFP identifier in a cage other than DSFP or SFP-DD takes the QSFP road:
// the nested QSFP entities and controller, no adapter request for an SFP.
TEST_F( CmisAdapterSlot, SfpInQsfpDdCageTakesTheQsfpRoad ) {
   start( oneCage( K::qsfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto sw = swizzler();
   ASSERT_TRUE( sw );
   EXPECT_TRUE( sw->osfpToQsfpSwizzler() );
   auto s = status();
   ASSERT_TRUE( s );
   EXPECT_TRUE( s->qsfpStatus() );
   EXPECT_FALSE( s->sfpStatus() );
   auto & r = agentRoot();
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   EXPECT_EQ( config->adaptedXcvrType(), Xcvr::XcvrType::unknown );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( swizzler() );
   EXPECT_FALSE( s->qsfpStatus() );
}

// A switch file puts a QSFP capture into a QSFP-DD cage and, by an insert
// event, an SFP capture into an SFP-DD cage: both are run by their nested
// controllers and published under the slots' names, and the SFP-DD cage's
// TX_DISABLE pin reaches the SFP.
TEST_F( CmisAdapterSlot, SwitchFileTakesOtherFormFactorsIntoCmisCages ) {
   std::string const text = R"({ "name": "adapters", "slots": [
        { "name": "Ethernet1", "kind": "qsfpDd", "lanes": 8, "maxPowerW": 20, "module": ")" +
                            moduleImage( qsfp28Capture ) + R"(" },
        { "name": "Ethernet2", "kind": "sfpDd", "lanes": 2, "maxPowerW": 20 } ],
      "events": [ { "at": 1, "insert": "Ethernet2", "module": ")" +
                            moduleImage( sfpCapture ) + R"(" } ] })";
   std::string err;
   auto sw = VantrelHost::parseSwitchText( text, "adapters.json", "/", &err );
   ASSERT_TRUE( sw ) << err;
   start( *sw );
   host().runFor( 25 );
   auto & r = agentRoot();
   auto q = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   auto d = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet2" ) );
   ASSERT_TRUE( q && d );
   EXPECT_TRUE( q->qsfpStatus() );
   EXPECT_EQ( q->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( q->vendorInfo().vendorPn ), model( qsfp28Capture ) );
   ASSERT_TRUE( d->sfpStatus() );
   EXPECT_EQ( d->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( d->vendorInfo().vendorPn ), model( sfpCapture ) );
   ASSERT_TRUE( r.sfpPlusCtrlSm( "Ethernet2" ) );
   auto adapter = r.adapterCreatorSm( "Ethernet2" )->cmisToSfpAdapter();
   ASSERT_TRUE( adapter );
   adapter->sfpHwConfig()->txDisableIs( true );
   host().runFor( 0.1 );
   EXPECT_TRUE( host().slotHardware( "Ethernet2" )->module()->txDisable() );
   adapter->sfpHwConfig()->txDisableIs( false );
   host().runFor( 0.1 );
   EXPECT_FALSE( host().slotHardware( "Ethernet2" )->module()->txDisable() );
}

// The SFP's own RX_LOS and TX_FAULT outputs, end to end: through the SFP-DD
// cage's pins and the CMIS pin layer to the nested controller's status, each
// on its own line with its change count, and the RX_LOS pin on to the SFP
// controller.
TEST_F( CmisAdapterSlot, SfpsOwnLinesReachTheNestedControllerThroughTheCage ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const nested = creator->cmisToSfpAdapter()->sfpHwStatus();
   auto const m = Vyr::ptrCast< Sim::SfpModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( nested && m );
   auto los = nested->rxLosStatus().changes;
   auto fault = nested->txFaultStatus().changes;
   struct Case {
      bool rxLos, txFault;
   };
   for ( auto const & c : { Case{ true, false }, Case{ false, true }, Case{ true, true }, Case{ false, false } } ) {
      SCOPED_TRACE( testing::Message() << "rxLos " << c.rxLos << " txFault " << c.txFault );
      los += nested->rxLosStatus().level != c.rxLos;
      fault += nested->txFaultStatus().level != c.txFault;
      m->rxLosIs( c.rxLos );
      m->txFaultIs( c.txFault );
      host().runFor( 0.1 );
      EXPECT_EQ( nested->rxLosStatus().level, c.rxLos );
      EXPECT_EQ( nested->rxLosStatus().changes, los );
      EXPECT_EQ( nested->txFaultStatus().level, c.txFault );
      EXPECT_EQ( nested->txFaultStatus().changes, fault );
   }
   EXPECT_EQ( los, 4u );
   EXPECT_EQ( fault, 2u );
   auto const sm = agentRoot().sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( sm );
   auto const events = sm->rxLosEvents();
   m->rxLosIs( true );
   host().runFor( 3 );
   EXPECT_TRUE( sm->rxLosState() );
   EXPECT_EQ( sm->rxLosEvents(), events + 1 );
}

// The creator's SFP adapter through the type registry: the same name and
// eight handles give the adapter in place, any one of them changed a new one
// in its place; a call without the slot's transceiver entities, or over a
// cage that carries no SFP, is refused with a trace and keeps the adapter;
// Del empties the slot and hands back what it held.
TEST_F( CmisAdapterSlot, CreatorsSfpAdapterThroughTheRegistry ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto creator = agentRoot().adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const a = creator->cmisToSfpAdapter();
   ASSERT_TRUE( a->cmisHwStatus() && a->cmisHwConfigRt() && a->cmisXcvrConfig() );
   auto to = []( auto const & p ) { return Vyr::ValueTraits< std::remove_cvref_t< decltype( p ) > >::to( p ); };
   std::vector< Vyr::Value > const base = { std::string( a->name() ), to( a->cmisHwStatus() ),
                                            to( a->cmisHwConfigRt() ), to( a->sfpHwStatus() ),
                                            to( a->sfpHwConfig() ),    to( a->cmisXcvrStatus() ),
                                            to( a->cmisXcvrConfig() ), to( a->sfpXcvrStatus() ),
                                            to( a->sfpXcvrConfig() ) };
   auto & reg = Vyr::TypeRegistry::instance();
   auto with = [ & ]( std::size_t i, Vyr::Value v ) {
      auto args = base;
      args[ i ] = std::move( v );
      return Vyr::Args( std::move( args ) );
   };
   auto build = [ & ]( Vyr::Args const & args ) {
      Vyr::Ptr< Moduvar::CmisToSfpAdapter > out;
      auto const v = reg.invoke( *creator, "cmisToSfpAdapterIs", args );
      EXPECT_TRUE( v && Vyr::ValueTraits< decltype( out ) >::from( *v, out ) );
      EXPECT_EQ( creator->cmisToSfpAdapter(), out );
      return out;
   };
   EXPECT_EQ( build( Vyr::Args( base ) ), a ) << "the same inputs";

   Vyr::Ptr< Vyr::PtrInterface > const none;
   struct Other {
      std::size_t at;
      Vyr::Value value;
   };
   Other const others[] = {
      { 0, std::string( "Ethernet9" ) },
      { 1, none },
      { 2, none },
      { 3, to( Hardware::Moduvar::sfpPlusControllerStatusFactory( "Ethernet1" ) ) },
      { 4, to( Hardware::Moduvar::sfpPlusControllerConfigFactory( "Ethernet1" ) ) },
      { 5, to( Vyr::Ptr< Xcvr::CmisStatus >( Vyr::make< Xcvr::SfpDdStatus >( "Ethernet1" ) ) ) },
      { 6, none },
      { 7, to( Vyr::make< Xcvr::SfpNewStatus >( "Ethernet1" ) ) },
      { 8, to( Vyr::make< Xcvr::SfpConfig >( "Ethernet1" ) ) },
   };
   for ( auto const & o : others ) {
      SCOPED_TRACE( o.at );
      auto const before = build( Vyr::Args( base ) );
      auto const other = build( with( o.at, o.value ) );
      ASSERT_TRUE( other );
      EXPECT_NE( other, before ) << "one input changed builds anew";
      EXPECT_EQ( build( with( o.at, o.value ) ), other ) << "and that one is kept for the same";
   }

   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "TypeRegistry", 0 );
   auto const held = build( Vyr::Args( base ) );
   struct Bad {
      char const * what;
      std::size_t at;
      Vyr::Value value;
   };
   Bad const bads[] = {
      { "no slot status", 5, none },
      { "no nested SFP status", 7, none },
      { "no nested SFP configuration", 8, none },
      { "a QSFP-DD cage's status", 5, to( Vyr::make< Xcvr::CmisStatus >( "Ethernet1", Xcvr::XcvrType::qsfpDd ) ) },
      { "an SFP-DD type on a status of no SFP-DD kind", 5,
        to( Vyr::make< Xcvr::CmisStatus >( "Ethernet1", Xcvr::XcvrType::sfpDd ) ) },
   };
   for ( auto const & b : bads ) {
      SCOPED_TRACE( b.what );
      auto const refused = [ & ] {
         std::size_t n = 0;
         for ( auto const & l : Vyr::TraceSink::instance().captured() ) n += l.find( "refused" ) != std::string::npos;
         return n;
      };
      auto const tracedBefore = refused();
      EXPECT_THROW( reg.invoke( *creator, "cmisToSfpAdapterIs", with( b.at, b.value ) ), Vyr::Args::ArgError );
      EXPECT_EQ( refused(), tracedBefore + 1 ) << "the refusal is traced";
      EXPECT_EQ( creator->cmisToSfpAdapter(), held );
   }

   auto del = [ & ] {
      Vyr::Ptr< Moduvar::CmisToSfpAdapter > out;
      auto const v = reg.invoke( *creator, "cmisToSfpAdapterDel", {} );
      EXPECT_TRUE( v && Vyr::ValueTraits< decltype( out ) >::from( *v, out ) );
      return out;
   };
   EXPECT_EQ( del(), held );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( del() ) << "nothing left to hand back";
   host().runFor( 5 );
}

// The SFP adapter let go from outside (the creator's Del through the type
// registry) leaves the slot's SFP controller behind; the next module in the
// cage still gets a new adapter and a new controller.
TEST_F( CmisAdapterSlot, SfpAdapterLetGoFromOutsideStillGivesTheNextModuleItsController ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto & r = agentRoot();
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator && creator->cmisToSfpAdapter() );
   auto const old = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( old );
   ASSERT_TRUE( Vyr::TypeRegistry::instance().invoke( *creator, "cmisToSfpAdapterDel", {} ) );
   host().runFor( 1 );
   EXPECT_EQ( r.sfpPlusCtrlSm( "Ethernet1" ), old ) << "Del only empties the creator's slot";
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   auto const now = r.sfpPlusCtrlSm( "Ethernet1" );
   ASSERT_TRUE( now );
   EXPECT_NE( now, old );
   ASSERT_TRUE( creator->cmisToSfpAdapter() );
   EXPECT_EQ( now->handles().status, creator->cmisToSfpAdapter()->sfpHwStatus() );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( status()->vendorInfo().vendorPn ), model( sfpCapture ) );
}

// A DWDM SFP (its own SFF-8024 identifier) in an SFP-DD cage takes the SFP
// road as a plain SFP does: the creator's SFP controller runs it.
TEST_F( CmisAdapterSlot, DwdmSfpInSfpDdCageIsRunByTheAdaptersSfpController ) {
   std::ifstream in( moduleImage( sfpCapture ) );
   std::stringstream text;
   text << in.rdbuf();
   std::string dump = text.str();
   // The identifier byte and the base checksum (byte 63) with it.
   auto patch = [ &dump ]( std::string const & from, std::string const & to ) {
      auto const at = dump.find( from );
      ASSERT_NE( at, std::string::npos ) << from;
      dump.replace( at, from.size(), to );
   };
   patch( "0x0000:\t\t03 04", "0x0000:\t\t0b 04" );
   patch( "03 52 00 48\n", "03 52 00 50\n" );
   std::filesystem::create_directories( imageDir() );
   auto const path = ( imageDir() / "dwdm-sfp.hex" ).string();
   std::ofstream( path ) << dump;
   auto sw = oneCage( K::sfpDd, {} );
   sw.slots.back().module = VantrelHost::ModuleDesc{ path };
   start( sw );
   host().runFor( 20 );
   auto & r = agentRoot();
   EXPECT_TRUE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   EXPECT_TRUE( creator->cmisToSfpAdapter() );
   auto s = status();
   ASSERT_TRUE( s );
   EXPECT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
}

// Records what the slot's status holds of the nested SFP status's copy each
// time the slot's generation id moves.
class CopyWatcher : public Vyr::NotifieeConst {
 public:
   struct Seen {
      std::uint32_t generationId;
      Xcvr::XcvrPresence presence;
      std::uint32_t presenceChanges;
      double lastPresenceChange;
      Xcvr::LaneEventStats lane0;
   };
   explicit CopyWatcher( Xcvr::CmisStatus const * s ) : s_( s ) { notifierIs( s ); }
   void onAttribute( std::string_view attr, std::string const & ) override {
      if ( attr != Xcvr::XcvrNewStatus::Attr::generationId ) return;
      seen.push_back( { s_->generationId(), s_->presence(), s_->presenceChanges(), s_->lastPresenceChange(),
                        s_->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ) } );
   }
   std::vector< Seen > seen;

 private:
   Xcvr::CmisStatus const * s_;
};

// The running SFP's status reaches the SFP-DD slot's whichever watched
// attribute moved: a presence not yet determined leaves the slot's as it
// stands (any other is copied), the presence count and its time are the
// nested ones, a nested lane 0 without statistics makes the slot's lane 0
// all zero, and a watcher of the slot's generation id finds all of that in
// place when the id moves.
TEST_F( CmisAdapterSlot, NestedSfpStatusReachesTheSlotGenerationLast ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() );
   auto const n = s->sfpStatus();
   ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   CopyWatcher w( s.ptr() );
   Xcvr::LaneEventStats slotsOwn;
   slotsOwn.rxLosEvents = 5;
   slotsOwn.txFaultEvents = 6;
   Xcvr::LaneEventStats nestedLane;
   nestedLane.rxLosEvents = 9;
   nestedLane.rxLos = true;
   using P = Xcvr::XcvrPresence;
   struct Case {
      char const * what;
      P nested;
      bool nestedLaneStats;
      P slot;
   };
   Case const cases[] = {
      { "undetermined, no lane statistics", P::xcvrPresenceUnknown, false, P::xcvrPresent },
      { "not present, lane statistics", P::xcvrNotPresent, true, P::xcvrNotPresent },
      { "undetermined again", P::xcvrPresenceUnknown, true, P::xcvrNotPresent },
      { "present, no lane statistics", P::xcvrPresent, false, P::xcvrPresent },
   };
   double at = 100;
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      // The presence is copied on a run of its own; the rest, which runs
      // nothing, goes up with the generation id's run.
      n->presenceIs( c.nested );
      s->laneStatsIs( 0, slotsOwn );  // something for the copy to overwrite
      n->presenceChangesIs( n->presenceChanges() + 3 );
      n->lastPresenceChangeIs( at += 1 );
      if ( c.nestedLaneStats ) {
         n->laneStatsIs( 0, nestedLane );
      } else {
         n->laneStatsDel( 0 );
      }
      n->generationIdIs( n->generationId() + 1 );
      auto const lane0 = c.nestedLaneStats ? nestedLane : Xcvr::LaneEventStats{};
      EXPECT_EQ( s->presence(), c.slot );
      EXPECT_EQ( s->presenceChanges(), n->presenceChanges() );
      EXPECT_EQ( s->lastPresenceChange(), at );
      EXPECT_EQ( s->laneStats( 0 ).value_or( slotsOwn ), lane0 );
      EXPECT_EQ( s->generationId(), n->generationId() );
      ASSERT_FALSE( w.seen.empty() );
      auto const & last = w.seen.back();
      EXPECT_EQ( last.generationId, n->generationId() );
      EXPECT_EQ( last.presence, c.slot ) << "in place when the generation moves";
      EXPECT_EQ( last.presenceChanges, n->presenceChanges() ) << "in place when the generation moves";
      EXPECT_EQ( last.lastPresenceChange, at ) << "in place when the generation moves";
      EXPECT_EQ( last.lane0, lane0 ) << "in place when the generation moves";
   }
}

// Each module the cage takes is handed the slot's generation id before the
// SFP controller starts on it, so the id the slot publishes never goes back,
// through a removal and the next module's adapter.
TEST_F( CmisAdapterSlot, SlotGenerationNeverGoesBackAcrossModules ) {
   start( oneCage( K::sfpDd, sfpCapture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s && s->sfpStatus() );
   GenerationWatcher w( s.ptr() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   auto const removed = s->generationId();
   EXPECT_GT( removed, 0u );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   ASSERT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_GT( s->generationId(), removed );
   ASSERT_FALSE( w.seen.empty() );
   for ( std::size_t i = 1; i < w.seen.size(); ++i ) {
      EXPECT_GE( w.seen[ i ].first, w.seen[ i - 1 ].first ) << "at change " << i;
   }
}

// An SFP adapter asked for on a CMIS cage that carries none (an OSFP cage,
// even one whose status holds nested SFP entities): the creator only
// removes, builds nothing and leaves the adapter status empty, and the
// agent runs on.
TEST_F( CmisAdapterSlot, SfpAdapterAskedForOnAnOsfpCageOnlyRemoves ) {
   start( oneCage( K::osfp, {} ) );
   host().runFor( 2 );
   auto & r = agentRoot();
   auto s = status();
   ASSERT_TRUE( s );
   s->sfpStatusIs();
   s->sfpConfigIs();
   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( config && creator );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( config->generationId() + 1, true );
   EXPECT_FALSE( creator->cmisToSfpAdapter() );
   EXPECT_FALSE( r.sfpPlusCtrlSm( "Ethernet1" ) );
   EXPECT_EQ( creator->currentAdaptedXcvrType(), Xcvr::XcvrType::unknown );
   ASSERT_TRUE( creator->adapterStatus() );
   EXPECT_TRUE( creator->adapterStatus()->adapterTypeInUseMap().empty() );
   EXPECT_TRUE( s->sfpStatus() ) << "nothing was built to take them away";
   host().runFor( 5 );
   EXPECT_TRUE( r.adapterCreatorSm( "Ethernet1" ) );
}

// What the slot's status says of the module is the nested QSFP module's:
// capabilities (as the nested status holds them, its four lanes) and
// detected media type too, whatever the slot held before (a tunable coherent
// module's, here).
TEST_F( CmisAdapterSlot, TheSlotStatusTakesTheNestedModulesCapabilitiesAndMediaType ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s && s->qsfpStatus() );
   auto const q = s->qsfpStatus();
   EXPECT_EQ( q->capabilities().maxChannels, 4u ) << "the QSFP status's own lane count";
   auto expectNested = [ & ]( char const * when ) {
      SCOPED_TRACE( when );
      EXPECT_TRUE( s->capabilities() == q->capabilities() );
      EXPECT_EQ( s->capabilities().maxChannels, 4u );
      EXPECT_FALSE( s->capabilities().frequencyTunable );
      EXPECT_FALSE( s->capabilities().programmableOutputPower );
      EXPECT_EQ( s->capabilities().lineSideChannels, 0u );
      EXPECT_EQ( s->detectedMediaType(), q->mediaTypeCode() );
      EXPECT_EQ( s->mediaType(), q->mediaType() );
   };
   ASSERT_NE( q->mediaTypeCode(), 0 ) << "the capture declares its media";
   expectNested( "brought up" );
   Xcvr::Capabilities coherent;
   coherent.maxChannels = 8;
   coherent.frequencyTunable = true;
   coherent.lineSideChannels = 1;
   coherent.programmableOutputPower = true;
   s->capabilitiesIs( coherent );
   s->detectedMediaTypeIs( static_cast< std::uint8_t >( Xcvr::MediaType::mediaType400gZr ) );
   q->generationIdIs( q->generationId() + 1 );
   expectNested( "after the nested status moved" );
   // The record is copied whole, not made again from a lane count.
   Xcvr::Capabilities nested = q->capabilities();
   nested.lineSideChannels = 4;
   q->capabilitiesIs( nested );
   q->generationIdIs( q->generationId() + 1 );
   EXPECT_TRUE( s->capabilities() == nested );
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

// An SFP module taking the place of an SFP-DD module in the cage: the
// slot's status describes the SFP (one lane, not tunable, the SFP's media
// text and no CMIS media type), nothing of the module it held before.
TEST_F( CmisAdapterSlot, SfpAfterAnSfpDdModuleLeavesNothingOfItInTheSlotStatus ) {
   auto sw = oneCage( K::sfpDd, {} );
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "sfpdd-100g-dr.hex" ) };
   start( sw );
   host().runFor( 20 );
   auto s = status();
   ASSERT_TRUE( s );
   ASSERT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   ASSERT_NE( s->detectedMediaType(), 0 );
   ASSERT_NE( s->capabilities().maxChannels, 1u );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sfpCapture ), &err ) ) << err;
   host().runFor( 20 );
   ASSERT_TRUE( agentRoot().sfpPlusCtrlSm( "Ethernet1" ) );
   ASSERT_TRUE( s->sfpStatus() );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( s->vendorInfo().vendorPn ), model( sfpCapture ) );
   auto const caps = s->capabilities();
   EXPECT_EQ( caps.maxChannels, 1u );
   EXPECT_EQ( caps.lineSideChannels, 1u );
   EXPECT_FALSE( caps.frequencyTunable );
   EXPECT_FALSE( caps.programmableOutputPower );
   EXPECT_EQ( s->detectedMediaType(), 0 );
   EXPECT_EQ( s->mediaType(), s->sfpStatus()->mediaType() );
   EXPECT_FALSE( s->mediaType().empty() );
}

// The nested QSFP controller sees the slot's reset pin as driven beside the
// pin as the cage applies it, both ways, and the copy is traced with both.
TEST_F( CmisAdapterSlot, NestedQsfpControllerSeesTheSlotsReset ) {
   start( oneCage( K::qsfpDd, qsfp28Capture ) );
   host().runFor( 20 );
   auto sw = swizzler();
   ASSERT_TRUE( sw && sw->osfpToQsfpSwizzler() );
   auto const nestedHw = sw->osfpToQsfpSwizzler()->qsfpHwStatus();
   auto const nestedCfg = sw->osfpToQsfpSwizzler()->qsfpHwConfig();
   ASSERT_TRUE( nestedHw && nestedCfg );
   auto const pins = ctrl()->ocsd()->status();
   EXPECT_FALSE( pins->reset() );
   EXPECT_FALSE( nestedHw->reset() );
   auto & sink = Vyr::TraceSink::instance();
   sink.capture( true );
   sink.levelIs( "ModuvarSm", 8 );
   sink.clearCaptured();
   // The nested controller resets the module: the slot drives its reset pin.
   nestedCfg->resetIs( true );
   EXPECT_TRUE( ctrl()->ocsd()->configRt()->reset() );
   EXPECT_TRUE( pins->reset() );
   EXPECT_TRUE( nestedHw->reset() );
   EXPECT_EQ( nestedHw->resetStatus(), pins->resetStatus() );
   auto const & lines = sink.captured();
   EXPECT_TRUE( std::any_of( lines.begin(), lines.end(), []( std::string const & l ) {
      return l.find( "Updating QSFP Ctrl status object for Ethernet1/1 to , Operational Mode: 0, Interrupt: " ) !=
                std::string::npos &&
             l.find( ", Reset: true, Reset Status: " ) != std::string::npos;
   } ) ) << "the reset is traced with the copy";
   nestedCfg->resetIs( false );
   EXPECT_FALSE( pins->reset() );
   EXPECT_FALSE( nestedHw->reset() );
   EXPECT_EQ( nestedHw->resetStatus(), pins->resetStatus() );
}

// The cage links each of its interfaces under its first lane; the nested
// QSFP controller gets those on the module's lanes, under the same lanes,
// and still finds each interface on its own lane.
TEST_F( CmisAdapterSlot, NestedQsfpControllerGetsTheCagesLinksOnItsLanes ) {
   auto sw = oneCage( K::qsfpDd, qsfp28Capture );
   sw.slots.back().interfaces = 4;
   start( sw );
   host().runFor( 20 );
   auto const in = host().hwConfigDir()->cmisControllerInputConfig( "Ethernet1" );
   ASSERT_TRUE( in );
   std::map< std::uint32_t, std::string > const cage( in->linkMap().begin(), in->linkMap().end() );
   EXPECT_EQ( cage, ( std::map< std::uint32_t, std::string >{
                       { 0, "Ethernet1/1" }, { 2, "Ethernet1/3" }, { 4, "Ethernet1/5" }, { 6, "Ethernet1/7" } } ) );
   auto const swz = swizzler();
   ASSERT_TRUE( swz && swz->osfpToQsfpSwizzler() );
   auto const & cfg = *swz->osfpToQsfpSwizzler()->qsfpHwConfig();
   std::map< std::uint32_t, std::string > const nested( cfg.linkMap().begin(), cfg.linkMap().end() );
   EXPECT_EQ( nested, ( std::map< std::uint32_t, std::string >{ { 0, "Ethernet1/1" }, { 2, "Ethernet1/3" } } ) );
   auto const & q = *swz->osfpToQsfpSwizzler()->qsfpPlusCtrlSm();
   EXPECT_EQ( q.ethName( 0 ), "Ethernet1/1" );
   EXPECT_EQ( q.ethName( 2 ), "Ethernet1/3" );
   EXPECT_FALSE( q.ethName( 1 ) );
   EXPECT_EQ( q.qsfpLane( "Ethernet1/1" ), 0 );
   EXPECT_EQ( q.qsfpLane( "Ethernet1/3" ), 2 );
   EXPECT_EQ( q.ethNameMap().size(), 2u );
}

// A CMIS slot names its detected media type by the table of the status
// that gave the number: the CMIS media types for a CMIS module, the QSFP
// module's own for a QSFP module in the cage, the SFP's for an SFP behind a
// QSFP-to-SFP adapter; never a CMIS name for another form factor's number.
TEST_F( CmisAdapterSlot, DetectedMediaTypeIsNamedByTheTableOfTheStatusThatGaveIt ) {
   struct Case {
      char const * name;
      VantrelHost::ModuleDesc module;
      char const * kindShown;  // the table's kind column
   };
   Case const cases[] = {
      { "cmis", VantrelHost::ModuleDesc{ exampleImage( "qsfpdd-400g-dr4.hex" ) }, "qsfpDd" },
      { "qsfp", VantrelHost::ModuleDesc{ moduleImage( qsfp28Capture ) }, "qsfpDd>qsfp" },
      { "qsa", VantrelHost::ModuleDesc{ moduleImage( sfpCapture ), "qsa" }, "qsfpDd>sfp" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      auto sw = oneCage( K::qsfpDd, {} );
      sw.slots.back().module = c.module;
      start( sw );
      host().runFor( 20 );
      auto s = status();
      ASSERT_TRUE( s );
      std::string want;       // the name the JSON gives the number
      std::string wantMedia;  // the table's media column
      if ( std::string( c.name ) == "cmis" ) {
         want = "mediaType400gDr4";
         wantMedia = "400GBASE-DR4";
      } else if ( std::string( c.name ) == "qsfp" ) {
         auto const q = s->qsfpStatus();
         ASSERT_TRUE( q );
         ASSERT_EQ( s->detectedMediaType(), q->mediaTypeCode() );
         ASSERT_FALSE( q->detectedMediaType().empty() );
         want = q->detectedMediaType();
         wantMedia = q->mediaType();
      } else {
         ASSERT_TRUE( s->qsfpStatus() && s->qsfpStatus()->sfpStatus() );
         auto const & sfp = *s->qsfpStatus()->sfpStatus();
         ASSERT_FALSE( sfp.detectedMediaType().empty() );
         want = sfp.detectedMediaType();
         wantMedia = sfp.mediaType();
      }
      auto const json = host().statusJson();
      EXPECT_EQ( jsonAt( json, { "xcvrStatus", "Ethernet1", "detectedMediaType" } ), "\"" + want + "\"" )
         << jsonAt( json, { "xcvrStatus", "Ethernet1", "mediaType" } );
      auto const table = host().statusTable();
      std::istringstream rows( table );
      std::string row;
      bool seen = false;
      while ( std::getline( rows, row ) ) {
         if ( row.rfind( "Ethernet1 ", 0 ) != 0 ) continue;
         seen = true;
         EXPECT_NE( row.find( std::string( " " ) + c.kindShown + " " ), std::string::npos ) << row;
         EXPECT_NE( row.find( wantMedia ), std::string::npos ) << row;
         if ( std::string( c.name ) != "cmis" ) {
            EXPECT_EQ( row.find( "400G" ), std::string::npos ) << row;
         }
      }
      EXPECT_TRUE( seen ) << table;
   }
}

// A tunable SFP in a DSFP or SFP-DD cage: the slot's status says the
// module it carries is tunable, with its one lane.
TEST_F( CmisAdapterSlot, ATunableSfpInADsfpOrSfpDdCageIsShownTunable ) {
   for ( K kind : { K::dsfp, K::sfpDd } ) {
      SCOPED_TRACE( static_cast< int >( kind ) );
      auto sw = oneCage( kind, {} );
      sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "sfp-10g-tunable-dwdm.hex" ) };
      start( sw );
      host().runFor( 20 );
      auto s = status();
      ASSERT_TRUE( s && s->sfpStatus() );
      ASSERT_TRUE( s->sfpStatus()->isTunable() );
      EXPECT_TRUE( s->capabilities().frequencyTunable );
      EXPECT_EQ( s->capabilities().maxChannels, 1u );
   }
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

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

// A passive copper cable without monitors needs no polling: once up, its
// controller reads nothing more from it, in a QSFP cage and behind the
// nested QSFP controller of a CMIS cage alike. One whose memory stopped
// answering (the copper still carries the link) is so shown as it was, in
// every cage: nothing tells the agent otherwise.
TEST_F( CmisAdapterSlot, APassiveCopperCableWithoutMonitorsIsNotReadOnceUpInAnyCage ) {
   for ( K const kind : { K::qsfp, K::osfp, K::qsfpDd, K::qsfpCmis } ) {
      SCOPED_TRACE( VantrelHost::slotKindName( kind ) );
      auto sw = oneCage( kind, "06-amphenol-603020003.hex" );
      sw.slots.back().lanes = kind == K::qsfp || kind == K::qsfpCmis ? 4 : 8;
      start( sw );
      host().runFor( 20 );
      auto const row = [ this ] { return jsonAt( host().statusJson(), { "slots", "Ethernet1" } ); };
      ASSERT_EQ( jsonAt( row(), { "usable" } ), "true" ) << row();
      auto const before = row();
      auto & access = *host().slotAccess( "Ethernet1" );
      access.stopAnswering( true );
      auto const transactions = access.transactions();
      host().runFor( 60 );
      EXPECT_EQ( access.transactions(), transactions ) << "nothing read once up";
      EXPECT_EQ( row(), before );
   }
}

} // namespace
} // namespace VantrelTest
