// SFP slots through the host: the agent restarted after a hitless upgrade
// finds the module its status still describes. The same module is taken
// over as it runs: read once, never published absent, no bring-up write,
// the transmitter never turned off. Another module found in its place is
// handled as a swap: the old one published gone, the new one brought up
// from the start.
#include "tests/sfp/SfpSlotTest.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpBaseTModule.h"
#include "sim/SfpModule.h"

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

// An internally calibrated 10GBASE-SR module with every soft signal (37),
// an externally calibrated 1000BASE-SX one with soft RX_LOS only (00).
std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";
std::string const sx1g = "00-finisar-corp-ftrj8519p1bnl.hex";
// A module declaring power level 2 (1.5 W).
std::string const level2 = "08-finisar-corp-ftlx1871m3bcl.hex";

class SfpRestart : public SfpSlotTest< Sim::SfpModule > {
 protected:
   void startWith( std::string const & caps, std::string const & image = sr10g, double maxPowerW = 0 ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfp";
      // A capture's name, or a path of its own (the hand-made images).
      auto s = image.rfind( '/', 0 ) == 0 ? slot( slotName, SlotKind::sfp ) : slot( slotName, SlotKind::sfp, image );
      if ( image.rfind( '/', 0 ) == 0 ) s.module = VantrelHost::ModuleDesc{ image };
      s.capabilities = caps;
      s.maxPowerW = maxPowerW;
      sw.slots.push_back( s );
      start( sw );
   }
   std::vector< std::pair< std::uint32_t, std::uint32_t > > reads( std::uint8_t device ) {
      std::vector< std::pair< std::uint32_t, std::uint32_t > > out;
      for ( auto const & e : accel().log() ) {
         if ( !e.write && e.device == device ) out.push_back( { e.offset, e.len } );
      }
      return out;
   }
   // The module of sr10g with another serial number: the serial lies under
   // CC_EXT, so CC_BASE, the checksum the controller keeps, is unchanged.
   std::string otherSerial() {
      auto img = loadImage( moduleImage( sr10g ) );
      auto const ccBase = img.lower()[ 63 ];
      sfpA0TextIs( img, 68, 16, "MT81TEY" );
      fixSfpA0Checksums( img );
      EXPECT_EQ( img.lower()[ 63 ], ccBase );
      return writeImage( img, "sr10g-other-serial.hex" );
   }
};

// The slot serving TX_DISABLE by its pin, or by the module's soft select:
// either way the kept module's transmitter stays on throughout. A module at
// its high power level stays there: the bring-up's power-level write is
// made again (its power-control byte as read, the select already set), the
// only write the controller makes. A copper module's PHY is read, not reset
// or programmed again.
struct SameCase {
   char const * name;
   std::string image;
   char const * caps;
   double maxPowerW;
   bool highPower;
};
std::ostream & operator<<( std::ostream & os, SameCase const & c ) { return os << c.name; }

class SfpRestartSameModule : public SfpRestart, public ::testing::WithParamInterface< SameCase > {};

INSTANTIATE_TEST_SUITE_P( Sfp, SfpRestartSameModule,
                          ::testing::Values( SameCase{ "AllPins", sr10g, "", 0, false },
                                             SameCase{ "NoTxDisablePin", sr10g, "noTxDisablePin", 0, false },
                                             SameCase{ "HighPower", level2, "noTxDisablePin", 2.0, true },
                                             SameCase{ "Copper1g", exampleImage( "sfp-1000base-t.hex" ), "", 0, false },
                                             SameCase{ "Copper10g", exampleImage( "sfp-10gbase-t.hex" ), "", 0, true } ),
                          []( auto const & info ) { return std::string( info.param.name ); } );

