// CFP2 slots end to end, the cases the bring-up and service tests leave
// open: when the transmitter pin is released and how long the write delay
// is, the power-up wait and its bound, which modules a lane's loss of signal
// makes a local fault, which interrupts start a pass, what comes first at
// the end of a pass, the 100G lane map, and a power good that arrives after
// the controller has left the wait.
#include "tests/host/Cfp2Fixture.h"

#include "sim/Cfp2Module.h"
#include "sim/SlotHardware.h"
#include "Vantrel/core/XcvrLogCatalog.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace VantrelTest {
namespace {

using VantrelHost::SlotKind;
using S = Moduvar::Cfp2CtrlState;

// A CFP2 slot of four lanes: a CFPX-capable one carries one 100G interface
// over them, a plain one four interfaces.
VantrelHost::SlotDesc cfp2Slot( std::string const & image, std::string caps = "cfp2" ) {
   bool const cfpx = caps.find( "cfpx" ) != std::string::npos;
   VantrelHost::SlotDesc s;
   s.speedGbps = cfpx ? 100 : 0;
   s.name = "Ethernet1";
   s.kind = SlotKind::cfp2;
   s.lanes = 4;
   s.interfaces = cfpx ? 1 : 4;
   s.maxPowerW = 12;
   s.capabilities = std::move( caps );
   if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ image };
   s.cfpxTune = VantrelHost::CfpxTuneDesc{ { 100000, 100000, 100000, 100000 }, 20 };
   return s;
}

VantrelHost::SwitchDesc oneSlot( VantrelHost::SlotDesc s ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "cfp2";
   sw.slots.push_back( std::move( s ) );
   return sw;
}

// An example image with lines added (later lines win), in a file of the
// test's own.
std::string imageVariant( std::string const & example, std::string const & extra ) {
   std::ifstream in( exampleImage( example ) );
   std::string text( ( std::istreambuf_iterator< char >( in ) ), std::istreambuf_iterator< char >() );
   std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
   for ( char & c : name ) {
      if ( c == '/' ) c = '_';
   }
   auto const path = std::filesystem::temp_directory_path() /
                     ( "cfp2-audit-" + name + "-" + std::to_string( std::hash< std::string >{}( example + extra ) ) +
                       ".cfp2" );
   std::ofstream out( path );
   out << text << "\n" << extra << "\n";
   return path.string();
}

