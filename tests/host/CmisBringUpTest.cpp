// CMIS modules brought to service end to end through the host: inserted,
// read, taken to high power and configured, their data paths activated and
// transmitters enabled in the simulated module, the active application
// published per lane; a configuration that has nothing to change writes
// nothing; lanes that the lane configuration disables go down with their
// data path; a hitless restart of an agent whose modules are in service only
// selects pages and reads.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/CmisConfigSm.h"
#include "Vantrel/cmis/OsfpEepromReadSm.h"
#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <optional>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;

std::string example( std::string const & f ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + f;
}

struct BringUpCase {
   char const * what;
   char const * image;
   K kind;
   unsigned interfaces;
   bool paged;          // has a data path to configure
   std::uint8_t hostLanesPerInterface;
   unsigned speedGbps;  // of each interface, as the switch file configures it
   std::uint8_t appCode;  // the application that speed selects
};

class CmisBringUp : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
   }
   void startSlot( std::string const & image, K kind = K::qsfpDd, unsigned interfaces = 1,
                   unsigned speedGbps = 0 ) {
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = kind;
      s.lanes = 8;
      s.interfaces = interfaces;
      s.speedGbps = speedGbps;
      s.maxPowerW = 25;
      s.module = VantrelHost::ModuleDesc{ image };
      sw.slots.push_back( s );
      start( sw );
   }
   Moduvar::ModuvarAgentSm & agentRoot() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() { return agentRoot().osfpCtrlSm( "Ethernet1" ); }
   Vyr::Ptr< Xcvr::CmisStatus > status() {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Sim::SmbusAccelerator & accel() { return *host().accelerators().begin()->second; }
   Sim::CmisModule * module() {
      auto * hw = host().slotHardware( "Ethernet1" );
      return hw ? dynamic_cast< Sim::CmisModule * >( hw->module().ptr() ) : nullptr;
   }
   std::uint8_t peek( std::uint8_t page, std::uint8_t offset ) {
      return module()->peek( 0x50, 0, page, offset );
   }
   std::size_t traced( std::string const & text ) const {
      std::size_t n = 0;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) ++n;
      }
      return n;
   }
   // Writes the bus carried from log entry `from` on, as "page:offset=value",
   // page and bank selects left out.
   std::vector< std::string > writes( std::size_t from ) {
      std::vector< std::string > v;
      unsigned page = 0;
      auto const & log = accel().log();
      for ( std::size_t i = 0; i < log.size(); ++i ) {
         auto const & e = log[ i ];
         if ( !e.write ) continue;
         if ( e.offset == 127 && !e.data.empty() ) page = e.data[ 0 ];
         if ( i < from || e.offset == 126 || e.offset == 127 ) continue;
         std::string bytes;
         for ( auto b : e.data ) bytes += fmt::format( "{:02x}", b );
         unsigned const p = e.offset < 128 ? 0x100 : page;
         v.push_back( fmt::format( "{:x}:{}={}", p, e.offset, bytes ) );
      }
      return v;
   }
   // Queues a configuration run, as a lane change does, and lets it end.
   void reconfigure() {
      auto const c = ctrl();
      c->operIs( Op::config, true );
      c->maybeTriggerEvent();
      host().runFor( 20 );
      EXPECT_FALSE( c->cmisConfigSm() ) << "the configuration did not end";
   }
   // Inserted at start-up: the read, the power-up and the configuration.
   void bringUp() { host().runFor( 30 ); }
   // Transmitter disable is a control only where the module advertises it:
   // elsewhere byte 130 keeps the power-up's value and changes nothing.
   bool txDisableAdvertised() {
      auto const st = status();
      return st && st->eepromContents() && st->eepromContents()->txDisableSupported();
   }
   void expectInService( std::uint8_t lanes ) {
      auto const st = status();
      ASSERT_TRUE( st );
      EXPECT_EQ( st->xcvrState().state, 1u );
      ASSERT_TRUE( module() );
      for ( unsigned l = 0; l < lanes; ++l ) {
         EXPECT_EQ( module()->dataPath().state( l ), Sim::CmisDataPath::State::activated )
            << "lane " << l;
      }
      // Activated: the transmitters are on (the module holds a data path
      // whose transmitters are disabled in DPInitialized).
      if ( txDisableAdvertised() ) {
         EXPECT_EQ( peek( 0x10, 130 ), 0 ) << "transmitters left disabled";
      }
   }
};

// In service every lane's data path reads DPActivated: in the status, in
// its JSON and in the module memory the agent keeps (page 11h bytes 128-131,
// lane 1 in the low nibble of 128).
void expectDataPathStatesPublished( rapidjson::Value const & j, unsigned lanes ) {
   ASSERT_TRUE( j.IsObject() );
   ASSERT_TRUE( j.HasMember( "dataPathState" ) );
   auto const & dps = j[ "dataPathState" ];
   ASSERT_TRUE( dps.IsObject() );
   EXPECT_EQ( dps.MemberCount(), lanes );
   for ( auto const & m : dps.GetObject() ) {
      ASSERT_TRUE( m.value.IsString() ) << "lane " << m.name.GetString();
      EXPECT_STREQ( m.value.GetString(), "dataPathActivated" ) << "lane " << m.name.GetString();
   }
   ASSERT_TRUE( j.HasMember( "eepromContents" ) );
   auto const & kept = j[ "eepromContents" ][ "dataPathState" ];
   ASSERT_TRUE( kept.IsObject() );
   EXPECT_EQ( kept.MemberCount(), lanes );
   for ( auto const & m : kept.GetObject() ) {
      ASSERT_TRUE( m.value.IsUint() ) << "lane " << m.name.GetString();
      EXPECT_EQ( m.value.GetUint(), 4u ) << "lane " << m.name.GetString();
   }
}

class CmisBringUpKinds : public CmisBringUp,
                         public ::testing::WithParamInterface< BringUpCase > {};

