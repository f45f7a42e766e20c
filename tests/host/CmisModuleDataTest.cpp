// What a CMIS slot makes of its module's data, end to end through the host:
// the coherent PHY status and its generation, the lane reactors the lane
// entries get, the EEPROM dump, and the block reads of coherent pages.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "sim/PagedModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include <cstdlib>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

std::string example( std::string const & f ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + f;
}

class CmisModuleData : public HostTest {
 protected:
   void SetUp() override {
      HostTest::SetUp();
      Vyr::TraceSink::instance().capture( true );
      Vyr::TraceSink::instance().levelIs( "ModuvarSm", 7 );
   }
   static VantrelHost::SwitchDesc oneSlot( std::string const & image, unsigned lanes = 8 ) {
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = K::qsfpDd;
      s.lanes = lanes;
      s.maxPowerW = 20;
      if ( !image.empty() ) s.module = VantrelHost::ModuleDesc{ image };
      sw.slots.push_back( s );
      return sw;
   }
   // Starts the agent once `before` has set up the objects it is handed.
   void startWith( VantrelHost::SwitchDesc sw, std::function< void() > const & before = {} ) {
      start( std::move( sw ), {}, false );
      if ( before ) before();
      Vyr::attributeSet( *host().rootSm(), "resetReady", true );
      invokeRoot( "handleReady" );
   }
   template< class T >
   Vyr::Ptr< T > rootObject( std::string const & name ) {
      auto const & v = host().rootObjects().at( name );
      return Vyr::ptrCast< T >( std::get< Vyr::Ptr< Vyr::PtrInterface > >( v ) );
   }
   std::size_t tracedCount( std::string const & text ) const {
      std::size_t n = 0;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         if ( l.find( text ) != std::string::npos ) ++n;
      }
      return n;
   }
};

// ---------------------------------------------------------------- coherent PHY status

