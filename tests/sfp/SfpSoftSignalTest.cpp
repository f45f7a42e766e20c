// SFP slots through the host: TX_FAULT as the slot and the module can serve
// it. Without the slot's pin the module's soft TX_FAULT (A0h byte 93 bit 5)
// is polled in byte 110 (bit 2); a module offering the other soft signals
// only has no TX_FAULT at all. With the pin, each change in service counts
// an event and reaches the interface; a publication asked to count a
// transmitter-fault event counts it even when the fault status stays.
#include "tests/sfp/SfpSlotTest.h"

#include "Interface/EthIntf.h"
#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpModule.h"

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;
using Mode = Xcvr::SfpSignalMode;
using TF = Interface::TxFaultStatus;

// An internally calibrated 10GBASE-SR module with DOM (its A2h is read
// whatever byte 93 says).
std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";

class SfpSoftSignal : public SfpSlotTest< Sim::SfpModule > {
 protected:
   // sr10g with byte 93's soft-signal bits (6 to 3) replaced by softBits.
   std::string image( std::string const & name, std::uint8_t softBits ) {
      auto img = loadImage( moduleImage( sr10g ) );
      auto & eo = img.lowerMutable()[ 93 ];
      eo = static_cast< std::uint8_t >( ( eo & ~0x78 ) | softBits );
      fixSfpA0Checksums( img );
      return writeImage( img, name + ".hex" );
   }
   void startWith( std::string const & file, std::string const & caps ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfp";
      auto s = slot( slotName, SlotKind::sfp );
      s.module = VantrelHost::ModuleDesc{ file };
      s.capabilities = caps;
      sw.slots.push_back( s );
      start( sw );
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfXcvrStatus() {
      return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( slotName ) );
   }
   bool inService() { return state() == SfpCtrlState::monitoring || state() == SfpCtrlState::readingSwSignalStatus; }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

struct SoftTxFaultCase {
   char const * name;
   std::uint8_t softBits;  // byte 93 bits 6 (TX_DISABLE), 5 (TX_FAULT), 4 (RX_LOS), 3 (RATE_SELECT)
   Mode txFault;
};
std::ostream & operator<<( std::ostream & os, SoftTxFaultCase const & c ) { return os << c.name; }

class SfpSoftTxFault : public SfpSoftSignal, public ::testing::WithParamInterface< SoftTxFaultCase > {};

INSTANTIATE_TEST_SUITE_P( Sfp, SfpSoftTxFault,
                          ::testing::Values( SoftTxFaultCase{ "SoftTxFaultOnly", 0x20, Mode::sfpSignalModeSw },
                                             SoftTxFaultCase{ "EverySoftSignal", 0x78, Mode::sfpSignalModeSw },
                                             SoftTxFaultCase{ "SoftTxDisableOnly", 0x40, Mode::sfpSignalModeUnsupported },
                                             SoftTxFaultCase{ "SoftRxLosOnly", 0x10, Mode::sfpSignalModeUnsupported },
                                             SoftTxFaultCase{ "SoftRateSelectOnly", 0x08, Mode::sfpSignalModeUnsupported },
                                             SoftTxFaultCase{ "NoSoftSignal", 0x00, Mode::sfpSignalModeUnsupported } ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

// A slot without a TX_FAULT pin: the module's soft TX_FAULT, when byte 93
// offers it, is polled; otherwise TX_FAULT is said unsupported, nothing is
// polled and a fault of the module reaches nobody.
TEST_P( SfpSoftTxFault, TxFaultIsServedByTheSoftBitTheModuleOffers ) {
   auto const & c = GetParam();
   startWith( image( c.name, c.softBits ), "noTxFaultPin" );
   host().runFor( 3.0 );
   ASSERT_TRUE( inService() ) << toString( state() );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const m = st->resolvedSignalModes();
   EXPECT_EQ( m.txFault, c.txFault );
   EXPECT_EQ( m.txDisable, Mode::sfpSignalModeHw );
   EXPECT_EQ( m.rxLos, Mode::sfpSignalModeHw );
   bool const soft = c.txFault == Mode::sfpSignalModeSw;
   EXPECT_EQ( logs( "TRANSCEIVER_SFP_SW_TX_FAULT_UNSUPPORTED" ), soft ? 0u : 1u );
   EXPECT_EQ( sfp()->requiresSwSignalPolling(), soft );
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultNotDetected );
   auto const changes = ixs->txFaultStatusChanges();
   accel().clearLog();
   module()->txFaultIs( true );
   host().runFor( 3.0 );
   if ( soft ) {
      EXPECT_GE( softPolls(), 4u );
      EXPECT_TRUE( sfp()->txFaultState() );
      EXPECT_EQ( sfp()->txFaultEvents(), 1u );
      EXPECT_EQ( sfp()->txFaultEventsSinceInsertion(), 1u );
      EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultDetected );
      EXPECT_EQ( ixs->txFaultStatusChanges(), changes + 1 );
      module()->txFaultIs( false );
      host().runFor( 3.0 );
      EXPECT_FALSE( sfp()->txFaultState() );
      EXPECT_EQ( sfp()->txFaultEvents(), 2u );
      EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultNotDetected );
      EXPECT_EQ( ixs->txFaultStatusChanges(), changes + 2 );
   } else {
      EXPECT_EQ( softPolls(), 0u );
      EXPECT_FALSE( sfp()->txFaultState() );
      EXPECT_EQ( sfp()->txFaultEvents(), 0u );
      EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultNotDetected );
      EXPECT_EQ( ixs->txFaultStatusChanges(), changes );
   }
   // The slot's TX_FAULT status is not looked at in either case.
   sfp()->handleTxFaultPinStatus();
   EXPECT_EQ( sfp()->txFaultEvents(), soft ? 2u : 0u );
}