TEST_P( CmisBringUpKinds, ReachesService ) {
   auto const & c = GetParam();
   startSlot( example( c.image ), c.kind, c.interfaces, c.speedGbps );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->xcvrState().state, 1u );
   if ( !c.paged ) {
      // Flat memory: nothing to configure, nothing written to the data path,
      // also when a lane change queues a configuration.
      std::size_t const from = accel().log().size();
      auto const ctl = ctrl();
      ctl->operIs( Op::speedChange, true );
      ctl->operIs( Op::squelchChange, true );
      ctl->maybeTriggerEvent();
      host().runFor( 5 );
      EXPECT_FALSE( ctl->cmisConfigSm() );
      EXPECT_FALSE( ctl->hasOper( Op::speedChange ) );
      EXPECT_FALSE( ctl->hasOper( Op::squelchChange ) );
      EXPECT_EQ( traced( "flat memory, no data path to configure" ), 1u );
      EXPECT_TRUE( writes( from ).empty() );
      for ( auto const & w : writes( 0 ) ) EXPECT_EQ( w.rfind( "10:", 0 ), std::string::npos ) << w;
      EXPECT_EQ( st->xcvrState().state, 1u );
      return;
   }
   expectInService( 8 );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
      EXPECT_EQ( st->dataPathState( l ), Xcvr::DataPathState::dataPathActivated ) << unsigned( l );
   }
   // Only a coherent module runs muxponder mode: a 100GAUI-2 application of
   // a DR4 module does not make it capable.
   EXPECT_FALSE( st->capabilities().muxponderModeCapable );
   EXPECT_FALSE( st->muxponderMode() );
   // The interfaces' speed selected the application: no fall-back.
   EXPECT_EQ( traced( "has unusable ApSel codes" ), 0u );
   auto const app = st->applicationStatus();
   ASSERT_TRUE( app );
   for ( Xcvr::CmisLane l = 0; l < 8; ++l ) {
      auto const a = app->activeApplication( l );
      ASSERT_TRUE( a ) << "lane " << unsigned( l );
      EXPECT_EQ( a->appCode, c.appCode ) << "lane " << unsigned( l );
      // Each interface's lanes form one data path that starts on its first lane.
      EXPECT_EQ( a->dataPathId, l / c.hostLanesPerInterface * c.hostLanesPerInterface )
         << "lane " << unsigned( l );
      EXPECT_EQ( app->configErrorCodes( l ), Xcvr::CmisConfigErrorCode::configSuccess )
         << "lane " << unsigned( l );
   }
   EXPECT_TRUE( ctrl()->activeControlSetMatchesConfig() );
   if ( txDisableAdvertised() ) {
      EXPECT_EQ( ctrl()->writeShadow()->txDisable(), 0 );
   }
   EXPECT_EQ( ctrl()->writeShadow()->dataPathPwr(), 0xFF );
   // The status JSON holds the module state (ModuleReady), the data-path
   // states and the active application of every lane.
   rapidjson::Document doc;
   doc.Parse( host().statusJson().c_str() );
   ASSERT_FALSE( doc.HasParseError() );
   auto const & j = doc[ "xcvrStatus" ][ "Ethernet1" ];
   ASSERT_TRUE( j.IsObject() );
   EXPECT_STREQ( j[ "moduleState" ].GetString(), "ready" );
   expectDataPathStatesPublished( j, 8 );
   auto const & active = j[ "applicationStatus" ][ "activeApplication" ];
   ASSERT_TRUE( active.IsObject() );
   EXPECT_EQ( active.MemberCount(), 8u );
   for ( auto const & m : active.GetObject() ) {
      EXPECT_EQ( m.value[ "appCode" ].GetUint(), c.appCode ) << m.name.GetString();
   }

   // A hitless restart takes the module over in service: page selects and
   // reads only.
   std::size_t const from = accel().log().size();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 60 );
   EXPECT_TRUE( writes( from ).empty() ) << fmt::format( "{}", fmt::join( writes( from ), " " ) );
   expectInService( 8 );
   rapidjson::Document again;
   again.Parse( host().statusJson().c_str() );
   ASSERT_FALSE( again.HasParseError() );
   expectDataPathStatesPublished( again[ "xcvrStatus" ][ "Ethernet1" ], 8 );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisBringUpKinds,
   ::testing::Values(
      BringUpCase{ "osfp800gSplitInTwo400g", "osfp-800g-2xdr4.hex", K::osfp, 2, true, 4, 400, 1 },
      BringUpCase{ "osfp800gAsEight100g", "osfp-800g-2xdr4.hex", K::osfp, 8, true, 1, 100, 2 },
      BringUpCase{ "qsfpDd400gDr4", "qsfpdd-400g-dr4.hex", K::qsfpDd, 1, true, 8, 400, 1 },
      BringUpCase{ "qsfpDd400gDr4AsFour100g", "qsfpdd-400g-dr4.hex", K::qsfpDd, 4, true, 2, 100, 2 },
      BringUpCase{ "flatCopperQsfpDd", "qsfpdd-400g-cr8-2m.hex", K::qsfpDd, 1, false, 8, 400, 0 },
      BringUpCase{ "realCopperCapture", "sff-db/53-amphenol-ndyyyf-0001.hex", K::qsfpDd, 1, false, 8,
                   400, 0 },
      BringUpCase{ "realDr4Capture", "sff-db/54-innolight-t-dp4cnh-n00.hex", K::qsfpDd, 1, true, 8,
                   400, 1 } ),
   []( ::testing::TestParamInfo< BringUpCase > const & i ) { return std::string( i.param.what ); } );

// A configuration with nothing to change: no transmitter, data-path or
// control-set write, only the skip traces.
TEST_F( CmisBringUp, ARunWithNothingToChangeWritesNothing ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   expectInService( 8 );
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const from = accel().log().size();
   reconfigure();
   EXPECT_TRUE( writes( from ).empty() ) << fmt::format( "{}", fmt::join( writes( from ), " " ) );
   EXPECT_EQ( traced( "Active Control Set matches desired Control Set." ), 1u );
   EXPECT_EQ( traced( "skip writing txDisable and dataPathPwr as already configured" ), 1u );
   expectInService( 8 );
}