TEST_P( SfpRestartSameModule, HitlessRestartTakesTheModuleOverAsItRuns ) {
   auto const & c = GetParam();
   startWith( c.caps, c.image, c.maxPowerW );
   host().runFor( 15.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // The transmitter is on: its soft select off and, where the slot has
   // the pin, the pin let go. (A slot without the pin keeps it asserted, as
   // nothing reads it; the cage does not hand it to the module.)
   bool const slotPin = *c.caps == 0;
   auto transmitterOff = [ & ] { return module()->transmitterDisabled(); };
   ASSERT_FALSE( transmitterOff() );
   bool const pinBefore = rt()->txDisable();
   EXPECT_EQ( pinBefore, !slotPin );
   auto const vendor = st->vendorInfo();
   auto const changes = st->presenceChanges();
   auto const generation = st->generationId();
   auto const modes = st->resolvedSignalModes();
   auto const baseTBefore = Vyr::ptrCast< Sim::SfpBaseTModule >( module() );
   unsigned const phyResets = baseTBefore ? baseTBefore->phyResets() : 0;
   auto const phyState = st->sfpPhyProgramState();
   accel().clearLog();
   Vyr::LogSink::instance().clear();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   ASSERT_TRUE( sfp() );
   EXPECT_TRUE( sfp()->handles().relluReboot );
   Vyr::Seconds const restartedAt = Vyr::System::currentTime();
   bool absent = false, pin = false, off = false, lowPower = false;
   for ( int i = 0; i < 500; ++i ) {
      host().runFor( 0.01 );
      absent = absent || st->presence() != Xcvr::XcvrPresence::xcvrPresent;
      pin = pin || rt()->txDisable() != pinBefore;
      off = off || transmitterOff();
      lowPower = lowPower || ( c.highPower && !module()->highPowerSelected() );
   }
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( absent ) << "the kept module is never published absent";
   EXPECT_FALSE( pin ) << "the TX_DISABLE pin never moves";
   EXPECT_FALSE( off ) << "the module's transmitter is never turned off";
   EXPECT_FALSE( lowPower ) << "the module never leaves its power level";
   EXPECT_EQ( st->presenceChanges(), changes );
   EXPECT_EQ( st->generationId(), generation );
   EXPECT_EQ( st->vendorInfo(), vendor );
   EXPECT_EQ( sfp()->oldVendorInfo(), vendor );
   EXPECT_EQ( st->resolvedSignalModes(), modes );
   // Identified by one A0h read; not a single write of the bring-up (a
   // 1000BASE-T PHY's detection read selects its page 0 first).
   std::vector< std::pair< std::uint32_t, std::uint32_t > > const a0 = { { 0, 256 } };
   EXPECT_EQ( reads( 0x50 ), a0 );
   unsigned powerWrites = 0;
   for ( auto const & e : accel().log() ) {
      if ( !e.write ) continue;
      bool const powerLevel = e.device == 0x51 && e.offset == 118 && e.data.size() == 1 &&
                              ( e.data[ 0 ] & Sim::SfpModule::powerLevelSelect );
      bool const phyPageSelect = e.device == 0x56 && e.offset == 22 && e.data == Pelin::Bytes{ 0x00 };
      powerWrites += powerLevel;
      EXPECT_TRUE( ( c.highPower && powerLevel ) || phyPageSelect )
         << "write of device " << unsigned( e.device ) << " byte " << e.offset;
   }
   if ( auto baseT = Vyr::ptrCast< Sim::SfpBaseTModule >( module() ) ) {
      EXPECT_EQ( baseT->phyResets(), phyResets ) << "the PHY is neither reset nor programmed again";
      EXPECT_EQ( st->sfpPhyProgramState(), phyState );
   }
   EXPECT_EQ( powerWrites, c.highPower ? 1u : 0u );
   // The power-level write is the module's own byte 118 as the take-over
   // read it, with the select set: nothing else of the byte changes.
   std::optional< std::uint8_t > read118, written118;
   for ( auto const & e : accel().log() ) {
      if ( e.device != 0x51 || e.data.empty() ) continue;
      if ( !e.write && e.offset == 118 && !read118 ) read118 = e.data[ 0 ];
      if ( e.write && e.offset == 118 ) written118 = e.data[ 0 ];
   }
   ASSERT_TRUE( read118 );
   if ( c.highPower ) {
      ASSERT_TRUE( written118 );
      EXPECT_EQ( *written118, *read118 | Sim::SfpModule::powerLevelSelect );
   }
   // Monitored as before: thresholds and DOM read again.
   EXPECT_GT( st->lastDomThresholdsUpdateTime(), restartedAt );
   EXPECT_GT( st->lastDomUpdateTime(), restartedAt );
   EXPECT_TRUE( st->warm() );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 0u );
}

// Another module in the slot when the agent comes back: the status still
// describes the old one, the read shows a different CC_BASE or vendor
// information. The old module is published gone once, the new one is
// brought up from the start (the soft TX_DISABLE select held on through its
// bring-up, where the slot has no pin) and published present.
struct SwapCase {
   char const * name;
   bool sameCcBase;  // only the serial number differs
};
std::ostream & operator<<( std::ostream & os, SwapCase const & c ) { return os << c.name; }

class SfpRestartOtherModule : public SfpRestart, public ::testing::WithParamInterface< SwapCase > {};

INSTANTIATE_TEST_SUITE_P( Sfp, SfpRestartOtherModule,
                          ::testing::Values( SwapCase{ "OtherSerialSameCcBase", true },
                                             SwapCase{ "OtherModule", false } ),
                          []( auto const & info ) { return std::string( info.param.name ); } );