// The slot's TX_FAULT pin in service: each change counts an event and is
// published with a forced transmitter-fault update. A publication that
// asks for one counts a change of the interface's fault status (time and
// count) even when the status itself stays; without asking, nothing moves.
TEST_F( SfpSoftSignal, ForcedTxFaultUpdateCountsAChangeWithoutOne ) {
   startWith( moduleImage( sr10g ), "" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_EQ( sstatus()->resolvedSignalModes().txFault, Mode::sfpSignalModeHw );
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   auto const changes = ixs->txFaultStatusChanges();
   auto const localChanges = ixs->localFaultStatusChanges();
   module()->txFaultIs( true );
   host().runFor( 0.01 );
   EXPECT_TRUE( sfp()->txFaultState() );
   EXPECT_EQ( sfp()->txFaultEvents(), 1u );
   EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultDetected );
   EXPECT_EQ( ixs->txFaultStatusChanges(), changes + 1 );
   EXPECT_EQ( ixs->localFaultStatusChanges(), localChanges );

   struct Publication {
      bool forceLocal, forceTx;
      unsigned txChanges, localChanges;  // added by this publication
   };
   unsigned tx = changes + 1, local = localChanges;
   for ( auto const p : { Publication{ false, false, 0, 0 }, Publication{ false, true, 1, 0 },
                          Publication{ true, false, 0, 1 }, Publication{ true, true, 1, 1 } } ) {
      SCOPED_TRACE( std::to_string( p.forceLocal ) + "," + std::to_string( p.forceTx ) );
      host().runFor( 0.25 );
      Vyr::Seconds const before = ixs->txFaultStatusChangeTime();
      auto r = Vyr::TypeRegistry::instance().invoke( *sfp(), "doUpdateLodestoreStatus",
                                                     Vyr::Args( { p.forceLocal, p.forceTx } ) );
      ASSERT_TRUE( r );
      tx += p.txChanges;
      local += p.localChanges;
      EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultDetected );
      EXPECT_EQ( ixs->txFaultStatusChanges(), tx );
      EXPECT_EQ( ixs->localFaultStatusChanges(), local );
      if ( p.forceTx ) {
         EXPECT_EQ( ixs->txFaultStatusChangeTime(), Vyr::System::currentTime() );
      } else {
         EXPECT_EQ( ixs->txFaultStatusChangeTime(), before );
      }
   }
   module()->txFaultIs( false );
   host().runFor( 0.01 );
   EXPECT_FALSE( sfp()->txFaultState() );
   EXPECT_EQ( sfp()->txFaultEvents(), 2u );
   EXPECT_EQ( ixs->txFaultStatus(), TF::txFaultNotDetected );
   EXPECT_EQ( ixs->txFaultStatusChanges(), tx + 1 );
}

} // namespace
