// A CMIS module in an OSFP cage of the simulated switch: insertion and the
// reset and low-power sequence, and the take-over after a hitless upgrade.
#include "CaseName.h"
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"
#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/OsfpDiagSm.h"

#include <filesystem>
#include <map>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

// Records every change of the pins the agent drives on one slot.
struct PinLog : Vyr::NotifieeConst {
   struct Edge {
      Vyr::Seconds at;
      std::string pin;
      bool level;
   };
   std::vector< Edge > edges;
   void onAttribute( std::string_view attr, std::string const & ) override {
      using Attr = Hardware::Moduvar::OsfpControllerConfig::Attr;
      if ( attr != Attr::reset && attr != Attr::lowPower ) return;
      auto v = Vyr::attributeGet( *notifierRaw(), attr );
      edges.push_back( { Vyr::System::currentTime(), std::string( attr ), std::get< bool >( *v ) } );
   }
   std::optional< Vyr::Seconds > first( std::string const & pin, bool level, Vyr::Seconds after = 0 ) const {
      for ( auto const & e : edges ) {
         if ( e.pin == pin && e.level == level && e.at >= after ) return e.at;
      }
      return std::nullopt;
   }
};

class CmisSlot : public HostTest {
 protected:
   std::vector< Sim::SmbusAccelerator::LogEntry > busLog() {
      std::vector< Sim::SmbusAccelerator::LogEntry > out;
      for ( auto const & [ id, a ] : host().accelerators() ) {
         for ( auto const & e : a->log() ) out.push_back( e );
      }
      return out;
   }
};

TEST_F( CmisSlot, InsertionResetsReleasesAndHandsTheModuleOn ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   start( sw );
   host().runFor( 3 );
   auto rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   EXPECT_TRUE( rt->reset() );  // an empty cage is held in reset and low power
   EXPECT_TRUE( rt->lowPower() );
   PinLog pins;
   pins.notifierIs( rt.ptr() );

   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( "osfp-800g-2xdr4.hex" ), &err ) ) << err;
   Vyr::Seconds const inserted = host().now();
   host().runFor( 10 );

   auto released = pins.first( "reset", false, inserted );
   ASSERT_TRUE( released );
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   auto const cfg = ctrl->xcvrConfig();
   // The reset was held at least its hold time, and nothing went over the
   // bus before the module had its recovery time.
   EXPECT_GE( *released - inserted, cfg->resetHoldTime() );
   for ( auto const & e : busLog() ) {
      EXPECT_GE( e.time, *released + cfg->resetRecoveryTime() - 1e-9 ) << "early SMBus access";
   }
   auto s = ctrl->xcvrStatus();
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// Our example modules as the agent publishes them: the media type, and as
// many line-side channels as the module has media lanes.
struct ExampleCase {
   char const * name;
   char const * file;
   K kind;
   Xcvr::MediaType mediaType;
   unsigned lineSide;
};
void PrintTo( ExampleCase const & c, std::ostream * os ) { *os << c.file; }

class CmisSlotExample : public CmisSlot, public ::testing::WithParamInterface< ExampleCase > {};

TEST_P( CmisSlotExample, IsPublishedWithItsMediaTypeAndMediaLanes ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", c.kind ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 25;
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( c.file ) };
   start( sw );
   host().runFor( 20 );
   auto s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( s );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->cmisMediaType(), unsigned( c.mediaType ) );
   EXPECT_EQ( s->mediaType(), toString( c.mediaType ) );
   EXPECT_EQ( s->capabilities().lineSideChannels, c.lineSide );
   EXPECT_EQ( s->capabilities().maxChannels, 8u );
}

using M = Xcvr::MediaType;
INSTANTIATE_TEST_SUITE_P(
   Examples, CmisSlotExample,
   ::testing::Values( ExampleCase{ "Dr4", "qsfpdd-400g-dr4.hex", K::qsfpDd, M::mediaType400gDr4, 4 },
                      ExampleCase{ "TwoDr4", "osfp-800g-2xdr4.hex", K::osfp, M::mediaType2x400gDr4, 8 },
                      ExampleCase{ "Cr8", "qsfpdd-400g-cr8-2m.hex", K::qsfpDd, M::mediaTypeCopper, 8 },
                      ExampleCase{ "Zr", "400zr-coherent.hex", K::qsfpDd, M::mediaType400gZr, 1 } ),
   caseName< ExampleCase > );

