// An SFP module in a QSFP cage through a QSFP-to-SFP adapter, end to end
// through the host: the QSFP controller identifies the adapter and stands
// aside, the SFP controller the adapter manager runs brings the SFP up,
// publishes it identified and monitors it; how each adapter wires the SFP's
// pins to the cage; a removal ends both; the adapter manager and the
// creator's adapter; the retries, the power budget and the logs of an SFP
// behind an adapter.
#include "tests/qsfp/QsfpAdapterSfp.h"
#include "tests/host/AgentRoot.h"
#include "tests/sfp/SfpSlotTest.h"

#include "Interface/EthIntf.h"
#include "Vantrel/adapter/XcvrAdapterCreatorSm.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "host/SwitchFile.h"

#include <algorithm>


namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

// The road: the QSFP controller reads the adapter in reset, parks in
// sfpMode; the nested SFP controller warms up, reads A0h and A2h through
// the adapter and reaches monitoring, with the module identified and its
// DOM values polled on.
TEST_F( QsfpAdapterSfp, SfpBehindAPassiveAdapterIsIdentifiedAndMonitored ) {
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   ASSERT_TRUE( nested() );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto q = qstatus();
   EXPECT_FALSE( q->qsa28() );
   EXPECT_TRUE( q->adapterPresent() );
   auto st = q->sfpStatus();
   ASSERT_TRUE( st );
   EXPECT_EQ( q->statusInUse(), st );
   expectIdentified( *st );
   EXPECT_TRUE( st->warm() );
   EXPECT_EQ( st->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeHw );
   EXPECT_GT( st->lastDomThresholdsUpdateTime(), 0.0 );
   auto const polled = st->lastDomUpdateTime();
   EXPECT_GT( polled, 0.0 );
   EXPECT_GT( st->temperature(), 0.0 );
   host().runFor( 5.0 );
   EXPECT_GT( st->lastDomUpdateTime(), polled );
   // The interface on the cage's first lane carries the SFP.
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   EXPECT_EQ( ixs->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   // The transmitter is let on through the cage's reset line; LPMode is
   // not carried.
   EXPECT_FALSE( rt()->reset() );
   EXPECT_FALSE( rt()->lpMode() );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
   EXPECT_TRUE( host().startupComplete() );
}

// Removal: the SFP controller publishes the module gone, then the adapter
// manager goes with its nested status and configuration; the cage takes a
// QSFP module afterwards and an adapter again after that.
TEST_F( QsfpAdapterSfp, RemovalEndsTheNestedControllerAndTheAdapter ) {
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   auto q = qstatus();
   auto st = q->sfpStatus();
   ASSERT_TRUE( st );
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const gen = st->generationId();
   // The SFP's A0h is the cage's identification entry 1, kept as read and
   // not decoded as a QSFP page: no power class, no checksum verdict, no
   // vendor information or media type in the QSFP status.
   ASSERT_TRUE( st->sff8472IdEepromContents() );
   EXPECT_EQ( q->sfpIdEepromContents(), st->sff8472IdEepromContents()->bytes() );
   ASSERT_FALSE( q->sfpIdEepromContents().empty() );
   EXPECT_EQ( q->sfpIdEepromContents()[ 0 ], 0x03 );
   EXPECT_FALSE( q->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage00 ) );
   EXPECT_EQ( q->powerClass(), 0 );
   EXPECT_TRUE( q->idEepromChecksumValidMap().empty() );
   EXPECT_EQ( q->vendorInfo(), Xcvr::VendorInfo{} );
   EXPECT_EQ( q->mediaType(), "" );
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.1 );
   // What the SFP controller published last: not present, generation raised.
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->generationId(), gen + 1 );
   EXPECT_EQ( ixs->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   EXPECT_FALSE( qsfp()->qsfpToSfpSwizzler() );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::coolingOff );
   EXPECT_FALSE( q->sfpStatus() );
   EXPECT_FALSE( q->sfpConfig() );
   EXPECT_FALSE( q->adapterPresent() );
   EXPECT_FALSE( q->swizzled() );
   EXPECT_EQ( q->typeInUse(), Xcvr::XcvrType::qsfpPlus );
   EXPECT_TRUE( q->sfpIdEepromContents().empty() );
   // Nothing polls the empty cage.
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_TRUE( accel().log().empty() );

   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( "qsfp28-100g-sr4.hex" ), &err ) ) << err;
   host().runFor( 12.0 );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_FALSE( qsfp()->qsfpToSfpSwizzler() );
   // A QSFP module's upper page 00h is decoded as ever.
   EXPECT_TRUE( q->sff8436IdEepromContents().hasPage( Xcvr::Sff8436PageId::upperPage00 ) );
   EXPECT_FALSE( q->idEepromChecksumValidMap().empty() );
   EXPECT_NE( q->vendorInfo(), Xcvr::VendorInfo{} );
   EXPECT_TRUE( q->sfpIdEepromContents().empty() );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 1.0 );
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sr10g ), &err, "qsa" ) ) << err;
   host().runFor( 12.0 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   ASSERT_TRUE( qstatus()->sfpStatus() );
   expectIdentified( *qstatus()->sfpStatus() );
}

