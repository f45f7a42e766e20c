// Copper BASE-T SFP modules through the host: the PHY at device 0x56 is
// reset through TX_DISABLE and programmed from its register table once the
// module may transmit, its programming is read back once per controller,
// the program state is published, and a PHY that does not answer costs
// retries but never the module. Also every real copper capture.
#include "tests/host/HostFixture.h"
#include "tests/sfp/SfpSlotTest.h"
#include "tests/host/ImageFiles.h"

#include "Vantrel/sfp/Sff8472ControllerSm.h"
#include "Xcvr/Sff8472.h"
#include "sim/SfpBaseTModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"


namespace {

using namespace VantrelTest;
using Moduvar::SfpCtrlState;
using VantrelHost::SlotKind;

std::string const own1g = "sfp-1000base-t.hex";
std::string const own10g = "sfp-10gbase-t.hex";
std::string const finisar1g = "44-finisar-corp-fclf8522p2btl-dl.hex";

class SfpCopper : public SfpSlotTest< Sim::SfpBaseTModule > {
 protected:
   VantrelHost::Host & startWith( std::string const & path, std::string const & caps = {} ) {
      VantrelHost::SwitchDesc sw;
      sw.name = "copper";
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = SlotKind::sfp;
      s.module = VantrelHost::ModuleDesc{ path };
      s.capabilities = caps;
      sw.slots.push_back( s );
      return start( sw );
   }
   std::vector< Sim::SmbusAccelerator::LogEntry > phyOps() {
      std::vector< Sim::SmbusAccelerator::LogEntry > out;
      for ( auto const & e : accel().log() ) {
         if ( e.device == 0x56 ) out.push_back( e );
      }
      return out;
   }
   // Runs in small steps until the controller is in s (or the time is up).
   bool runUntilState( SfpCtrlState s, Vyr::Seconds limit ) {
      for ( Vyr::Seconds t = 0; t < limit; t += 0.01 ) {
         if ( state() == s ) return true;
         host().runFor( 0.01 );
      }
      return state() == s;
   }
   std::size_t logs( char const * key ) { return Vyr::LogSink::instance().count( key ); }
   Vyr::Ptr< Interface::EthPhyIntfConfig > intfConfig() {
      return Vyr::ptrCast< Interface::EthPhyIntfConfig >( host().ethIntfConfigDir()->entityPtr( slotName ) );
   }
   Vyr::Ptr< Interface::EthPhyIntfStatus > intfStatus() {
      return Vyr::ptrCast< Interface::EthPhyIntfStatus >( host().ethIntfStatusDir()->entityPtr( slotName ) );
   }
   // Since the log was cleared, the first rate-select write (0x51 byte 110)
   // came before the first PHY write.
   void expectRateSelectWrittenBeforeThePhy() {
      double rs = -1, phy = -1;
      for ( auto const & e : accel().log() ) {
         if ( !e.write ) continue;
         if ( rs < 0 && e.device == 0x51 && e.offset == 110 ) rs = e.time;
         if ( phy < 0 && e.device == 0x56 ) phy = e.time;
      }
      ASSERT_GE( rs, 0 );
      ASSERT_GE( phy, 0 );
      EXPECT_LT( rs, phy );
   }
};

// The 1000BASE-T image made dual-rate: rate identifier 02h, a 25G extended
// compliance code (byte 36) that names no media type, rate select (byte 65
// bit 5) set in software (byte 93 bit 3), and with softRxLos its RX_LOS
// monitored in software too (byte 93 bit 4); both checksums fixed.
std::string dualRate1000BaseT( bool softRxLos ) {
   auto img = loadImage( exampleImage( own1g ) );
   auto & a0 = img.lowerMutable();
   a0[ 13 ] = 0x02;
   a0[ 36 ] = 0x0C;
   a0[ 65 ] |= 0x20;
   a0[ 93 ] |= softRxLos ? 0x18 : 0x08;
   unsigned base = 0, ext = 0;
   for ( unsigned i = 0; i < 63; ++i ) base += a0[ i ];
   a0[ 63 ] = static_cast< std::uint8_t >( base );
   for ( unsigned i = 64; i < 95; ++i ) ext += a0[ i ];
   a0[ 95 ] = static_cast< std::uint8_t >( ext );
   return writeImage( img, softRxLos ? "sfp-1000base-t-dual-rate-soft-los.hex" : "sfp-1000base-t-dual-rate.hex" );
}

// (register, byte) of each PHY write, in order.
std::vector< std::pair< std::uint32_t, std::uint8_t > > byteWrites( std::vector< Sim::SmbusAccelerator::LogEntry > const & ops ) {
   std::vector< std::pair< std::uint32_t, std::uint8_t > > out;
   for ( auto const & e : ops ) {
      if ( e.write && e.ok && e.data.size() == 1 ) out.push_back( { e.offset, e.data[ 0 ] } );
   }
   return out;
}

// A 1000BASE-T module reaching monitoring is published present, which lets
// its transmitter on; only then is its PHY reset through TX_DISABLE and
// programmed for 1 Gb/s with auto-negotiation (eight byte writes 0.1 s
// apart), then its programming is read back (page 0, then register 0). One
// reset and one programming: nothing asks for them while the transmitter is
// still held off. Program state 3 is published and the PHY runs at 1 Gb/s.
TEST_F( SfpCopper, ThousandBaseTModuleIsResetProgrammedAndReadBack ) {
   startWith( exampleImage( own1g ) );
   ASSERT_TRUE( module() );
   EXPECT_EQ( module()->phyKind(), Sim::SfpBaseTModule::PhyKind::mii );
   host().runFor( 6.0 );
   auto st = sstatus();
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->mediaType(), "1000BASE-T" );
   EXPECT_EQ( st->sfpPhyProgrammingModel(), Xcvr::XcvrBaseTProgrammingModel::programmingModel1 );
   EXPECT_EQ( st->sfpPhyProgramState(), 3 );
   EXPECT_EQ( sfp()->currentSfpPhyState(), 3 );
   EXPECT_EQ( module()->mode(), 3 );
   EXPECT_FALSE( rt()->txDisable() ) << "the PHY reset let the transmitter on";
   EXPECT_FALSE( module()->transmitterDisabled() );
   // The reset ran while the pin was asserted: not a module reset.
   EXPECT_EQ( sfp()->resetCount(), 0u );
   EXPECT_EQ( module()->phyResets(), 1u );
   auto ops = phyOps();
   std::vector< std::pair< std::uint32_t, std::uint8_t > > want = { { 22, 0x00 }, { 22, 0x01 }, { 27, 0x98 },
                                                                    { 27, 0x88 }, { 0, 0x81 },  { 0, 0x40 },
                                                                    { 22, 0x00 }, { 22, 0x00 } };
   want.push_back( { 22, 0x00 } );
   want.push_back( { 22, 0x00 } );
   EXPECT_EQ( byteWrites( ops ), want );
   std::vector< double > writes;
   for ( auto const & e : ops ) {
      EXPECT_TRUE( e.ok );
      if ( e.write ) writes.push_back( e.time );
   }
   ASSERT_EQ( writes.size(), 10u );
   for ( std::size_t i = 1; i < 8; ++i ) EXPECT_NEAR( writes[ i ] - writes[ i - 1 ], 0.1, 0.01 );
   EXPECT_NEAR( writes[ 8 ] - writes[ 7 ], 0.4, 0.01 ) << "the read-back starts warmupTimeout after the table";
   // The read-back: register 0 read once, two bytes, after its two page
   // writes.
   ASSERT_EQ( std::count_if( ops.begin(), ops.end(), []( auto const & e ) { return !e.write; } ), 1 );
   ASSERT_FALSE( ops[ 10 ].write );
   EXPECT_EQ( ops[ 10 ].offset, 0u );
   EXPECT_EQ( ops[ 10 ].len, 2u );
   // Nothing more on the PHY while monitoring; the DOM is read every
   // period (the PHY steps took the request over, the DOM read was set up
   // again).
   accel().clearLog();
   host().runFor( 10.0 );
   EXPECT_TRUE( phyOps().empty() );
   unsigned dom = 0;
   for ( auto const & e : accel().log() ) dom += e.device == 0x51 && e.offset == 96 && !e.write;
   EXPECT_GE( dom, 4u );
   EXPECT_EQ( st->sfpPhyProgramState(), 3 );
}

