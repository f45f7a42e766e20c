// A QSFP slot's operational mode and the signals its transmitters wait for,
// through the host: diagnostics mode leaves an adapter alone; with the slot configured to treat an
// unknown PHY signal as not ready a lane waits for a ready one; an interface
// change owed the extra reset after a good signal starts it at once; a lane
// change during a transmitter-disable write is counted as ignored.
#include "tests/qsfp/QsfpSlotTest.h"

#include "Vantrel/qsfp/QsfpResetCtrlSm.h"
#include "Vantrel/qsfp/QsfpTxDisableCtrlSm.h"
#include "Vantrel/qsfp/Sff8436ControllerSm.h"
#include "sim/QsfpModule.h"
#include "sim/SlotHardware.h"
#include "Interface/EthIntf.h"
#include "Xcvr/Sff8436.h"

namespace {

using namespace VantrelTest;
using Moduvar::QsfpCtrlState;
using PSS = Interface::PhySignalStatus;

// Operational modes of the run-time configuration.
constexpr std::uint8_t normalMode = 0, diagsMode = 1;

std::string const exampleDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class QsfpIntfMode : public QsfpSlotTest {
 protected:
   void startWith( std::string const & image ) {
      startSlot( qsfpSlot( exampleDir + image ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > phy() { return phyStatus(); }
   Vyr::Ptr< Hardware::Moduvar::QsfpPlusControllerConfig > configRt() {
      return host().hwConfigRt()->qsfpPlusControllerConfig( "Ethernet1" );
   }
   Vyr::Ptr< Xcvr::XcvrConfig > xcvrConfig() {
      return Vyr::ptrCast< Xcvr::XcvrConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   }
};

// Diagnostics mode with an adapter in the slot leaves it alone; normal mode
// outside diags changes nothing.
TEST_F( QsfpIntfMode, DiagnosticsModeLeavesAnAdapterAloneAndNormalModeOutsideDiagsDoesNothing ) {
   startWith( "qsfp28-100g-sr4.hex" );
   bringUp();
   qstatus()->adapterPresentIs( true );
   configRt()->operationalModeIs( diagsMode );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   qstatus()->adapterPresentIs( false );
   configRt()->operationalModeIs( normalMode );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   host().runFor( 6.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 0u );
}

// The host's PHYs report ready a little after the module is in service;
// the test then makes the PHY report what the case says. Unknown passes
// without the setting, only ready passes with it (the external PHY: none
// here, so ready).
struct SignalCase {
   char const * name;
   bool treatUnknown;
   PSS pss;
   std::uint8_t map;
};

class QsfpSignalWait : public QsfpIntfMode, public ::testing::WithParamInterface< SignalCase > {};

TEST_P( QsfpSignalWait, TheLaneMapFollowsTheSignalAsConfigured ) {
   auto const & c = GetParam();
   startWith( "qsfp28-100g-sr4.hex" );
   xcvrConfig()->treatPssUnknownAsNotReadyIs( c.treatUnknown );
   bringUp();
   host().runFor( 1.0 );
   ASSERT_EQ( phy()->phySignalStatus(), PSS::phySignalReady );
   ASSERT_EQ( module().txDisabled(), 0x00 );
   phy()->phySignalStatusIs( c.pss );
   host().runFor( 3.0 );
   EXPECT_EQ( qsfp()->laneEnabledMap(), c.map );
   EXPECT_EQ( module().txDisabled(), c.map );
   // Ready again: on in every case.
   phy()->phySignalStatusIs( PSS::phySignalReady );
   host().runFor( 3.0 );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

SignalCase const signalCases[] = {
   { "UnknownPasses", false, PSS::phySignalStatusUnknown, 0x00 },
   { "NotReadyHolds", false, PSS::phySignalNotReady, 0x0F },
   { "UnknownHoldsWhenTreatedAsNotReady", true, PSS::phySignalStatusUnknown, 0x0F },
   { "NotReadyHoldsWhenTreatedAsNotReady", true, PSS::phySignalNotReady, 0x0F },
};
INSTANTIATE_TEST_SUITE_P( Cases, QsfpSignalWait, ::testing::ValuesIn( signalCases ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

// A PSM4 at 100G owed its extra reset: the PHY reporting ready starts the
// reset at once, before the next poll, and no map is computed for it.
TEST_F( QsfpIntfMode, AnInterfaceChangeOwedTheExtraResetStartsItAtOnce ) {
   startWith( "qsfp28-100g-psm4.hex" );
   ASSERT_TRUE( host().phySignalHeldNotReadyIs( "Ethernet1", true ) );
   host().runFor( 15.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_TRUE( qsfp()->goodSignalResetPending() );
   auto const mapBefore = qsfp()->configuredLaneMap();
   host().phySignalHeldNotReadyIs( "Ethernet1", false );
   EXPECT_EQ( state(), QsfpCtrlState::reset );
   EXPECT_EQ( qsfp()->qsfpResetCtrlSm()->substate(), Moduvar::QsfpResetSubstate::resetInProgress );
   EXPECT_EQ( qsfp()->configuredLaneMap(), mapBefore );
   host().runFor( 20.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( qsfp()->resetCount(), 1u );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// A lane change while a byte-86 write settles (a PSM4: 0.55 s after a write
// that disables a lane) is not written; the extension counts it as
// ignored, and the map is written once the controller is back in operating.
TEST_F( QsfpIntfMode, LaneChangeDuringTheTransmitterDisableWriteIsCountedIgnored ) {
   startWith( "qsfp28-100g-psm4.hex" );
   host().runFor( 30.0 );
   ASSERT_EQ( state(), QsfpCtrlState::operating );
   ASSERT_EQ( module().txDisabled(), 0x00 );
   intfConfig()->enabledIs( false );
   ASSERT_EQ( state(), QsfpCtrlState::doWriteEnableExtension );
   auto const ignored = qsfp()->qsfpTxDisableCtrlSm()->ignoredEventCount();
   intfConfig()->enabledIs( true );
   EXPECT_EQ( qsfp()->qsfpTxDisableCtrlSm()->ignoredEventCount(), ignored + 1 );
   EXPECT_EQ( qsfp()->configuredLaneMap(), 0x00 );
   host().runFor( 4.0 );
   EXPECT_EQ( state(), QsfpCtrlState::operating );
   EXPECT_EQ( module().txDisabled(), 0x00 );
}

// The interface's auto-negotiation status carries the module's media type
// once the module is present.
TEST_F( QsfpIntfMode, AutonegStatusCarriesTheMediaTypeOfThePresentModule ) {
   startWith( "qsfp28-line-system-amplifier.hex" );
   bringUp();
   auto dir = rootObject< Interface::Autoneg::PhyAutonegStatusDir >( "phyAutonegStatusDir" );
   ASSERT_TRUE( dir );
   auto an = Interface::Autoneg::phyAutonegStatus( *dir, Quilo::IntfId( "Ethernet1/1" ) );
   ASSERT_TRUE( an );
   EXPECT_EQ( an->mediaType(), Xcvr::qsfpMediaTypeLineSystem );
   EXPECT_EQ( an->mediaType(), qstatus()->mediaTypeCode() );
}

} // namespace
