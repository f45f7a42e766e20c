// A CFP2-DCO module after the hand-off, end to end through the host: what
// its status shows (presence, state, identity, lane events, the time of the
// last monitoring update), that it counts as warm for the start-up, and
// that a removal and a hitless restart treat it as the other kinds.
#include "Cfp2Fixture.h"


#include "sim/Cfp2Module.h"
#include "sim/SlotHardware.h"
#include "Vantrel/cfp2/Cfp2MsaMisControllerSm.h"

#include <algorithm>
#include <functional>

namespace VantrelTest {
namespace {

using S = Moduvar::Cfp2CtrlState;

class Cfp2DcoStatusTest : public Cfp2HostTest {
 protected:
   void startDco() {
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = VantrelHost::SlotKind::cfp2;
      s.lanes = 4;
      s.capabilities = "cfp2Dco";
      s.module = VantrelHost::ModuleDesc{ exampleImage( "cfp2-dco.cfp2" ) };
      VantrelHost::SwitchDesc sw;
      sw.name = "dco";
      sw.slots.push_back( s );
      start( sw );
   }
   template< class T >
   Vyr::Ptr< T > rootObject( std::string const & name ) {
      return Vyr::ptrCast< T >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( host().rootObjects().at( name ) ) );
   }
   // The coherent PHY status entries of the interfaces whose name starts so.
   std::vector< std::string > coherentOf( std::string const & prefix ) {
      std::vector< std::string > v;
      auto const dir = rootObject< Phy::Coherent::PhyCoherentStatusDir >( "phyCoherentStatusDir" );
      for ( auto const & [ n, e ] : dir->entities() ) {
         if ( n.rfind( prefix, 0 ) == 0 ) v.push_back( n );
      }
      return v;
   }
   std::optional< Vyr::Seconds > runUntilState( S s, Vyr::Seconds limit, Vyr::Seconds step = 0.005 ) {
      Vyr::Seconds const end = host().now() + limit;
      while ( host().now() < end ) {
         if ( sm() && sm()->ctrlState() == s ) return host().now();
         host().runFor( step );
      }
      return std::nullopt;
   }
};

// Handed over, the module is published present and usable, warm, and the
// start-up completes; the platform controller's monitoring reaches the lane
// events and the time of the last update.
TEST_F( Cfp2DcoStatusTest, AHandedOverModuleIsPublishedUsableAndWarm ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   EXPECT_EQ( sm()->ctrlState(), S::cfp2DcoMode );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( st()->cfp2DcoInitialized() );
   EXPECT_TRUE( st()->warm() );
   EXPECT_EQ( st()->idEepromChecksumValid( 1 ), std::optional< bool >( true ) );
   // Enabled (1), usable (3).
   auto const state = st()->xcvrState();
   EXPECT_EQ( state.state, 1 );
   EXPECT_EQ( state.reason, 3 );
   host().runFor( 2 );
   EXPECT_TRUE( host().startupComplete() );
   // The NVR table once, then the volatile tables every second.
   EXPECT_EQ( module()->readsOf( 0x8080 ), 1u );
   auto const before = module()->readsOf( 0xB180 );
   host().runFor( 5 );
   auto const passes = module()->readsOf( 0xB180 ) - before;
   EXPECT_GE( passes, 4u );
   EXPECT_LE( passes, 6u );
   EXPECT_GT( st()->lastDomUpdateTime(), host().now() - 1.5 );
   // A lane losing its signal is counted, as for the other kinds.
   module()->laneRxLosIs( 0, true );
   host().runFor( 2 );
   EXPECT_EQ( sm()->rxLos() & 1, 1 );
   EXPECT_EQ( st()->laneStats( 0 ).value_or( Xcvr::LaneEventStats{} ).rxLosEvents, 1u );
   // The table and the JSON show the slot like the others.
   auto const json = host().statusJson();
   EXPECT_EQ( jsonAt( json, { "xcvrStatus", "Ethernet1", "xcvrState" } ), R"({"state":"enabled","reason":"usable"})" );
   EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1" } ),
              R"({"hardwarePresence":"present","xcvrState":{"state":"enabled","reason":"usable","derived":false},)"
              R"("vendorInfo":{"vendorName":"ACME OPTICS","vendorPn":"CFP2-DCO-400","vendorSn":"AD4000013","fromPageContents":false},"condition":["ok"],"domAge":null,"usable":true})" );
   auto const domTime = jsonAt( json, { "xcvrStatus", "Ethernet1", "lastDomUpdateTime" } );
   EXPECT_NE( domTime, "" );
   EXPECT_NE( domTime, "null" );
   EXPECT_EQ( jsonAt( json, { "xcvrStatus", "Ethernet1", "cfp2DcoInitialized" } ), "true" );
}