TEST_F( CmisSlot, EmptyCagePublishesNotPresentAndIdles ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
   start( sw );
   host().runFor( 5 );
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   EXPECT_EQ( ctrl->xcvrStatus()->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   ASSERT_TRUE( ctrl->activeSm() );
   EXPECT_EQ( ctrl->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
   EXPECT_TRUE( busLog().empty() );
}

// The controller's block writes keep their access size on the bus: a plain
// block write goes a byte at a time, a multi-byte one in accesses of the
// size it is given (diagnostics reach both from the operator).
TEST_F( CmisSlot, BlockWritesGoOverTheBusInTheirAccessSize ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::osfp ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( "osfp-800g-2xdr4.hex" ) };
   start( sw );
   host().runFor( 20 );
   auto ctrl = agentRoot().osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   host().invoke( *ctrl, "enterDiagPlus" );
   host().runFor( 1 );
   auto diag = Vyr::ptrCast< Moduvar::OsfpDiagSm >( ctrl->diagSm() );
   ASSERT_TRUE( diag );
   Pelin::Bytes const data{ 1, 2, 3, 4, 5, 6, 7, 8 };
   struct Case {
      int accessSize;  // -1: a plain block write
      std::uint32_t onTheBus;
   } const cases[] = { { -1, 1 }, { 1, 1 }, { 2, 2 }, { 4, 4 }, { 8, 8 } };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.accessSize );
      for ( auto const & [ id, a ] : host().accelerators() ) a->clearLog();
      auto const queued = c.accessSize < 0
                             ? diag->doRawBlockWrite( 0xa0, 8, data )
                             : diag->doRawBlockMultibyteWrite( 0xa0, 8, data, std::uint8_t( c.accessSize ) );
      EXPECT_EQ( queued, Moduvar::DiagAccessResult::queued );
      host().runFor( 1 );
      std::vector< Sim::SmbusAccelerator::LogEntry > writes;
      for ( auto const & e : busLog() ) {
         if ( e.write && e.offset == 0xa0 ) writes.push_back( e );
      }
      ASSERT_EQ( writes.size(), 1u );
      EXPECT_EQ( writes[ 0 ].data, data );
      EXPECT_EQ( writes[ 0 ].accessSize, c.onTheBus );
   }
}

// Every pin the agent drives on a slot: the boolean attributes of its
// run-time configuration, whatever the slot kind has.
std::map< std::string, bool > drivenPins( Vyr::PtrInterface const & rt ) {
   struct Pins : Vyr::FieldVisitor {
      std::map< std::string, bool > levels;
      void field( std::string_view name, Vyr::FieldRef & ref ) override {
         auto const v = ref.get();
         if ( auto const b = std::get_if< bool >( &v ) ) levels[ std::string( name ) ] = *b;
      }
   } pins;
   const_cast< Vyr::PtrInterface & >( rt ).visitFields( pins );
   return pins.levels;
}

// The pins as the simulated cage applies them to the module.
std::string appliedPins( Sim::SlotHardware const & hw ) {
   return fmt::format( "reset {} lowPower {} txDisable {}", hw.resetApplied(),
                       hw.lowPowerApplied(), hw.txDisableApplied() );
}

// Records every write to any pin of a run-time configuration.
struct AnyPinLog : Vyr::NotifieeConst {
   std::vector< std::string > writes;
   void onAttribute( std::string_view attr, std::string const & ) override {
      auto v = Vyr::attributeGet( *notifierRaw(), attr );
      if ( !v || !std::get_if< bool >( &*v ) ) return;
      writes.push_back( fmt::format( "{:.3f} {} {}", Vyr::System::currentTime(), attr,
                                     std::get< bool >( *v ) ) );
   }
};