// A 10GBASE-T module: the reset waits 5.8 s for the PHY (0.3 s of warm-up
// and 5.5 s for its firmware), then four 16-bit MMD writes (three-byte
// addresses, high byte first) program 10 Gb/s auto-negotiation with 1 s
// after each of the last two, and one read of 30.0x400D confirms it; one
// reset, one programming.
TEST_F( SfpCopper, TenGBaseTModuleIsProgrammedOverMmdRegisters ) {
   startWith( exampleImage( own10g ) );
   ASSERT_TRUE( module() );
   EXPECT_EQ( module()->phyKind(), Sim::SfpBaseTModule::PhyKind::mmd );
   host().runFor( 3.0 );
   EXPECT_EQ( state(), SfpCtrlState::resetSfpPhy );
   EXPECT_TRUE( phyOps().empty() ) << "the PHY is not touched before it is ready";
   host().runFor( 17.0 );
   auto st = sstatus();
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->mediaType(), "10GBASE-T" );
   EXPECT_EQ( st->sfpPhyProgrammingModel(), Xcvr::XcvrBaseTProgrammingModel::programmingModel2 );
   EXPECT_EQ( st->sfpPhyProgramState(), 4 );
   EXPECT_EQ( module()->mode(), 4 );
   EXPECT_TRUE( module()->highPowerSelected() ) << "power level 3 is switched on first";
   auto ops = phyOps();
   ASSERT_EQ( ops.size(), 5u );
   EXPECT_EQ( module()->phyResets(), 1u );
   struct W {
      std::uint32_t addr;
      Pelin::Bytes data;
   };
   std::vector< W > want = { { 0x070020, { 0x10, 0x03 } },
                             { 0x07FFE9, { 0x00, 0x00 } },
                             { 0x07FFE4, { 0x90, 0x01 } },
                             { 0x070000, { 0x32, 0x00 } } };
   for ( std::size_t i = 0; i < want.size(); ++i ) {
      EXPECT_TRUE( ops[ i ].write );
      EXPECT_EQ( ops[ i ].offset, want[ i ].addr );
      EXPECT_EQ( ops[ i ].data, want[ i ].data );
   }
   EXPECT_NEAR( ops[ 1 ].time - ops[ 0 ].time, 0.1, 0.01 );
   EXPECT_NEAR( ops[ 2 ].time - ops[ 1 ].time, 0.1, 0.01 );
   EXPECT_NEAR( ops[ 3 ].time - ops[ 2 ].time, 1.0, 0.01 );
   EXPECT_FALSE( ops[ 4 ].write );
   EXPECT_EQ( ops[ 4 ].offset, 0x3E400Du ) << "MMD 30 with the read flag, register 0x400D";
   EXPECT_EQ( ops[ 4 ].data, ( Pelin::Bytes{ 0x00, 0x18 } ) );
   // The reset: the PHY was held 0.3 s and given 5.8 s before the first write.
   EXPECT_GE( ops[ 0 ].time, 6.0 );
}