// Removal: the platform controller goes and the module's CFP2-DCO part of
// the status with it; a module put back is handed over again.
TEST_F( Cfp2DcoStatusTest, RemovalEndsTheHandOffAndAModulePutBackIsHandedOverAgain ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 1 );
   ASSERT_TRUE( sm()->cfp2DcoCtrlSm() );
   host().removeModule( "Ethernet1" );
   host().runFor( 1 );
   EXPECT_FALSE( sm()->cfp2DcoCtrlSm() );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
   EXPECT_FALSE( st()->warm() );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( "cfp2-dco.cfp2" ), &err ) ) << err;
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 1 );
   EXPECT_TRUE( st()->cfp2DcoInitialized() );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// A hitless restart takes a handed-over module over without a reset and
// hands it to a new platform controller made warm.
TEST_F( Cfp2DcoStatusTest, AHitlessRestartHandsTheModuleOverWithoutReset ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   ASSERT_TRUE( st()->warm() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   EXPECT_FALSE( rt()->reset() );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   EXPECT_FALSE( rt()->reset() );
   ASSERT_TRUE( sm()->cfp2DcoCtrlSm() );
   EXPECT_TRUE( sm()->cfp2DcoCtrlSm()->args().warm );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_TRUE( st()->warm() );
}

// The platform controller runs the module: until it has initialised the
// module the transceiver is not published, and a module that stops
// answering is given up (faulty) and no longer shown usable, though it
// stays present. Neither holds the start-up back.
TEST_F( Cfp2DcoStatusTest, AModuleThatStopsAnsweringIsGivenUpAndNotShownUsable ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   ASSERT_TRUE( sm()->cfp2DcoCtrlSm() );
   ASSERT_EQ( sm()->cfp2DcoCtrlSm()->ctrlState(), Moduvar::Cfp2DcoCtrlState::CtrlState::ready );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   // One failure a second: the budget is spent after three.
   host().runFor( 2 );
   EXPECT_EQ( sm()->cfp2DcoCtrlSm()->ctrlState(), Moduvar::Cfp2DcoCtrlState::CtrlState::ready );
   host().runFor( 2 );
   auto const dco = sm()->cfp2DcoCtrlSm();
   ASSERT_TRUE( dco );
   EXPECT_EQ( dco->ctrlState(), Moduvar::Cfp2DcoCtrlState::CtrlState::faulty );
   EXPECT_EQ( dco->mdioFailures(), Moduvar::Cfp2DcoCtrlSm::failureBudget );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
   EXPECT_TRUE( st()->warm() );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sm()->ctrlState(), S::cfp2DcoMode );
   auto const json = host().statusJson();
   EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1" } ),
              R"({"hardwarePresence":"present","xcvrState":{"state":"enabled","reason":"usable","derived":false},)"
              R"("vendorInfo":{"vendorName":"ACME OPTICS","vendorPn":"CFP2-DCO-400","vendorSn":"AD4000013","fromPageContents":false},"condition":["faulty"],"domAge":null,"usable":false})" );
   // Given up, it makes no further transfer.
   auto const failures = dco->mdioFailures();
   host().runFor( 5 );
   EXPECT_EQ( dco->mdioFailures(), failures );
}

TEST_F( Cfp2DcoStatusTest, AModuleThatNeverAnswersThePlatformControllerIsNotPublished ) {
   startDco();
   // Nothing answers from the hand-off on (the type read was the last
   // transfer that did): in fine steps, so that the platform controller's
   // first read is still on the bus.
   ASSERT_TRUE( runUntilState( S::warmup, 5 ) );
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10, 0.0002 ) );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 5 );
   auto const dco = sm()->cfp2DcoCtrlSm();
   ASSERT_TRUE( dco );
   EXPECT_EQ( dco->ctrlState(), Moduvar::Cfp2DcoCtrlState::CtrlState::faulty );
   EXPECT_NE( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
   auto const json = host().statusJson();
   EXPECT_EQ( jsonAt( json, { "slots", "Ethernet1" } ),
              R"({"hardwarePresence":"present","xcvrState":{"state":"disabled","reason":"none","derived":false},)"
              R"("vendorInfo":null,"condition":["notIdentified"],"domAge":null,"usable":false})" );
   host().runFor( 2 );
   EXPECT_TRUE( host().startupComplete() );
}

