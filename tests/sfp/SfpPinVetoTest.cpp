// SFP slots through the host: modules that use one of the slot's low-speed
// pins for something else. The slot has all three pins; the module's
// identity vetoes one of them while it is seated, so that signal is served
// by the module's soft bits (A2h byte 110) or not at all, and a removal
// resolves the modes again without the module.
#include "tests/sfp/SfpSlotTest.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpModule.h"

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;
using Mode = Xcvr::SfpSignalMode;

// An internally calibrated 10GBASE-SR module with every soft signal (37) and
// an externally calibrated 1000BASE-SX one with soft RX_LOS only (00).
std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";
std::string const sx1g = "00-finisar-corp-ftrj8519p1bnl.hex";

// The made-up identities the platform lists as taking a pin (its TX_DISABLE
// pin for the 10G one, its RX_LOS pin for the 1G one).
std::string const vetoVendor = "EXAMPLE OPTICS";
std::string const txDisablePinTaken = "EXO-10G-MRAT";
std::string const rxLosPinTaken = "EXO-1G-RAX";

struct VetoCase {
   char const * name;
   std::string base;
   std::string vendor, pn;
   bool dropSoftTxDisable;  // byte 93 bit 6 cleared
   Mode txDisable, txFault, rxLos;
   unsigned txDisableUnsupportedLogs;
};
std::ostream & operator<<( std::ostream & os, VetoCase const & c ) { return os << c.name; }