// A lane whose transmitter enable goes off takes its whole data path down:
// the other interface of the module stays in service.
TEST_F( CmisBringUp, ADisabledLaneTakesItsDataPathDown ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2 );
   bringUp();
   expectInService( 8 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   auto lane = lanes->laneConfig( 5 );
   ASSERT_TRUE( lane );
   lane->txEnableIs( false );
   host().runFor( 20 );
   EXPECT_FALSE( ctrl()->cmisConfigSm() );
   for ( unsigned l = 0; l < 8; ++l ) {
      EXPECT_EQ( module()->dataPath().state( l ), l < 4 ? Sim::CmisDataPath::State::activated
                                                         : Sim::CmisDataPath::State::deactivated )
         << "lane " << l;
   }
   // The transmitters of the data path are off (in the module only where it
   // has the control), and the published data-path states say so.
   EXPECT_EQ( ctrl()->writeShadow()->txDisable(), 0xF0 );
   if ( status()->eepromContents()->txDisableSupported() ) {
      EXPECT_EQ( peek( 0x10, 130 ), 0xF0 );
   }
   EXPECT_EQ( ctrl()->laneDisableMap(), 0 );
   EXPECT_EQ( ctrl()->writeShadow()->dataPathPwr(), 0x0F );
   for ( Xcvr::LaneId l = 4; l < 8; ++l ) {
      EXPECT_EQ( status()->dataPathState( l ), Xcvr::DataPathState::dataPathDeactivated )
         << unsigned( l );
   }
   EXPECT_NE( host().statusJson().find( "\"dataPathState\"" ), std::string::npos );

   // And back on: the data path comes up again.
   lane->txEnableIs( true );
   host().runFor( 20 );
   expectInService( 8 );
}

// A deinitialisation that outlasts the advertised duration is counted and
// does not stop the run: the control set is still written and applied.
TEST_F( CmisBringUp, ADeinitialisationTimeoutIsCountedAndTheRunGoesOn ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2 );
   bringUp();
   expectInService( 8 );
   module()->dataPath().slowTransitions( 20 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   lanes->laneConfig( 0 )->txEnableIs( false );
   host().runFor( 120 );
   EXPECT_TRUE( ctrl()->deactivatedAfterHighPowerViolated() );
   EXPECT_EQ( traced( "Data Path State never reached expected value" ), 1u );
   auto const info = ctrl()->cmisErrorStatus()->errorInfo( "dpDeinitTimeout" );
   ASSERT_TRUE( info );
   EXPECT_EQ( info->count(), 1u );
   EXPECT_GE( traced( "writing Apply DataPathInit" ), 1u );
}

