// SFP slots and their interface through the host: what the interface is told
// (presence, faults, auto-negotiation, capabilities), how its enable, PHY
// signal and unidirectional mode reach the transmitter, rate select following
// the link mode, the tunable channel, and the command line (virtual removal,
// media-type override, high-power prevention, ID EEPROM dump).
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "tests/sfp/SfpSlotTest.h"
#include "tests/host/ImageFiles.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

std::string const sr10g = "37-finisar-corp-ftlx8571d3bcl.hex";
std::string const level2 = "08-finisar-corp-ftlx1871m3bcl.hex";
std::string const dualRate = "sfp28-25g-dual-rate-sr.hex";
std::string const tunable = "sfp-10g-tunable-dwdm.hex";
std::string const examples = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

class SfpIntf : public SfpSlotTest< Sim::SfpModule > {
 protected:
   // image: a file of the sff-db collection, or a path.
   VantrelHost::Host & startWith( std::string const & image, std::string const & caps = {}, double maxPowerW = 0,
                                  unsigned speedGbps = 0 ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "sfp";
      auto s = slot( "Ethernet1", SlotKind::sfp );
      if ( !image.empty() ) {
         s.module = VantrelHost::ModuleDesc{ image.find( '/' ) == std::string::npos ? moduleImage( image ) : image };
      }
      s.capabilities = caps;
      s.maxPowerW = maxPowerW;
      s.speedGbps = speedGbps;
      sw.slots.push_back( s );
      return start( sw );
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfXcvr() {
      return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfConfig > intfConfig() {
      return Vyr::ptrCast< Interface::EthPhyIntfConfig >( host().ethIntfConfigDir()->entityPtr( "Ethernet1" ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > intfStatus() {
      return Vyr::ptrCast< Interface::EthPhyIntfStatus >( host().ethIntfStatusDir()->entityPtr( "Ethernet1" ) );
   }
   template< class T >
   Vyr::Ptr< T > rootObject( std::string const & name ) {
      auto const & v = host().rootObjects().at( name );
      return Vyr::ptrCast< T >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( v ) );
   }
   template< class T >
   Vyr::Ptr< T > inDir( std::string const & dir ) {
      auto d = rootObject< Vyr::Dir >( dir );
      return d ? Vyr::ptrCast< T >( d->entityPtr( "Ethernet1" ) ) : Vyr::Ptr< T >();
   }
   Vyr::Ptr< Xcvr::XcvrConfigCli > attachCli() {
      auto cli = Vyr::make< Xcvr::XcvrConfigCli >( "Ethernet1" );
      rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityIs( cli );
      return cli;
   }
   void detachCli() { rootObject< Vyr::Dir >( "xcvrConfigCliDir" )->entityDel( "Ethernet1" ); }
   std::vector< Sim::SmbusAccelerator::LogEntry > ops() { return { accel().log().begin(), accel().log().end() }; }
   std::vector< Sim::SmbusAccelerator::LogEntry > writes( std::uint32_t offset ) {
      std::vector< Sim::SmbusAccelerator::LogEntry > out;
      for ( auto const & e : ops() ) {
         if ( e.write && e.device == 0x51 && e.offset == offset ) out.push_back( e );
      }
      return out;
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
};

// ---------------------------------------------------------------- publishing
TEST_F( SfpIntf, InsertionAndRemovalAreToldToTheInterface ) {
   startWith( sr10g );
   auto x = intfXcvr();
   ASSERT_TRUE( x );
   host().runFor( 0.2 );
   EXPECT_NE( x->xcvrPresence(), Interface::XcvrPresence::xcvrPresent ) << "not before monitoring";
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( x->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_EQ( x->xcvrType(), "10GBASE-SR" );
   EXPECT_EQ( x->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
   EXPECT_EQ( x->txFaultStatus(), Interface::TxFaultStatus::txFaultNotDetected );
   auto caps = inDir< Interface::Capabilities::InputCapabilities >( "capabilitiesDir" );
   ASSERT_TRUE( caps );
   EXPECT_TRUE( caps->xcvrPresent() );
   EXPECT_EQ( caps->mediaType(), "10GBASE-SR" );
   auto an = inDir< Interface::Autoneg::PhyAutonegStatus >( "phyAutonegStatusDir" );
   ASSERT_TRUE( an );
   EXPECT_EQ( an->detail(), 1000u ) << "an optical module passes 1G to auto-negotiation";
   EXPECT_FALSE( an->rxLos() );

   auto gen = sstatus()->generationId();
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 2.0 );
   EXPECT_EQ( x->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( x->localFaultStatus(), Interface::LocalFaultStatus::localFaultUnknown );
   EXPECT_EQ( x->txFaultStatus(), Interface::TxFaultStatus::txFaultUnknown );
   EXPECT_FALSE( caps->xcvrPresent() );
   EXPECT_EQ( sstatus()->generationId(), gen + 1 ) << "removal raises the generation once";
}

// The interface's auto-negotiation and capability entries replaced while the
// module is monitored (the directories' notifications off meanwhile): the
// new ones are written, the old ones no more.
TEST_F( SfpIntf, ReplacedInterfaceEntriesAreTheOnesWritten ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto anDir = rootObject< Interface::Autoneg::PhyAutonegStatusDir >( "phyAutonegStatusDir" );
   auto capsDir = rootObject< Interface::Capabilities::InputCapabilitiesDir >( "capabilitiesDir" );
   auto oldAn = inDir< Interface::Autoneg::PhyAutonegStatus >( "phyAutonegStatusDir" );
   auto oldCaps = inDir< Interface::Capabilities::InputCapabilities >( "capabilitiesDir" );
   ASSERT_TRUE( anDir && capsDir && oldAn && oldCaps );
   anDir->hasNotificationActiveIs( false );
   capsDir->hasNotificationActiveIs( false );
   anDir->entityDel( "Ethernet1" );
   capsDir->entityDel( "Ethernet1" );
   auto an = Interface::Autoneg::phyAutonegStatusIs( *anDir, Quilo::IntfId( "Ethernet1" ) );
   auto caps = Interface::Capabilities::intfCapabilitiesIs( *capsDir, Quilo::IntfId( "Ethernet1" ), true );
   anDir->hasNotificationActiveIs( true );
   capsDir->hasNotificationActiveIs( true );
   ASSERT_TRUE( an && caps );
   auto const oldAnUpdates = oldAn->updates();
   auto const oldCapsUpdates = oldCaps->updates();
   module()->rxLosIs( true );
   host().runFor( 0.1 );
   EXPECT_TRUE( an->rxLos() );
   EXPECT_GT( an->updates(), 0u );
   EXPECT_EQ( oldAn->updates(), oldAnUpdates );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 2.0 );
   EXPECT_GT( caps->updates(), 0u );
   EXPECT_FALSE( caps->xcvrPresent() );
   EXPECT_EQ( oldCaps->updates(), oldCapsUpdates );
}

// RX_LOS on the slot's pin becomes the interface's local fault, counted per
// change; a bad checksum keeps the module off the interface.
TEST_F( SfpIntf, RxLosIsTheInterfacesLocalFault ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto x = intfXcvr();
   auto before = x->localFaultStatusChanges();
   module()->rxLosIs( true );
   host().runFor( 0.1 );
   EXPECT_EQ( x->localFaultStatus(), Interface::LocalFaultStatus::localFaultDetected );
   EXPECT_EQ( x->localFaultStatusChanges(), before + 1 );
   host().runFor( 4.0 );
   EXPECT_EQ( x->localFaultStatusChanges(), before + 1 ) << "monitoring passes count nothing more";
   module()->rxLosIs( false );
   host().runFor( 0.1 );
   EXPECT_EQ( x->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
   EXPECT_EQ( x->localFaultStatusChanges(), before + 2 );
   auto an = inDir< Interface::Autoneg::PhyAutonegStatus >( "phyAutonegStatusDir" );
   EXPECT_FALSE( an->rxLos() );
}

TEST_F( SfpIntf, ShiftedCaptureNeverReachesTheInterface ) {
   startWith( "15-3m-1410-p17-00-3-00.hex" );
   host().runFor( 5.0 );
   EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
   EXPECT_NE( intfXcvr()->xcvrPresence(), Interface::XcvrPresence::xcvrPresent );
   EXPECT_GT( sfp()->badEepromChecksumEvents(), 0u );
}

// ---------------------------------------------------------------- transmit enable
struct TxCase {
   char const * what;
   std::function< void( Interface::EthPhyIntfConfig &, Interface::EthPhyIntfStatus & ) > apply;
};
std::ostream & operator<<( std::ostream & os, TxCase const & c ) { return os << c.what; }

class SfpTransmitter : public SfpIntf, public ::testing::WithParamInterface< TxCase > {};

// Each input alone holds the transmitter off through the slot's pin, and
// letting it go lets the transmitter on again.
TEST_P( SfpTransmitter, HoldsTheTransmitterOffAndLetsItGo ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_FALSE( rt()->txDisable() );
   auto cfg = intfConfig();
   auto st = intfStatus();
   auto savedCfg = std::make_tuple( cfg->enabled(), cfg->unidirectionalLinkMode() );
   auto savedSt = st->phySignalStatus();
   GetParam().apply( *cfg, *st );
   host().runFor( 0.1 );
   EXPECT_TRUE( rt()->txDisable() );
   EXPECT_TRUE( module()->transmitterDisabled() );
   cfg->enabledIs( std::get< 0 >( savedCfg ) );
   cfg->unidirectionalLinkModeIs( std::get< 1 >( savedCfg ) );
   st->phySignalStatusIs( savedSt );
   host().runFor( 0.1 );
   EXPECT_FALSE( rt()->txDisable() );
}

INSTANTIATE_TEST_SUITE_P(
   Inputs, SfpTransmitter,
   ::testing::Values(
      TxCase{ "shutdown", []( auto & c, auto & ) { c.enabledIs( false ); } },
      TxCase{ "phySignalNotReady",
              []( auto &, auto & s ) { s.phySignalStatusIs( Interface::PhySignalStatus::phySignalNotReady ); } },
      TxCase{ "unidirectionalRxOnly", []( auto & c, auto & ) { c.unidirectionalLinkModeIs( 2 ); } } ),
   []( auto const & i ) { return std::string( i.param.what ); } );

// Without a pin the soft TX_DISABLE bit follows the interface's enable.
TEST_F( SfpIntf, ShutdownWritesTheSoftBitWhereTheSlotHasNoPin ) {
   startWith( sr10g, "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_FALSE( module()->softTxDisabled() );
   intfConfig()->enabledIs( false );
   host().runFor( 2.5 );
   EXPECT_TRUE( module()->softTxDisabled() );
   EXPECT_FALSE( module()->txDisable() ) << "no pin: the module's TX_DISABLE input is never driven";
   intfConfig()->enabledIs( true );
   host().runFor( 2.5 );
   EXPECT_FALSE( module()->softTxDisabled() );
   EXPECT_FALSE( module()->transmitterDisabled() );
}

// A soft TX_DISABLE write that fails is issued again while its failures
// number at most five; the sixth consecutive failure gives the soft bit up
// (the interface's enable no longer writes it), and a write that succeeds
// before that sets the bit as asked.
struct SoftTxRetryCase {
   unsigned failures;
   bool givenUp;
};
std::ostream & operator<<( std::ostream & os, SoftTxRetryCase const & c ) { return os << c.failures; }

class SfpSoftTxRetries : public SfpIntf, public ::testing::WithParamInterface< SoftTxRetryCase > {};

INSTANTIATE_TEST_SUITE_P( Failures, SfpSoftTxRetries,
                          ::testing::Values( SoftTxRetryCase{ 5, false }, SoftTxRetryCase{ 6, true } ),
                          []( auto const & i ) { return std::to_string( i.param.failures ); } );

TEST_P( SfpSoftTxRetries, AFailedWriteIsIssuedAgainFiveTimesAtMost ) {
   auto const & c = GetParam();
   startWith( sr10g, "noTxDisablePin" );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_TRUE( sfp()->swTxDisableSupported() );
   accel().clearLog();
   host().slotAccess( "Ethernet1" )->failNext( c.failures );
   intfConfig()->enabledIs( false );
   host().runFor( 2.5 );
   unsigned failed = 0, written = 0;
   for ( auto const & e : accel().log() ) {
      if ( !e.ok ) {
         EXPECT_TRUE( e.write && e.device == 0x51 && e.offset == 110 ) << "only the write fails";
      }
      if ( e.write && e.device == 0x51 && e.offset == 110 ) ++( e.ok ? written : failed );
   }
   EXPECT_EQ( failed, c.failures );
   EXPECT_EQ( written, c.givenUp ? 0u : 1u );
   EXPECT_EQ( sfp()->swTxDisableSupported(), !c.givenUp );
   EXPECT_EQ( module()->softTxDisabled(), !c.givenUp );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   accel().clearLog();
   intfConfig()->enabledIs( true );
   host().runFor( 2.5 );
   EXPECT_EQ( writes110().size(), c.givenUp ? 0u : 1u );
   EXPECT_FALSE( module()->softTxDisabled() );
}

// ---------------------------------------------------------------- rate select
// A 10G/25G module comes up at the interface's 25G: RS0 (byte 110) then RS1
// (byte 118) set, in one request; byte 119 is left alone.
TEST_F( SfpIntf, DualRateModuleIsSetToTheInterfaceRate ) {
   startWith( examples + dualRate, {}, 0, 25 );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 2 );
   auto w110 = writes( 110 ), w118 = writes( 118 );
   ASSERT_EQ( w110.size(), 1u );
   ASSERT_EQ( w118.size(), 1u );
   EXPECT_TRUE( w110[ 0 ].data.at( 0 ) & 0x08 );
   EXPECT_TRUE( w118[ 0 ].data.at( 0 ) & 0x08 );
   EXPECT_LE( w110[ 0 ].time, w118[ 0 ].time );
   EXPECT_TRUE( writes( 119 ).empty() );
}

// A link-mode change in monitoring rewrites rate select; a monitoring
// deadline armed before the jump does not complete the threshold read that
// follows as if it were DOM data: the thresholds are processed again.
TEST_F( SfpIntf, LinkModeChangeRewritesRateSelectAndReadsThresholdsAgain ) {
   startWith( examples + dualRate, {}, 0, 25 );
   host().runFor( 3.0 );
   ASSERT_EQ( sfp()->curRateSelectSpeed(), 2 );
   host().runFor( 1.0 );  // midway into the 2 s monitoring period
   double const t0 = sstatus()->lastDomThresholdsUpdateTime();
   intfStatus()->linkModeIs( 9 );  // 10G over one lane
   host().runFor( 0.5 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 1 );
   auto w110 = writes( 110 );
   ASSERT_EQ( w110.size(), 2u );
   EXPECT_FALSE( w110[ 1 ].data.at( 0 ) & 0x08 );
   EXPECT_GT( sstatus()->lastDomThresholdsUpdateTime(), t0 );
   host().runFor( 5.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( writes( 110 ).size(), 2u ) << "the same link mode writes nothing more";
}

struct RateCase {
   char const * what;
   std::uint8_t linkMode;
   bool shutdown;
};
std::ostream & operator<<( std::ostream & os, RateCase const & c ) { return os << c.what; }
class SfpNoRateSelect : public SfpIntf, public ::testing::WithParamInterface< RateCase > {};

TEST_P( SfpNoRateSelect, WritesNothing ) {
   startWith( examples + dualRate, {}, 0, 25 );
   host().runFor( 3.0 );
   auto const n = writes( 110 ).size();
   if ( GetParam().shutdown ) intfConfig()->enabledIs( false );
   intfStatus()->linkModeIs( GetParam().linkMode );
   host().runFor( 3.0 );
   EXPECT_EQ( writes( 110 ).size(), n );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 2 );
}

INSTANTIATE_TEST_SUITE_P( Cases, SfpNoRateSelect,
                          ::testing::Values( RateCase{ "fiftyGig", 13, false },   // 50G-1: not this family
                                             RateCase{ "fourLanes", 11, false },  // 40G-4
                                             RateCase{ "unknown", 0, false },
                                             RateCase{ "shutDown", 9, true } ),
                          []( auto const & i ) { return std::string( i.param.what ); } );

// ---------------------------------------------------------------- tunable
TEST_F( SfpIntf, TunableModuleIsTunedToTheConfiguredChannel ) {
   startWith( examples + tunable );
   host().xgc()->sfpTuningConfigIs( "Ethernet1", Xcvr::SfpTuningConfig{ 5 } );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   // The page select, the 14 capability bytes, the channel high byte first,
   // its read-back.
   auto all = ops();
   auto at = [ & ]( bool write, std::uint32_t off ) {
      return std::find_if( all.begin(), all.end(), [ & ]( auto const & e ) {
         return e.device == 0x51 && e.write == write && e.offset == off;
      } );
   };
   auto sel = at( true, 127 ), caps = at( false, 132 ), ch = at( true, 144 );
   ASSERT_NE( sel, all.end() );
   ASSERT_NE( caps, all.end() );
   ASSERT_NE( ch, all.end() );
   EXPECT_EQ( sel->data.at( 0 ), 2 );
   EXPECT_EQ( caps->len, 14u );
   EXPECT_LT( sel - all.begin(), caps - all.begin() );
   EXPECT_LT( caps - all.begin(), ch - all.begin() );
   ASSERT_EQ( ch->data.size(), 2u );
   EXPECT_EQ( ch->data[ 0 ], 0x00 );
   EXPECT_EQ( ch->data[ 1 ], 0x05 );
   EXPECT_EQ( module()->channel(), 5 );
   auto st = sstatus();
   EXPECT_EQ( st->registerData( Xcvr::sff8472RegisterKey( 0x91 ) ), std::uint8_t( 5 ) );
   EXPECT_EQ( st->channel(), 5u );
   EXPECT_EQ( st->grid(), 500u );
   EXPECT_EQ( st->frequency(), 1913000u + 4 * 500u );
   EXPECT_TRUE( st->resolvedTuningStatus().inSync );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // A new channel in service is taken up at the next poll.
   host().xgc()->sfpTuningConfigIs( "Ethernet1", Xcvr::SfpTuningConfig{ 9 } );
   host().runFor( 4.5 );
   EXPECT_EQ( module()->channel(), 9 );
   EXPECT_EQ( st->channel(), 9u );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
}

TEST_F( SfpIntf, TunableModuleAlreadyOnItsChannelOnlyReadsIt ) {
   startWith( examples + tunable );
   host().xgc()->sfpTuningConfigIs( "Ethernet1", Xcvr::SfpTuningConfig{ 1 } );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( writes( 144 ).empty() );
   EXPECT_EQ( sstatus()->channel(), 1u );
}

// ---------------------------------------------------------------- command line
TEST_F( SfpIntf, VirtualRemovalTakesTheModuleOutAndBringsItBack ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto st = sstatus();
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto cli = attachCli();
   host().runFor( 1.0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent ) << "a new configuration removes nothing";
   cli->forceModuleRemovedChangesIs( 1 );
   cli->forceModuleRemovedIs( true );
   host().runFor( 2.0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( intfXcvr()->xcvrPresence(), Interface::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( state(), SfpCtrlState::notPresent );
   cli->forceModuleRemovedIs( false );
   host().runFor( 3.0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // Removing the configuration of a virtually removed module brings it back.
   cli->forceModuleRemovedIs( true );
   host().runFor( 2.0 );
   ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   detachCli();
   host().runFor( 3.0 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

TEST_F( SfpIntf, MediaTypeOverrideAndRevert ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto st = sstatus();
   auto cli = attachCli();
   cli->overrideMediaTypeIs( "NOT-A-MEDIA-TYPE" );
   host().runFor( 2.0 );
   EXPECT_EQ( st->mediaType(), "10GBASE-SR" ) << "an unsupported media type is ignored";
   cli->overrideMediaTypeIs( "10GBASE-LR" );
   host().runFor( 0.1 );
   EXPECT_NE( state(), SfpCtrlState::monitoring ) << "the module is brought up again";
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->mediaType(), "10GBASE-LR" );
   EXPECT_EQ( st->detectedMediaType(), "10GBASE-SR" );
   EXPECT_EQ( intfXcvr()->xcvrType(), "10GBASE-LR" );
   detachCli();
   host().runFor( 3.0 );
   EXPECT_EQ( st->mediaType(), "10GBASE-SR" );
   EXPECT_EQ( st->overrideMediaType(), "" );
}

// Power level 2 in a slot that can feed it: the prevention writes byte 118
// with the power level select cleared, and is published.
TEST_F( SfpIntf, PreventingHighPowerReBringsUpWithThePowerLevelCleared ) {
   startWith( level2, {}, 2.0 );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_TRUE( module()->highPowerSelected() );
   auto cli = attachCli();
   cli->preventSfpHighPowerEnableIs( true );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( module()->highPowerSelected() );
   EXPECT_TRUE( sstatus()->preventSfpHighPowerEnable() );
   auto w = writes( 118 );
   ASSERT_GE( w.size(), 2u );
   EXPECT_FALSE( w.back().data.at( 0 ) & 0x01 );
   detachCli();
   host().runFor( 3.0 );
   EXPECT_TRUE( module()->highPowerSelected() );
   EXPECT_FALSE( sstatus()->preventSfpHighPowerEnable() );
}

TEST_F( SfpIntf, IdEepromDumpReadsPageA2h ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto cli = attachCli();
   cli->idEepromDumpRequestIs( 7 );
   host().runFor( 0.5 );
   auto st = sstatus();
   EXPECT_EQ( st->idEepromContents( 1 ).size(), 256u );
   EXPECT_GT( st->idEepromDumpTimestamp(), 0.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( sfp()->pendingIdEepromDumpRequest() );
   host().runFor( 3.0 );
   EXPECT_GT( st->lastDomUpdateTime(), st->idEepromDumpTimestamp() ) << "monitoring goes on after the dump";
}

// A dump asked for while the module is faulty is read at once; the
// controller goes back to faulty with the retry deadline counted from the
// end of the read, and the retry brings the module back to monitoring.
TEST_F( SfpIntf, IdEepromDumpInFaultyReadsPageA2hAndReturnsToFaulty ) {
   startWith( sr10g );
   auto cli = attachCli();
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   host().runFor( 2.1 );
   ASSERT_EQ( state(), SfpCtrlState::faulty );
   host().runFor( 2.0 );
   cli->idEepromDumpRequestIs( 11 );
   EXPECT_EQ( state(), SfpCtrlState::readingEepromPageA2h );
   host().runFor( 0.2 );
   auto st = sstatus();
   ASSERT_EQ( state(), SfpCtrlState::faulty );
   EXPECT_EQ( st->idEepromContents( 1 ).size(), 256u );
   EXPECT_FALSE( sfp()->pendingIdEepromDumpRequest() );
   EXPECT_FALSE( sfp()->dumpRequestedFromFaulty() );
   double const done = st->idEepromDumpTimestamp();
   EXPECT_GT( done, 0.0 );
   host().runUntil( done + 4.9 );
   EXPECT_EQ( state(), SfpCtrlState::faulty ) << "the retry waits 5 s from the end of the dump";
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
}

TEST_F( SfpIntf, IdEepromDumpOfAnEmptyCageIsAnsweredAtOnce ) {
   startWith( "" );
   host().runFor( 1.0 );
   auto cli = attachCli();
   cli->idEepromDumpRequestIs( 42 );
   EXPECT_EQ( sstatus()->idEepromDumpTimestamp(), 42.0 );
   EXPECT_TRUE( sstatus()->idEepromContents( 1 ).empty() );
}

} // namespace

namespace {

// The external PHY's signal, as the host's external-PHY agent publishes it
// and the agent's relay hands it to the controller: not ready holds the
// transmitter off; ready or unknown lets it on; the interface's own enable
// still counts.
TEST_F( SfpIntf, ExternalPhyNotReadyHoldsTheTransmitterOff ) {
   using P = Interface::PhySignalStatus;
   startWith( sr10g );
   auto cfg = Vyr::ptrCast< Xcvr::XcvrConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   cfg->extPhyPresentIs( true );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( rt()->txDisable() ) << "no status from the external PHY yet: unknown";
   auto dir = rootObject< Moduvar::XcvrEthPhyIntfSeqStatusCbDir >( "xcvrEthPhyIntfSeqStatusCbDir" );
   ASSERT_TRUE( dir );
   auto cb = dir->xcvrEthPhyIntfSeqStatusCb( Quilo::IntfId( "Ethernet1" ) );
   ASSERT_TRUE( cb );
   EXPECT_EQ( cb->xcvrType(), Moduvar::MultiLaneXcvrType::sff8472 );

   host().extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady );
   ASSERT_TRUE( cb->ethPhyIntfSeqStatusCopy() );
   EXPECT_EQ( cb->ethPhyIntfSeqStatusCopy()->extPhySignalStatus(), P::phySignalNotReady );
   EXPECT_TRUE( rt()->txDisable() );
   host().runFor( 0.1 );
   EXPECT_TRUE( module()->transmitterDisabled() );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalReady );
   EXPECT_FALSE( rt()->txDisable() );
   // Ready while shut down: off; not ready while enabled: still off, until
   // the PHY is ready or unknown again.
   intfConfig()->enabledIs( false );
   host().runFor( 0.1 );
   EXPECT_TRUE( rt()->txDisable() );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady );
   intfConfig()->enabledIs( true );
   host().runFor( 0.1 );
   EXPECT_TRUE( rt()->txDisable() );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalStatusUnknown );
   EXPECT_FALSE( rt()->txDisable() );
   // Without an external PHY the registry's copy is not consulted.
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady );
   EXPECT_TRUE( rt()->txDisable() );
   cfg->extPhyPresentIs( false );
   intfConfig()->enabledIs( false );
   intfConfig()->enabledIs( true );
   host().runFor( 0.1 );
   EXPECT_FALSE( rt()->txDisable() );
}

// The external PHY's status published before the slot's controller exists,
// and kept while the agent restarts: each controller learns it as its
// interface is registered, and the removal of a module does not stop the
// relay (the interface stays registered).
TEST_F( SfpIntf, ExternalPhyStatusReachesEveryControllerOfTheSlot ) {
   using P = Interface::PhySignalStatus;
   startWith( sr10g );
   auto cfg = Vyr::ptrCast< Xcvr::XcvrConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   cfg->extPhyPresentIs( true );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( rt()->txDisable() );
   host().removeModule( "Ethernet1" );
   host().runFor( 1.0 );
   std::string error;
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( sr10g ), &error ) ) << error;
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( rt()->txDisable() );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalReady );
   EXPECT_FALSE( rt()->txDisable() );
   // A restarted agent's controller is told the status the PHY keeps.
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalNotReady );
   ASSERT_TRUE( host().restartAgent( 1, &error ) ) << error;
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_TRUE( rt()->txDisable() );
   host().extPhySignalStatusIs( "Ethernet1", P::phySignalReady );
   EXPECT_FALSE( rt()->txDisable() );
}

} // namespace

namespace {

// A link-mode change a moment before the monitoring deadline: the thresholds
// read after the rate-select write are processed as thresholds, and
// monitoring resumes with its own period.
TEST_F( SfpIntf, LinkModeChangeJustBeforeTheMonitoringDeadline ) {
   startWith( examples + dualRate, {}, 0, 25 );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   double const last = st->lastDomUpdateTime();
   while ( st->lastDomUpdateTime() == last ) host().runFor( 0.001 );
   host().runFor( 2.0 - 0.004 );  // a few milliseconds before the next deadline
   double const t0 = st->lastDomThresholdsUpdateTime();
   intfStatus()->linkModeIs( 9 );
   host().runFor( 0.5 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_GT( st->lastDomThresholdsUpdateTime(), t0 );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 1 );
   double const dom = st->lastDomUpdateTime();
   host().runFor( 3.0 );
   EXPECT_GT( st->lastDomUpdateTime(), dom ) << "DOM reads go on";
}

// Behind an adapter the interface may be registered by another kind of
// owner: the SFP controller's teardown leaves that registration alone.
TEST_F( SfpIntf, TeardownLeavesAnotherOwnersRegistration ) {
   startWith( sr10g );
   host().runFor( 3.0 );
   auto dir = rootObject< Moduvar::XcvrEthPhyIntfSeqStatusCbDir >( "xcvrEthPhyIntfSeqStatusCbDir" );
   Quilo::IntfId const id( "Ethernet1" );
   ASSERT_TRUE( dir->xcvrEthPhyIntfSeqStatusCb( id ) );
   Moduvar::doCleanupXcvrEpssCb( dir, id );
   auto other = Vyr::make< Xcvr::XcvrConfigCli >( "otherOwner" );
   dir->xcvrEthPhyIntfSeqStatusCbIs( id, Moduvar::MultiLaneXcvrType::sff8436, other.ptr() );
   auto sm = agentRoot().sfpPlusCtrlSmDel( "Ethernet1" );
   ASSERT_TRUE( sm );
   sm->hasNotificationActiveIs( false );
   sm = nullptr;
   host().runFor( 0.1 );
   auto held = dir->xcvrEthPhyIntfSeqStatusCb( id );
   ASSERT_TRUE( held );
   EXPECT_EQ( held->xcvrType(), Moduvar::MultiLaneXcvrType::sff8436 );
   Moduvar::doCleanupXcvrEpssCb( dir, id );
}

} // namespace