TEST_P( SfpRestartOtherModule, HitlessRestartFindingAnotherModuleBringsItUp ) {
   auto const & c = GetParam();
   startWith( "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const changes = st->presenceChanges();
   auto const generation = st->generationId();
   auto const oldVendor = st->vendorInfo();
   std::string const image = c.sameCcBase ? otherSerial() : moduleImage( sx1g );
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err, [ & ] {
      ASSERT_TRUE( host().removeModule( slotName ) );
      std::string e;
      ASSERT_TRUE( host().insertModule( slotName, image, &e ) ) << e;
   } ) ) << err;
   // Up to the identification the kept status stands; the read shows the
   // other module, and the old one is published gone.
   host().runFor( 0.45 );
   EXPECT_EQ( state(), SfpCtrlState::coolingOff );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->presenceChanges(), changes + 1 );
   EXPECT_EQ( st->generationId(), generation + 1 );
   EXPECT_EQ( st->vendorInfo().vendorPn, "" );
   EXPECT_EQ( sfp()->oldVendorInfo(), oldVendor ) << "the read that found another module identifies nothing";
   host().runFor( 5.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->presenceChanges(), changes + 2 );
   EXPECT_EQ( st->generationId(), generation + 2 );
   if ( c.sameCcBase ) {
      EXPECT_EQ( st->vendorInfo().vendorSn, "MT81TEY         " );
      EXPECT_EQ( st->vendorInfo().vendorPn, "FTLX8571D3BCL   " );
   } else {
      EXPECT_EQ( st->vendorInfo().vendorPn, "FTRJ8519P1BNL   " );
   }
   EXPECT_EQ( sfp()->oldVendorInfo(), st->vendorInfo() );
   // A0h read twice: the identification that found the other module, and
   // the one of its bring-up after the cooling-off.
   EXPECT_EQ( reads( 0x50 ).size(), 2u );
   if ( c.sameCcBase ) {
      expectSoftTxDisableOnThenOff();
      EXPECT_FALSE( module()->softTxDisabled() );
   } else {
      // No soft TX_DISABLE and no pin: the bring-up says so.
      EXPECT_TRUE( writes110().empty() );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_SW_TX_DISABLE_UNSUPPORTED" ), 1u );
   }
}

// A module declaring 1.5 W in a slot that allows 1 W, with the TX_DISABLE
// pin: refused, with its pin held asserted and its soft select on, from the
// first start on (the start's enable, made before the module is identified,
// does not stand) and across a normal and a hitless restart: the pin never
// lets go, the refusal is made again, and nothing switches the power level.
struct RefusedCase {
   char const * name;
   unsigned mode;
};
std::ostream & operator<<( std::ostream & os, RefusedCase const & c ) { return os << c.name; }

class SfpRestartRefused : public SfpRestart, public ::testing::WithParamInterface< RefusedCase > {};

INSTANTIATE_TEST_SUITE_P( Sfp, SfpRestartRefused,
                          ::testing::Values( RefusedCase{ "Normal", 0 }, RefusedCase{ "Hitless", 2 } ),
                          []( auto const & info ) { return std::string( info.param.name ); } );

TEST_P( SfpRestartRefused, RefusedModuleStaysRefusedWithItsTransmitterOff ) {
   startWith( "", level2, 1.0 );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::xcvrRejected );
   EXPECT_TRUE( rt()->txDisable() );
   EXPECT_TRUE( module()->transmitterDisabled() );
   EXPECT_FALSE( module()->highPowerSelected() );
   accel().clearLog();
   Vyr::LogSink::instance().clear();
   std::string err;
   ASSERT_TRUE( host().restartAgent( GetParam().mode, &err ) ) << err;
   ASSERT_TRUE( sfp() );
   bool released = !rt()->txDisable(), on = !module()->transmitterDisabled();
   for ( int i = 0; i < 500; ++i ) {
      host().runFor( 0.01 );
      released = released || !rt()->txDisable();
      on = on || !module()->transmitterDisabled();
   }
   EXPECT_EQ( state(), SfpCtrlState::xcvrRejected );
   EXPECT_FALSE( released ) << "the TX_DISABLE pin is never let go";
   EXPECT_FALSE( on ) << "the module's transmitter never comes on";
   EXPECT_TRUE( module()->softTxDisabled() );
   EXPECT_FALSE( module()->highPowerSelected() );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   for ( auto const & e : accel().log() ) EXPECT_FALSE( e.write && e.device == 0x51 && e.offset == 118 );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_POWER_CLASS_UNSUPPORTED" ), 1u );
}

} // namespace