class Cfp2AuditTest : public Cfp2HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      XcvrLog::TRANSCEIVER_INCOMPATIBLE.repeatStateClear();
      XcvrLog::TRANSCEIVER_FREQUENCY_MISCONFIGURED.repeatStateClear();
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > eixs( std::string const & intf ) {
      return Vyr::ptrCast< Interface::EthIntfXcvrStatus >( host().intfXcvrStatusDir()->entityPtr( intf ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfConfig > intfConfig( std::string const & intf ) {
      return Vyr::ptrCast< Interface::EthPhyIntfConfig >( host().ethIntfConfigDir()->entityPtr( intf ) );
   }
   std::optional< Vyr::Seconds > runUntilState( S s, Vyr::Seconds limit = 60, Vyr::Seconds step = 0.005 ) {
      Vyr::Seconds const end = host().now() + limit;
      while ( host().now() < end ) {
         if ( sm() && sm()->ctrlState() == s ) return host().now();
         host().runFor( step );
      }
      return std::nullopt;
   }
   std::vector< std::uint16_t > writesTo( std::uint16_t reg ) {
      std::vector< std::uint16_t > out;
      for ( auto const & w : module()->writes() ) {
         if ( w.reg == reg ) out.push_back( w.value );
      }
      return out;
   }
   // Operating with the request free and the next poll at least 0.3 s
   // away: what starts now is started by the test.
   void runUntilQuietInOperating() {
      Vyr::Seconds const end = host().now() + 10;
      while ( host().now() < end ) {
         if ( sm()->ctrlState() == S::operating &&
              sm()->accessingState() == Moduvar::Cfp2AccessState::notAccessing &&
              sm()->clockDeadline() > host().now() + 0.3 ) {
            return;
         }
         host().runFor( 0.005 );
      }
      ADD_FAILURE() << "never quiet in operating";
   }
};

// The state changes of a bring-up with their times and the transmitter pin
// at each.
struct StateStep {
   S state;
   Vyr::Seconds at;
   bool txDisable;
};

// ---------------------------------------------------------------- write delay
// A plain CFP2 module's port-disable write is followed by the fixed write
// delay (0.15 s), at whose end the transmitter pin is released, before the
// NVR tables are read; a CFPX module waits for write-ready instead and keeps
// the pin asserted until its ports are enabled.
TEST_F( Cfp2AuditTest, TheWriteDelayReleasesTheTransmitterBeforeTheNvrTables ) {
   struct Case {
      char const * image;
      char const * caps;
      S waitState;            // the wait entered after the port-disable write
      bool txDisableAtTables;  // the pin when readTable8000 is entered
   };
   Case const cases[] = {
      { "cfp2-100g-sr4.cfp2", "cfp2", S::writeDelay, false },
      { "cfpx-100g-coherent.cfp2", "cfpx", S::waitMdioWriteReady, true },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.image );
      start( oneSlot( cfp2Slot( exampleImage( c.image ), c.caps ) ) );
      std::vector< StateStep > steps;
      S last = S::invalid;
      while ( host().now() < 30 && sm()->ctrlState() != S::readTable8420 ) {
         if ( sm()->ctrlState() != last ) {
            last = sm()->ctrlState();
            steps.push_back( { last, host().now(), rt()->txDisable() } );
         }
         host().runFor( 0.001 );
      }
      auto at = [ & ]( S s ) {
         return std::find_if( steps.begin(), steps.end(), [ s ]( StateStep const & x ) { return x.state == s; } );
      };
      auto const disable = at( S::writePortDisable );
      ASSERT_NE( disable, steps.end() );
      ASSERT_NE( disable + 1, steps.end() );
      EXPECT_EQ( ( disable + 1 )->state, c.waitState );
      auto const tables = at( S::readTable8000 );
      ASSERT_NE( tables, steps.end() );
      // Asserted through the wait, released (or not) with its end.
      EXPECT_TRUE( ( disable + 1 )->txDisable );
      EXPECT_EQ( tables->txDisable, c.txDisableAtTables );
      // The wait lasts 0.15 s (the write-ready wait: its first poll 0.15 s
      // after the write, plus the poll's read).
      EXPECT_GE( tables->at - ( disable + 1 )->at, 0.15 - 0.0015 );
      EXPECT_LE( tables->at - ( disable + 1 )->at, 0.2 );
   }
}

// ---------------------------------------------------------------- power-up wait
// A plain CFP2 module that is not ready at its first module-state read is
// given the power-up time it asks for (high-power-up plus transmitter
// turn-on), at most 30 s; still not ready then, it is reset.
TEST_F( Cfp2AuditTest, ThePowerUpWaitIsWhatTheModuleAsksAtMostThirtySeconds ) {
   struct Case {
      char const * what;
      std::string extra;
      Vyr::Seconds wait;
      S after;  // where the controller goes at the end of the wait
   };
   Case const cases[] = {
      { "asks 3 s", "", 3.0, S::operating },
      { "asks 35 s", "0x8070: 0014 000f\nchecksum 0x8000", 30.0, S::operating },
      { "asks 30 s", "0x8070: 000f 000f\nchecksum 0x8000", 30.0, S::operating },
      { "asks 35 s, never ready", "0x8070: 0014 000f\nchecksum 0x8000\npowerUp 100", 30.0, S::reset },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      start( oneSlot( cfp2Slot( imageVariant( "cfp2-100g-sr4.cfp2", c.extra ) ) ) );
      auto const waitAt = runUntilState( S::waitXcvrReady, 10, 0.001 );
      ASSERT_TRUE( waitAt );
      EXPECT_NEAR( sm()->clockDeadline() - *waitAt, c.wait, 0.002 );
      // Nothing moves before the deadline; then the module state is read
      // again and decides.
      host().runFor( c.wait - 0.05 );
      EXPECT_EQ( sm()->ctrlState(), S::waitXcvrReady );
      EXPECT_TRUE( runUntilState( c.after, 0.5, 0.001 ) );
   }
}

// ---------------------------------------------------------------- lane faults
// A lane's loss of signal is a local fault of its interface only for a plain
// CFP2 module; a transmitter fault is one for every module; both clear for
// every module.
TEST_F( Cfp2AuditTest, LossOfSignalIsALocalFaultOnlyOnAPlainCfp2Module ) {
   using LF = Interface::LocalFaultStatus;
   using TF = Interface::TxFaultStatus;
   struct Case {
      char const * image;
      char const * caps;
      LF withLos;
   };
   Case const cases[] = {
      { "cfp2-100g-sr4.cfp2", "cfp2", LF::localFaultDetected },
      { "cfpx-100g-coherent.cfp2", "cfpx", LF::localFaultNotDetected },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.image );
      start( oneSlot( cfp2Slot( exampleImage( c.image ), c.caps ) ) );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      host().runFor( 1.5 );
      auto const intf = eixs( "Ethernet1/1" );
      ASSERT_TRUE( intf );
      EXPECT_EQ( intf->localFaultStatus(), LF::localFaultNotDetected );
      EXPECT_EQ( intf->txFaultStatus(), TF::txFaultNotDetected );
      auto const lfChanges = intf->localFaultStatusChanges();
      module()->laneRxLosIs( 0, true );
      module()->laneTxFaultIs( 0, true );
      host().runFor( 2.5 );
      EXPECT_EQ( sm()->rxLos(), 0x0001 );
      EXPECT_EQ( sm()->txFault(), 0x0001 );
      EXPECT_EQ( intf->localFaultStatus(), c.withLos );
      EXPECT_EQ( intf->localFaultStatusChanges(), lfChanges + ( c.withLos == LF::localFaultDetected ? 1u : 0u ) );
      EXPECT_EQ( intf->txFaultStatus(), TF::txFaultDetected );
      module()->laneRxLosIs( 0, false );
      module()->laneTxFaultIs( 0, false );
      host().runFor( 2.5 );
      EXPECT_EQ( intf->localFaultStatus(), LF::localFaultNotDetected );
      EXPECT_EQ( intf->txFaultStatus(), TF::txFaultNotDetected );
      auto const lane0 = st()->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} );
      EXPECT_EQ( lane0.rxLosEvents, 2u );
      EXPECT_EQ( lane0.txFaultEvents, 2u );
   }
}