// A hitless restart (the switch file's restartAgent event) over four slots
// with modules in service: the new agent takes every module over as it
// runs. No pin the agent drives changes, not even for a moment, and the
// cages apply the same pins throughout. The CMIS 3.0 QSFP-DD capture runs in
// high power with its LPMode pin still asserted (its power-up leaves the
// pin alone), so a pin lost in the take-over shows.
TEST_F( CmisSlot, HitlessRestartTakesTheModulesOverWithoutTouchingAnyPin ) {
   VantrelHost::SwitchDesc sw;
   std::pair< char const *, K > const slots[] = {
      { "osfp-800g-2xdr4.hex", K::osfp },
      { "qsfpdd-400g-dr4.hex", K::qsfpDd },
      { "400zr-coherent.hex", K::qsfpDd },
      { "sff-db/54-innolight-t-dp4cnh-n00.hex", K::qsfpDd },
   };
   std::vector< std::string > names;
   for ( auto const & [ file, kind ] : slots ) {
      names.push_back( "Ethernet" + std::to_string( names.size() + 1 ) );
      sw.slots.push_back( slot( names.back(), kind ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 25;
      sw.slots.back().module = VantrelHost::ModuleDesc{ exampleImage( file ) };
   }
   // Late enough for the coherent module's data path to be initialized and
   // the transmitter pass the monitor owes it to have run.
   Vyr::Seconds const restartAt = 60;
   VantrelHost::EventDesc restart;
   restart.at = restartAt;
   restart.action = VantrelHost::EventDesc::Action::restartAgent;
   restart.count = 2;
   sw.events.push_back( restart );
   start( sw );
   host().runFor( restartAt - 0.5 );  // brought up cold

   std::map< std::string, std::map< std::string, bool > > driven;
   std::map< std::string, std::string > applied;
   std::vector< std::unique_ptr< AnyPinLog > > logs;
   bool anyAsserted = false;
   for ( auto const & n : names ) {
      auto rt = host().hwConfigRt()->osfpControllerConfig( n );
      ASSERT_TRUE( rt ) << n;
      auto s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( n ) );
      ASSERT_TRUE( s && s->presence() == Xcvr::XcvrPresence::xcvrPresent ) << n;
      driven[ n ] = drivenPins( *rt );
      ASSERT_TRUE( driven[ n ].count( "reset" ) && driven[ n ].count( "lowPower" ) ) << n;
      for ( auto const & [ pin, level ] : driven[ n ] ) anyAsserted = anyAsserted || level;
      applied[ n ] = appliedPins( *host().slotHardware( n ) );
      logs.push_back( std::make_unique< AnyPinLog >() );
      logs.back()->notifierIs( rt.ptr() );
   }
   EXPECT_TRUE( anyAsserted ) << "a pin held asserted in service, so that a lost one shows";
   Vyr::TraceSink::instance().levelIs( "ModuvarSm", 5 );
   Vyr::TraceSink::instance().capture( true );

   std::map< std::string, std::uint32_t > changes;
   for ( auto const & n : names ) {
      changes[ n ] = agentRoot().osfpCtrlSm( n )->xcvrStatus()->presenceChanges();
   }

   // The cages sampled every millisecond around the restart and the
   // take-over, every 10 ms after.
   while ( host().now() < restartAt + 10 ) {
      host().runFor( host().now() < restartAt + 1 ? 0.001 : 0.01 );
      for ( auto const & n : names ) {
         ASSERT_EQ( appliedPins( *host().slotHardware( n ) ), applied[ n ] )
            << n << " at " << host().now();
      }
   }
   ASSERT_GE( host().now(), restartAt + 10 );
   for ( std::size_t i = 0; i < names.size(); ++i ) {
      auto const & n = names[ i ];
      SCOPED_TRACE( n );
      auto rt = host().hwConfigRt()->osfpControllerConfig( n );
      ASSERT_TRUE( rt );
      EXPECT_EQ( drivenPins( *rt ), driven[ n ] );
      std::string writes;
      for ( auto const & w : logs[ i ]->writes ) writes += w + "; ";
      EXPECT_TRUE( logs[ i ]->writes.empty() ) << writes;
      auto ctrl = agentRoot().osfpCtrlSm( n );
      ASSERT_TRUE( ctrl && ctrl->activeSm() );
      EXPECT_EQ( ctrl->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
      // Never published absent.
      EXPECT_EQ( ctrl->xcvrStatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( ctrl->xcvrStatus()->presenceChanges(), changes[ n ] );
   }
   // The first operation each controller ran was the EEPROM read.
   auto const & lines = Vyr::TraceSink::instance().captured();
   for ( auto const & n : names ) {
      auto firstSm = std::find_if( lines.begin(), lines.end(), [ & ]( std::string const & l ) {
         return l.find( "::enter()" ) != std::string::npos && l.find( "In " ) != std::string::npos &&
                l.find( "OsfpMonitorSm" ) == std::string::npos && l.ends_with( " " + n );
      } );
      ASSERT_NE( firstSm, lines.end() ) << n;
      EXPECT_NE( firstSm->find( "EepromRead" ), std::string::npos ) << *firstSm;
   }
   // Taken over as they run: nothing configures them again.
   for ( auto const & l : lines ) {
      EXPECT_EQ( l.find( "transition to powerChange" ), std::string::npos ) << l;
   }
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {


// What the media of the CMIS captures is, by capture number: a passive
// copper cable on eight lanes, and a 400G-DR4 (whose missing page 01h the
// simulated module answers with zeros) on four.
struct CmisMedia {
   Xcvr::MediaType mediaType;
   std::uint32_t lineSideChannels;
   std::uint8_t opticalDetect;
};
std::map< std::string, CmisMedia > const cmisMedia = {
   { "53", { Xcvr::MediaType::mediaTypeCopper, 8, 0 } },
   { "54", { Xcvr::MediaType::mediaType400gDr4, 4, 1 } },
};

TEST( RealCaptures, TheIndexNamesEveryCapture ) {
   std::set< std::string > files;
   for ( auto const & e : std::filesystem::directory_iterator( sffDbDir() ) ) {
      if ( e.path().extension() == ".hex" ) files.insert( e.path().filename().string() );
   }
   EXPECT_EQ( files.size(), 55u );
   std::set< std::string > indexed;
   std::size_t cmis = 0;
   for ( auto const & c : sffDbIndex() ) {
      indexed.insert( c.file );
      if ( c.form == "QSFP-DD" ) {
         ++cmis;
         EXPECT_TRUE( cmisMedia.count( c.number() ) ) << c.file;
      }
   }
   EXPECT_EQ( indexed, files );
   EXPECT_EQ( cmis, cmisMedia.size() );
}

// Every real module image, CMIS or not, in a CMIS cage: the agent never
// stops; a CMIS module is identified and its media published, and a module
// of another kind is never published usable.
class CmisSlotCapture : public CmisSlot, public ::testing::WithParamInterface< SffDbRow > {};

TEST_P( CmisSlotCapture, IsHandledInACmisCage ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::qsfpDd, c.file ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = 20;
   start( sw );
   host().runFor( 30 );
   auto s = Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   ASSERT_TRUE( s );
   bool const usable = s->xcvrState().state == 1 && s->xcvrState().reason == 3;
   if ( c.form != "QSFP-DD" ) {
      // A QSFP or SFP module is run by the nested controller of its own
      // form factor and published from there; any other is never usable.
      bool const nested = s->qsfpStatus() || s->sfpStatus();
      EXPECT_TRUE( !usable || nested ) << "a non-CMIS module published as usable outside an adapter";
      return;
   }
   EXPECT_TRUE( usable );
   EXPECT_EQ( s->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( s->vendorInfo().vendorName, unpadded( c.vendor ) );
   EXPECT_EQ( s->vendorInfo().vendorPn, unpadded( c.model ) );
   EXPECT_EQ( s->vendorInfo().vendorSn, unpadded( c.serial ) );
   auto const & m = cmisMedia.at( c.number() );
   EXPECT_EQ( s->cmisMediaType(), static_cast< std::uint8_t >( m.mediaType ) );
   EXPECT_EQ( s->detectedMediaType(), static_cast< std::uint8_t >( m.mediaType ) );
   EXPECT_EQ( s->mediaType(), toString( m.mediaType ) );
   EXPECT_EQ( s->capabilities().lineSideChannels, m.lineSideChannels );
   EXPECT_EQ( s->capabilities().maxChannels, 8u );
   EXPECT_EQ( s->opticalDetect(), m.opticalDetect );
}

INSTANTIATE_TEST_SUITE_P( Real, CmisSlotCapture, ::testing::ValuesIn( sffDbIndex() ), sffDbCaseName );

} // namespace
} // namespace VantrelTest