// A module that advertises its deinitialisation with MaxDuration code 13
// (CMIS: 50 minutes or more) and never ends it: the poll reads every 20 s
// and gives up once 100 minutes are counted, twice the least the module may
// take; the timeout is counted and the run goes on.
TEST_F( CmisBringUp, ADeinitialisationOfCode13TimesOutAfterAHundredMinutes ) {
   auto img = loadImage( example( "osfp-800g-2xdr4.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 144 - 128 ] = static_cast< std::uint8_t >( 0xD0 | ( p1[ 144 - 128 ] & 0x0F ) );
   fixChecksum( p1, 130, 255 );
   startSlot( writeImage( img, "dpdeinit-code13.hex" ), K::osfp, 2 );
   host().runFor( 60 );
   expectInService( 8 );
   module()->dataPath().slowTransitions( 20 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   lanes->laneConfig( 0 )->txEnableIs( false );
   auto const polling = [ this ] {
      auto const m = Vyr::ptrCast< Moduvar::CmisConfigSm >( ctrl()->cmisConfigSm() );
      return m && m->dataPathStatePollRunning();
   };
   for ( int i = 0; i < 200 && !polling(); ++i ) host().runFor( 0.01 );
   ASSERT_TRUE( polling() ) << "no poll under way";
   Vyr::Seconds const start = host().now();
   auto const timeouts = [ this ] {
      auto const info = ctrl()->cmisErrorStatus()->errorInfo( "dpDeinitTimeout" );
      return info ? info->count() : 0u;
   };
   // Not before the least the module may take, nor before the agent's end.
   host().runUntil( start + 3000.0 );
   EXPECT_EQ( timeouts(), 0u );
   EXPECT_TRUE( polling() );
   host().runUntil( start + 6000.0 );
   EXPECT_EQ( timeouts(), 0u );
   // The last read is the one at 6000 s counted, 20 s after the start.
   host().runUntil( start + 6000.0 + 20.0 + 5.0 );
   EXPECT_EQ( timeouts(), 1u );
   EXPECT_EQ( traced( "Data Path State never reached expected value" ), 1u );
   EXPECT_FALSE( polling() );
}

// A read-back that differs from the staged control set: the muxponder mode
// follows what the module applied. The 400ZR is configured for its
// 400GAUI-8 application (no muxponder mode) and made to report its
// 4x 100GAUI-2 application active instead.
TEST_F( CmisBringUp, AReadBackThatDiffersGivesTheMuxponderModeOfWhatTheModuleApplied ) {
   startSlot( example( "400zr-coherent.hex" ) );
   for ( int i = 0; i < 3000 && !traced( "writing Apply DataPathInit" ); ++i ) host().runFor( 0.01 );
   ASSERT_EQ( traced( "writing Apply DataPathInit" ), 1u );
   host().runFor( 0.2 );  // the write is over; the read-back follows 1 s after it
   ASSERT_EQ( traced( "read back active control set" ), 0u );
   auto const st = status();
   ASSERT_TRUE( st->capabilities().muxponderModeCapable );
   ASSERT_FALSE( st->muxponderMode() ) << "from the staged set";
   std::uint8_t const applied[] = { 0x20, 0x20, 0x24, 0x24, 0x28, 0x28, 0x2C, 0x2C };
   for ( std::uint8_t l = 0; l < 8; ++l ) {
      module()->poke( 0x50, 0, 0x11, static_cast< std::uint8_t >( 206 + l ), applied[ l ] );
   }
   for ( int i = 0; i < 300 && !traced( "read back active control set" ); ++i ) host().runFor( 0.01 );
   ASSERT_EQ( traced( "Matches staged control set? false" ), 1u );
   EXPECT_FALSE( ctrl()->activeControlSetMatchesConfig() );
   EXPECT_TRUE( st->muxponderMode() );
}

// An overheating module is not configured, and a pending frequency-tuning
// or squelch change does not restart the machine in a loop.
TEST_F( CmisBringUp, OverheatingLeavesAtOnceAndDoesNotLoop ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   expectInService( 8 );
   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const from = accel().log().size();
   auto const c = ctrl();
   status()->overheatingIs( true );
   c->operIs( Op::frequencyTuningChange, true );
   c->operIs( Op::squelchChange, true );
   c->operIs( Op::config, true );
   c->maybeTriggerEvent();
   host().runFor( 1 );
   EXPECT_EQ( traced( "leave cmisConfigSm because overheating" ), 1u );
   EXPECT_FALSE( c->hasOper( Op::frequencyTuningChange ) );
   EXPECT_FALSE( c->hasOper( Op::squelchChange ) );
   EXPECT_FALSE( c->cmisConfigSm() );
   // The one write is the power-down that the overheating itself queues.
   EXPECT_EQ( writes( from ), std::vector< std::string >{ "100:26=50" } );
}

// The identifier is read alone, one byte into a buffer sized for a page: the
// lower memory is that one byte until the lower page comes in whole. Every
// page is kept as the module has it, lower memory and the upper pages whole.
TEST_F( CmisBringUp, TheIdentifierIsKeptAsTheByteReadAndEveryPageAsTheModuleHasIt ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   std::optional< Pelin::Bytes > identifier;
   for ( int i = 0; i < 50000 && !identifier; ++i ) {
      host().runFor( 0.0002 );
      auto const c = ctrl();
      auto const read = c ? Vyr::ptrCast< Moduvar::OsfpEepromReadSm >( c->activeSm() ) : nullptr;
      if ( read && read->localRawEeprom() ) {
         identifier = read->localRawEeprom()->memory( Xcvr::CmisBankAndPage::lowerMemory() );
      }
   }
   ASSERT_TRUE( identifier ) << "the identifier was not read";
   EXPECT_EQ( *identifier, Pelin::Bytes{ Xcvr::sffIdQsfpDd } );

   bringUp();
   expectInService( 8 );
   auto const raw = status()->rawEeprom();
   ASSERT_TRUE( raw );
   // Upper pages 00h, 01h, 02h, 10h and 11h beside lower memory.
   ASSERT_EQ( raw->memoryMap().size(), 6u );
   for ( auto const & [ bp, bytes ] : raw->memoryMap() ) {
      bool const lower = bp == Xcvr::CmisBankAndPage::lowerMemory();
      ASSERT_EQ( bytes.size(), 128u ) << bp.toString();
      // What the module does not change once it is up: lower memory's
      // identification bytes 85-125 (before the bank and page selects) and
      // the upper pages 00h-02h.
      if ( !lower && bp.page > 2 ) continue;
      for ( unsigned i = lower ? 85 : 0; i < ( lower ? 126u : 128u ); ++i ) {
         auto const expected = lower ? module()->peek( 0x50, 0, 0, static_cast< std::uint8_t >( i ) )
                                     : module()->peek( 0x50, static_cast< std::uint8_t >( bp.bank == Xcvr::CmisBankAndPage::noBank ? 0 : bp.bank ),
                                                       static_cast< std::uint8_t >( bp.page ), static_cast< std::uint8_t >( 128 + i ) );
         EXPECT_EQ( bytes[ i ], expected ) << bp.toString() << " byte " << ( lower ? i : 128 + i );
      }
   }
   EXPECT_EQ( raw->memory( Xcvr::CmisBankAndPage::lowerMemory() )->front(), Xcvr::sffIdQsfpDd );
}

// A failed transfer during the run is retried and the module still comes up.
TEST_F( CmisBringUp, AFailedTransferIsRetried ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   expectInService( 8 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   lanes->laneConfig( 0 )->txEnableIs( false );
   accel().failNext( 1 );
   host().runFor( 20 );
   EXPECT_GE( traced( "retrying previous smbus request" ), 1u );
   EXPECT_EQ( module()->dataPath().state( 0 ), Sim::CmisDataPath::State::deactivated );
   lanes->laneConfig( 0 )->txEnableIs( true );
   host().runFor( 20 );
   expectInService( 8 );
}

// The module goes away while its data paths are polled: the run ends, the
// poller with it, and the next module is brought up.
TEST_F( CmisBringUp, RemovalDuringTheDeinitialisationPollEndsTheRun ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2 );
   bringUp();
   expectInService( 8 );
   module()->dataPath().slowTransitions( 20 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   lanes->laneConfig( 0 )->txEnableIs( false );
   for ( int i = 0; i < 200 && !( ctrl()->cmisConfigSm() &&
                                  Vyr::ptrCast< Moduvar::CmisConfigSm >( ctrl()->cmisConfigSm() )
                                     ->dataPathStatePollRunning() ); ++i ) {
      host().runFor( 0.01 );
   }
   ASSERT_TRUE( ctrl()->cmisConfigSm() ) << "no poll under way";
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( ctrl()->cmisConfigSm() );
   lanes->laneConfig( 0 )->txEnableIs( true );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", example( "osfp-800g-2xdr4.hex" ), &err ) ) << err;
   bringUp();
   expectInService( 8 );
}

// An operation that supersedes the run, queued while the data paths are
// polled during the deinitialisation: the run ends at once, its poll with it,
// and the operation's own machine takes the slot.
struct EndingCase {
   Op op;
   Moduvar::OsfpOperSmType next;
};
class CmisBringUpEnding : public CmisBringUp, public ::testing::WithParamInterface< EndingCase > {};

TEST_P( CmisBringUpEnding, AnOperationQueuedDuringTheDeinitialisationPollEndsTheRun ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2 );
   bringUp();
   expectInService( 8 );
   module()->dataPath().slowTransitions( 20 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   lanes->laneConfig( 0 )->txEnableIs( false );
   auto const polling = [ this ] {
      auto const m = Vyr::ptrCast< Moduvar::CmisConfigSm >( ctrl()->cmisConfigSm() );
      return m && m->dataPathStatePollRunning();
   };
   for ( int i = 0; i < 200 && !polling(); ++i ) host().runFor( 0.01 );
   ASSERT_TRUE( polling() ) << "no poll under way";
   auto const c = ctrl();
   c->operIs( GetParam().op, true );
   c->maybeTriggerEvent();
   EXPECT_FALSE( c->cmisConfigSm() ) << "the run goes on";
   ASSERT_TRUE( c->activeSm() );
   EXPECT_EQ( c->activeSm()->type(), GetParam().next );
}

INSTANTIATE_TEST_SUITE_P(
   Ops, CmisBringUpEnding,
   ::testing::Values( EndingCase{ Op::modulePresenceChange, Moduvar::OsfpOperSmType::initSm },
                      EndingCase{ Op::reinitialize, Moduvar::OsfpOperSmType::initSm },
                      EndingCase{ Op::faulty, Moduvar::OsfpOperSmType::faultySm } ),
   []( ::testing::TestParamInfo< EndingCase > const & i ) {
      return std::string( Moduvar::OsfpOper::stringValue( i.param.op ) );
   } );

// The data-path control byte has the CMIS 3.0 polarity (a power-up bit per
// lane) on the CMIS 3.0 capture and the deinitialise polarity on CMIS 5.0:
// the power-up takes every data path down (0x00 and 0xFF) and bringing up
// ends with every one powered, 0xFF on the first and 0x00 on the second; a
// disabled lane takes the one data path of either down, 0x00 and 0xFF.
TEST_F( CmisBringUp, DataPathControlFollowsTheRevisionsPolarity ) {
   struct Case {
      std::string image;
      std::string atBringUp, afterDisable;
   };
   for ( auto const & c : std::vector< Case >{
            { "sff-db/54-innolight-t-dp4cnh-n00.hex", "10:128=ff", "10:128=00" },
            { "qsfpdd-400g-dr4.hex", "10:128=00", "10:128=ff" } } ) {
      startSlot( example( c.image ) );
      bringUp();
      expectInService( 8 );
      auto lastControl = [ & ] {
         std::string last;
         for ( auto const & w : writes( 0 ) ) {
            if ( w.rfind( "10:128=", 0 ) == 0 ) last = w;
         }
         return last;
      };
      EXPECT_EQ( lastControl(), c.atBringUp ) << c.image;
      host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" )->laneConfig( 0 )->txEnableIs( false );
      host().runFor( 20 );
      EXPECT_EQ( lastControl(), c.afterDisable ) << c.image;
      EXPECT_EQ( ctrl()->writeShadow()->dataPathPwr(), 0 ) << c.image;
      host_.reset();
   }
}

// The data-path value is kept in the register's form: the power-up map
// itself on CMIS 3.0, its complement from 4.0 on; and the final state yields
// only where a powered data path would go down.
TEST_F( CmisBringUp, LocalValuesAndTheYieldToALaterRun ) {
   for ( auto const & [ image, cmis3 ] : std::vector< std::pair< std::string, bool > >{
            { "sff-db/54-innolight-t-dp4cnh-n00.hex", true }, { "qsfpdd-400g-dr4.hex", false } } ) {
      startSlot( example( image ) );
      bringUp();
      {  // the machines go before the host and its event loop do
      auto const c = ctrl();
      auto req = [ & ] { return c->newSmbusRequest( Moduvar::OsfpOperSmType::configSm ); };
      auto const sm = Moduvar::CmisConfigSm::CmisConfigSmIs( c->ocsd(), c.ptr(), req(), req(), req(),
                                                             req(), req() );
      sm->dpPwrLocalIs( 0xFC );
      EXPECT_EQ( sm->dpPwrLocalRegister(), cmis3 ? 0xFC : 0x03 ) << image;
      EXPECT_EQ( sm->dpPwrLocal(), 0xFC ) << image;
      EXPECT_FALSE( sm->serviceOutstandingPowerDownEvents( 0xFE, 0xFF ) );
      EXPECT_FALSE( sm->serviceOutstandingPowerDownEvents( 0x0F, 0x0F ) );
      EXPECT_FALSE( sm->finished() );
      EXPECT_TRUE( sm->serviceOutstandingPowerDownEvents( 0xFF, 0xFE ) );
      EXPECT_TRUE( sm->finished() );
      EXPECT_EQ( traced( "yielding to next round of configuration to handle" ), 1u );
      }
      Vyr::TraceSink::instance().clearCaptured();
      host_.reset();
   }
}

// Staged control set 0 goes out in one request, the set first and then
// apply-data-path-init on every lane; after the slot's data-path
// initialisation delay the configuration error codes and the active set are
// read back. An application the module does not advertise is rejected: the
// rejection and the mismatch are published, and the next run writes the set
// again although its lanes no longer differ from the active set; only a run
// without an error skips the write.
TEST_F( CmisBringUp, TheStagedSetIsAppliedInOneRequestAndARejectionIsWrittenAgain ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ), K::qsfpDd, 1, 400 );
   bringUp();
   expectInService( 8 );
   auto const cli = ctrl()->ocsd()->cmisConfigCli();
   ASSERT_TRUE( cli );
   Xcvr::CmisApplicationMapping unadvertised;
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) unadvertised.laneToApplication[ l ] = { 9, 0 };
   std::size_t const from = accel().log().size();
   Vyr::TraceSink::instance().clearCaptured();
   cli->overrideApplicationIs( unadvertised );
   host().runFor( 20 );
   ASSERT_FALSE( ctrl()->cmisConfigSm() );
   auto const w = writes( from );
   auto const set = std::find_if( w.begin(), w.end(), []( std::string const & x ) {
      return x.rfind( "10:145=9090909090909090", 0 ) == 0;
   } );
   ASSERT_NE( set, w.end() ) << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( set->size(), std::string( "10:145=" ).size() + 2 * 29 );
   ASSERT_NE( set + 1, w.end() );
   EXPECT_EQ( *( set + 1 ), "10:143=ff" );
   EXPECT_EQ( traced( "writing Apply DataPathInit: ff with Staged Control Set:" ), 1u );
   // The read-back: error codes, then the active set, on page 11h, one
   // data-path initialisation delay after the apply.
   Vyr::Seconds applied = 0;
   std::vector< std::pair< std::uint32_t, Vyr::Seconds > > reads;
   unsigned page = 0;
   auto const & log = accel().log();
   for ( std::size_t i = 0; i < log.size(); ++i ) {
      auto const & e = log[ i ];
      if ( e.write && e.offset == 127 && !e.data.empty() ) page = e.data[ 0 ];
      if ( i < from ) continue;
      if ( e.write && page == 0x10 && e.offset == 143 ) applied = e.time;
      if ( !e.write && page == 0x11 && applied > 0 && reads.size() < 2 ) {
         reads.push_back( { e.offset, e.time - applied } );
      }
   }
   ASSERT_EQ( reads.size(), 2u );
   EXPECT_EQ( reads[ 0 ].first, 202u );
   EXPECT_EQ( reads[ 1 ].first, 206u );
   EXPECT_NEAR( reads[ 0 ].second, 1.0, 0.01 ) << "the data-path initialisation delay";
   auto const app = status()->applicationStatus();
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) {
      EXPECT_TRUE( app->isConfigRejected( l ) ) << unsigned( l );
      EXPECT_EQ( app->activeApplication( l )->appCode, 1 ) << unsigned( l );
   }
   EXPECT_FALSE( ctrl()->activeControlSetMatchesConfig() );

   // Back to the selection: the module still runs application 1, so no lane
   // differs, but the error makes the run write and apply the set again.
   std::size_t const again = accel().log().size();
   cli->overrideApplicationIs( {} );
   host().runFor( 20 );
   auto const w2 = writes( again );
   EXPECT_TRUE( std::any_of( w2.begin(), w2.end(), []( std::string const & x ) {
      return x.rfind( "10:145=1010101010101010", 0 ) == 0;
   } ) ) << fmt::format( "{}", fmt::join( w2, " " ) );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) EXPECT_FALSE( app->isConfigRejected( l ) ) << unsigned( l );
   EXPECT_TRUE( ctrl()->activeControlSetMatchesConfig() );
   expectInService( 8 );
   std::size_t const quiet = accel().log().size();
   reconfigure();
   EXPECT_TRUE( writes( quiet ).empty() ) << fmt::format( "{}", fmt::join( writes( quiet ), " " ) );
}