// Each DOM update of the platform controller takes over its bad-checksum
// count and the time of the last one as they are, also when they are
// smaller than before, and publishes them with the event statistics.
TEST_F( Cfp2DcoStatusTest, EachDomUpdateTakesOverTheBadChecksumCountAsItIs ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 1 );
   auto const dco = sm()->cfp2DcoCtrlSm();
   ASSERT_TRUE( dco );
   for ( auto const & [ count, when ] : { std::pair{ 5u, 12.5 }, std::pair{ 2u, 3.0 } } ) {
      SCOPED_TRACE( count );
      dco->badEepromChecksumEventsIs( count );
      dco->lastBadEepromChecksumEventIs( when );
      dco->domUpdateIs();
      EXPECT_EQ( sm()->badEepromChecksumEvents(), count );
      EXPECT_EQ( sm()->lastBadEepromChecksumEvent(), when );
      EXPECT_EQ( st()->xcvrStats().badEepromChecksumEvents, count );
      EXPECT_EQ( st()->xcvrStats().lastBadEepromChecksumEvent, when );
   }
}

// The platform controller coming up again while the status already says
// present changes nothing: no presence change, no new generation.
TEST_F( Cfp2DcoStatusTest, APlatformControllerUpAgainOnAPresentModuleChangesNothing ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 1 );
   auto const dco = sm()->cfp2DcoCtrlSm();
   ASSERT_TRUE( dco );
   ASSERT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const generation = st()->generationId();
   auto const changes = st()->presenceChanges();
   dco->ctrlStateIs( Moduvar::Cfp2DcoCtrlState::CtrlState::booting );
   dco->ctrlStateIs( Moduvar::Cfp2DcoCtrlState::CtrlState::ready );
   EXPECT_EQ( st()->generationId(), generation );
   EXPECT_EQ( st()->presenceChanges(), changes );
   EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// The reactor of a CFP2-DCO controller made while the CFP2 controller is a
// zombie is a zombie too: it hears nothing until the controller is revived.
TEST_F( Cfp2DcoStatusTest, AZombieControllersNewPlatformControllerReactorHearsNothing ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 1 );
   auto const c = sm();
   auto const args = c->cfp2DcoCtrlSm()->args();
   auto & sink = Vyr::TraceSink::instance();
   sink.capture( true );
   sink.levelIs( "Cfp2MsaMis", 5 );
   auto const heard = [ & ] {
      auto const & l = sink.captured();
      return std::count_if( l.begin(), l.end(), []( auto const & t ) {
         return t.find( "Ethernet1 state changed to " ) != std::string::npos;
      } );
   };
   c->vyrDoZombieReactors( true );
   c->cfp2DcoCtrlSmDel();
   auto const dco = c->cfp2DcoCtrlSmIs( args );
   ASSERT_TRUE( dco );
   sink.clearCaptured();
   dco->ctrlStateIs( Moduvar::Cfp2DcoCtrlState::CtrlState::booting );
   EXPECT_EQ( heard(), 0 );
   c->vyrDoZombieReactors( false );
   dco->ctrlStateIs( Moduvar::Cfp2DcoCtrlState::CtrlState::ready );
   EXPECT_EQ( heard(), 1 );
}

// The platform controller publishes the module's CFP2-DCO part of the
// status (what it read of the module); a removal takes the part away, a
// presence evaluation with the module still there leaves it.
TEST_F( Cfp2DcoStatusTest, TheCfp2DcoPartOfTheStatusGoesWithTheModule ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   auto dco = st()->cfp2DcoNewStatus();
   ASSERT_TRUE( dco );
   auto ee = dco->cfp2DcoEepromContents();
   ASSERT_TRUE( ee );
   EXPECT_EQ( ee->length(), 128u );
   EXPECT_TRUE( ee->checksumValid() );
   EXPECT_EQ( ee->bytes(), st()->cfpMsaMisIdEepromContents()->contents( Xcvr::CfpMsaMisTableId::table8080 ) );
   EXPECT_EQ( jsonAt( host().statusJson(), { "xcvrStatus", "Ethernet1", "cfp2DcoNewStatus", "cfp2DcoEepromContents" } ),
              R"({"name":"Ethernet1","type":"Xcvr::Cfp2DcoEepromContents","table":32896,"length":128,"checksumValid":true})" );
   // A presence evaluation while the module stays: the hand-off ends, the
   // part stays.
   sm()->cfp2DcoControllerStop( true );
   EXPECT_FALSE( sm()->cfp2DcoCtrlSm() );
   EXPECT_EQ( st()->cfp2DcoNewStatus(), dco );
   EXPECT_EQ( dco->cfp2DcoEepromContents(), ee );
   EXPECT_TRUE( st()->cfp2DcoInitialized() );
   // The module gone: the part and the flag go, and the contents are let go
   // by the part as well (whoever still holds it).
   sm()->cfp2DcoControllerStop( false );
   EXPECT_FALSE( st()->cfp2DcoNewStatus() );
   EXPECT_FALSE( dco->cfp2DcoEepromContents() );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
   EXPECT_EQ( jsonAt( host().statusJson(), { "xcvrStatus", "Ethernet1", "cfp2DcoNewStatus" } ), "null" );
}

