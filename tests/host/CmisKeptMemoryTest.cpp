// The module memory a CMIS slot keeps across a hitless restart: the raw and
// decoded EEPROM belong to the slot's published status, so the controller
// that takes the module over decodes from the pages the previous one read
// (low-power signal, temperature polling, the EEPROM dump), and start-up
// makes the statistics entity whatever the kept status holds.
#include "QuietMonitor.h"
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"
#include "ImageFiles.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "Vantrel/cmis/OsfpDiagSm.h"
#include "sim/CmisModule.h"
#include "sim/ModuleImage.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include <functional>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;

// The paged 400G-DR4 example (CMIS 5.0) advertising the diagnostic pages
// (page 01h byte 142 bit 5), so the read and the dump take pages 13h and 14h
// beside the required ones; its global controls do not let the low-power pin
// request low power (lower byte 26 bit 6 clear).
std::string diagImage() {
   auto img = loadImage( exampleImage( "qsfpdd-400g-dr4.hex" ) );
   auto & p1 = img.pageMutable( 0, 0x01 );
   p1[ 142 - 128 ] |= 0x20;
   fixChecksum( p1, 130, 255 );
   img.lowerMutable()[ 26 ] &= static_cast< std::uint8_t >( ~0x40 );
   return writeImage( img, "diag.hex" );
}

// Keys and lengths of the pages a raw store holds, "ffff/100:128".
std::vector< std::string > pageList( Xcvr::CmisRawEepromContents const & raw ) {
   std::vector< std::string > v;
   for ( auto const & [ bp, bytes ] : raw.memoryMap() ) {
      v.push_back( fmt::format( "{:x}/{:x}:{}", bp.bank, bp.page, bytes.size() ) );
   }
   return v;
}

class CmisKeptMemory : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 2 );
   }
   void startSlot( std::string const & image ) {
      VantrelHost::SwitchDesc sw;
      sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
      sw.slots.back().lanes = 8;
      sw.slots.back().maxPowerW = 20;
      sw.slots.back().module = VantrelHost::ModuleDesc{ image };
      start( sw );
   }
   void restart( std::function< void() > const & whileDown = {} ) {
      restartedAt_ = host().now();
      Vyr::TraceSink::instance().clearCaptured();
      std::string err;
      ASSERT_TRUE( host().restartAgent( 2, &err, whileDown ) ) << err;
   }
   static bool traced( std::string const & text ) {
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) return true;
      }
      return false;
   }
   // The upper pages the bus carried from log entry `from` on, in order, as
   // "page 13h+128" (bank select aside).
   std::vector< std::string > pagesRead( std::size_t from ) {
      std::vector< std::string > v;
      unsigned page = 0;
      auto const & log = accel().log();
      for ( std::size_t i = 0; i < log.size(); ++i ) {
         auto const & e = log[ i ];
         if ( e.write && e.offset == 127 && !e.data.empty() ) page = e.data[ 0 ];
         if ( i < from || e.write ) continue;
         if ( e.offset >= 128 ) v.push_back( fmt::format( "page {:02X}h+{}", page, e.len ) );
      }
      return v;
   }
   // Runs an EEPROM dump on the slot and returns the pages it read.
   std::vector< std::string > dump() {
      std::size_t const from = accel().log().size();
      auto const c = ctrl();
      c->operIs( Op::idpromDump, true );
      c->maybeTriggerEvent();
      host().runFor( 3 );
      EXPECT_FALSE( c->idpromDumpSm() ) << "the dump did not finish";
      return pagesRead( from );
   }
   Vyr::Seconds restartedAt_ = 0;
};

