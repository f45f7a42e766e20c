// A copper 10GBASE-T SFP of programming model 3 through the host: its PHY
// is read, then programmed for the interface's speed over the register
// access the toggle "Sfp10GtMraAddr25" chooses (the switch file sets it):
// the direct address 0x25 by default, the mailbox at A2h 250-255 when off.
// PHY faults from the switch file cost retries, never the module.
#include "tests/sfp/SfpSlotTest.h"

#include "Vantrel/phy/SfpMraMailboxSm.h"
#include "host/SwitchFile.h"
#include "sim/SfpBaseTModule.h"

namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

std::string const mra10g = "sfp-10gbase-t-mra.hex";

class SfpCopperMra : public SfpSlotTest< Sim::SfpBaseTModule > {
 protected:
   void TearDown() override {
      SfpSlotTest< Sim::SfpBaseTModule >::TearDown();
      Moduvar::toggleSfp10GtMraAddr25Forget();
   }
   VantrelHost::Host & startWith( std::optional< bool > addr25, std::vector< VantrelHost::EventDesc > events = {} ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "copper";
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = SlotKind::sfp;
      s.module = VantrelHost::ModuleDesc{ exampleImage( mra10g ) };
      sw.slots.push_back( s );
      if ( addr25 ) sw.toggles.emplace_back( "Sfp10GtMraAddr25", *addr25 );
      sw.events = std::move( events );
      // A new agent process asks the toggle again.
      Moduvar::toggleSfp10GtMraAddr25Forget();
      return start( sw );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > ops( std::uint8_t device, unsigned minOffset = 0 ) {
      std::vector< Sim::SmbusAccelerator::LogEntry > out;
      for ( auto const & e : accel().log() ) {
         if ( e.device == device && e.offset >= minOffset ) out.push_back( e );
      }
      return out;
   }
   // The register writes of the direct address, as (MMD, register, value).
   std::vector< std::tuple< unsigned, unsigned, unsigned > > directWrites() {
      std::vector< std::tuple< unsigned, unsigned, unsigned > > out;
      std::map< unsigned, unsigned > addr;
      for ( auto const & e : ops( 0x25 ) ) {
         if ( !e.write || !e.ok || e.data.size() != 2 ) continue;
         unsigned const v = e.data[ 0 ] | ( e.data[ 1 ] << 8 );
         if ( ( e.offset >> 5 ) == 0 ) addr[ e.offset & 0x1f ] = v;
         else out.emplace_back( e.offset & 0x1f, addr[ e.offset & 0x1f ], v );
      }
      return out;
   }
   // The mailbox commands written, as (MMD, register, value, operation).
   std::vector< std::tuple< unsigned, unsigned, unsigned, unsigned > > mailboxCommands() {
      std::vector< std::tuple< unsigned, unsigned, unsigned, unsigned > > out;
      for ( auto const & e : ops( 0x51, 250 ) ) {
         if ( !e.write || e.offset != 250 || e.data.size() != 6 ) continue;
         out.emplace_back( e.data[ 0 ], ( e.data[ 1 ] << 8 ) | e.data[ 2 ], ( e.data[ 3 ] << 8 ) | e.data[ 4 ],
                           e.data[ 5 ] & 3 );
      }
      return out;
   }
};

using W = std::tuple< unsigned, unsigned, unsigned >;
std::vector< W > const program10g = { { 7, 0x0000, 0x2000 },
                                      { 7, 0x0010, 0x9001 },
                                      { 7, 0x0020, 0x1001 },
                                      { 7, 0xC400, 0x0040 },
                                      { 7, 0x0000, 0x3200 } };

// Toggle at its default: the module is identified as model 3 and its PHY
// programmed for 10 Gb/s over the direct address, then read back (four
// reads from 0x47). The PHY is still booting when the first programming
// comes (its accesses are not acknowledged): once the retries are spent the
// PHY is soft-reset (0xB000 to 30.0), and 5.5 s later programmed. Nothing
// at 0x56 or in the mailbox; published present, and quiet in monitoring.
TEST_F( SfpCopperMra, DirectAddressProgramsThePhyForTheInterfaceSpeed ) {
   startWith( std::nullopt );
   ASSERT_TRUE( module() );
   ASSERT_EQ( module()->phyKind(), Sim::SfpBaseTModule::PhyKind::mra );
   host().runFor( 20.0 );
   auto st = sstatus();
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->mediaType(), "10GBASE-T" );
   EXPECT_EQ( st->sfpPhyProgrammingModel(), Xcvr::XcvrBaseTProgrammingModel::programmingModel3 );
   EXPECT_EQ( sfp()->currentSfpPhyState(), 4 );
   EXPECT_EQ( st->sfpPhyProgramState(), 4 );
   EXPECT_EQ( module()->mode(), 4 );
   std::vector< W > want = { { 30, 0x0000, 0xB000 } };
   want.insert( want.end(), program10g.begin(), program10g.end() );
   EXPECT_EQ( directWrites(), want );
   EXPECT_EQ( module()->softResets(), 1u );
   double resetAt = -1, programAt = -1;
   std::vector< std::uint32_t > readOffsets;
   for ( auto const & e : ops( 0x25 ) ) {
      if ( e.write && e.ok && e.offset == 0x3E && resetAt < 0 ) resetAt = e.time;
      if ( e.write && e.ok && e.offset == 0x27 && programAt < 0 ) programAt = e.time;
      if ( !e.write ) readOffsets.push_back( e.offset );
   }
   EXPECT_NEAR( programAt - resetAt, 5.5, 0.01 ) << "the soft reset's ready time";
   EXPECT_EQ( readOffsets, ( std::vector< std::uint32_t >( 4, 0x47 ) ) ) << "one read of the four registers";
   EXPECT_TRUE( ops( 0x56 ).empty() );
   EXPECT_TRUE( ops( 0x51, 250 ).empty() );
   EXPECT_FALSE( rt()->txDisable() );
   // Nothing more on the PHY while monitoring.
   auto const before = ops( 0x25 ).size();
   host().runFor( 30.0 );
   EXPECT_EQ( ops( 0x25 ).size(), before );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
}