// The stop in its order: the performance-monitoring entry goes while the
// platform controller is still held, each interface's coherent PHY status
// once it has been released; a module that has gone then loses the EEPROM
// contents, the CFP2-DCO part and the initialised flag, in that order.
TEST_F( Cfp2DcoStatusTest, TheStopUndoesTheHandOffInItsOrder ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   auto const pmDir = rootObject< Xcvr::PerfMonSmConfigDir >( "perfMonSmConfigDir" );
   auto const phyDir = rootObject< Phy::Coherent::PhyCoherentStatusDir >( "phyCoherentStatusDir" );
   ASSERT_TRUE( pmDir && phyDir );
   auto const intfs = coherentOf( "Ethernet1/" );
   ASSERT_FALSE( intfs.empty() );
   pmDir->perfMonSmConfigIs( "Ethernet1" );
   auto const dco = st()->cfp2DcoNewStatus();
   ASSERT_TRUE( dco && dco->cfp2DcoEepromContents() );
   struct Seen : Vyr::NotifieeConst {
      std::function< void( std::string_view, std::string const & ) > f;
      void onAttribute( std::string_view a, std::string const & k ) override { f( a, k ); }
   } pm, phy, status;
   std::vector< std::string > order;
   auto const held = [ & ] { return std::string( sm()->cfp2DcoCtrlSm() ? " held" : " released" ); };
   pm.f = [ & ]( std::string_view a, std::string const & k ) {
      if ( a == "perfMonSmConfig" ) order.push_back( "perfMonSmConfig " + k + held() );
   };
   phy.f = [ & ]( std::string_view a, std::string const & k ) {
      if ( a == "entity" ) order.push_back( "phy " + k + held() );
   };
   status.f = [ & ]( std::string_view a, std::string const & ) {
      if ( a == "cfp2DcoNewStatus" ) {
         order.push_back( std::string( "part, contents " ) + ( dco->cfp2DcoEepromContents() ? "kept" : "none" ) );
      }
      if ( a == "cfp2DcoInitialized" ) {
         order.push_back( std::string( "initialized, part " ) + ( st()->cfp2DcoNewStatus() ? "kept" : "none" ) );
      }
   };
   pm.notifierIs( pmDir.ptr() );
   phy.notifierIs( phyDir.ptr() );
   status.notifierIs( st().ptr() );
   sm()->cfp2DcoControllerStop( false );
   std::vector< std::string > expected{ "perfMonSmConfig Ethernet1 held" };
   for ( auto const & i : intfs ) expected.push_back( "phy " + i + " released" );
   expected.push_back( "part, contents none" );
   expected.push_back( "initialized, part none" );
   EXPECT_EQ( order, expected );
   EXPECT_TRUE( coherentOf( "Ethernet1/" ).empty() );
   EXPECT_FALSE( pmDir->perfMonSmConfig( "Ethernet1" ) );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
}

// A module the platform controller gives up leaves no CFP2-DCO part behind,
// and its removal after that leaves nothing either.
TEST_F( Cfp2DcoStatusTest, AModuleGivenUpLosesItsCfp2DcoPart ) {
   startDco();
   ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
   host().runFor( 2 );
   ASSERT_TRUE( st()->cfp2DcoNewStatus() );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 5 );
   ASSERT_EQ( sm()->cfp2DcoCtrlSm()->ctrlState(), Moduvar::Cfp2DcoCtrlState::CtrlState::faulty );
   EXPECT_FALSE( st()->cfp2DcoNewStatus() );
   host().removeModule( "Ethernet1" );
   host().runFor( 1 );
   EXPECT_FALSE( st()->cfp2DcoNewStatus() );
   EXPECT_FALSE( st()->cfp2DcoInitialized() );
}