// ---------------------------------------------------------------- interrupts
// A module interrupt starts a pass at once in operating with the request
// free, except for identifier 0x14 (served by the poll alone); outside
// operating it starts nothing.
TEST_F( Cfp2AuditTest, AnInterruptStartsAPassOnlyInOperatingAndNotForIdentifier14 ) {
   struct Case {
      char const * image;
      char const * caps;
      std::uint16_t firstTable;
      bool afterReset;  // raised in the warm-up after an in-service reset
      bool startsPass;
   };
   Case const cases[] = {
      { "cfp2-100g-sr4.cfp2", "cfp2", 0xA000, false, true },
      { "cfpx-100g-coherent.cfp2", "cfpx", 0xB000, false, true },
      { "cfp2-aco-locked.cfp2", "cfpx", 0xB000, false, false },
      { "cfp2-100g-sr4.cfp2", "cfp2", 0xA000, true, false },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( std::string( c.image ) + ( c.afterReset ? " after a reset" : "" ) );
      start( oneSlot( cfp2Slot( exampleImage( c.image ), c.caps ) ) );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      host().runFor( 1.5 );
      module()->interruptIs( false );
      if ( c.afterReset ) {
         host().slotAccess( "Ethernet1" )->failNext( 1 );
         ASSERT_TRUE( runUntilState( S::warmup, 3 ) );
         host().runFor( 0.5 );
      } else {
         runUntilQuietInOperating();
      }
      auto const before = module()->readsOf( c.firstTable );
      module()->interruptIs( true );
      host().runFor( 0.1 );
      EXPECT_EQ( module()->readsOf( c.firstTable ) - before, c.startsPass ? 1u : 0u );
      EXPECT_EQ( sm()->ctrlState(), c.afterReset ? S::warmup : S::operating );
   }
}