// The read-back after the first programming: the word read decides the
// program state published (the PHY's registers changed behind the agent's
// back as each case says, just before the read).
struct DetectCase {
   char const * name;
   std::string image;
   std::function< void( Sim::SfpBaseTModule & ) > setUp;
   std::uint8_t detected;
};
std::ostream & operator<<( std::ostream & os, DetectCase const & c ) { return os << c.name; }

class SfpCopperDetect : public SfpCopper, public ::testing::WithParamInterface< DetectCase > {};

INSTANTIATE_TEST_SUITE_P(
   Sfp, SfpCopperDetect,
   ::testing::Values(
      // Control register 0x1000 reads as the word 0x0010 (low byte first):
      // negotiation on, 100 Mb/s.
      DetectCase{ "mii100MAuto", own1g, []( Sim::SfpBaseTModule & m ) { m.miiRegisterIs( 0, 0, 0x1000 ); }, 1 },
      // 0x0040 reads 0x4000: 1000 Mb/s.
      DetectCase{ "mii1GAuto", own1g, []( Sim::SfpBaseTModule & m ) { m.miiRegisterIs( 0, 0, 0x0040 ); }, 3 },
      // 0x2040 reads 0x4020: both speed bits, taken as 100 Mb/s forced.
      DetectCase{ "mii100MForced", own1g, []( Sim::SfpBaseTModule & m ) { m.miiRegisterIs( 0, 0, 0x2040 ); }, 2 },
      DetectCase{ "miiAsProgrammed", own1g, []( Sim::SfpBaseTModule & ) {}, 3 },
      // 30.0x400D 0x0018: 10 Gb/s; 0x0010: 1 Gb/s; 0x0000 (negotiation
      // off): 2.
      DetectCase{ "mmdAsProgrammed", own10g, []( Sim::SfpBaseTModule & ) {}, 4 },
      DetectCase{ "mmdNothing", own10g, []( Sim::SfpBaseTModule & m ) { m.mmdRegisterIs( 7, 0x0000, 0x2000 ); }, 2 },
      DetectCase{ "mmd1GAuto", own10g,
                  []( Sim::SfpBaseTModule & m ) {
                     m.mmdRegisterIs( 7, 0x0020, 0x0003 );
                     m.mmdRegisterIs( 7, 0xFFE9, 0x0200 );
                  },
                  3 } ) );

