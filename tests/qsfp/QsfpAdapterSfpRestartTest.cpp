// An SFP module behind a QSFP-to-SFP adapter in a QSFP cage through a
// restart of the agent, end to end through the host: a hitless restart takes
// the adapter over as the kept status says (its kind, the TX_DISABLE pin and
// the cage's reset line as the SFP left them) without identifying it again;
// an ordinary one takes the cage over warm; a restart that finds another
// module, or comes before the adapter or the SFP was identified, brings the
// new one up.
#include "tests/qsfp/QsfpAdapterSfp.h"

#include "Interface/EthIntf.h"
#include "sim/SfpBaseTModule.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace VantrelTest {
namespace {

using Moduvar::QsfpCtrlState;
using Moduvar::SfpCtrlState;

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

// After a hitless upgrade the SFP's TX_DISABLE starts where the previous
// agent left the cage's reset line: a transmitter held off stays off, the
// reset line never released on the way.
TEST_F( QsfpAdapterSfp, HitlessRestartKeepsTheResetLineAsTheSfpLeftIt ) {
   using P = Interface::PhySignalStatus;
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   qstatus()->sfpConfig()->extPhyPresentIs( true );
   host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
   host().runFor( 0.5 );
   auto const hw = host().slotHardware( "Ethernet1" );
   ASSERT_TRUE( rt()->reset() );
   ASSERT_TRUE( hw->resetApplied() );
   ASSERT_TRUE( sfpModule()->transmitterDisabled() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   bool released = false;
   for ( int i = 0; i < 300; ++i ) {
      released = released || !hw->resetApplied() || ( rt() && !rt()->reset() );
      host().runFor( 0.01 );
   }
   EXPECT_FALSE( released ) << "the reset line (the SFP's TX_DISABLE) is never released";
   ASSERT_TRUE( qsfp()->qsfpToSfpSwizzler() );
   EXPECT_TRUE( qsfp()->qsfpToSfpSwizzler()->sfpHwConfig()->txDisable() );
   EXPECT_TRUE( sfpModule()->transmitterDisabled() );
}

// A restart of the agent finds the SFP behind the adapter still seated, the
// same module: it is taken over. Its nested status is never published
// absent, its interface never loses it, and its DOM is read again within a
// monitoring period or two. After a hitless upgrade it is taken over as it
// runs: the transmitter is never turned off, a copper PHY is neither reset
// nor programmed again and nothing is written. An ordinary restart takes the
// cage over warm as well: its reset pin is never asserted, its low-power pin
// stays released, and the adapter is not identified again.
struct TakeOverCase {
   char const * what;
   char const * image;
   char const * adapter;
   unsigned mode;  // 2: after a hitless upgrade, 1: an ordinary restart
};
std::ostream & operator<<( std::ostream & os, TakeOverCase const & c ) { return os << c.what; }

class QsfpAdapterSfpTakeOver : public QsfpAdapterSfp, public ::testing::WithParamInterface< TakeOverCase > {};

INSTANTIATE_TEST_SUITE_P(
   Qsfp, QsfpAdapterSfpTakeOver,
   ::testing::Values( TakeOverCase{ "QsaHitless", "37-finisar-corp-ftlx8571d3bcl.hex", "qsa", 2 },
                      TakeOverCase{ "QsaOrdinary", "37-finisar-corp-ftlx8571d3bcl.hex", "qsa", 1 },
                      TakeOverCase{ "Qsa28Hitless", "37-finisar-corp-ftlx8571d3bcl.hex", "qsa28", 2 },
                      TakeOverCase{ "Qsa28Ordinary", "37-finisar-corp-ftlx8571d3bcl.hex", "qsa28", 1 },
                      TakeOverCase{ "Copper1gQsaOrdinary", "sfp-1000base-t.hex", "qsa", 1 },
                      TakeOverCase{ "Copper1gQsa28Hitless", "sfp-1000base-t.hex", "qsa28", 2 },
                      TakeOverCase{ "Copper1gQsaHitless", "sfp-1000base-t.hex", "qsa", 2 },
                      TakeOverCase{ "Copper10gQsaHitless", "sfp-10gbase-t.hex", "qsa", 2 },
                      TakeOverCase{ "Copper10gQsa28Hitless", "sfp-10gbase-t.hex", "qsa28", 2 } ),
   []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpTakeOver, RestartTakesTheSfpOverAsItRuns ) {
   auto const & c = GetParam();
   std::string const image = c.image;
   startWithPath( image.rfind( "sfp-", 0 ) == 0 ? exampleImage( image ) : moduleImage( image ), c.adapter );
   host().runFor( 15.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto q = qstatus();
   ASSERT_TRUE( q->sfpStatus() );
   ASSERT_EQ( q->sfpStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   auto const vendor = q->sfpStatus()->vendorInfo();
   auto const changes = q->sfpStatus()->presenceChanges();
   auto const phyState = q->sfpStatus()->sfpPhyProgramState();
   auto const baseT = Vyr::ptrCast< Sim::SfpBaseTModule >( sfpModule() );
   unsigned const phyResets = baseT ? baseT->phyResets() : 0;
   ASSERT_FALSE( sfpModule()->transmitterDisabled() );
   auto const resets = qsfp()->resetCount();
   bool const lowPower = rt()->lpMode();
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( c.mode, &err ) ) << err;
   Vyr::Seconds const restartedAt = Vyr::System::currentTime();
   bool absent = false, intfAbsent = false, off = false, pins = false;
   // Behind a QSA the reset line carries the SFP's TX_DISABLE (the SFP
   // controller's to drive, never asserted here); behind a QSA28 it stays
   // released. No adapter carries LPMode: it stays as it was (released).
   for ( int i = 0; i < 800; ++i ) {
      pins = pins || rt()->reset() || rt()->lpMode() != lowPower;
      auto st = qstatus()->sfpStatus();
      absent = absent || !st || st->presence() != Xcvr::XcvrPresence::xcvrPresent ||
               qstatus()->statusInUse() != st;
      intfAbsent = intfAbsent || ixs->xcvrPresence() != Interface::XcvrPresence::xcvrPresent;
      off = off || sfpModule()->transmitterDisabled();
      host().runFor( 0.01 );
   }
   EXPECT_FALSE( absent ) << "the SFP is never published absent";
   EXPECT_FALSE( intfAbsent ) << "its interface never loses it";
   EXPECT_FALSE( lowPower );
   EXPECT_FALSE( pins ) << "the cage's reset asserted (or its low power changed)";
   EXPECT_EQ( qsfp()->resetCount(), resets );
   bool const hitless = c.mode == 2;
   if ( hitless ) {
      EXPECT_FALSE( off ) << "its transmitter is never turned off";
   }
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto st = qstatus()->sfpStatus();
   ASSERT_TRUE( st );
   EXPECT_EQ( st->vendorInfo(), vendor );
   EXPECT_EQ( st->presenceChanges(), changes );
   EXPECT_EQ( st->sfpPhyProgramState(), phyState );
   EXPECT_GT( st->lastDomUpdateTime(), restartedAt ) << "DOM read again";
   if ( !hitless ) return;
   if ( baseT ) {
      EXPECT_EQ( baseT->phyResets(), phyResets ) << "the PHY is not reset";
   }
   // What a take-over may write: the power level a high-power module runs
   // at (its own byte 118 as read, the select set), and the page select of
   // a 1000BASE-T PHY's detection read.
   std::optional< std::uint8_t > read118;
   for ( auto const & e : accel().log() ) {
      if ( !e.write && e.device == 0x51 && e.offset == 118 && !e.data.empty() && !read118 ) read118 = e.data[ 0 ];
      if ( !e.write ) continue;
      bool const powerLevel = e.device == 0x51 && e.offset == 118 && read118 && e.data.size() == 1 &&
                              e.data[ 0 ] == ( *read118 | Sim::SfpModule::powerLevelSelect ) &&
                              st->powerCharacteristic() >= 1.5;
      bool const phyPageSelect = e.device == 0x56 && e.offset == 22 && e.data == Pelin::Bytes{ 0x00 };
      EXPECT_TRUE( powerLevel || phyPageSelect ) << "write of device " << unsigned( e.device ) << " byte " << e.offset;
   }
}


// A hitless restart that comes after the SFP behind a QSA28 was seen but
// before the adapter was identified: nothing recorded the adapter's kind,
// so the restarted controller identifies it (in reset) instead of taking a
// passive adapter for granted; the SFP is then run through its soft
// TX_DISABLE bit, as a QSA28 needs.
TEST_F( QsfpAdapterSfp, RestartBeforeTheAdapterWasIdentifiedIdentifiesIt ) {
   startWith( sr10g, "qsa28" );
   ASSERT_TRUE( runUntil( [ this ] { return qsfp()->ctrlState() == QsfpCtrlState::checkingSwizzlerType; }, 12.0 ) );
   ASSERT_FALSE( qstatus()->adapterPresent() );
   ASSERT_FALSE( qstatus()->qsa28() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   EXPECT_TRUE( qstatus()->qsa28() );
   ASSERT_TRUE( qstatus()->sfpConfig() );
   EXPECT_EQ( qstatus()->sfpConfig()->sfpSlotCapabilities().txDisablePin, 0 );
   ASSERT_TRUE( nested() );
   EXPECT_TRUE( nested()->handles().qsa28 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   EXPECT_NE( qstatus()->sfpStatus()->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeHw );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
}


// The first start after a hitless upgrade, with the state kept across it
// recording a QSA28 in the cage: the adapter is taken over as kept, without
// identifying it again, and the nested SFP slot has no usable TX_DISABLE
// pin (a QSA28 cannot pass it on), so the SFP is run by its soft bit.
TEST_F( QsfpAdapterSfp, HitlessStartFromKeptStateGivesAQsa28NoTxDisablePin ) {
   auto const dir = imageDir() / "kept-qsa28";
   std::filesystem::create_directories( dir );
   std::ofstream( dir / "Vantrel.json" ) << R"({ "qsa28": { ")" << slotName << R"(": true } })";
   VantrelHost::SwitchDesc sw;
   sw.name = "qsa";
   sw.startupMode = 2;
   sw.keptStateDir = dir.string();
   auto s = qsfpSlot( {} );
   s.module = VantrelHost::ModuleDesc{ moduleImage( sr10g ), "qsa28" };
   sw.slots.push_back( s );
   start( sw );
   host().runFor( 12.0 );
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   EXPECT_TRUE( qstatus()->qsa28() );
   ASSERT_TRUE( qstatus()->sfpConfig() );
   EXPECT_EQ( qstatus()->sfpConfig()->sfpSlotCapabilities().txDisablePin, 0 );
   ASSERT_TRUE( nested() );
   EXPECT_TRUE( nested()->handles().qsa28 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   EXPECT_NE( qstatus()->sfpStatus()->resolvedSignalModes().txDisable, Xcvr::SfpSignalMode::sfpSignalModeHw );
   for ( auto const & e : accel().log() ) EXPECT_FALSE( !e.write && e.device == 0x50 && e.offset == 0 && e.len == 4 );
}


// An SFP behind a QSA swapped for a QSFP module while the agent restarts:
// the SFP the kept status still shows is gone once the new controller
// finds a module not behind an adapter. The slot is shown as the QSFP's,
// brought up as a new module; the old SFP's status is not left in use, on
// an ordinary restart as after a hitless upgrade.
struct SwapToQsfpCase {
   char const * what;
   unsigned mode;
};
std::ostream & operator<<( std::ostream & os, SwapToQsfpCase const & c ) { return os << c.what; }

class QsfpAdapterSfpSwapToQsfp : public QsfpAdapterSfp, public ::testing::WithParamInterface< SwapToQsfpCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpSwapToQsfp,
                          ::testing::Values( SwapToQsfpCase{ "Ordinary", 1 }, SwapToQsfpCase{ "Normal", 0 },
                                             SwapToQsfpCase{ "Hitless", 2 } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpSwapToQsfp, RestartFindingAQsfpDropsTheKeptSfp ) {
   startWith( sr10g, "qsa" );
   host().runFor( 12.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   ASSERT_TRUE( qstatus()->sfpStatus() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( GetParam().mode, &err, [ & ] {
      ASSERT_TRUE( host().removeModule( slotName ) );
      std::string e;
      ASSERT_TRUE( host().insertModule( slotName, exampleImage( "qsfp28-100g-sr4.hex" ), &e ) ) << e;
   } ) ) << err;
   host().runFor( 15.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   auto q = qstatus();
   EXPECT_FALSE( q->sfpStatus() ) << "the old SFP's status is gone";
   EXPECT_FALSE( q->sfpConfig() );
   EXPECT_FALSE( q->adapterPresent() );
   EXPECT_FALSE( q->swizzled() );
   EXPECT_FALSE( q->qsa28() );
   EXPECT_EQ( q->typeInUse(), Xcvr::XcvrType::qsfpPlus );
   EXPECT_TRUE( !q->statusInUse() || q->statusInUse().ptr() == q.ptr() );
   EXPECT_EQ( q->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( q->vendorInfo().vendorPn, "Q28-100G-SR4    " );
   // The host shows the slot as a QSFP with the QSFP in it.
   std::string const table = host().statusTable();
   EXPECT_EQ( table.find( ">sfp" ), std::string::npos ) << table;
   EXPECT_NE( table.find( "Q28-100G-SR4" ), std::string::npos ) << table;
   EXPECT_EQ( table.find( "FTLX8571D3BCL" ), std::string::npos ) << table;
}

// An SFP behind one adapter swapped for another SFP behind another adapter
// as the agent restarts: the agent going down sees the removal, the one
// coming up finds the new SFP (its cage pins still on their way from the
// removal). The new adapter is identified and the SFP brought up and
// published present. (A swap wholly while the agent is down keeps the
// adapter kind the status holds, as a take-over does.)
struct SwapSfpCase {
   char const * what;
   char const * oldAdapter;
   char const * newAdapter;
   unsigned mode;
};
std::ostream & operator<<( std::ostream & os, SwapSfpCase const & c ) { return os << c.what; }

class QsfpAdapterSfpSwapSfp : public QsfpAdapterSfp, public ::testing::WithParamInterface< SwapSfpCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpSwapSfp,
                          ::testing::Values( SwapSfpCase{ "QsaToQsa28Hitless", "qsa", "qsa28", 2 },
                                             SwapSfpCase{ "Qsa28ToQsaHitless", "qsa28", "qsa", 2 },
                                             SwapSfpCase{ "QsaToQsa28Normal", "qsa", "qsa28", 0 },
                                             SwapSfpCase{ "Qsa28ToQsaNormal", "qsa28", "qsa", 0 } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpSwapSfp, RestartFindingAnotherSfpBringsItUp ) {
   auto const & c = GetParam();
   startWithPath( exampleImage( "sfp28-25g-dual-rate-sr.hex" ), c.oldAdapter );
   host().runFor( 15.0 );
   ASSERT_EQ( nestedState(), SfpCtrlState::monitoring );
   std::string err;
   ASSERT_TRUE( host().removeModule( slotName ) );
   ASSERT_TRUE( host().restartAgent( c.mode, &err, [ & ] {
      std::string e;
      ASSERT_TRUE( host().insertModule( slotName, moduleImage( sr10g ), &e, c.newAdapter ) ) << e;
   } ) ) << err;
   host().runFor( 30.0 );
   EXPECT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   auto q = qstatus();
   EXPECT_EQ( q->qsa28(), std::string( c.newAdapter ) == "qsa28" );
   ASSERT_TRUE( q->sfpStatus() );
   EXPECT_EQ( q->statusInUse(), q->sfpStatus() );
   expectIdentified( *q->sfpStatus() );
   auto ixs = intfXcvrStatus();
   ASSERT_TRUE( ixs );
   EXPECT_EQ( ixs->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
}

// An ordinary restart after the adapter was identified but before the SFP
// behind it was published present: the kept status holds no module in
// service, so the cage is taken as a new module's: the adapter identified
// again with its reset asserted, and the nested SFP slot the earlier
// controller left given the TX_DISABLE pin of the adapter found (a QSA28
// has none), then the SFP brought up.
struct EarlyRestartCase {
   char const * what;
   char const * adapter;
   bool qsa28;
};
std::ostream & operator<<( std::ostream & os, EarlyRestartCase const & c ) { return os << c.what; }

class QsfpAdapterSfpEarlyRestart : public QsfpAdapterSfp,
                                   public ::testing::WithParamInterface< EarlyRestartCase > {};

INSTANTIATE_TEST_SUITE_P( Qsfp, QsfpAdapterSfpEarlyRestart,
                          ::testing::Values( EarlyRestartCase{ "passive", "qsa", false },
                                             EarlyRestartCase{ "qsa28", "qsa28", true } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

TEST_P( QsfpAdapterSfpEarlyRestart, RestartBeforeTheSfpIsPublishedIdentifiesTheAdapterAgain ) {
   startWith( sr10g, GetParam().adapter );
   auto q = qstatus();
   bool window = false;
   for ( int i = 0; i < 1000 && !window; ++i ) {
      host().runFor( 0.01 );
      window = qsfp()->ctrlState() == QsfpCtrlState::sfpMode && q->sfpStatus() &&
               q->sfpStatus()->presence() != Xcvr::XcvrPresence::xcvrPresent;
   }
   ASSERT_TRUE( window ) << "the adapter identified, the SFP not yet published";
   std::string err;
   ASSERT_TRUE( host().restartAgent( 0, &err ) ) << err;
   bool reset = false;
   for ( int i = 0; i < 1500; ++i ) {
      host().runFor( 0.01 );
      reset = reset || rt()->reset();
   }
   EXPECT_TRUE( reset ) << "the adapter is identified again in reset";
   ASSERT_EQ( qsfp()->ctrlState(), QsfpCtrlState::sfpMode );
   EXPECT_EQ( q->qsa28(), GetParam().qsa28 );
   unsigned const pin = GetParam().qsa28 ? 0 : 1;
   ASSERT_TRUE( q->sfpConfig() );
   EXPECT_EQ( q->sfpConfig()->sfpSlotCapabilities().txDisablePin, pin );
   ASSERT_TRUE( q->sfpStatus() );
   EXPECT_EQ( q->sfpStatus()->sfpSlotCapabilities().txDisablePin, pin );
   EXPECT_EQ( q->sfpStatus()->qsa28(), GetParam().qsa28 );
   EXPECT_EQ( nestedState(), SfpCtrlState::monitoring );
   expectIdentified( *q->sfpStatus() );
   EXPECT_FALSE( sfpModule()->transmitterDisabled() );
}

} // namespace
} // namespace VantrelTest