// A QSA28 does not carry TX_DISABLE: the SFP's transmitter is run through
// its soft TX_DISABLE bit, and the cage's LPMode pin is left alone.
TEST_F( QsfpAdapterSfp, Qsa28RunsTheTransmitterThroughTheSoftBit ) {
   startWith( sr10g, "qsa28" );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   auto q = qstatus();
   EXPECT_TRUE( q->qsa28() );
   auto st = q->sfpStatus();
   ASSERT_TRUE( st );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   expectIdentified( *st );
   EXPECT_EQ( q->sfpConfig()->sfpSlotCapabilities().txDisablePin, 0 );
   EXPECT_EQ( st->sfpSlotCapabilities().txDisablePin, 0 );
   EXPECT_NE( st->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeHw );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
}

// Every real SFP capture behind a passive adapter: identified as the index
// says, the QSFP side parked in sfpMode; the two shifted captures (byte 0
// is not the identifier) are never published present.
TEST_F( QsfpAdapterSfp, EveryRealSfpCaptureBehindAnAdapterComesUpAsTheIndexSays ) {
   auto rows = sffDbIndex( []( SffDbRow const & r ) { return r.form == "SFP"; } );
   ASSERT_GE( rows.size(), 16u );
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      host_.reset();
      Vyr::LogSink::instance().clear();
      startWith( r.file, "qsa" );
      host().runFor( 12.0 );
      bool const shifted = r.file.rfind( "15-", 0 ) == 0 || r.file.rfind( "19-", 0 ) == 0;
      if ( shifted ) {
         // Byte 0 is not an SFP identifier: the QSFP controller cannot take
         // it for an SFP behind an adapter, and nothing is published present.
         EXPECT_NE( qstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
         auto st = qstatus()->sfpStatus();
         EXPECT_TRUE( !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent );
         continue;
      }
      EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
      EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
      auto st = qstatus()->sfpStatus();
      ASSERT_TRUE( st );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st->vendorInfo().vendorName, r.vendor );
      EXPECT_EQ( st->vendorInfo().vendorPn, r.model );
      EXPECT_EQ( st->vendorInfo().vendorSn, r.serial );
      EXPECT_FALSE( st->mediaType().empty() );
   }
}

// The SFP's RX_LOS output reaches the nested slot through the cage's line:
// the SFP controller counts one event per change.
TEST_F( QsfpAdapterSfp, RxLosOfTheSfpReachesItsController ) {
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto const events = nested()->rxLosEvents();
   sfpModule()->rxLosIs( true );
   host().runFor( 3.0 );
   EXPECT_TRUE( nested()->handles().status->rxLosStatus().level );
   EXPECT_TRUE( nested()->rxLosState() );
   sfpModule()->rxLosIs( false );
   host().runFor( 3.0 );
   EXPECT_FALSE( nested()->rxLosState() );
   EXPECT_EQ( nested()->rxLosEvents(), events + 2 );
}

