// A QSFP module in a CMIS cage, end to end through the host: a QSFP28
// capture in a QSFP-DD cage identified by the CMIS controller and run by a
// nested QSFP controller; what the slot publishes under its own name from the
// nested status, the pins, resets and links the nested controller reaches,
// and what removal and diagnostics leave. And what a CMIS cage shows of a
// module of another form factor whichever road it takes: from a switch file,
// its detected media type, a passive copper cable without monitors.
#include "CmisAdapterSlot.h"
#include "tests/host/AgentRoot.h"
#include "Cfp2Fixture.h"

#include "host/SwitchFile.h"
#include "sim/SlotHardware.h"

#include "Vantrel/adapter/OsfpSwizzlerSm.h"
#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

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