class SfpPinVeto : public SfpSlotTest< Sim::SfpModule >, public ::testing::WithParamInterface< VetoCase > {
 protected:
   std::string image( VetoCase const & c ) {
      auto img = loadImage( moduleImage( c.base ) );
      sfpA0TextIs( img, 20, 16, c.vendor );
      sfpA0TextIs( img, 40, 16, c.pn );
      if ( c.dropSoftTxDisable ) img.lowerMutable()[ 93 ] &= static_cast< std::uint8_t >( ~0x40 );
      fixSfpA0Checksums( img );
      return writeImage( img, std::string( c.name ) + ".hex" );
   }
   void startWith( std::string const & file ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfp";
      sw.slots.push_back( slot( slotName, SlotKind::sfp ) );
      sw.slots.back().module = VantrelHost::ModuleDesc{ file };
      start( sw );
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

INSTANTIATE_TEST_SUITE_P(
   Sfp, SfpPinVeto,
   ::testing::Values(
      // RX_LOS pin taken, soft RX_LOS offered: the soft bit, polled.
      VetoCase{ "RxLosPinTakenSoftRxLos", sx1g, vetoVendor, rxLosPinTaken, false, Mode::sfpSignalModeHw,
                Mode::sfpSignalModeHw, Mode::sfpSignalModeSw, 0 },
      // TX_DISABLE pin taken, soft TX_DISABLE offered: the soft select.
      VetoCase{ "TxDisablePinTakenSoftTxDisable", sr10g, vetoVendor, txDisablePinTaken, false,
                Mode::sfpSignalModeSw, Mode::sfpSignalModeHw, Mode::sfpSignalModeHw, 0 },
      // TX_DISABLE pin taken and no soft TX_DISABLE: no way, and said so.
      VetoCase{ "TxDisablePinTakenNoSoftTxDisable", sr10g, vetoVendor, txDisablePinTaken, true,
                Mode::sfpSignalModeUnsupported, Mode::sfpSignalModeHw, Mode::sfpSignalModeHw, 1 },
      // The identity is vendor and part number together: the same vendor
      // with another part number, or the part number of another vendor,
      // takes no pin.
      VetoCase{ "SameVendorOtherPart", sr10g, vetoVendor, "EXO-10G-SR", true, Mode::sfpSignalModeHw,
                Mode::sfpSignalModeHw, Mode::sfpSignalModeHw, 0 },
      VetoCase{ "SamePartOtherVendor", sx1g, "OTHER OPTICS", rxLosPinTaken, false, Mode::sfpSignalModeHw,
                Mode::sfpSignalModeHw, Mode::sfpSignalModeHw, 0 } ),
   []( auto const & info ) { return std::string( info.param.name ); } );

TEST_P( SfpPinVeto, ModuleIdentityVetoesTheSlotPin ) {
   auto const & c = GetParam();
   startWith( image( c ) );
   host().runFor( 3.0 );
   // In service: monitoring, or its soft-signal poll.
   ASSERT_TRUE( state() == SfpCtrlState::monitoring || state() == SfpCtrlState::readingSwSignalStatus )
      << toString( state() );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->vendorInfo().vendorPn.substr( 0, c.pn.size() ), c.pn );
   auto const m = st->resolvedSignalModes();
   EXPECT_EQ( m.txDisable, c.txDisable );
   EXPECT_EQ( m.txFault, c.txFault );
   EXPECT_EQ( m.rxLos, c.rxLos );
   EXPECT_EQ( sfp()->txDisableSignalPinVeto(), c.pn == txDisablePinTaken && c.vendor == vetoVendor );
   EXPECT_EQ( sfp()->rxLosSignalPinVeto(), c.pn == rxLosPinTaken && c.vendor == vetoVendor );
   // The same answers by name, through the type registry.
   auto byName = [ & ]( char const * op ) -> std::optional< bool > {
      auto r = Vyr::TypeRegistry::instance().invoke( *sfp(), op, {} );
      if ( !r || !std::holds_alternative< bool >( *r ) ) return std::nullopt;
      return std::get< bool >( *r );
   };
   EXPECT_EQ( byName( "txDisableSignalPinVeto" ), std::optional( sfp()->txDisableSignalPinVeto() ) );
   EXPECT_EQ( byName( "rxLosSignalPinVeto" ), std::optional( sfp()->rxLosSignalPinVeto() ) );
   EXPECT_EQ( byName( "requiresSwSignalPolling" ), std::optional( c.rxLos == Mode::sfpSignalModeSw ) );

   // The unsupported TX_DISABLE is said once by the resolution, with the
   // module's cleaned-up identity, and once by the bring-up.
   EXPECT_EQ( logs( "TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED" ), c.txDisableUnsupportedLogs );
   EXPECT_EQ( logs( "TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED" ), c.txDisableUnsupportedLogs );
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key != "TRANSCEIVER_SFP_SW_TX_DISABLE_UNSUPPORTED" ) continue;
      EXPECT_NE( r.text.find( "Manufacturer: " + c.vendor + " model: " + c.pn + " rev:" ), std::string::npos )
         << r.text;
      EXPECT_NE( r.text.find( "Ethernet1" ), std::string::npos ) << r.text;
   }
   EXPECT_EQ( logs( "TRANSCEIVER_SFP_SW_RX_LOS_UNSUPPORTED" ), 0u );
   EXPECT_EQ( logs( "TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED" ), 0u );

   // Soft TX_DISABLE: held on through the bring-up, let off in monitoring.
   // Otherwise byte 110 is never written.
   if ( c.txDisable == Mode::sfpSignalModeSw ) {
      expectSoftTxDisableOnThenOff();
      EXPECT_FALSE( module()->softTxDisabled() );
   } else {
      EXPECT_TRUE( writes110().empty() );
   }

   // Soft RX_LOS: byte 110 read every 0.5 s, its RX_LOS bit counted; the
   // pin, which the module drives too, is not looked at.
   accel().clearLog();
   host().runFor( 5.0 );
   unsigned const polls = softPolls();
   if ( c.rxLos == Mode::sfpSignalModeSw ) {
      EXPECT_GE( polls, 8u );
      EXPECT_LE( polls, 11u );
      module()->rxLosIs( true );
      host().runFor( 1.0 );
      EXPECT_TRUE( sfp()->rxLosState() );
      EXPECT_EQ( sfp()->rxLosEvents(), 1u );
   } else {
      EXPECT_EQ( polls, 0u );
   }

   // Removal: the modes are resolved without the module, so every pin of
   // the slot serves again; nothing is logged for an empty slot.
   std::size_t const logged = Vyr::LogSink::instance().records().size();
   ASSERT_TRUE( host().removeModule( slotName ) );
   host().runFor( 0.1 );
   auto const empty = st->resolvedSignalModes();
   EXPECT_EQ( empty.txDisable, Mode::sfpSignalModeHw );
   EXPECT_EQ( empty.txFault, Mode::sfpSignalModeHw );
   EXPECT_EQ( empty.rxLos, Mode::sfpSignalModeHw );
   EXPECT_FALSE( sfp()->txDisableSignalPinVeto() );
   EXPECT_FALSE( sfp()->rxLosSignalPinVeto() );
   EXPECT_EQ( byName( "txDisableSignalPinVeto" ), std::optional( false ) );
   EXPECT_EQ( byName( "rxLosSignalPinVeto" ), std::optional( false ) );
   accel().clearLog();
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::notPresent );
   EXPECT_EQ( softPolls(), 0u );
   EXPECT_EQ( Vyr::LogSink::instance().records().size(), logged );
}

} // namespace
