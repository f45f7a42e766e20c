// A CMIS module the controller holds faulty: the slot's error status records
// the fault the module reports of itself, and forgets it with the module.
#include "HostFixture.h"

#include "sim/CmisModule.h"
#include "sim/SlotHardware.h"
#include "Vantrel/agent/ModuvarAgent.h"

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

struct FaultCase {
   char const * what;
   char const * image;  // under examples/modules
   double maxPowerW;    // below the module's needs: faulty after the read
   bool badChecksum;    // page 00h checksum spoilt: faulty after the resets
   std::optional< std::uint8_t > lastingFault;
   // The error status once the slot is faulty.
   bool inFault;
   std::uint8_t cause;
   std::uint32_t faultsCounted;
};
void PrintTo( FaultCase const & c, std::ostream * os ) { *os << c.what; }

class CmisFaultCause : public HostTest, public ::testing::WithParamInterface< FaultCase > {};

TEST_P( CmisFaultCause, TheFaultyStateRecordsWhatTheModuleSaysOfItsFault ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::qsfpDd ) );
   sw.slots.back().lanes = 8;
   sw.slots.back().maxPowerW = c.maxPowerW;
   start( sw );
   host().runFor( 3 );
   std::string err;
   ASSERT_TRUE( host().insertModule(
      "Ethernet1", std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + c.image, &err ) )
      << err;
   auto module = Vyr::ptrCast< Sim::CmisModule >( host().slotHardware( "Ethernet1" )->module() );
   ASSERT_TRUE( module );
   module->lastingFaultIs( c.lastingFault );
   if ( c.badChecksum ) {
      std::uint8_t const sum = module->peek( Sim::PagedModule::deviceA0, 0, 0, 222 );
      module->poke( Sim::PagedModule::deviceA0, 0, 0, 222, static_cast< std::uint8_t >( ~sum ) );
   }
   host().runFor( 60 );

   auto const ctrl = dynamic_cast< Moduvar::ModuvarAgentSm & >( *host().rootSm() ).osfpCtrlSm( "Ethernet1" );
   ASSERT_TRUE( ctrl );
   auto const st = ctrl->xcvrStatus();
   ASSERT_TRUE( ctrl->activeSm() );
   ASSERT_EQ( ctrl->activeSm()->type(), Moduvar::OsfpOperSmType::faultySm );
   EXPECT_TRUE( st->faulty() );
   auto const es = ctrl->cmisErrorStatus();
   ASSERT_TRUE( es );
   EXPECT_EQ( es->moduleInFault(), c.inFault );
   EXPECT_EQ( es->moduleFaultCause(), c.cause );
   auto const entry = es->errorInfo( "moduleFault" );
   ASSERT_TRUE( entry );
   EXPECT_EQ( entry->count(), c.faultsCounted );
   EXPECT_EQ( entry->lastTime() < Vyr::never, c.faultsCounted > 0 );

   // The report goes with the module.
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 5 );
   EXPECT_FALSE( st->faulty() );
   EXPECT_FALSE( es->moduleInFault() );
   EXPECT_EQ( es->moduleFaultCause(), 0 );
}

// 0x02: data memory corrupted, 0x01: TEC runaway. CMIS 3.0 modules have no
// cause byte and no module-fault entry that counts.
INSTANTIATE_TEST_SUITE_P(
   Modules, CmisFaultCause,
   ::testing::Values(
      FaultCase{ "power, module in fault", "qsfpdd-400g-dr4.hex", 1, false, 0x02, true, 0x02, 1 },
      FaultCase{ "checksum, module in fault", "qsfpdd-400g-dr4.hex", 20, true, 0x01, true, 0x01, 1 },
      FaultCase{ "power, healthy module", "qsfpdd-400g-dr4.hex", 1, false, std::nullopt, false, 0, 0 },
      FaultCase{ "power, CMIS 3.0 module in fault", "sff-db/54-innolight-t-dp4cnh-n00.hex", 1, false,
                 0x02, true, 0, 0 } ),
   []( ::testing::TestParamInfo< FaultCase > const & i ) {
      std::string n = i.param.what;
      for ( auto & ch : n ) {
         if ( !std::isalnum( static_cast< unsigned char >( ch ) ) ) ch = '_';
      }
      return n;
   } );

} // namespace
} // namespace VantrelTest