// Sets or clears SIMULATION_VMID for the process under test and puts back
// what was there.
class SimulationVmid {
 public:
   explicit SimulationVmid( std::optional< char const * > value ) {
      if ( char const * v = std::getenv( "SIMULATION_VMID" ) ) saved_ = std::string( v );
      if ( value ) ::setenv( "SIMULATION_VMID", *value, 1 );
      else ::unsetenv( "SIMULATION_VMID" );
   }
   ~SimulationVmid() {
      if ( saved_ ) ::setenv( "SIMULATION_VMID", saved_->c_str(), 1 );
      else ::unsetenv( "SIMULATION_VMID" );
   }
   SimulationVmid( SimulationVmid const & ) = delete;
   SimulationVmid & operator=( SimulationVmid const & ) = delete;

 private:
   std::optional< std::string > saved_;
};

// Where the hand-off finds the slot's MDIO access implementation: in a
// simulated switch (SIMULATION_VMID set, whatever its value) on the access
// descriptor, elsewhere through the access object. The descriptor here
// carries one of its own (over the slot's access object), none, or the
// host's.
TEST_F( Cfp2DcoStatusTest, TheMdioAccessComesFromTheDescriptorInASimulatedSwitch ) {
   enum class Desc { own, none, host };
   struct Case {
      std::optional< char const * > simulation;
      Desc desc;
      bool handedOver;
   } const cases[] = {
      { "1", Desc::own, true },
      { "", Desc::host, true },
      { "", Desc::own, true },
      { "\x01 not a number", Desc::none, false },
      { std::nullopt, Desc::none, true },
      { std::nullopt, Desc::own, true },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( ::testing::Message() << "simulation " << ( c.simulation ? *c.simulation : "(unset)" )
                                         << ", descriptor " << int( c.desc ) );
      SimulationVmid env( c.simulation );
      Vyr::TraceSink::instance().clearCaptured();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "Cfp2MsaMis", 0 );
      startDco();
      auto desc = host().hwConfigDir()->cfp2ControllerConfig( "Ethernet1" )->ubokDesc();
      ASSERT_TRUE( desc );
      auto const * mdio = dynamic_cast< VmqMdio::Ubok const * >( desc->ubok().ptr() );
      ASSERT_TRUE( mdio );
      auto const accessOwn = mdio->bokImpl();
      // The host fills the attribute for a CFP2 slot.
      auto const filled = Vyr::attributeGet( *desc, "bokImpl" );
      ASSERT_TRUE( filled );
      EXPECT_EQ( std::get< Vyr::Ptr< Vyr::PtrInterface > >( *filled ).ptr(), accessOwn.ptr() );
      Vyr::Ptr< MdioBokImpl::BokImpl > own;
      if ( c.desc == Desc::own ) own = Vyr::make< MdioBokImpl::BokImpl >( "own", accessOwn->access() );
      if ( c.desc != Desc::host ) {
         ASSERT_TRUE( Vyr::attributeSet( *desc, "bokImpl", Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( own.ptr() ) ) ) );
      }
      ASSERT_TRUE( runUntilState( S::cfp2DcoMode, 10 ) );
      host().runFor( 2 );
      EXPECT_EQ( sm()->ctrlState(), S::cfp2DcoMode );
      auto dco = sm()->cfp2DcoCtrlSm();
      ASSERT_EQ( bool( dco ), c.handedOver );
      bool refused = false;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         refused = refused || l.find( "Ethernet1 failed to create cfp2DcoCtrlSm (null bokImpl)" ) != std::string::npos;
      }
      EXPECT_EQ( refused, !c.handedOver );
      if ( dco ) {
         auto const expected = c.simulation && c.desc == Desc::own ? own : accessOwn;
         EXPECT_EQ( dco->args().bokImpl, expected );
         EXPECT_EQ( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_TRUE( st()->cfp2DcoInitialized() );
         EXPECT_TRUE( st()->cfp2DcoNewStatus() );
      } else {
         // Nothing of the hand-off is made: no command-line configuration,
         // no sanitizer, no performance-monitoring status.
         EXPECT_FALSE( sm()->cfp2CliConfig() );
         EXPECT_FALSE( sm()->cfp2CliConfigSanitizerSm() );
         EXPECT_FALSE( st()->performanceMonitoringStatus() );
         EXPECT_TRUE( coherentOf( "Ethernet1/" ).empty() );
         EXPECT_NE( st()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      }
      // The platform controller goes before the event loop its timer is on.
      dco = nullptr;
      host_.reset();
   }
}

} // namespace
} // namespace VantrelTest