// ---------------------------------------------------------------- end of a pass
// At the end of a pass a CFPX module takes up at most one change: an
// external PHY's signal loss before a pending frequency change (the host RF
// disable first), a frequency change alone through the port disable; both
// roads end with the new channel written and the module in operating.
TEST_F( Cfp2AuditTest, AnExternalSignalLossComesBeforeAPendingFrequencyChange ) {
   using P = Interface::PhySignalStatus;
   struct Case {
      char const * what;
      bool signalLoss;
      std::uint16_t before;  // written (first) before the new channel
      std::uint16_t value;
   };
   Case const cases[] = {
      { "signal loss and frequency", true, 0xBB54, 0x0000 },
      { "frequency alone", false, 0xB010, 0x2000 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      start( oneSlot( cfp2Slot( exampleImage( "cfpx-100g-coherent.cfp2" ), "cfpx" ) ) );
      auto cfg = Vyr::ptrCast< Xcvr::XcvrConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
      ASSERT_TRUE( cfg );
      cfg->extPhyPresentIs( true );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      host().runFor( 1.5 );
      runUntilQuietInOperating();
      module()->clearWrites();
      host().xgc()->tuningConfigIs( "Ethernet1/1" )->channelIs( 30 );
      if ( c.signalLoss ) host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalNotReady );
      host().runFor( 3 );
      if ( c.signalLoss ) host().extPhySignalStatusIs( "Ethernet1/1", P::phySignalReady );
      host().runFor( 0.5 );
      ASSERT_TRUE( runUntilState( S::operating, 60 ) );
      auto const & w = module()->writes();
      auto first = [ & ]( std::uint16_t reg ) {
         return std::find_if( w.begin(), w.end(), [ reg ]( auto const & x ) { return x.reg == reg; } );
      };
      auto const channel = first( 0xB400 );
      auto const step = first( c.before );
      ASSERT_NE( channel, w.end() );
      ASSERT_NE( step, w.end() );
      EXPECT_LT( step, channel );
      EXPECT_EQ( step->value, c.value );
      // One road only: the channel is written once, and the host RF is
      // switched only for the signal loss.
      EXPECT_EQ( writesTo( 0xB400 ), std::vector< std::uint16_t >{ 30 } );
      EXPECT_EQ( writesTo( 0xBB54 ).empty(), !c.signalLoss );
      EXPECT_EQ( st()->channel(), 30u );
      ASSERT_FALSE( writesTo( 0xB010 ).empty() );
      EXPECT_EQ( writesTo( 0xB010 ).back(), 0x0000 );
   }
}

// ---------------------------------------------------------------- lanes
// A module that runs only the 100G mode (LR4) has its lanes switched
// together through the interface of lane 0; the other interfaces change
// nothing. A module that runs its lanes one by one (SR4) follows each.
TEST_F( Cfp2AuditTest, In100GModeOnlyTheInterfaceOfLaneZeroSwitchesTheLanes ) {
   struct Case {
      char const * what;
      std::string extra;
      std::uint16_t enabled;   // the port-enable map
      std::uint16_t lane1Off;  // written when lane 1's interface is disabled (0: nothing)
      std::uint16_t lane0Off;  // written when lane 0's interface is disabled as well
   };
   Case const cases[] = {
      { "SR4, lane by lane", "", 0x03f0, 0x03f2, 0x03f3 },
      { "LR4, 100G only", "0x8003: 0002\nchecksum 0x8000", 0x0000, 0, 0x03ff },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      start( oneSlot( cfp2Slot( imageVariant( "cfp2-100g-sr4.cfp2", c.extra ) ) ) );
      ASSERT_TRUE( runUntilState( S::operating, 20 ) );
      EXPECT_EQ( sm()->mode100G(), c.lane1Off == 0 );
      ASSERT_FALSE( writesTo( 0xA013 ).empty() );
      EXPECT_EQ( writesTo( 0xA013 ).back(), c.enabled );
      host().runFor( 1.5 );
      module()->clearWrites();
      intfConfig( "Ethernet1/2" )->enabledIs( false );
      host().runFor( 2 );
      EXPECT_EQ( writesTo( 0xA013 ),
                 c.lane1Off ? std::vector< std::uint16_t >{ c.lane1Off } : std::vector< std::uint16_t >{} );
      module()->clearWrites();
      intfConfig( "Ethernet1/1" )->enabledIs( false );
      host().runFor( 2 );
      EXPECT_EQ( writesTo( 0xA013 ), std::vector< std::uint16_t >{ c.lane0Off } );
      module()->clearWrites();
      intfConfig( "Ethernet1/1" )->enabledIs( true );
      intfConfig( "Ethernet1/2" )->enabledIs( true );
      host().runFor( 2 );
      ASSERT_FALSE( writesTo( 0xA013 ).empty() );
      EXPECT_EQ( writesTo( 0xA013 ).back(), c.enabled );
      EXPECT_EQ( sm()->ctrlState(), S::operating );
   }
}