// An 800G module whose ports ask for different applications keeps one
// application on every lane (lane 0's, repeated) unless the slot's
// configuration allows mixing; then each port gets its own.
TEST_F( CmisBringUp, MixedApplicationsOnAn800gModuleOnlyWhereTheSlotAllowsThem ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2, 400 );
   bringUp();
   expectInService( 8 );
   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   for ( Xcvr::LaneId l = 4; l < 8; ++l ) lanes->laneConfig( l )->linkModeIs( 15 );  // 100G-1
   host().runFor( 20 );
   auto const app = status()->applicationStatus();
   auto codes = [ & ] {
      std::vector< unsigned > v;
      for ( Xcvr::CmisLane l = 0; l < 8; ++l ) {
         auto const a = app->activeApplication( l );
         v.push_back( a ? a->appCode * 16u + a->dataPathId * 2u : 0u );
      }
      return v;
   };
   EXPECT_GE( traced( "has unusable ApSel codes, so we try partial match ApSel." ), 1u );
   EXPECT_EQ( codes(), ( std::vector< unsigned >{ 0x10, 0x10, 0x10, 0x10, 0x18, 0x18, 0x18, 0x18 } ) );

   auto const cfg = Vyr::ptrCast< Xcvr::CmisConfig >(
      host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   cfg->allow800GMixedApplicationCodesIs( true );
   reconfigure();
   EXPECT_GE( traced( "override 800G policy, allowing mixed application codes" ), 1u );
   EXPECT_EQ( codes(), ( std::vector< unsigned >{ 0x10, 0x10, 0x10, 0x10, 0x28, 0x2A, 0x2C, 0x2E } ) );
   expectInService( 8 );
}