TEST_P( SfpCopperDetect, TheReadWordGivesTheProgramState ) {
   auto const & c = GetParam();
   startWith( exampleImage( c.image ) );
   ASSERT_TRUE( module() );
   ASSERT_TRUE( runUntilState( SfpCtrlState::readingSfpBaseT, 12.0 ) );
   EXPECT_FALSE( rt()->txDisable() );
   EXPECT_FALSE( sfp()->sfp1gBaseTModeInitialized() );
   c.setUp( *module() );
   for ( Vyr::Seconds t = 0; t < 2.0 && state() == SfpCtrlState::readingSfpBaseT; t += 0.01 ) host().runFor( 0.01 );
   EXPECT_NE( state(), SfpCtrlState::readingSfpBaseT );
   // Published as found (a programming that follows publishes again only
   // when it is done).
   EXPECT_EQ( sstatus()->sfpPhyProgramState(), c.detected );
   EXPECT_TRUE( sfp()->sfp1gBaseTModeInitialized() );
   EXPECT_EQ( sfp()->failedBaseTReads(), 0u );
   // Whatever was found, the PHY ends up programmed for the media type's
   // own speed.
   host().runFor( 20.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   std::uint8_t const want = c.image == own1g ? 3 : 4;
   EXPECT_EQ( sstatus()->sfpPhyProgramState(), want );
   EXPECT_EQ( module()->mode(), want );
}

// The PHY stops answering between its programming and the read-back: ten
// failed attempts restart the read after 0.3 s each; the eleventh gives up,
// the slot counts as warm and the module is published present with the
// programming it was given. The read is never tried again (the PHY is
// programmed again, and that keeps failing).
TEST_F( SfpCopper, PhyThatNeverAnswersTheReadBackIsGivenUpAfterElevenAttempts ) {
   startWith( exampleImage( own1g ) );
   ASSERT_TRUE( runUntilState( SfpCtrlState::readingSfpBaseT, 6.0 ) );
   module()->phyAnswersIs( false );
   accel().clearLog();
   host().runFor( 3.05 );
   EXPECT_EQ( state(), SfpCtrlState::readingSfpBaseT ) << "ten failures still retry";
   EXPECT_EQ( sfp()->failedBaseTReads(), 10u );
   host().runFor( 0.5 );
   EXPECT_NE( state(), SfpCtrlState::readingSfpBaseT );
   EXPECT_EQ( sfp()->failedBaseTReads(), 11u );
   EXPECT_TRUE( sfp()->sfp1gBaseTModeInitialized() );
   EXPECT_TRUE( sstatus()->warm() );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sstatus()->sfpPhyProgramState(), 3 );
   auto ops = phyOps();
   ASSERT_EQ( ops.size(), 11u );
   for ( auto const & e : ops ) {
      EXPECT_FALSE( e.ok );
      EXPECT_TRUE( e.write ) << "every attempt fails on its first step, the page write";
   }
   for ( std::size_t i = 1; i < ops.size(); ++i ) EXPECT_NEAR( ops[ i ].time - ops[ i - 1 ].time, 0.3, 0.01 );
   accel().clearLog();
   host().runFor( 10.0 );
   for ( auto const & e : phyOps() ) EXPECT_TRUE( e.write ) << "the read is given up for this controller";
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
}