TEST_F( CmisKeptMemory, HitlessTakeOverKeepsEveryPageAndDecodesFromThem ) {
   startSlot( diagImage() );
   host().runFor( 20 );
   auto const raw = status()->rawEeprom();
   auto const decoded = status()->eepromContents();
   ASSERT_TRUE( raw && decoded );
   EXPECT_EQ( ctrl()->rawEeprom(), raw );
   EXPECT_EQ( ctrl()->parsedEeprom(), decoded );
   auto const before = pageList( *raw );
   auto const capabilities = status()->capabilities();
   std::size_t const laneReactors = ctrl()->laneConfigSmCount();
   ASSERT_EQ( laneReactors, 8u );
   // Lower memory, upper pages 00h, 01h, 02h, 10h, 11h and the advertised
   // diagnostic pages.
   ASSERT_EQ( before.size(), 8u ) << fmt::format( "{}", fmt::join( before, " " ) );

   restart();
   host().runFor( 10 );
   EXPECT_TRUE( traced( "warmXcvrStatus: true, warmVendorInfo: true, warmMediaType: true, "
                        "warmTxDisable: true, warmPowerIgnore: true" ) );
   auto const c = ctrl();
   ASSERT_TRUE( c && c->activeSm() );
   EXPECT_EQ( c->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
   // The new controller works on the very objects the status kept.
   EXPECT_EQ( c->rawEeprom(), raw );
   EXPECT_EQ( c->parsedEeprom(), decoded );
   EXPECT_EQ( pageList( *c->rawEeprom() ), before );
   EXPECT_EQ( c->parsedEeprom()->identifier(), Xcvr::sffIdQsfpDd );
   EXPECT_EQ( c->parsedEeprom()->revision(), Xcvr::cmisVersion5_ );
   EXPECT_TRUE( c->parsedEeprom()->diagPagesSupported() );
   // Set up as after any read once it was taken over.
   EXPECT_EQ( status()->capabilities(), capabilities );
   EXPECT_EQ( c->laneConfigSmCount(), laneReactors );
}

// The low-power signal of the kept module comes from its kept revision: a
// CMIS 5.0 module that does not let the pin request low power follows its
// software request alone (read as revision 0 it would follow the pin too).
TEST_F( CmisKeptMemory, LowPowerSignalAfterTakeOverFollowsTheKeptRevision ) {
   startSlot( diagImage() );
   host().runFor( 20 );
   restart();
   host().runFor( 10 );
   auto const c = ctrl();
   ASSERT_TRUE( c && c->writeShadow() && c->status() );
   struct Case {
      std::uint8_t globalControl;
      bool pin;
      int lowPower;
   } const cases[] = {
      { 0x00, true, 0 },   // the pin may not request low power
      { 0x40, true, 1 },   // it may
      { 0x40, false, 0 },
      { 0x10, false, 1 },  // the software request
   };
   for ( auto const & k : cases ) {
      c->writeShadow()->globalControlIs( k.globalControl );
      c->status()->lowPowerStatusIs( k.pin );
      EXPECT_EQ( c->lowPwrS(), k.lowPower )
         << fmt::format( "global controls {:02x}, pin {}", k.globalControl, k.pin );
   }
}

// A kept module whose power no longer fits the slot, running in high power
// without a power-ignore command: the warm power check finds it inconsistent
// (a CMIS 5.0 module that may not be put in low power by the pin is not held
// there, whatever the pin says) and reinitialises it.
TEST_F( CmisKeptMemory, WarmPowerCheckOfAKeptCmis5ModuleReinitialisesAHighPowerOne ) {
   startSlot( diagImage() );
   host().runFor( 20 );
   // The module leaves low power; then the pin is asserted, which it may
   // not obey, and its power is more than the slot allows.
   std::uint8_t const highPower = 0x00;
   ASSERT_TRUE( host().slotHardware( "Ethernet1" )->module()->write( 0x50, 26, &highPower, 1 ) );
   auto const rt = host().hwConfigRt()->osfpControllerConfig( "Ethernet1" );
   ASSERT_TRUE( rt );
   rt->lowPowerIs( true );
   host().runFor( 1 );
   status()->powerCharacteristicIs( 25.0 );
   restart();
   host().runFor( 0.5 );
   EXPECT_TRUE( traced( "lowPwrAsserted: false" ) );
   EXPECT_TRUE( traced( "warmXcvrStatus: true, warmVendorInfo: true, warmMediaType: true, "
                        "warmTxDisable: true, warmPowerIgnore: false" ) );
   EXPECT_TRUE( traced( "Osfp transition to reinitialize" ) );
}

TEST_F( CmisKeptMemory, TemperaturePollingAfterTakeOverPublishes ) {
   startSlot( diagImage() );
   host().runFor( 20 );
   restart();
   host().runFor( 10 );
   auto const c = ctrl();
   ASSERT_TRUE( c );
   c->enterDiagPlus();
   auto const * diag = dynamic_cast< Moduvar::OsfpDiagSm * >( c->diagSm().ptr() );
   ASSERT_TRUE( diag );
   ASSERT_TRUE( diag->tempPollingSm() );
   host().runFor( 5 );
   EXPECT_GT( status()->lastDomUpdateTime(), restartedAt_ ) << "the kept lower memory was used";
   auto const d = status()->domInfo( 0 );
   ASSERT_TRUE( d );
   EXPECT_GT( d->updateTime, restartedAt_ );
   c->exitDiag();
}

TEST_F( CmisKeptMemory, DumpAfterTakeOverListsEveryPage ) {
   // The pages read are compared: the idle machine polls nothing here.
   QuietMonitor quiet;
   startSlot( diagImage() );
   host().runFor( 20 );
   auto const before = dump();
   ASSERT_FALSE( before.empty() );
   EXPECT_NE( std::find( before.begin(), before.end(), "page 13h+128" ), before.end() );
   restart();
   host().runFor( 10 );
   EXPECT_EQ( dump(), before );
}

// A coherent module kept across a hitless restart and replaced by a copper
// cable while no agent runs: the warm read decides from the memory it reads, not from the kept status, so no coherent page goes over the bus for
// the cable, and once read it is not taken for coherent.
TEST_F( CmisKeptMemory, CoherentModuleReplacedAcrossTheRestartReadsNoCoherentPage ) {
   auto const coherentPagesFrom = [ this ]( std::size_t from ) {
      std::set< unsigned > const coherent = { 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x38,
                                              0x3A, 0x3B, 0x41, 0x42, 0x43, 0x44 };
      std::set< unsigned > seen;
      auto const & log = accel().log();
      for ( std::size_t i = from; i < log.size(); ++i ) {
         auto const & e = log[ i ];
         if ( e.write && e.offset == 127 && !e.data.empty() && coherent.count( e.data[ 0 ] ) ) {
            seen.insert( e.data[ 0 ] );
         }
      }
      return seen.size();
   };
   startSlot( exampleImage( "400zr-coherent.hex" ) );
   host().runFor( 20 );
   ASSERT_EQ( status()->opticalDetect(), 2 );
   ASSERT_EQ( coherentPagesFrom( 0 ), 13u ) << "the coherent module's read";
   std::size_t const from = accel().log().size();
   restart( [ this ] {
      std::string err;
      EXPECT_TRUE( host().insertModule( "Ethernet1", exampleImage( "qsfpdd-400g-cr8-2m.hex" ), &err ) )
         << err;
   } );
   host().runFor( 20 );
   EXPECT_TRUE( traced( "validateXcvrStatus warmXcvrStatus" ) ) << "no warm read";
   EXPECT_TRUE( traced( "warmVendorInfo: false" ) );
   EXPECT_EQ( coherentPagesFrom( from ), 0u );
   EXPECT_NE( status()->opticalDetect(), 2 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( unpadded( status()->vendorInfo().vendorName ), "TALLOW CABLE CO" );
}

// A 400ZR restarted hitlessly after its data path came up and before its
// transmitters were enabled: its transmitter-disable register does not
// match the lane configuration, so it is not taken over. It is shown absent
// once and brought up as a new module, to service.
TEST_F( CmisKeptMemory, AModuleCaughtBeforeItsTransmittersWereEnabledIsBroughtUpAsNew ) {
   startSlot( exampleImage( "400zr-coherent.hex" ) );
   auto const module = [ this ] {
      return dynamic_cast< Sim::CmisModule * >( host().slotHardware( "Ethernet1" )->module().ptr() );
   };
   ASSERT_TRUE( module() );
   bool caught = false;
   for ( int i = 0; i < 6000 && !caught; ++i ) {
      host().runFor( 0.01 );
      caught = module()->dataPath().state( 0 ) == Sim::CmisDataPath::State::initialized &&
               module()->peek( 0x50, 0, 0x10, 130 ) != 0;
   }
   ASSERT_TRUE( caught ) << "the data path did not come up with its transmitters disabled";
   ASSERT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   auto const changes = status()->presenceChanges();
   restart();
   host().runFor( 0.5 );
   // The register holds the transmitter disabled; the lane configuration
   // enables it.
   EXPECT_TRUE( traced( "warm laneDisMap:0x0, Lodestore host txDis:0x0, Lodestore media txDis:0x0, "
                        "Module txDis:0x1" ) );
   EXPECT_TRUE( traced( "warmXcvrStatus: true, warmVendorInfo: true, warmMediaType: true, "
                        "warmTxDisable: false, warmPowerIgnore: true" ) );
   EXPECT_TRUE( traced( "Osfp transition to modulePresenceChange" ) );
   host().runFor( 120 );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( status()->presenceChanges(), changes + 2 ) << "shown absent once, then present";
   EXPECT_EQ( module()->dataPath().state( 0 ), Sim::CmisDataPath::State::activated );
   EXPECT_EQ( module()->peek( 0x50, 0, 0x10, 130 ), 0 ) << "transmitters left disabled";
   EXPECT_TRUE( status()->warm() );
}

// Start-up makes the statistics entity: a take-over publishes nothing
// afresh, so a kept status without one gets it from start-up alone.
TEST_F( CmisKeptMemory, StartUpMakesTheStatisticsEntity ) {
   startSlot( diagImage() );
   EXPECT_TRUE( status()->xcvrStatsEnt() ) << "cold start, before the module was read";
   host().runFor( 20 );
   auto const kept = status()->xcvrStatsEnt();
   ASSERT_TRUE( kept );
   restart();
   EXPECT_EQ( status()->xcvrStatsEnt(), kept ) << "a kept entity stays";
   host().runFor( 10 );
   status()->xcvrStatsEntIs( Vyr::Ptr< Xcvr::XcvrStatsEnt >() );
   restart();
   host().runFor( 10 );
   EXPECT_TRUE( traced( "warmPowerIgnore: true" ) ) << "taken over";
   EXPECT_TRUE( status()->xcvrStatsEnt() );
}

} // namespace
} // namespace VantrelTest