// A hitless restart of an agent whose modules are in service changes
// nothing on the bus: page selects and reads only.
TEST_F( CmisBringUp, HitlessRestartInServiceOnlySelectsPagesAndReads ) {
   startSlot( example( "osfp-800g-2xdr4.hex" ), K::osfp, 2 );
   bringUp();
   expectInService( 8 );
   std::size_t const from = accel().log().size();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 60 );
   EXPECT_TRUE( writes( from ).empty() ) << fmt::format( "{}", fmt::join( writes( from ), " " ) );
   expectInService( 8 );
   EXPECT_EQ( status()->xcvrState().state, 1u );
}

// The 400ZR module advertises 400GAUI-8 and 100GAUI-2 on the host side:
// split into four 100G interfaces it runs application 2 on every lane pair
// and publishes muxponder mode; with its lanes at 400G over eight lanes it
// is configured again onto application 1 and leaves muxponder mode; a
// hitless restart then takes it over without a write.
TEST_F( CmisBringUp, MuxponderModeFollowsTheSelectedApplications ) {
   startSlot( example( "400zr-coherent.hex" ), K::qsfpDd, 4, 100 );
   bringUp();
   host().runFor( 60 );  // its data paths initialise for up to a minute
   auto const st = status();
   ASSERT_TRUE( st->capabilities().muxponderModeCapable );
   EXPECT_TRUE( st->muxponderMode() );
   auto apps = [ & ] {
      std::vector< unsigned > v;
      for ( Xcvr::CmisLane l = 0; l < 8; ++l ) {
         auto const a = st->applicationStatus()->activeApplication( l );
         v.push_back( a ? a->appCode : 0 );
      }
      return v;
   };
   EXPECT_EQ( apps(), std::vector< unsigned >( 8, 2 ) );
   expectInService( 8 );
   // Its transmitters (left by the configuration to a pass of their own) are on.
   EXPECT_EQ( peek( 0x10, 130 ), 0 );

   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   for ( Xcvr::LaneId l = 0; l < 8; ++l ) lanes->laneConfig( l )->linkModeIs( 21 );  // 400G-8
   host().runFor( 90 );
   EXPECT_FALSE( ctrl()->cmisConfigSm() );
   EXPECT_EQ( apps(), std::vector< unsigned >( 8, 1 ) );
   EXPECT_FALSE( st->muxponderMode() );
   expectInService( 8 );

   // A hitless restart finds it as it was and changes nothing on it. The
   // restarted command-line sanitizer publishes its settings anew, and the
   // configuration run that follows leaves the data paths, the applications
   // and the transmitters alone (they are as configured) and the laser too
   // (its tuning is the one asked for); its target output power, auto-squelch
   // and FEC-degrade children write their register on every run, here the
   // value the module already holds.
   auto held = [ & ] {
      return std::vector< std::string >{
         fmt::format( "12:200={:02x}{:02x}", peek( 0x12, 200 ), peek( 0x12, 201 ) ),
         fmt::format( "10:139={:02x}", peek( 0x10, 139 ) ),
         fmt::format( "30:168={:02x}", peek( 0x30, 168 ) ) };
   };
   auto const before = held();
   std::size_t const from = accel().log().size();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   host().runFor( 60 );
   for ( auto const & w : writes( from ) ) {
      EXPECT_NE( std::find( before.begin(), before.end(), w ), before.end() )
         << w << " among " << fmt::format( "{}", fmt::join( writes( from ), " " ) );
   }
   EXPECT_EQ( held(), before );
   EXPECT_EQ( apps(), std::vector< unsigned >( 8, 1 ) );
   expectInService( 8 );
}