// How a passive adapter wires the SFP to the cage, as the cage's pins and the
// bus show it: the SFP's TX_DISABLE is the cage's reset line, LPMode stays
// released, the SFP's RX_LOS is the cage's interrupt line and no TX_FAULT
// crosses. The adapter's type was read in reset (four bytes at 0x50, 0)
// before the SFP's own memory was read out of reset.
TEST_F( QsfpAdapterSfp, PassiveAdapterCarriesTxDisableOnResetAndRxLosOnTheInterrupt ) {
   startWith( sr10g, "qsa" );
   std::vector< std::pair< Vyr::Seconds, bool > > resetEdges;
   bool lastReset = false;
   for ( int i = 0; i < 1200; ++i ) {
      bool const r = host().slotHardware( "Ethernet1" )->resetApplied();
      if ( r != lastReset ) resetEdges.emplace_back( Vyr::System::currentTime(), r );
      lastReset = r;
      host().runFor( 0.01 );
   }
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   // The type read happened with reset applied; the A0h bring-up after it.
   Vyr::Seconds typeRead = -1, a0Read = -1;
   for ( auto const & e : accel().log() ) {
      if ( e.write || e.device != 0x50 ) continue;
      if ( e.offset == 0 && e.len == 4 && typeRead < 0 ) typeRead = e.time;
      if ( e.len > 4 && typeRead >= 0 && a0Read < 0 ) a0Read = e.time;
   }
   ASSERT_GE( typeRead, 0 ) << "the adapter's type is read";
   ASSERT_GT( a0Read, typeRead ) << "the SFP's memory is read after";
   ASSERT_FALSE( resetEdges.empty() );
   EXPECT_TRUE( resetEdges.front().second );
   EXPECT_LT( resetEdges.front().first, typeRead );
   auto const hw = host().slotHardware( "Ethernet1" );
   EXPECT_FALSE( hw->resetApplied() );
   EXPECT_FALSE( hw->lowPowerApplied() );

   auto const & sw = qsfp()->qsfpToSfpSwizzler();
   ASSERT_TRUE( sw );
   auto const & pins = sw->sfpHwConfig();
   for ( bool level : { true, false } ) {
      pins->txDisableIs( level );
      EXPECT_EQ( rt()->reset(), level );
      EXPECT_FALSE( rt()->lpMode() );
      host().runFor( 0.1 );
      EXPECT_EQ( hw->resetApplied(), level );
      EXPECT_FALSE( hw->lowPowerApplied() );
      EXPECT_EQ( sfpModule()->txDisable(), level ) << "the SFP's TX_DISABLE input";
      EXPECT_EQ( sfpModule()->transmitterDisabled(), level );
   }
   // Rate select reaches no pin.
   pins->as0Is( true );
   pins->as1Is( true );
   EXPECT_FALSE( rt()->reset() );
   EXPECT_FALSE( rt()->lpMode() );
   // The generation handed back is the one the cage's configuration holds:
   // a renewal by the root is not undone by the next nested pin change.
   auto const gen = rt()->generationId() + 5;
   rt()->generationIdIs( gen );
   EXPECT_EQ( pins->generationId(), gen );
   pins->txDisableIs( true );
   pins->txDisableIs( false );
   EXPECT_EQ( rt()->generationId(), gen );
   rt()->generationIdIs( gen - 5 );  // as the root holds it
   EXPECT_EQ( pins->generationId(), gen - 5 );

   // RX_LOS on the interrupt line; a TX_FAULT of the SFP does not cross.
   auto const & nestedStatus = sw->sfpHwStatus();
   sfpModule()->rxLosIs( true );
   sfpModule()->txFaultIs( true );
   host().runFor( 0.1 );
   EXPECT_FALSE( host().slotHardware( "Ethernet1" )->status()->intL() ) << "IntL low";
   EXPECT_TRUE( nestedStatus->rxLosStatus().level );
   EXPECT_FALSE( nestedStatus->txFaultStatus().level );
   sfpModule()->rxLosIs( false );
   host().runFor( 0.1 );
   EXPECT_TRUE( host().slotHardware( "Ethernet1" )->status()->intL() );
   EXPECT_FALSE( nestedStatus->rxLosStatus().level );
   sfpModule()->txFaultIs( false );
   host().runFor( 0.1 );
   // The RX_LOS changes are the cage's interrupt-line changes, counted by
   // the cage; TX_FAULT never changes.
   auto const cage =
      Vyr::ptrCast< Hardware::Moduvar::QsfpPlusControllerStatus >( host().slotHardware( "Ethernet1" )->status() );
   ASSERT_TRUE( cage );
   auto const losChanges = nestedStatus->rxLosStatus().changes;
   EXPECT_EQ( losChanges, cage->interruptStatusChanged() );
   EXPECT_GE( losChanges, 2u );
   sfpModule()->rxLosIs( true );
   sfpModule()->txFaultIs( true );
   host().runFor( 0.1 );
   EXPECT_EQ( nestedStatus->rxLosStatus().changes, losChanges + 1 );
   EXPECT_EQ( nestedStatus->txFaultStatus().changes, 0u );
   EXPECT_FALSE( nestedStatus->txFaultStatus().level );
   sfpModule()->rxLosIs( false );
   sfpModule()->txFaultIs( false );
   host().runFor( 0.1 );
   EXPECT_EQ( nestedStatus->rxLosStatus().changes, cage->interruptStatusChanged() );
   // A count that moves without the level (the line went and came back
   // between two samples) crosses too.
   cage->interruptStatusChangedIs( cage->interruptStatusChanged() + 2 );
   EXPECT_EQ( nestedStatus->rxLosStatus().changes, cage->interruptStatusChanged() );
   EXPECT_FALSE( nestedStatus->rxLosStatus().level );

   // The nested status reaches the QSFP status, generation id last.
   auto q = qstatus();
   auto st = q->sfpStatus();
   ASSERT_TRUE( st );
   EXPECT_EQ( q->generationId(), st->generationId() );
   EXPECT_EQ( q->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( q->presenceChanges(), st->presenceChanges() );
   EXPECT_EQ( q->xcvrStats(), st->xcvrStats() );
   EXPECT_EQ( q->sfpConfig()->sfpSlotCapabilities().rxLosPin, 1 );
   EXPECT_EQ( q->sfpConfig()->sfpSlotCapabilities().txDisablePin, 1 );
   // The cage's operational mode reaches the nested status and
   // configuration, and through the latter the cage's configuration again.
   rt()->operationalModeIs( 1 );
   EXPECT_EQ( nestedStatus->operationalMode(), 1 );
   EXPECT_EQ( pins->operationalMode(), 1 );
   EXPECT_EQ( rt()->operationalMode(), 1 );
   rt()->operationalModeIs( 0 );
   EXPECT_EQ( nestedStatus->operationalMode(), 0 );
   EXPECT_EQ( pins->operationalMode(), 0 );
   // Out of diagnostics the nested controller runs the module again.
   host().runFor( 12.0 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   EXPECT_EQ( q->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// Behind a QSA28 the cage's reset stays released whatever the nested
// TX_DISABLE: the SFP controller turns its transmitter off through the soft
// bit (a write of A2h byte 110 on the bus), and LPMode stays released too.
TEST_F( QsfpAdapterSfp, Qsa28LeavesTheResetLineReleased ) {
   startWith( sr10g, "qsa28" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto const hw = host().slotHardware( "Ethernet1" );
   auto const & pins = qsfp()->qsfpToSfpSwizzler()->sfpHwConfig();
   pins->txDisableIs( true );
   host().runFor( 0.1 );
   EXPECT_FALSE( rt()->reset() );
   EXPECT_FALSE( hw->resetApplied() );
   EXPECT_FALSE( rt()->lpMode() );
   EXPECT_FALSE( sfpModule()->txDisable() );
   pins->txDisableIs( false );

   // The SFP controller's own transmitter switch goes over the bus.
   accel().clearLog();
   using P = Interface::PhySignalStatus;
   qstatus()->sfpConfig()->extPhyPresentIs( true );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   host().runFor( 0.5 );
   EXPECT_TRUE( sfpModule()->transmitterDisabled() );
   EXPECT_FALSE( hw->resetApplied() );
   bool softWrite = false;
   for ( auto const & e : accel().log() ) softWrite = softWrite || ( e.write && e.device == 0x51 && e.offset == 110 );
   EXPECT_TRUE( softWrite ) << "the soft TX_DISABLE bit is written";
}

// The manager is reused while every input is the same; a changed input
// makes a new one, with a new nested controller.
TEST_F( QsfpAdapterSfp, SameInputsReuseTheAdapterManager ) {
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   auto q = qsfp();
   auto const first = q->qsfpToSfpSwizzler();
   ASSERT_TRUE( first );
   auto const sm = first->sfpPlusCtrlSm();
   auto h = first->handles();
   // The slot's adapter status goes with the controller's entities, on to the
   // SFP controller the manager runs.
   ASSERT_TRUE( q->handles().adapterStatus );
   EXPECT_EQ( h.adapterStatus, q->handles().adapterStatus );
   ASSERT_TRUE( sm );
   EXPECT_EQ( sm->handles().adapterStatus, q->handles().adapterStatus );
   EXPECT_EQ( q->qsfpToSfpSwizzlerIs( h ), first );
   EXPECT_EQ( first->sfpPlusCtrlSm(), sm );
   h.relluRestart = !h.relluRestart;
   auto const second = q->qsfpToSfpSwizzlerIs( h );
   EXPECT_NE( second, first );
   EXPECT_NE( second->sfpPlusCtrlSm(), sm );
   EXPECT_FALSE( first->sfpPlusCtrlSm() );
}

// The QSFP slot's adapter creator holds a QSFP-to-SFP adapter only when one
// is handed to its builder, reached through the type registry (the QSFP
// controller runs its own): the same inputs give the same adapter, other
// inputs a new one in its place, a new adapter generation leaves it alone,
// and arguments that do not fit the published inputs are refused.
TEST_F( QsfpAdapterSfp, CreatorHoldsAQsfpToSfpAdapterOnlyThroughItsBuilder ) {
   startWith( "", "" );
   host().runFor( 1.0 );
   auto & r = agentRoot();
   auto creator = r.adapterCreatorSm( "Ethernet1" );
   ASSERT_TRUE( creator );
   EXPECT_FALSE( creator->qsfpToSfpAdapter() );
   EXPECT_FALSE( creator->cmisToQsfpAdapter() );
   auto & reg = Vyr::TypeRegistry::instance();
   auto call = [ & ]( std::string_view op, Vyr::Args const & a ) {
      Vyr::Ptr< Moduvar::QsfpToSfpSwizzler > out;
      auto const v = reg.invoke( *creator, op, a );
      EXPECT_TRUE( v ) << op;
      if ( v ) {
         EXPECT_TRUE( Vyr::ValueTraits< decltype( out ) >::from( *v, out ) ) << op;
      }
      return out;
   };
   auto const * type = reg.type( "Moduvar::XcvrAdapterCreatorSm" );
   ASSERT_TRUE( type );
   auto const * sig = type->signature( "qsfpToSfpAdapterIs" );
   ASSERT_TRUE( sig );
   ASSERT_EQ( sig->size(), 20u );
   EXPECT_EQ( sig->front().name, "name" );
   EXPECT_EQ( ( *sig )[ 10 ].name, "relluRestart" );
   EXPECT_EQ( sig->back().name, "smbusUbokDesc" );

   Moduvar::QsfpToSfpSwizzlerHandles h;
   h.name = "Ethernet1";
   h.qsfpXcvrStatus = Vyr::make< Xcvr::QsfpNewStatus >( "scratch" );
   auto const first = call( "qsfpToSfpAdapterIs", qsfpToSfpAdapterArgs( h ) );
   ASSERT_TRUE( first );
   EXPECT_EQ( first->handles(), h ) << "each input reaches its place";
   EXPECT_EQ( call( "qsfpToSfpAdapterIs", qsfpToSfpAdapterArgs( h ) ), first );
   h.relluRestart = true;
   auto const second = call( "qsfpToSfpAdapterIs", qsfpToSfpAdapterArgs( h ) );
   EXPECT_NE( second, first );
   EXPECT_EQ( creator->qsfpToSfpAdapter(), second );

   // A handle of another type where one is due, a text for the flag, or an
   // argument short: refused before the builder runs, the adapter kept.
   auto const good = qsfpToSfpAdapterArgs( h );
   auto with = [ & ]( std::size_t i, Vyr::Value v ) {
      std::vector< Vyr::Value > a;
      for ( std::size_t k = 0; k < good.size(); ++k ) a.push_back( k == i ? v : good[ k ] );
      return Vyr::Args( std::move( a ) );
   };
   std::vector< Vyr::Value > shortList;
   for ( std::size_t k = 0; k + 1 < good.size(); ++k ) shortList.push_back( good[ k ] );
   for ( auto const & bad :
         { with( 1, Vyr::ValueTraits< Vyr::Ptr< Xcvr::QsfpNewStatus > >::to( h.qsfpXcvrStatus ) ),
           with( 10, std::string( "yes" ) ), with( 0, std::int64_t( 1 ) ), Vyr::Args( shortList ) } ) {
      EXPECT_THROW( reg.invoke( *creator, "qsfpToSfpAdapterIs", bad ), Vyr::Args::ArgError );
      EXPECT_EQ( creator->qsfpToSfpAdapter(), second );
   }

   auto config = r.adapterConfigDir()->adapterCreatorConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   config->adaptedXcvrTypeIs( Xcvr::XcvrType::sfpPlus );
   config->generationIs( config->generationId() + 1, true );
   EXPECT_EQ( creator->qsfpToSfpAdapter(), second ) << "only the CMIS-to-SFP adapter is the generation's";
   EXPECT_FALSE( creator->cmisToSfpAdapter() ) << "a QSFP slot gets none";
   EXPECT_EQ( call( "qsfpToSfpAdapterDel", {} ), second );
   EXPECT_FALSE( creator->qsfpToSfpAdapter() );
   EXPECT_FALSE( call( "qsfpToSfpAdapterDel", {} ) );
   EXPECT_THROW( reg.invoke( *creator, "qsfpToSfpAdapterDel", Vyr::Args( { std::string( "Ethernet1" ) } ) ),
                 Vyr::Args::ArgError );
   auto const none = reg.invoke( *creator, "cmisToQsfpAdapterDel", {} );
   ASSERT_TRUE( none );
   Vyr::Ptr< Moduvar::OsfpToQsfpSwizzler > held;
   EXPECT_TRUE( Vyr::ValueTraits< decltype( held ) >::from( *none, held ) );
   EXPECT_FALSE( held );
}

// The switch file puts an adapter with an SFP in a QSFP slot; an adapter
// anywhere else, or without a module, is refused.
TEST( QsfpAdapterSwitchFile, AdapterGoesWithAnSfpModuleInAQsfpSlot ) {
   std::string err;
   auto img = moduleImage( sr10g );
   auto ok = VantrelHost::parseSwitchText(
      R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfp", "lanes": 4, "module": ")" + img +
         R"(", "adapter": "qsa28" } ] })",
      "t.json", "/", &err );
   ASSERT_TRUE( ok ) << err;
   ASSERT_TRUE( ok->slots[ 0 ].module );
   EXPECT_EQ( ok->slots[ 0 ].module->adapter, "qsa28" );
   for ( std::string const bad : {
            R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp", "module": "IMG", "adapter": "qsa" } ] })",
            R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfp", "adapter": "qsa" } ] })",
            R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfp", "module": "IMG", "adapter": "qsfp" } ] })",
            R"({ "slots": [ { "name": "Ethernet1", "kind": "sfp" } ],
                 "events": [ { "at": 1, "insert": "Ethernet1", "module": "IMG", "adapter": "qsa" } ] })",
            R"({ "slots": [ { "name": "Ethernet1", "kind": "qsfp" } ],
                 "events": [ { "at": 1, "remove": "Ethernet1", "adapter": "qsa" } ] })" } ) {
      std::string text = bad;
      if ( auto p = text.find( "IMG" ); p != std::string::npos ) text.replace( p, 3, img );
      err.clear();
      EXPECT_FALSE( VantrelHost::parseSwitchText( text, "t.json", "/", &err ) ) << text;
      EXPECT_NE( err.find( "adapter" ), std::string::npos ) << err;
   }
}

} // namespace