TEST_F( CmisModuleData, CoherentPhyStatusCarriesTheGenerationOfItsDirectory ) {
   Vyr::Ptr< Phy::Coherent::PhyCoherentStatusDir > dir;
   startWith( oneSlot( example( "400zr-coherent.hex" ) ), [ & ] {
      dir = rootObject< Phy::Coherent::PhyCoherentStatusDir >( "phyCoherentStatusDir" );
      ASSERT_TRUE( dir );
      dir->generationIs( 7 );
   } );
   host().runFor( 30 );
   auto phy = Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >( dir->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( phy ) << "no PHY coherent status for the coherent module";
   EXPECT_EQ( phy->generation(), 7u );

   // A module read after the PHY side moved on gets the new generation.
   dir->generationIs( 8 );
   host().removeModule( "Ethernet1" );
   host().runFor( 5 );
   EXPECT_FALSE( dir->entityPtr( "Ethernet1/1" ) );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", example( "400zr-coherent.hex" ), &err ) ) << err;
   host().runFor( 30 );
   phy = Vyr::ptrCast< Phy::Coherent::PhyCoherentStatus >( dir->entityPtr( "Ethernet1/1" ) );
   ASSERT_TRUE( phy );
   EXPECT_EQ( phy->generation(), 8u );
}


// ---------------------------------------------------------------- lane reactors

// The lane configuration the slot is handed may hold entries of another
// layout, with more lanes than the slot's status has: the lanes the status
// has get their reactors, the others are refused with a trace, and the
// module comes up.
TEST_F( CmisModuleData, LaneEntriesBeyondTheStatusAreRefusedWithATrace ) {
   startWith( oneSlot( example( "qsfpdd-400g-dr4.hex" ) ), [ & ] {
      auto lanes = host().laneConfigDir()->xcvrLaneConfigIs( "Ethernet1" );
      for ( Xcvr::LaneId l : { 8, 13 } ) lanes->laneConfigIs( l );
   } );
   host().runFor( 30 );
   ASSERT_TRUE( ctrl() );
   EXPECT_EQ( ctrl()->laneConfigSmCount(), 8u );
   for ( Xcvr::LaneId l = 0; l < 16; ++l ) {
      EXPECT_EQ( bool( ctrl()->laneConfigSm( l ) ), l < 8 ) << unsigned( l );
   }
   EXPECT_EQ( tracedCount( "lane configuration entry 8 refused" ), 1u );
   EXPECT_EQ( tracedCount( "lane configuration entry 13 refused" ), 1u );
   EXPECT_EQ( status()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( status()->xcvrState().state, 1u );
}


// ---------------------------------------------------------------- EEPROM dump

class CmisDumpEndToEnd : public CmisModuleData {
 protected:
   // Brings the module up, then asks for a dump; `during` runs as the dump
   // starts. The bus log from there on is the dump's.
   void dump( std::function< void() > const & during = {} ) {
      host().runFor( 30 );
      ASSERT_TRUE( ctrl() );
      ASSERT_EQ( status()->xcvrState().state, 1u );
      logFrom_ = accel().log().size();
      ctrl()->ocsd()->cmisConfigCli()->eepromDumpRequestIs( host().now() );
      for ( int i = 0; i < 1000 && !ctrl()->idpromDumpSm(); ++i ) host().runFor( 0.001 );
      ASSERT_TRUE( ctrl()->idpromDumpSm() );
      if ( during ) during();
      for ( int i = 0; i < 5000 && ctrl()->idpromDumpSm(); ++i ) host().runFor( 0.001 );
      ASSERT_FALSE( ctrl()->idpromDumpSm() ) << "the dump never ended";
      endedAt_ = host().now();
      host().runFor( 1 );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > dumpLog() {
      auto const & log = accel().log();
      return { log.begin() + static_cast< std::ptrdiff_t >( logFrom_ ), log.end() };
   }
   Sim::PagedModule & module() {
      return dynamic_cast< Sim::PagedModule & >( *host().slotHardware( "Ethernet1" )->module() );
   }
   std::size_t logFrom_ = 0;
   Vyr::Seconds endedAt_ = 0;
};

// Pages 01h and 02h have no banks: the dump selects them by page alone and
// never writes a bank number that does not exist. What it reads replaces
// the page the decoder reads, and every page is kept once.
TEST_F( CmisDumpEndToEnd, PagesWithoutBanksAreSelectedByPageAloneAndRefreshTheOneCache ) {
   startWith( oneSlot( example( "qsfpdd-400g-dr4.hex" ) ) );
   Vyr::Seconds requested = 0;
   dump( [ & ] {
      requested = host().now();
      // The module's page 02h changes after the read: the dump brings the
      // new byte in.
      module().poke( 0x50, 0, 0x02, 200, 0x5A );
   } );
   Pelin::Bytes banks;
   std::size_t reads = 0;
   for ( auto const & e : dumpLog() ) {
      if ( e.write && e.offset == 126 && !e.data.empty() ) banks.push_back( e.data[ 0 ] );
      if ( !e.write && e.len == 128 ) ++reads;
   }
   for ( auto b : banks ) EXPECT_NE( b, 0xFF ) << "a bank select of no bank";
   EXPECT_GE( reads, 6u ) << "lower memory, 00h, 01h, 02h, 10h, 11h";
   auto const raw = ctrl()->rawEeprom();
   auto const p02 = raw->memory( { 0, 0x02 } );
   ASSERT_TRUE( p02 );
   EXPECT_EQ( p02->at( 200 - 128 ), 0x5A ) << "the dump did not refresh the page the decoder reads";
   std::map< std::uint16_t, unsigned > keysPerPage;
   for ( auto const & [ bp, bytes ] : raw->memoryMap() ) ++keysPerPage[ bp.page ];
   for ( auto const & [ page, n ] : keysPerPage ) EXPECT_EQ( n, 1u ) << "page " << page;
   for ( std::uint16_t page : { 0x00, 0x01, 0x02, 0x10, 0x11, 0x100 } ) {
      EXPECT_EQ( keysPerPage.count( page ), 1u ) << "page " << page;
   }
   EXPECT_GE( status()->idEepromDumpTimestamp(), requested );
   EXPECT_EQ( raw->lastValidData(), status()->idEepromDumpTimestamp() );
}

// A read that fails ends the dump: the request is answered all the same, at
// the time of the failure, and only a complete dump counts as valid data.
TEST_F( CmisDumpEndToEnd, AFailedDumpIsAnsweredWithItsFailure ) {
   startWith( oneSlot( example( "qsfpdd-400g-dr4.hex" ) ) );
   dump();
   Vyr::Seconds const complete = status()->idEepromDumpTimestamp();
   ASSERT_GT( complete, 0 );
   ASSERT_EQ( ctrl()->rawEeprom()->lastValidData(), complete );
   Vyr::TraceSink::instance().clearCaptured();
   // The first page is on the bus as the dump starts; the next one fails.
   dump( [ this ] { host().slotAccess( "Ethernet1" )->failNext( 1 ); } );
   EXPECT_GT( status()->idEepromDumpTimestamp(), complete ) << "the failed dump was not answered";
   EXPECT_LE( status()->idEepromDumpTimestamp(), endedAt_ );
   EXPECT_EQ( ctrl()->rawEeprom()->lastValidData(), complete );
   EXPECT_EQ( tracedCount( "Osfp page dump failed on page" ), 1u );
   EXPECT_EQ( tracedCount( "Exiting dumpSm with timestamp" ), 1u );
   // The slot goes on as before: not faulty, monitored.
   EXPECT_EQ( status()->xcvrState().state, 1u );
   ASSERT_TRUE( ctrl()->activeSm() );
   EXPECT_EQ( ctrl()->activeSm()->type(), Moduvar::OsfpOperSmType::monitorSm );
}


// ---------------------------------------------------------------- block reads

// Sets SIMULATION_VMID for its lifetime, or clears it, and puts back what was
// there.
class SimulationEnv {
 public:
   explicit SimulationEnv( bool on ) {
      if ( char const * v = std::getenv( "SIMULATION_VMID" ) ) saved_ = std::string( v );
      if ( on ) ::setenv( "SIMULATION_VMID", "1", 1 );
      else ::unsetenv( "SIMULATION_VMID" );
   }
   ~SimulationEnv() {
      if ( saved_ ) ::setenv( "SIMULATION_VMID", saved_->c_str(), 1 );
      else ::unsetenv( "SIMULATION_VMID" );
   }

 private:
   std::optional< std::string > saved_;
};

// A coherent module's upper pages go over the bus as block reads, one
// transaction each, unless the switch runs in simulation; every other
// module, and the lower memory, is read byte by byte. The bus log says which,
// up to the module's identification (the first write of its power-up, to
// page 10h byte 130).
TEST_F( CmisModuleData, CoherentPagesAreReadInBlocks ) {
   struct Case {
      char const * image;
      bool simulation, blocks;
      std::size_t upperReads;  // at least: page 00h, the required pages, the ZR pages
   } const cases[] = {
      { "400zr-coherent.hex", false, true, 13 },
      { "400zr-coherent.hex", true, false, 13 },
      { "qsfpdd-400g-dr4.hex", false, false, 5 },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( fmt::format( "{}{}", c.image, c.simulation ? " in simulation" : "" ) );
      SimulationEnv env( c.simulation );
      startWith( oneSlot( example( c.image ) ) );
      host().runFor( 30 );
      ASSERT_EQ( status()->xcvrState().state, 1u );
      std::size_t upper = 0;
      for ( auto const & e : accel().log() ) {
         if ( e.write && e.offset == 130 ) break;
         if ( e.write ) continue;
         if ( e.offset < 128 ) {
            EXPECT_EQ( e.accessSize, 1u ) << "lower memory at " << e.offset;
            continue;
         }
         ++upper;
         EXPECT_EQ( e.accessSize, c.blocks ? e.len : 1u ) << "upper page read of " << e.len << " at " << e.time;
      }
      EXPECT_GE( upper, c.upperReads );
      host_.reset();
   }
}

} // namespace
} // namespace VantrelTest