// ---------------------------------------------------------------- what the read-back publishes

// Signal-tuning values of its own in staged control set 0 (page 10h, no
// checksum), which the module copies into its active set at power-on:
// transmitter equalisation 3 (bytes 156-159), receiver pre-cursor 1
// (162-165), post-cursor 2 (166-169) and amplitude 3 (170-173) on every lane.
void ownTuning( Sim::ModuleImage & img ) {
   auto & p10 = img.pageMutable( 0, 0x10 );
   for ( unsigned i = 0; i < 4; ++i ) {
      p10[ 156 + i - 128 ] = 0x33;
      p10[ 162 + i - 128 ] = 0x11;
      p10[ 166 + i - 128 ] = 0x22;
      p10[ 170 + i - 128 ] = 0x33;
   }
}
std::string tunedImage( std::string const & file, std::string const & name ) {
   auto img = loadImage( example( file ) );
   ownTuning( img );
   return writeImage( img, name );
}

// The coherent example with its media interface codes replaced (lower bytes
// 87 and 91, applications 1 and 2; lower memory has no checksum).
std::string coherentWithMedia( std::uint8_t media, std::string const & name ) {
   auto img = loadImage( example( "400zr-coherent.hex" ) );
   img.lowerMutable()[ 87 ] = media;
   img.lowerMutable()[ 91 ] = media;
   ownTuning( img );
   return writeImage( img, name );
}

// The module's own tuning values: what its active control set holds.
Xcvr::CmisTuningParamValue moduleTuning( Sim::CmisModule & m, Xcvr::CmisLane lane ) {
   Pelin::Bytes acs;
   for ( unsigned i = 0; i < Sim::CmisDataPath::controlSetBytes; ++i ) {
      acs.push_back( m.peek( 0x50, 0, 0x11, static_cast< std::uint8_t >(
                                                Sim::CmisDataPath::activeSetByte + i ) ) );
   }
   return Xcvr::CmisControlSet( acs, 8 ).tuning( lane );
}

// After the read-back of the active control set: the default tuning values
// of every lane (a 400ZR module's receiver pre-emphasis and amplitude fixed
// at 4 and 2, the rest the module's own) and, on a coherent module, the FEC
// of the active application in the PHY coherent status (C-FEC 8, O-FEC 7).
struct ReadBackCase {
   char const * what;
   std::string ( *image )();
   unsigned interfaces, speedGbps;
   bool zrMark;
   std::optional< std::uint8_t > fecStatus;  // nullopt: not a coherent module
};

class CmisReadBack : public CmisBringUp, public ::testing::WithParamInterface< ReadBackCase > {};

TEST_P( CmisReadBack, DefaultTuningAndCoherentFec ) {
   auto const & c = GetParam();
   startSlot( c.image(), c.interfaces == 2 ? K::osfp : K::qsfpDd, c.interfaces, c.speedGbps );
   bringUp();
   host().runFor( 60 );  // a coherent module's data paths initialise for up to a minute
   auto const st = status();
   ASSERT_TRUE( st );
   expectInService( 8 );
   EXPECT_EQ( st->eepromContents()->acacia400GZr(), c.zrMark ? 1 : 0 );
   EXPECT_EQ( traced( "400GBASE-ZR Acacia vendor tuning config is applied" ) > 0, c.zrMark );
   ASSERT_EQ( st->defaultCmisTuningParamValueMap().size(), 8u );
   for ( Xcvr::CmisLane l = 0; l < 8; ++l ) {
      // With neither command-line nor factory values the sanitized tuning
      // is the defaults, and the tuning machine writes them: the module's
      // active set ends with them.
      auto const own = moduleTuning( *module(), l );
      EXPECT_EQ( own.rxOutputPreEmphasis, c.zrMark ? 4 : 1 ) << "lane " << unsigned( l );
      EXPECT_EQ( own.rxOutputAmplitude, c.zrMark ? 2 : 3 ) << "lane " << unsigned( l );
      EXPECT_EQ( st->defaultCmisTuningParamValue( l ), own ) << "lane " << unsigned( l );
      EXPECT_EQ( ctrl()->cmisConfigCli()->slotTuningParams( l ), own ) << "lane " << unsigned( l );
   }
   auto const cfg = ctrl()->ocsd()->xcvrConfig();
   ASSERT_TRUE( cfg );
   auto const dir = ctrl()->ocsd()->phyCoherentStatusDir();
   ASSERT_TRUE( dir );
   auto const phy = Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >(
      dir->entityPtr( cfg->intfName( 0 ).value_or( "" ) ) );
   if ( !c.fecStatus ) {
      EXPECT_FALSE( phy );
      return;
   }
   ASSERT_TRUE( phy );
   EXPECT_EQ( phy->fecStatus(), *c.fecStatus );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisReadBack,
   ::testing::Values(
      ReadBackCase{ "zrCFec", [] { return tunedImage( "400zr-coherent.hex", "zr-tuned.hex" ); }, 1, 400, true,
                    Phy::Coherent::coherentEncodingCFec },
      ReadBackCase{ "zrOFec", [] { return coherentWithMedia( 0x46, "zr-ofec.hex" ); }, 1, 400,
                    false, Phy::Coherent::coherentEncodingOFec },
      ReadBackCase{ "osfp800g", [] { return tunedImage( "osfp-800g-2xdr4.hex", "osfp-tuned.hex" ); }, 2, 400, false,
                    std::nullopt } ),
   []( ::testing::TestParamInfo< ReadBackCase > const & i ) { return std::string( i.param.what ); } );