// ---------------------------------------------------------------- power good
// A module removed while its slot waits for power good and put back within
// the cooling-off: the power good that follows reaches a wait the
// controller has left. It ends the wait and nothing more; the module is
// taken up by the presence evaluation at the end of the cooling-off.
TEST_F( Cfp2AuditTest, APowerGoodAfterTheWaitWasLeftStartsNoReset ) {
   auto const image = exampleImage( "cfp2-100g-sr4.cfp2" );
   start( oneSlot( cfp2Slot( image, "cfp2,powerEnable" ) ) );
   ASSERT_EQ( sm()->ctrlState(), S::waitForPower );
   host().removeModule( "Ethernet1" );
   host().runFor( 0.01 );
   ASSERT_EQ( sm()->ctrlState(), S::coolingOff );
   auto const coolingAt = host().now();
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", image, &err ) ) << err;
   // Power good rises 0.2 s after the module is back, inside the 0.5 s
   // cooling-off.
   while ( host().now() < coolingAt + 0.45 ) {
      host().runFor( 0.005 );
      ASSERT_EQ( sm()->ctrlState(), S::coolingOff );
   }
   EXPECT_TRUE( host().hwStatusDir()->cfp2ControllerStatus( "Ethernet1" )->powerGood() );
   EXPECT_FALSE( sm()->powerGoodWaitSm() );
   // The end of the cooling-off finds the module present with power good:
   // the new-module reset, no second wait.
   auto const resetAt = runUntilState( S::newModuleResetDelay, 0.2, 0.001 );
   ASSERT_TRUE( resetAt );
   EXPECT_NEAR( *resetAt - coolingAt, 0.5, 0.02 );
   EXPECT_TRUE( runUntilState( S::operating, 20 ) );
}

// ---------------------------------------------------------------- CFP2-DCO
// A CFP2-DCO module handed to the platform's controller holds the agent's
// start-up back only until that controller has it up; its removal clears
// what the hand-off left in the status.
TEST_F( Cfp2AuditTest, AHandedOverCfp2DcoModuleLetsStartUpComplete ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-dco.cfp2" ), "cfp2Dco" ) ) );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 20 ) );
   host().runFor( 2.5 );
   EXPECT_EQ( sm()->ctrlState(), S::cfp2DcoMode );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( st()->cfp2DcoInitialized() );
   EXPECT_TRUE( st()->warm() );
   EXPECT_TRUE( host().startupComplete() );
   host().removeModule( "Ethernet1" );
   host().runFor( 1 );
   EXPECT_EQ( sm()->ctrlState(), S::notPresent );
   EXPECT_FALSE( sm()->cfp2DcoCtrlSm() );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
   EXPECT_FALSE( st()->warm() );
}