// A PHY that does not answer its programming: ten failed writes restart the
// table after 0.3 s; the eleventh resets the PHY (counted: the pin was
// released) and programs again, for as long as it takes; the module is
// monitored once the PHY answers.
TEST_F( SfpCopper, PhyThatDoesNotAnswerItsProgrammingIsResetAndProgrammedAgain ) {
   startWith( exampleImage( own1g ) );
   ASSERT_TRUE( runUntilState( SfpCtrlState::programmingSfp, 6.0 ) );
   module()->phyAnswersIs( false );
   unsigned const resetsBefore = module()->phyResets();
   host().runFor( 3.05 );
   EXPECT_EQ( state(), SfpCtrlState::programmingSfp );
   EXPECT_EQ( sfp()->failedBaseTWrites(), 10u );
   host().runFor( 0.35 );
   EXPECT_EQ( state(), SfpCtrlState::resetSfpPhy );
   EXPECT_EQ( module()->phyResets(), resetsBefore + 1 );
   EXPECT_EQ( sfp()->resetCount(), 1u );
   EXPECT_EQ( sstatus()->xcvrStats().resetCount, 1u );
   host().runFor( 10.0 );
   EXPECT_GE( sfp()->resetCount(), 2u ) << "reset and programming go round";
   EXPECT_NE( state(), SfpCtrlState::monitoring );
   module()->phyAnswersIs( true );
   host().runFor( 8.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sstatus()->sfpPhyProgramState(), 3 );
   EXPECT_EQ( module()->mode(), 3 );
}

// Reprogramming: a model-1 PHY is always reset first (counted when the pin
// was released); state 1 takes its 18 writes with two 1 s pauses, state 2
// its 14; reprogramming to not-programmed (or to a state the PHY has no
// table for) resets the PHY and publishes 0 without a write.
struct ReprogramCase {
   char const * name;
   std::uint8_t target;
   std::size_t writes;
   std::size_t longPauses;
};
std::ostream & operator<<( std::ostream & os, ReprogramCase const & c ) { return os << c.name; }
class SfpCopperReprogram : public SfpCopper, public ::testing::WithParamInterface< ReprogramCase > {};
INSTANTIATE_TEST_SUITE_P( Sfp, SfpCopperReprogram,
                          ::testing::Values( ReprogramCase{ "auto100M", 1, 18, 1 },
                                             ReprogramCase{ "forced100M", 2, 14, 2 },
                                             ReprogramCase{ "auto1G", 3, 8, 0 },
                                             ReprogramCase{ "notProgrammed", 0, 0, 0 },
                                             // No 1000BASE-T table, or a kept value out of range:
                                             // nothing is written, not programmed is published.
                                             ReprogramCase{ "tenGOnThousandBaseT", 4, 0, 0 },
                                             ReprogramCase{ "outOfRange", 200, 0, 0 } ) );