namespace {

// The external PHY of the cage's first interface: its signal reaches the SFP
// controller behind the adapter (the interface is registered by the QSFP
// controller), whose transmitter goes off and on through the cage's reset
// line.
TEST_F( QsfpAdapterSfp, ExternalPhySignalReachesTheSfpBehindTheAdapter ) {
   using P = Interface::PhySignalStatus;
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto cfg = qstatus()->sfpConfig();
   ASSERT_TRUE( cfg );
   cfg->extPhyPresentIs( true );
   ASSERT_FALSE( rt()->reset() );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   host().runFor( 0.1 );
   EXPECT_TRUE( rt()->reset() );
   EXPECT_FALSE( rt()->lpMode() );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalReady );
   host().runFor( 0.1 );
   EXPECT_FALSE( rt()->reset() );
}

} // namespace

namespace {

// The SFP behind the adapter stops answering as its controller starts: each
// retry waits out the fault time and reads A0h again from the start, up to
// nineteen retries; then the controller stays faulty and the bus stays
// quiet. Faulty publishes statistics only: the SFP never shows present. An
// SFP that answers again within the retries is brought up.
struct RetryCase {
   char const * what;
   bool answersAgain;
};
std::ostream & operator<<( std::ostream & os, RetryCase const & c ) { return os << c.what; }

class QsfpAdapterSfpRetry : public QsfpAdapterSfp, public ::testing::WithParamInterface< RetryCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpRetry,
                          ::testing::Values( RetryCase{ "NeverAnswers", false }, RetryCase{ "AnswersAgain", true } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpRetry, FaultyRetriesAsManyTimesThenStays ) {
   startWith( sr10g, "qsa" );
   ASSERT_TRUE( runUntil( [ this ] { return bool( nested() ); }, 12.0 ) );
   ASSERT_EQ( nestedState(), SfpCtrlState::warmup );
   host().slotAccess( slotName )->stopAnswering( true );
   accel().clearLog();
   auto a0Reads = [ this ] {
      unsigned n = 0;
      for ( auto const & e : accel().log() ) n += !e.write && e.device == 0x50 && e.offset == 0;
      return n;
   };
   host().runFor( 0.35 );
   EXPECT_EQ( nestedState(), SfpCtrlState::faulty );
   auto st = qstatus()->sfpStatus();
   ASSERT_TRUE( st );
   if ( GetParam().answersAgain ) {
      // Nine retries failed; the tenth finds it answering.
      ASSERT_TRUE( runUntil( [ this ] { return nested()->faultCount() == 9 && nestedState() == SfpCtrlState::faulty; },
                             60.0 ) );
      EXPECT_EQ( a0Reads(), 10u );
      EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      host().slotAccess( slotName )->stopAnswering( false );
      host().runFor( 8.0 );
      EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
      EXPECT_EQ( nested()->faultCount(), 0u );
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      expectIdentified( *st );
      return;
   }
   bool present = false;
   for ( int i = 0; i < 200; ++i ) {
      host().runFor( 1.0 );
      present = present || st->presence() == Xcvr::XcvrPresence::xcvrPresent;
   }
   EXPECT_FALSE( present ) << "a faulty SFP is never published present";
   EXPECT_EQ( nestedState(), SfpCtrlState::faulty );
   EXPECT_EQ( nested()->faultCount(), 20u );
   // The first attempt and 19 retries, each from A0h's first byte.
   EXPECT_EQ( a0Reads(), 20u );
   EXPECT_TRUE( st->warm() );
   auto const events = accel().log().size();
   host().runFor( 100.0 );
   EXPECT_EQ( accel().log().size(), events ) << "nothing more is tried";
   EXPECT_EQ( nestedState(), SfpCtrlState::faulty );
}

} // namespace