// Toggle off in the switch file: the same through the mailbox. Commands sent
// while the PHY boots are never done: five polls, then the next attempt;
// once it answers, the five writes and the four reads of the read-back go
// through, each command polled until done. Nothing at 0x25.
TEST_F( SfpCopperMra, MailboxProgramsThePhyWhenTheToggleIsOff ) {
   startWith( false );
   ASSERT_TRUE( module() );
   host().runFor( 20.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sfp()->currentSfpPhyState(), 4 );
   EXPECT_EQ( module()->mode(), 4 );
   using C = std::tuple< unsigned, unsigned, unsigned, unsigned >;
   auto const cmds = mailboxCommands();
   std::vector< C > const tail = { { 7, 0x0000, 0x2000, 2 }, { 7, 0x0010, 0x9001, 2 }, { 7, 0x0020, 0x1001, 2 },
                                   { 7, 0xC400, 0x0040, 2 }, { 7, 0x0000, 0x3200, 2 }, { 7, 0x0000, 0, 1 },
                                   { 7, 0x0010, 0, 1 },      { 7, 0xC400, 0, 1 },      { 7, 0x0020, 0, 1 } };
   ASSERT_GE( cmds.size(), tail.size() );
   EXPECT_EQ( std::vector< C >( cmds.end() - tail.size(), cmds.end() ), tail );
   for ( std::size_t i = 0; i + tail.size() < cmds.size(); ++i ) EXPECT_EQ( cmds[ i ], tail[ 0 ] ) << "a retry";
   EXPECT_TRUE( ops( 0x25 ).empty() );
   EXPECT_TRUE( ops( 0x56 ).empty() );
}

// The switch file's PHY faults: the mailbox reports errors for the first
// accesses and answers slowly; the failed read is retried after the
// warm-up, and the module still ends up programmed and in service.
TEST_F( SfpCopperMra, PhyFaultsFromTheSwitchFileCostRetriesOnly ) {
   VantrelHost::EventDesc fail;
   fail.at = 0.0;
   fail.action = VantrelHost::EventDesc::Action::phyFailNext;
   fail.slot = "Ethernet1";
   fail.count = 2;
   VantrelHost::EventDesc slow;
   slow.at = 0.0;
   slow.action = VantrelHost::EventDesc::Action::phySlow;
   slow.slot = "Ethernet1";
   slow.factor = 6.0;
   startWith( false, { fail, slow } );
   host().runFor( 40.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( module()->mode(), 4 );
   EXPECT_EQ( module()->phyFailNextCount(), 0u ) << "both failures were met";
}

// The switch file: toggles by name, true or false; unknown names and other
// values are refused with the line.
TEST( SfpCopperMraSwitchFile, TogglesAreReadAndChecked ) {
   std::string err;
   auto sw = VantrelHost::parseSwitchText( R"({"toggles": {"Sfp10GtMraAddr25": false},
      "slots": [{"name": "Ethernet1", "kind": "sfp"}],
      "events": [{"at": 1, "phyFailNext": "Ethernet1", "count": 3}, {"at": 2, "phySlow": "Ethernet1", "factor": 4}]})",
                                           "t.json", ".", &err );
   ASSERT_TRUE( sw ) << err;
   ASSERT_EQ( sw->toggles.size(), 1u );
   EXPECT_EQ( sw->toggles[ 0 ], ( std::pair< std::string, bool >{ "Sfp10GtMraAddr25", false } ) );
   ASSERT_EQ( sw->events.size(), 2u );
   EXPECT_EQ( sw->events[ 0 ].count, 3u );
   EXPECT_EQ( sw->events[ 1 ].factor, 4.0 );
   struct Bad {
      char const * text;
      char const * says;
   };
   for ( Bad b : { Bad{ R"({"toggles": {"NoSuch": true}})", "unknown toggle" },
                   Bad{ R"({"toggles": {"Sfp10GtMraAddr25": 1}})", "true or false" },
                   Bad{ R"({"toggles": []})", "\"toggles\"" },
                   Bad{ R"({"slots": [{"name": "Q", "kind": "qsfp"}], "events": [{"at": 1, "phySlow": "Q", "factor": 2}]})",
                        "not an SFP slot" },
                   Bad{ R"({"slots": [{"name": "E", "kind": "sfp"}], "events": [{"at": 1, "phySlow": "E"}]})",
                        "needs a \"factor\"" } } ) {
      std::string why;
      EXPECT_FALSE( VantrelHost::parseSwitchText( b.text, "t.json", ".", &why ) ) << b.text;
      EXPECT_NE( why.find( b.says ), std::string::npos ) << why;
   }
}

} // namespace