TEST_P( SfpCopperReprogram, ResetThenTheTableOfTheWantedState ) {
   auto const & c = GetParam();
   startWith( exampleImage( own1g ) );
   host().runFor( 6.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_EQ( sfp()->resetCount(), 0u );
   unsigned const resetsBefore = module()->phyResets();
   accel().clearLog();
   sfp()->sfpProgramPhyStateIs( c.target );
   sfp()->doReprogramPhy();
   EXPECT_EQ( state(), SfpCtrlState::resetSfpPhy );
   EXPECT_EQ( sfp()->resetCount(), 1u );
   host().runFor( 0.2 );
   EXPECT_TRUE( rt()->txDisable() ) << "held in reset";
   host().runFor( 0.45 );
   EXPECT_GE( module()->phyResets(), resetsBefore + 1 );
   auto writes = [ this ] {
      std::vector< double > w;
      for ( auto const & e : phyOps() ) {
         if ( e.write ) w.push_back( e.time );
      }
      return w;
   };
   if ( c.writes == 0 ) {
      // Published as not programmed, nothing written; the monitoring
      // decision then wants the media type's own programming again.
      EXPECT_TRUE( writes().empty() );
      EXPECT_EQ( sfp()->currentSfpPhyState(), 0 );
      EXPECT_EQ( sstatus()->sfpPhyProgramState(), 0 );
      return;
   }
   EXPECT_EQ( state(), SfpCtrlState::programmingSfp );
   EXPECT_EQ( module()->phyResets(), resetsBefore + 1 );
   for ( Vyr::Seconds t = 0; t < 5.0 && ( writes().size() < c.writes || sfp()->currentSfpPhyState() != c.target );
         t += 0.01 ) {
      host().runFor( 0.01 );
   }
   EXPECT_EQ( sfp()->currentSfpPhyState(), c.target );
   auto const w = writes();
   ASSERT_EQ( w.size(), c.writes );
   std::size_t pauses = 0;
   for ( std::size_t i = 1; i < w.size(); ++i ) pauses += w[ i ] - w[ i - 1 ] > 0.9;
   EXPECT_EQ( pauses, c.longPauses );
}

// A link-mode change that needs both a new PHY programming and a rate-select
// write: the write goes first, and the PHY is programmed to the new target
// once the controller is back in monitoring; the target is published only
// once the PHY runs it.
TEST_F( SfpCopper, PhyTargetChosenWithARateSelectWriteIsProgrammedAfterIt ) {
   startWith( dualRate1000BaseT( false ) );
   host().runFor( 8.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   ASSERT_TRUE( st->is25GDualRateModule() );
   ASSERT_EQ( st->mediaType(), "1000BASE-T" );
   ASSERT_EQ( st->sfpPhyProgramState(), 3 );
   ASSERT_EQ( module()->mode(), 3 );
   auto phyCfg = intfConfig();
   auto phySt = intfStatus();
   ASSERT_TRUE( phyCfg && phySt );
   // The PHY reports 25G over one lane (rate select wanted: 2); the
   // interface is then forced to 100 Mb/s (PHY target 2, forced).
   phySt->linkModeIs( 9 );
   host().runFor( 3.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_EQ( sfp()->curRateSelectSpeed(), 1 );
   phySt->linkModeIs( 10 );
   accel().clearLog();
   phyCfg->linkModeLocalIs( 6 );
   EXPECT_EQ( state(), SfpCtrlState::writingRateSelect );
   EXPECT_EQ( st->sfpPhyProgramState(), 3 ) << "not published before the PHY is programmed";
   host().runFor( 10.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 2 );
   EXPECT_EQ( module()->mode(), 2 );
   EXPECT_EQ( st->sfpPhyProgramState(), 2 );
   expectRateSelectWrittenBeforeThePhy();
}

// The same two changes arriving together: with RX_LOS polled in software the
// interface's and the PHY's link modes both change between two monitoring
// passes, so one pass chooses the PHY target and the rate-select write at
// once; the target is programmed after the write.
TEST_F( SfpCopper, PhyTargetAndRateSelectChosenInOnePassAreBothDone ) {
   startWith( dualRate1000BaseT( true ), "noRxLosPin" );
   host().runFor( 8.0 );
   auto st = sstatus();
   ASSERT_EQ( st->sfpPhyProgramState(), 3 );
   auto phyCfg = intfConfig();
   auto phySt = intfStatus();
   ASSERT_TRUE( phyCfg && phySt );
   phySt->linkModeIs( 9 );
   host().runFor( 4.0 );
   ASSERT_EQ( sfp()->curRateSelectSpeed(), 1 );
   for ( int i = 0; i < 100 && state() != SfpCtrlState::readingSwSignalStatus; ++i ) host().runFor( 0.0001 );
   ASSERT_EQ( state(), SfpCtrlState::readingSwSignalStatus );
   accel().clearLog();
   phySt->linkModeIs( 10 );
   phyCfg->linkModeLocalIs( 6 );
   for ( int i = 0; i < 30000 && state() != SfpCtrlState::writingRateSelect; ++i ) host().runFor( 0.0001 );
   ASSERT_EQ( state(), SfpCtrlState::writingRateSelect );
   EXPECT_EQ( st->sfpPhyProgramState(), 3 ) << "not published before the PHY is programmed";
   host().runFor( 10.0 );
   EXPECT_EQ( sfp()->curRateSelectSpeed(), 2 );
   EXPECT_EQ( module()->mode(), 2 );
   EXPECT_EQ( st->sfpPhyProgramState(), 2 );
   expectRateSelectWrittenBeforeThePhy();
}

// Removal while the PHY is being programmed: the controller cools off, lets
// the PHY operations go, publishes the module gone with program state 0,
// and touches the PHY no more; a module put back is programmed again.
TEST_F( SfpCopper, RemovalDuringProgrammingDropsThePhyHandling ) {
   startWith( exampleImage( own1g ) );
   // The programming that follows the module's publication.
   for ( Vyr::Seconds t = 0; t < 6.0; t += 0.01 ) {
      if ( state() == SfpCtrlState::programmingSfp && sstatus()->presence() == Xcvr::XcvrPresence::xcvrPresent ) break;
      host().runFor( 0.01 );
   }
   ASSERT_EQ( state(), SfpCtrlState::programmingSfp );
   ASSERT_TRUE( sfp()->sfpPhyOpReactorSm() );
   auto st = sstatus();
   auto const gen = st->generationId();
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.05 );
   EXPECT_EQ( state(), SfpCtrlState::coolingOff );
   EXPECT_FALSE( sfp()->sfpPhyOpReactorSm() );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->sfpPhyProgramState(), 0 );
   EXPECT_GT( st->generationId(), gen );
   accel().clearLog();
   host().runFor( 5.0 );
   EXPECT_EQ( state(), SfpCtrlState::notPresent );
   EXPECT_TRUE( phyOps().empty() );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( own1g ), &err ) ) << err;
   host().runFor( 6.0 );
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( st->sfpPhyProgramState(), 3 );
   EXPECT_EQ( module()->mode(), 3 );
}