// ---------------------------------------------------------------- loopback
// The CFP2-DCO loopback module (identifier 0x19, media type 102) is not
// handed over: it takes the road of a plain CFP2 module (the fixed write
// delay, no 0x8180 or 0xBA80 table) with the registers of the CFPX family,
// and its port-disable register is always written 0x0000.
TEST_F( Cfp2AuditTest, TheDcoLoopbackModuleTakesThePlainRoadWithTheCfpxRegisters ) {
   start( oneSlot( cfp2Slot( imageVariant( "cfp2-dco.cfp2", "0x8003: 00FE\n0x8070: 0002 0002\nchecksum 0x8000" ), "cfp2Dco" ) ) );
   auto const warmupAt = runUntilState( S::warmup, 5, 0.001 );
   ASSERT_TRUE( warmupAt );
   auto const typeAt = runUntilState( S::readXcvrType, 10, 0.001 );
   ASSERT_TRUE( typeAt );
   EXPECT_NEAR( *typeAt - *warmupAt, 5.0, 0.01 );
   S last = S::invalid;
   std::vector< S > road;
   while ( host().now() < 40 && sm()->ctrlState() != S::operating ) {
      if ( sm()->ctrlState() != last ) road.push_back( last = sm()->ctrlState() );
      host().runFor( 0.001 );
   }
   ASSERT_EQ( sm()->ctrlState(), S::operating ) << [ & ] {
      std::string r;
      for ( auto x : road ) r += std::string( toString( x ) ) + " ";
      return r;
   }();
   EXPECT_EQ( st()->mediaTypeId(), Xcvr::Cfp2MediaType::dcoLoopback );
   EXPECT_FALSE( sm()->cfp2DcoCtrlSm() );
   EXPECT_EQ( sm()->powerUpTxTurnOnTimeoutMax(), 30.0 );
   EXPECT_EQ( std::count( road.begin(), road.end(), S::waitMdioWriteReady ), 0 );
   EXPECT_EQ( std::count( road.begin(), road.end(), S::cfp2DcoMode ), 0 );
   EXPECT_GE( std::count( road.begin(), road.end(), S::writeDelay ), 1 );
   EXPECT_EQ( module()->readsOf( 0x8180 ), 0u );
   EXPECT_EQ( module()->readsOf( 0xBA80 ), 0u );
   EXPECT_GE( module()->readsOf( 0xB016 ), 1u );
   EXPECT_EQ( module()->readsOf( 0xA016 ), 0u );
   EXPECT_GE( module()->readsOf( 0xB000 ), 1u );
   EXPECT_EQ( module()->readsOf( 0xA000 ), 0u );
   EXPECT_TRUE( writesTo( 0xA013 ).empty() );
   // The port disable of the bring-up (all lanes) and the port enable: both
   // 0x0000.
   EXPECT_EQ( writesTo( 0xB010 ), ( std::vector< std::uint16_t >{ 0x0000, 0x0000 } ) );
   EXPECT_FALSE( rt()->txDisable() );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   // Polled as a module of the CFPX family.
   auto const before = module()->readsOf( 0xB000 );
   host().runFor( 3 );
   EXPECT_GE( module()->readsOf( 0xB000 ) - before, 2u );
}

// ---------------------------------------------------------------- reset budget
// The reset budget counts consecutive resets: a module that fails in
// service and is brought back to operating each time starts afresh, so ten
// such failures in a row never make the slot faulty.
TEST_F( Cfp2AuditTest, OperatingBetweenResetsRenewsTheResetBudget ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   for ( int i = 0; i < 11; ++i ) {
      SCOPED_TRACE( i );
      host().runFor( 1.2 );
      host().slotAccess( "Ethernet1" )->failNext( 1 );
      ASSERT_TRUE( runUntilState( S::reset, 3 ) );
      EXPECT_EQ( sm()->resetCount(), 1u );
      ASSERT_TRUE( runUntilState( S::operating, 20 ) );
      EXPECT_EQ( sm()->resetCount(), 0u );
   }
   EXPECT_TRUE( sm()->cfp2Enabled() );
}