namespace {

// An SFP behind an adapter draws on the cage's power budget as in an SFP
// slot of its own: a module that needs its high power level gets it where
// the cage can feed it (a cage whose budget is 0 W feeds every class), and
// is refused where it cannot. The refusal error-disables the interface on
// the cage's first lane, not a name of the cage's.
struct BudgetCase {
   char const * what;
   double cageW;
   bool allowed;
};
std::ostream & operator<<( std::ostream & os, BudgetCase const & c ) { return os << c.what; }

class QsfpAdapterSfpBudget : public QsfpAdapterSfp, public ::testing::WithParamInterface< BudgetCase > {
 protected:
   // The 10GBASE-SR capture declaring power level 3 (2 W, A0h byte 64
   // bit 5).
   std::string twoWattSfp() {
      auto img = loadImage( moduleImage( sr10g ) );
      img.lowerMutable()[ 64 ] |= 0x20;
      fixSfpA0Checksums( img );
      return writeImage( img, "sr10g-2w.hex" );
   }
};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpBudget,
                          ::testing::Values( BudgetCase{ "CageTooSmall", 1.5, false },
                                             BudgetCase{ "CageLargeEnough", 2.0, true },
                                             BudgetCase{ "CageWithoutBudget", 0.0, true } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpBudget, SfpBehindTheAdapterDrawsOnTheCageBudget ) {
   auto const & c = GetParam();
   auto s = qsfpSlot( {}, 1, c.cageW );
   s.module = VantrelHost::ModuleDesc{ twoWattSfp(), "qsa" };
   startSlot( s, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   auto st = qstatus()->sfpStatus();
   ASSERT_TRUE( st );
   EXPECT_EQ( st->maxPowerSupportedCharacteristic(), c.cageW );
   EXPECT_EQ( st->powerCharacteristic(), 2.0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto cause = Vyr::ptrCast< Errdisable::CauseStatus >(
      std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( "xcvrPowerUnsupportedCause" ) ) );
   ASSERT_TRUE( cause );
   unsigned highPowerWrites = 0;
   for ( auto const & e : accel().log() ) {
      highPowerWrites += e.write && e.device == 0x51 && e.offset == 118 && !e.data.empty() &&
                         ( e.data[ 0 ] & Sim::SfpModule::powerLevelSelect );
   }
   std::size_t const refusals = Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" );
   if ( c.allowed ) {
      EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
      EXPECT_TRUE( sfpModule()->highPowerSelected() );
      EXPECT_EQ( highPowerWrites, 1u );
      EXPECT_EQ( refusals, 0u );
      EXPECT_TRUE( cause->intfStatusMap().empty() );
      return;
   }
   EXPECT_EQ( nestedState(), SfpCtrlState::xcvrRejected );
   EXPECT_FALSE( sfpModule()->highPowerSelected() );
   EXPECT_EQ( highPowerWrites, 0u );
   EXPECT_EQ( refusals, 1u );
   EXPECT_TRUE( cause->intfStatus( "Ethernet1/1" ) );
   EXPECT_FALSE( cause->intfStatus( "Ethernet1" ) );
   EXPECT_EQ( cause->intfStatusMap().size(), 1u );
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key == "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ) {
         EXPECT_NE( r.text.find( "1.5" ), std::string::npos ) << r.text;
      }
   }
}

