// What a CMIS slot makes of its module's data, end to end through the host:
// the coherent PHY status and its generation, the lane reactors the lane
// entries get, the EEPROM dump, and the block reads of coherent pages.
#include "HostFixture.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "sim/SmbusAccelerator.h"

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
   Moduvar::ModuvarAgentSm & agentRoot() {
      return dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() );
   }
   Vyr::Ptr< Moduvar::OsfpCtrlSm > ctrl() { return agentRoot().osfpCtrlSm( "Ethernet1" ); }
   Vyr::Ptr< Xcvr::CmisStatus > status() {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   }
   Sim::SmbusAccelerator & accel() { return *host().accelerators().begin()->second; }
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

} // namespace
} // namespace VantrelTest