// ---------------------------------------------------------------- in-service reset
// A CFPX module reset in service is still published as present: it is
// re-identified through the 0x8000 comparison, counts as ready in low power
// (the module-state bits the controller takes for a present module), and,
// still warm, comes back without its channel or frequency written again and
// with its transmitter released.
TEST_F( Cfp2AuditTest, ACfpxModuleResetInServiceComesBackWarm ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfpx-100g-coherent.cfp2" ), "cfpx" ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 60 ) );
   host().runFor( 1.5 );
   runUntilQuietInOperating();
   module()->clearWrites();
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   ASSERT_TRUE( runUntilState( S::reset, 3 ) );
   EXPECT_TRUE( rt()->txDisable() );
   EXPECT_TRUE( st()->warm() );
   S last = S::invalid;
   std::vector< S > road;
   Vyr::Seconds const end = host().now() + 60;
   while ( host().now() < end && sm()->ctrlState() != S::operating ) {
      if ( sm()->ctrlState() != last ) road.push_back( last = sm()->ctrlState() );
      host().runFor( 0.002 );
   }
   ASSERT_EQ( sm()->ctrlState(), S::operating );
   // The first comparison meets the checksum recorded at start-up (none:
   // the module was brought up cold), so the module is reset once more and
   // passes the second.
   EXPECT_EQ( std::count( road.begin(), road.end(), S::reReadTable8000 ), 2 );
   EXPECT_EQ( std::count( road.begin(), road.end(), S::reset ), 2 );
   EXPECT_EQ( std::count( road.begin(), road.end(), S::waitXcvrReady ), 0 );
   for ( std::uint16_t reg : { 0xB400, 0xB420, 0xB430, 0xB440 } ) {
      SCOPED_TRACE( reg );
      EXPECT_TRUE( writesTo( reg ).empty() );
   }
   EXPECT_FALSE( rt()->txDisable() );
   EXPECT_EQ( sm()->resetCount(), 0u );
}

// ---------------------------------------------------------------- lane histories
// A module removed with lanes still in loss of signal or transmitter fault
// closes their histories: one more event on each such lane, and every
// lane's counts since insertion back to 0.
TEST_F( Cfp2AuditTest, ARemovalClosesTheLaneHistories ) {
   start( oneSlot( cfp2Slot( exampleImage( "cfp2-100g-sr4.cfp2" ) ) ) );
   ASSERT_TRUE( runUntilState( S::operating, 20 ) );
   host().runFor( 1.5 );
   module()->laneRxLosIs( 0, true );
   module()->laneRxLosIs( 2, true );
   module()->laneTxFaultIs( 1, true );
   host().runFor( 2.5 );
   ASSERT_EQ( sm()->rxLos(), 0x0005 );
   ASSERT_EQ( sm()->txFault(), 0x0002 );
   auto check = [ & ]( std::uint32_t losEvents, std::uint32_t faultEvents, bool inserted ) {
      for ( std::uint8_t lane = 0; lane < 4; ++lane ) {
         SCOPED_TRACE( unsigned( lane ) );
         bool const los = lane == 0 || lane == 2;
         bool const fault = lane == 1;
         EXPECT_EQ( sm()->rxLosEvents( lane ).value_or( 0 ), los ? losEvents : 0u );
         EXPECT_EQ( sm()->rxLosEventsSinceInsertion( lane ).value_or( inserted ? 0u : 99u ), inserted && los ? 1u : 0u );
         EXPECT_EQ( sm()->txFaultEvents( lane ).value_or( 0 ), fault ? faultEvents : 0u );
         EXPECT_EQ( sm()->txFaultEventsSinceInsertion( lane ).value_or( inserted ? 0u : 99u ), inserted && fault ? 1u : 0u );
         auto const pub = st()->laneStats( lane ).value_or( Xcvr::LaneEventStats{} );
         EXPECT_EQ( pub.rxLosEvents, los ? losEvents : 0u );
         EXPECT_EQ( pub.txFaultEvents, fault ? faultEvents : 0u );
      }
   };
   check( 1, 1, true );
   host().removeModule( "Ethernet1" );
   host().runFor( 1 );
   EXPECT_EQ( sm()->ctrlState(), S::notPresent );
   EXPECT_EQ( sm()->rxLos(), 0 );
   EXPECT_EQ( sm()->txFault(), 0 );
   check( 2, 2, false );
}

} // namespace
} // namespace VantrelTest