// A rejection the module reports later, on one lane, reaches the next run
// through the monitor's poll of the codes: the run visits every lane, writes
// and applies the staged control set again although the active one matches;
// once the module accepts it, a further run writes nothing.
TEST_F( CmisBringUp, ARejectedConfigurationIsWrittenAgain ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   expectInService( 8 );
   ASSERT_TRUE( ctrl()->activeControlSetMatchesConfig() );
   // Lane 3 (high nibble of byte 203): ConfigRejectedInvalidDataPath.
   std::uint8_t const b = peek( 0x11, 203 );
   module()->poke( 0x50, 0, 0x11, 203,
                   static_cast< std::uint8_t >( ( b & 0x0F ) |
                                                Sim::CmisDataPath::configRejectedInvalidDataPath << 4 ) );
   host().runFor( 3 );  // the monitor reads the codes
   auto const app = status()->applicationStatus();
   ASSERT_TRUE( app );
   EXPECT_TRUE( app->isConfigRejected( 3 ) );
   EXPECT_FALSE( app->isConfigRejected( 2 ) );

   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const from = accel().log().size();
   reconfigure();
   EXPECT_EQ( traced( "foundConfigError: true" ), 1u );
   EXPECT_EQ( traced( "Active Control Set matches desired Control Set." ), 0u );
   EXPECT_EQ( traced( "application config status on lane " ), 8u );
   auto const w = writes( from );
   EXPECT_NE( std::find( w.begin(), w.end(), "10:143=ff" ), w.end() )
      << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( module()->dataPath().configStatus( 3 ), Sim::CmisDataPath::configSuccess );
   EXPECT_FALSE( app->isConfigRejected( 3 ) );
   host().runFor( 3 );
   expectInService( 8 );

   Vyr::TraceSink::instance().clearCaptured();
   std::size_t const again = accel().log().size();
   reconfigure();
   EXPECT_TRUE( writes( again ).empty() ) << fmt::format( "{}", fmt::join( writes( again ), " " ) );
   EXPECT_EQ( traced( "Active Control Set matches desired Control Set." ), 1u );
}

// ---------------------------------------------------------------- final transmitter state

// The 800G example made to advertise transmitter disable (page 01h byte 155
// bit 1, checksum made good).
std::string osfpWithTxDisable() {
   auto img = loadImage( example( "osfp-800g-2xdr4.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 155 - 128 ] |= 0x02;
   fixChecksum( p1, 130, 255 );
   return writeImage( img, "osfp-800g-txdisable.hex" );
}

// Where the module has the control, the final state writes byte 130 and
// then byte 128 in one request: the operator's disabled media lane stays
// off although its data path is powered, a lane whose transmitter enable
// goes off takes its data path's media lanes down with it, and turning it
// back on leaves only the operator's lane off.
TEST_F( CmisBringUp, TheFinalStateWritesTxDisableWhereTheModuleHasIt ) {
   startSlot( osfpWithTxDisable(), K::osfp, 2, 400 );
   ctrl()->cmisConfigCli()->laneTransmitOutputDisableMapIs( 0x04 );  // media lane 2
   bringUp();
   ASSERT_TRUE( txDisableAdvertised() );
   // The last two writes of the bring-up: the final state, in one request.
   auto const w = writes( 0 );
   ASSERT_GE( w.size(), 2u );
   EXPECT_EQ( std::vector< std::string >( w.end() - 2, w.end() ),
              ( std::vector< std::string >{ "10:130=04", "10:128=00" } ) )
      << fmt::format( "{}", fmt::join( w, " " ) );
   EXPECT_EQ( peek( 0x10, 130 ), 0x04 );
   EXPECT_EQ( ctrl()->writeShadow()->txDisable(), 0x04 );
   EXPECT_EQ( ctrl()->writeShadow()->dataPathPwr(), 0xFF );
   for ( unsigned l = 0; l < 8; ++l ) {
      EXPECT_EQ( module()->dataPath().state( l ), Sim::CmisDataPath::State::activated ) << l;
   }
   EXPECT_EQ( peek( 0x11, 133 ), 0xFB ) << "media lane 2 alone not transmitting";

   auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
   std::size_t const from = accel().log().size();
   lanes->laneConfig( 5 )->txEnableIs( false );
   host().runFor( 20 );
   EXPECT_FALSE( ctrl()->cmisConfigSm() );
   EXPECT_EQ( peek( 0x10, 130 ), 0xF4 );
   EXPECT_EQ( ctrl()->writeShadow()->txDisable(), 0xF4 );
   EXPECT_EQ( ctrl()->writeShadow()->dataPathPwr(), 0x0F );
   auto const down = writes( from );
   ASSERT_GE( down.size(), 2u );
   EXPECT_EQ( std::vector< std::string >( down.end() - 2, down.end() ),
              ( std::vector< std::string >{ "10:130=f4", "10:128=f0" } ) )
      << fmt::format( "{}", fmt::join( down, " " ) );
   for ( unsigned l = 0; l < 8; ++l ) {
      EXPECT_EQ( module()->dataPath().state( l ), l < 4 ? Sim::CmisDataPath::State::activated
                                                         : Sim::CmisDataPath::State::deactivated )
         << "lane " << l;
   }

   std::size_t const up = accel().log().size();
   lanes->laneConfig( 5 )->txEnableIs( true );
   host().runFor( 20 );
   auto const back = writes( up );
   ASSERT_GE( back.size(), 2u );
   EXPECT_EQ( std::vector< std::string >( back.end() - 2, back.end() ),
              ( std::vector< std::string >{ "10:130=04", "10:128=00" } ) )
      << fmt::format( "{}", fmt::join( back, " " ) );
   EXPECT_EQ( peek( 0x10, 130 ), 0x04 );
   for ( unsigned l = 0; l < 8; ++l ) {
      EXPECT_EQ( module()->dataPath().state( l ), Sim::CmisDataPath::State::activated ) << l;
   }
}

} // namespace
} // namespace VantrelTest