// The unsupported-signal logs of the SFP behind an adapter name the slot it
// runs in: the QSFP cage, as the slot's adapter status records it.
TEST_F( QsfpAdapterSfp, UnsupportedSignalLogNamesTheCageSlotType ) {
   auto img = loadImage( moduleImage( sr10g ) );
   img.lowerMutable()[ 93 ] &= static_cast< std::uint8_t >( ~0x40 );  // no soft TX_DISABLE
   fixSfpA0Checksums( img );
   startWithPath( writeImage( img, "sr10g-no-soft-txdisable.hex" ), "qsa28" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   ASSERT_TRUE( qsfp()->handles().adapterStatus );
   EXPECT_EQ( qsfp()->handles().adapterStatus->slotType(), Xcvr::XcvrType::qsfpPlus );
   EXPECT_EQ( qstatus()->sfpStatus()->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeUnsupported );
   unsigned n = 0;
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key != "TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED" ) continue;
      ++n;
      EXPECT_NE( r.text.find( "in a qsfpPlus transceiver slot" ), std::string::npos ) << r.text;
   }
   EXPECT_EQ( n, 1u );
}

} // namespace

namespace {

// Behind a QSFP-to-SFP adapter only lane 0 carries the SFP module: the PHY
// sequence status of an interface on another lane of the QSFP slot is not
// relayed to the SFP controller; lane 0's is.
TEST_F( QsfpAdapterSfp, ALaneOtherThanZeroIsNotRelayedToTheSfp ) {
   using P = Interface::PhySignalStatus;
   auto s = qsfpSlot( moduleImage( sr10g ), 4 );
   s.module->adapter = "qsa";
   auto & sink = Vyr::TraceSink::instance();
   sink.capture( true );
   sink.levelIs( "XcvrSequenceStatusSm", 4 );
   startSlot( s, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto const lane = qsfp()->qsfpLane( "Ethernet1/3" );
   ASSERT_TRUE( lane );
   ASSERT_EQ( *lane, 2 );
   auto const traced = [ & ]( std::string const & text ) {
      auto const & c = sink.captured();
      return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
   };
   host().extPhySignalStatusIs( "Ethernet1/3", P::phySignalNotReady );
   host().runFor( 0.5 );
   EXPECT_GE( traced( "QSFP interface w/QSA adapter Ethernet1/3 not a lane0; operation ignored" ), 1 );
   EXPECT_EQ( traced( "QSFP interface w/QSA adapter Ethernet1/3 calling" ), 0 );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   host().runFor( 0.5 );
   EXPECT_GE( traced( "QSFP interface w/QSA adapter Ethernet1/1 calling handlePhySignalStatus of SFP+" ), 1 );
}

} // namespace
