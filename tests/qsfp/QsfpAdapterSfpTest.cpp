// An SFP module in a QSFP cage through a QSFP-to-SFP adapter, end to end
// through the host: the QSFP controller identifies the adapter and stands
// aside, the SFP controller the adapter manager runs brings the SFP up,
// publishes it identified and monitors it; a removal ends both; a hitless
// restart keeps the adapter's TX_DISABLE as the kept status says.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Interface/EthIntf.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpToSfpAdapter.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "host/SwitchFile.h"


namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";

class QsfpAdapterSfp : public QsfpSlotTest {
 protected:
   VantrelHost::Host & startWith( std::string const & image, std::string const & adapter ) {
      auto s = qsfpSlot( {} );
      if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ moduleImage( image ), adapter };
      return startSlot( s, "qsa" );
   }
   Vyr::Ptr< Moduvar::SfpPlusCtrlSm > nested() {
      auto q = qsfp();
      if ( !q || !q->qsfpToSfpSwizzler() ) return {};
      return q->qsfpToSfpSwizzler()->sfpPlusCtrlSm();
   }
   SfpCtrlState nestedState() { return nested() ? nested()->ctrlState() : SfpCtrlState::init; }
   Vyr::Ptr< Sim::QsfpToSfpAdapter > adapter() {
      return Vyr::ptrCast< Sim::QsfpToSfpAdapter >( host().slotHardware( "Ethernet1" )->module() );
   }
   Vyr::Ptr< Sim::SfpModule > sfpModule() {
      auto a = adapter();
      return a ? Vyr::ptrCast< Sim::SfpModule >( a->sfp() ) : Vyr::Ptr< Sim::SfpModule >();
   }
   void expectIdentified( Xcvr::SfpNewStatus const & st ) {
      EXPECT_EQ( st.presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st.vendorInfo().vendorName, "FINISAR CORP.   " );
      EXPECT_EQ( st.vendorInfo().vendorPn, "FTLX8571D3BCL   " );
      EXPECT_EQ( st.vendorInfo().vendorSn, "MT81TEX         " );
      EXPECT_EQ( st.mediaType(), "10GBASE-SR" );
   }
};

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
   // The transmitter is let on through the cage's LPMode pin.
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
   // Nothing polls the empty cage.
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_TRUE( accel().log().empty() );

   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( "qsfp28-100g-sr4.hex" ), &err ) ) << err;
   host().runFor( 12.0 );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::operating );
   EXPECT_FALSE( qsfp()->qsfpToSfpSwizzler() );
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

// A hitless restart takes the adapter over without identifying it again:
// the kept status decides the TX_DISABLE pin (a QSA28 never gets it), the
// SFP is not brought up again as new, and it stays published and monitored.
struct RestartCase {
   char const * what;
   char const * adapter;
   bool qsa28;
};
std::ostream & operator<<( std::ostream & os, RestartCase const & c ) { return os << c.what; }

class QsfpAdapterSfpRestart : public QsfpAdapterSfp, public ::testing::WithParamInterface< RestartCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpRestart,
                          ::testing::Values( RestartCase{ "passive", "qsa", false },
                                             RestartCase{ "qsa28", "qsa28", true } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpRestart, HitlessRestartKeepsTheAdapterAsKept ) {
   startWith( sr10g, GetParam().adapter );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   auto q = qstatus();
   EXPECT_EQ( q->qsa28(), GetParam().qsa28 );
   ASSERT_TRUE( q->sfpConfig() );
   EXPECT_EQ( q->sfpConfig()->sfpSlotCapabilities().txDisablePin, GetParam().qsa28 ? 0 : 1 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   ASSERT_TRUE( q->sfpStatus() );
   expectIdentified( *q->sfpStatus() );
   EXPECT_FALSE( rt()->reset() );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
   // No identification in reset this time: the adapter's four bytes are not
   // read again.
   for ( auto const & e : accel().log() ) EXPECT_FALSE( !e.write && e.device == 0x50 && e.offset == 0 && e.len == 4 );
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
   EXPECT_TRUE( nested()->handles().status->rxLos() );
   EXPECT_TRUE( nested()->rxLosState() );
   sfpModule()->rxLosIs( false );
   host().runFor( 3.0 );
   EXPECT_FALSE( nested()->rxLosState() );
   EXPECT_EQ( nested()->rxLosEvents(), events + 2 );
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
// controller), whose transmitter goes off and on through the cage's LPMode.
TEST_F( QsfpAdapterSfp, ExternalPhySignalReachesTheSfpBehindTheAdapter ) {
   using P = Interface::PhySignalStatus;
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto cfg = qstatus()->sfpConfig();
   ASSERT_TRUE( cfg );
   cfg->extPhyPresentIs( true );
   ASSERT_FALSE( rt()->lpMode() );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   host().runFor( 0.1 );
   EXPECT_TRUE( rt()->lpMode() );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalReady );
   host().runFor( 0.1 );
   EXPECT_FALSE( rt()->lpMode() );
}

} // namespace