TEST_F( SfpCopper, RemovalInMonitoringPublishesNotProgrammed ) {
   startWith( exampleImage( own10g ) );
   host().runFor( 20.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   auto st = sstatus();
   ASSERT_EQ( st->sfpPhyProgramState(), 4 );
   ASSERT_TRUE( host().removeModule( "Ethernet1" ) );
   host().runFor( 0.05 );
   EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( st->sfpPhyProgramState(), 0 );
   EXPECT_EQ( sfp()->sfpProgramPhyState(), 0 );
   EXPECT_FALSE( sfp()->sfpPhyOpReactorSm() );
   EXPECT_TRUE( rt()->txDisable() );
}

// After a hitless restart the new controller finds the copper module
// running with its transmitter on: it reads the PHY's programming back
// (two page writes and one read, nothing else), publishes what it found and
// leaves the PHY alone: no reset, the pin never asserted.
TEST_F( SfpCopper, HitlessRestartReadsThePhyBackWithoutResettingIt ) {
   startWith( exampleImage( own1g ) );
   host().runFor( 6.0 );
   ASSERT_EQ( state(), SfpCtrlState::monitoring );
   ASSERT_EQ( sstatus()->sfpPhyProgramState(), 3 );
   unsigned const resets = module()->phyResets();
   accel().clearLog();
   std::string err;
   ASSERT_TRUE( host().restartAgent( 2, &err ) ) << err;
   bool pinSeen = false;
   for ( Vyr::Seconds t = 0; t < 6.0; t += 0.01 ) {
      host().runFor( 0.01 );
      pinSeen = pinSeen || rt()->txDisable();
   }
   EXPECT_EQ( state(), SfpCtrlState::monitoring );
   EXPECT_FALSE( pinSeen );
   EXPECT_EQ( module()->phyResets(), resets );
   EXPECT_TRUE( sfp()->sfp1gBaseTModeInitialized() );
   EXPECT_EQ( sstatus()->sfpPhyProgramState(), 3 );
   EXPECT_EQ( sstatus()->presence(), Xcvr::XcvrPresence::xcvrPresent );
   std::vector< std::pair< std::uint32_t, std::uint8_t > > want = { { 22, 0x00 }, { 22, 0x00 } };
   auto ops = phyOps();
   EXPECT_EQ( byteWrites( ops ), want );
   ASSERT_EQ( ops.size(), 3u );
   EXPECT_FALSE( ops[ 2 ].write );
   EXPECT_EQ( module()->mode(), 3 );
}

// Every real copper SFP capture: identified as the index says; the
// 1000BASE-T one (44) gets its PHY programmed, the cables (no PHY) never see
// a transfer at 0x56; the shifted captures are never published.
TEST_F( SfpCopper, EveryRealCopperSfpCaptureComesUp ) {
   auto rows = sffDbIndex(
      []( SffDbRow const & r ) { return ( r.form == "SFP" || r.form == "SFP28" ) && r.media == "Copper"; } );
   ASSERT_GE( rows.size(), 14u );
   for ( auto const & r : rows ) {
      SCOPED_TRACE( r.file );
      host_.reset();
      Vyr::LogSink::instance().clear();
      startWith( moduleImage( r.file ) );
      host().runFor( 8.0 );
      auto st = sstatus();
      ASSERT_TRUE( st );
      EXPECT_EQ( state(), SfpCtrlState::monitoring );
      bool const shifted = r.file.rfind( "15-", 0 ) == 0 || r.file.rfind( "19-", 0 ) == 0;
      if ( shifted ) {
         EXPECT_NE( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
         EXPECT_EQ( logs( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 1u );
         EXPECT_TRUE( phyOps().empty() );
         continue;
      }
      EXPECT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      EXPECT_EQ( st->vendorInfo().vendorName, r.vendor );
      EXPECT_EQ( st->vendorInfo().vendorPn, r.model );
      EXPECT_EQ( st->vendorInfo().vendorSn, r.serial );
      EXPECT_FALSE( rt()->txDisable() );
      if ( r.moduleType == "1GBASE-T" ) {
         EXPECT_EQ( st->mediaType(), "1000BASE-T" );
         EXPECT_EQ( st->sfpPhyProgrammingModel(), Xcvr::XcvrBaseTProgrammingModel::programmingModel1 );
         EXPECT_EQ( st->sfpPhyProgramState(), 3 );
         ASSERT_TRUE( module() );
         EXPECT_EQ( module()->mode(), 3 );
      } else {
         EXPECT_EQ( st->sfpPhyProgrammingModel(), Xcvr::XcvrBaseTProgrammingModel::none );
         EXPECT_EQ( st->sfpPhyProgramState(), 0 );
         EXPECT_TRUE( phyOps().empty() );
         EXPECT_FALSE( sfp()->sfpPhyOpReactorSm() );
      }
   }
}

} // namespace
