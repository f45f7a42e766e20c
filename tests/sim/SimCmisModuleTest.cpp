/*
 * Checks a simulated CMIS module from the host's side: the tests set its inputs, read and write
 * its registers, and compare what it answers. The tests of behaviour over time share a fixture
 * with a virtual clock, and a module changes with time only as a test runs that loop. Most of them
 * build a module from cmisImage's synthetic memory, run the loop through boot, then alternate
 * between an input and a run to the next deadline. Others load image files and check identity,
 * checksums and advertised durations. A page selection stays on the module between calls, and
 * reading a flag byte clears it, so the order of reads matters throughout.
 */
#include "sim/CmisModule.h"
#include "sim/ModuleFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

namespace Sim {
// GoogleTest finds these by argument-dependent lookup, so they have to stand in the namespace that
// encloses CmisModule. With them a failed comparison prints the state's name instead of a bare
// number.
void PrintTo( CmisModule::ModuleState s, std::ostream * os ) { *os << CmisModule::name( s ); }
void PrintTo( CmisModule::Phase p, std::ostream * os ) { *os << CmisModule::name( p ); }
} // namespace Sim

namespace {

using Sim::CmisModule;
using State = CmisModule::ModuleState;
using Phase = CmisModule::Phase;

std::string const dbDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sff-db/";
std::string const ourDir = std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/";

constexpr std::uint8_t dev = Sim::PagedModule::deviceA0;

// A paged CMIS image with the given revision and controls; page 01h byte 167
// advertises ModulePwrUp code 6 (at most 1 s) and ModulePwrDn code 4 (at
// most 100 ms). Upper bytes tell their page.
Sim::ModuleImage cmisImage( std::uint8_t id = 0x18, std::uint8_t rev = 0x50, std::uint8_t gc = 0x40,
                            bool flat = false ) {
   // The id defaults to a QSFP-DD module of revision 5.0 whose byte 26 (gc) has 0x40 set, which
   // lets the low-power pin count. With gc 0x00 neither the pin nor software holds the module
   // down, so it powers up straight after boot.
   Sim::ModuleImage img( "cmis" );
   auto & lo = img.lowerMutable();
   lo[ 0 ] = id;
   lo[ 1 ] = rev;
   // Bit 7 marks flat memory: the module has no upper pages beyond 00h, which is why the loop
   // below then fills page 00h alone.
   lo[ 2 ] = flat ? 0x80 : 0x00;
   lo[ 3 ] = 0x50;  // upper nibble kept; the state bits are the model's
   lo[ 26 ] = gc;
   lo[ 40 ] = 0x77;
   for ( std::uint8_t p : { 0x00, 0x01, 0x02, 0x10, 0x11 } ) {
      if ( flat && p != 0 ) continue;
      // Offset 128 + i of page p holds p + i, so page 10h byte 130 reads 0x12. The largest value
      // is 0x11 + 127 = 0x90, so nothing wraps.
      auto & page = img.pageMutable( 0, p );
      for ( unsigned i = 0; i < 128; ++i ) page[ i ] = static_cast< std::uint8_t >( p + i );
   }
   // This has to follow the loop, which would overwrite it with the pattern. The upper nibble is
   // the power-down code, the lower one the power-up code.
   if ( !flat ) img.pageMutable( 0, 0x01 )[ 167 - 128 ] = 0x46;
   return img;
}

// An unanswered read gives nullopt, so a caller can tell a silent module from one that answers
// with 0.
std::optional< std::uint8_t > read1( CmisModule & m, std::uint8_t off ) {
   std::uint8_t b = 0;
   if ( !m.read( dev, off, &b, 1 ) ) return std::nullopt;
   return b;
}

// A missing acknowledge fails the test but does not stop it; the caller goes on with 0xee.
std::uint8_t readOk( CmisModule & m, std::uint8_t off ) {
   auto b = read1( m, off );
   EXPECT_TRUE( b ) << "no acknowledge reading byte " << int( off );
   return b.value_or( 0xee );
}

// True means acknowledged, not stored: a write to a read-only byte is acknowledged too and changes
// nothing.
bool write1( CmisModule & m, std::uint8_t off, std::uint8_t v ) { return m.write( dev, off, &v, 1 ); }

// The state the host reads in byte 3; nullopt when the module does not answer.
std::optional< State > hostState( CmisModule & m ) {
   auto b = read1( m, CmisModule::moduleStateByte );
   if ( !b ) return std::nullopt;
   // The state is in bits 3-1. For example 0x53 gives ( 0x53 >> 1 ) & 7 = 1, ModuleLowPwr; bit 0
   // is the interrupt and the upper nibble comes from the image.
   return static_cast< State >( ( *b >> 1 ) & 0x07 );
}

// Bank and page go out in one two-byte write, and the page stays selected afterwards. The checks
// are EXPECT because a fatal assertion needs a function returning void.
Pelin::Bytes readPage( CmisModule & m, std::uint8_t bank, std::uint8_t page ) {
   std::uint8_t sel[] = { bank, page };
   EXPECT_TRUE( m.write( dev, Sim::PagedModule::bankSelect, sel, 2 ) );
   Pelin::Bytes p( 128 );
   EXPECT_TRUE( m.read( dev, 128, p.data(), 128 ) );
   return p;
}

// Sum of page bytes [from, to] (offsets 128-255) mod 256.
std::uint8_t sum( Pelin::Bytes const & p, unsigned from, unsigned to ) {
   // Both bounds are module offsets, so from must be at least 128: a smaller one would wrap in the
   // unsigned index below. The sum is cut to its low eight bits only at the end.
   unsigned s = 0;
   for ( unsigned i = from; i <= to; ++i ) s += p[ i - 128 ];
   return static_cast< std::uint8_t >( s );
}

// GoogleTest makes a new fixture for each test, so no timer or elapsed time carries over from one
// test to another.
class SimCmis : public testing::Test {
 protected:
   // As a member it outlives the modules that are local to a test body, whose timers are armed on
   // it.
   Vyr::EventLoop loop;
   // Takes an absolute time, while runFor counts from now. It suits tests that check several
   // moments against one starting point.
   void runTo( Vyr::Seconds t ) { loop.runUntil( t ); }
   // Boots m (made at time now) to its first steady state.
   void boot() { loop.runFor( CmisModule::bootTime ); }
};

// ---------------------------------------------------------------- low-power request

TEST( SimCmisLowPower, WhichInputsRequestLowPower ) {
   // gc is byte 26 of the image and pin the level of the low-power input; expect is the answer
   // when both are taken together.
   struct Case {
      char const * what;
      std::uint8_t id, rev, gc;
      bool pin, expect;
   };
   // In byte 26, 0x10 is the software request and 0x40 lets the pin count. In the 5.0 rows the pin
   // works only with 0x40 set. In the 3.0 rows the form factor decides instead: 0x18 ignores the
   // pin even with 0x40, while 0x19 obeys it with byte 26 at 0.
   Case const cases[] = {
      { "5.0: pin counts when allowed", 0x18, 0x50, 0x40, true, true },
      { "5.0: pin released", 0x18, 0x50, 0x40, false, false },
      { "5.0: pin ignored when not allowed", 0x18, 0x50, 0x00, true, false },
      { "5.0: software request alone", 0x19, 0x50, 0x10, false, true },
      { "4.0: software request, pin not allowed", 0x18, 0x40, 0x10, true, true },
      { "3.0 QSFP-DD: pin ignored", 0x18, 0x30, 0x40, true, false },
      { "3.0 QSFP-DD: software request", 0x18, 0x30, 0x10, false, true },
      { "3.0 OSFP: pin counts", 0x19, 0x30, 0x00, true, true },
      { "3.0 QSFP+ CMIS: nothing", 0x1e, 0x30, 0x00, false, false },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      auto m = Vyr::make< CmisModule >( cmisImage( c.id, c.rev, c.gc ) );
      // No loop runs here: the answer must follow from the image and the pin alone, before any
      // boot.
      m->lowPowerIs( c.pin );
      EXPECT_EQ( m->lowPowerRequested(), c.expect );
   }
}

// ---------------------------------------------------------------- state machine

// The road of a module through reset, boot, power-up and power-down, with
// low power requested and released by the pin or by software.
TEST_F( SimCmis, StateMachineRoad ) {
   // Says which input the row uses to release and renew the request; the other one must not be
   // what holds the module.
   enum class By { pin, software };
   struct Case {
      char const * what;
      std::uint8_t id, rev, gc;
      By by;
   };
   // The rows pair each way of requesting low power with a revision and form factor that obeys it.
   // In both software rows the pin has no effect, so byte 26 alone decides.
   Case const cases[] = {
      { "CMIS 5 QSFP-DD, pin", 0x18, 0x50, 0x40, By::pin },
      { "CMIS 5 OSFP, software bit", 0x19, 0x50, 0x10, By::software },
      { "CMIS 3 OSFP, pin", 0x19, 0x30, 0x00, By::pin },
      { "CMIS 3 QSFP-DD, software bit", 0x18, 0x30, 0x10, By::software },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.what );
      auto m = Vyr::make< CmisModule >( cmisImage( c.id, c.rev, c.gc ) );
      // The software path reads byte 26 and changes one bit, so the other controls keep their
      // values. It needs a module that answers, so it can be used only after boot; the pin can be
      // set at any time.
      auto request = [ & ]( bool on ) {
         if ( c.by == By::pin ) {
            m->lowPowerIs( on );
         } else {
            std::uint8_t gc = readOk( *m, CmisModule::globalControlsByte );
            gc = on ? gc | CmisModule::lowPwrRequestSw : gc & ~CmisModule::lowPwrRequestSw;
            EXPECT_TRUE( write1( *m, CmisModule::globalControlsByte, gc ) );
         }
      };
      // As the agent does: reset and low power together, then release reset.
      // The software cases' images request low power from power-on.
      m->resetIs( true );
      // The pin has to be set before reset is released, or the pin rows would power up as soon as
      // boot ends.
      m->lowPowerIs( true );
      // Far longer than a boot would need, so a module still held afterwards shows that boot time
      // does not count while reset is asserted.
      loop.runFor( 5.0 );
      EXPECT_EQ( m->phase(), Phase::held );
      EXPECT_EQ( hostState( *m ), std::nullopt );
      EXPECT_FALSE( write1( *m, 127, 0 ) );

      m->resetIs( false );
      // Boot deadlines are counted from the release, so the two checks below bracket it: silent at
      // 99 % of the boot time, answering at exactly 100 %.
      Vyr::Seconds const released = loop.now();
      runTo( released + CmisModule::bootTime * 0.99 );
      EXPECT_EQ( hostState( *m ), std::nullopt ) << "answers while booting";
      runTo( released + CmisModule::bootTime );
      EXPECT_EQ( hostState( *m ), State::lowPwr );
      // Ten seconds is ten times the advertised power-up time, so a power-up started by mistake
      // would have shown.
      loop.runFor( 10.0 );
      EXPECT_EQ( hostState( *m ), State::lowPwr ) << "leaves low power on its own";

      // The pin is still asserted from the reset sequence. Letting it go first proves that the
      // software bit alone is enough to hold low power.
      if ( c.by == By::software ) {
         m->lowPowerIs( false );
         EXPECT_EQ( hostState( *m ), State::lowPwr ) << "the software request holds it";
      }
      request( false );
      Vyr::Seconds const up = loop.now();
      // The loop has not run since the request was released, so the change to ModulePwrUp must
      // happen within the call itself.
      EXPECT_EQ( hostState( *m ), State::pwrUp );
      EXPECT_DOUBLE_EQ( m->advertisedPowerUpTime(), 1.0 );
      // powerUpTime is what the model really takes and advertisedPowerUpTime the limit the host is
      // told. The module must still be on its way just before the first and be ready by the
      // second.
      runTo( up + m->powerUpTime() * 0.99 );
      EXPECT_EQ( hostState( *m ), State::pwrUp );
      runTo( up + m->advertisedPowerUpTime() );
      EXPECT_EQ( hostState( *m ), State::ready );

      request( true );
      Vyr::Seconds const down = loop.now();
      EXPECT_EQ( hostState( *m ), State::pwrDn );
      // The host may rely only on the advertised duration, so that is the deadline checked here.
      runTo( down + m->advertisedPowerDownTime() );
      EXPECT_EQ( hostState( *m ), State::lowPwr );
      loop.runFor( 10.0 );
      EXPECT_EQ( hostState( *m ), State::lowPwr );
   }
}

// Reversals are not symmetric: a request cuts a power-up short, but a release has to wait until a
// running power-down has finished.
TEST_F( SimCmis, RequestsMidTransition ) {
   auto m = Vyr::make< CmisModule >( cmisImage() );
   m->lowPowerIs( true );
   boot();
   ASSERT_EQ( m->moduleState(), State::lowPwr );

   // A request during ModulePwrUp turns it round at once.
   m->lowPowerIs( false );
   // Well inside the power-up, which the image advertises as at most 1 s.
   loop.runFor( 0.1 );
   EXPECT_EQ( m->moduleState(), State::pwrUp );
   m->lowPowerIs( true );
   EXPECT_EQ( m->moduleState(), State::pwrDn );
   loop.runFor( m->advertisedPowerDownTime() );
   EXPECT_EQ( m->moduleState(), State::lowPwr );
   // Long enough for the first power-up's timer to have fired if the reversal had left it armed.
   loop.runFor( 5.0 );
   EXPECT_EQ( m->moduleState(), State::lowPwr ) << "the cancelled power-up came back";

   // A release during ModulePwrDn: it powers down fully, then up again.
   m->lowPowerIs( false );
   loop.runFor( m->advertisedPowerUpTime() );
   ASSERT_EQ( m->moduleState(), State::ready );
   // Both calls come without the loop running between them, so the release meets a power-down that
   // has only just begun.
   m->lowPowerIs( true );
   m->lowPowerIs( false );
   EXPECT_EQ( m->moduleState(), State::pwrDn );
   // The model's own duration is used, not the advertised limit, because the second power-up
   // starts at this moment and is timed from here.
   loop.runFor( m->powerDownTime() );
   EXPECT_EQ( m->moduleState(), State::pwrUp );
   loop.runFor( m->advertisedPowerUpTime() );
   EXPECT_EQ( m->moduleState(), State::ready );
}

TEST_F( SimCmis, ResetCancelsTransitionsAndRestoresControls ) {
   // With byte 26 at 0 nothing requests low power, so the module is already powering up when boot
   // ends.
   auto m = Vyr::make< CmisModule >( cmisImage( 0x18, 0x50, 0x00 ) );
   boot();
   loop.runFor( 0.1 );
   ASSERT_EQ( m->moduleState(), State::pwrUp );
   // 0x50 is the software request 0x10 together with 0x40, and byte 31 masks flags. Every value
   // that the reset must take back is first made to differ from the image.
   std::uint8_t controls[] = { 0x50, 0, 0, 0, 0, 0xff };  // bytes 26-31
   ASSERT_TRUE( m->write( dev, 26, controls, sizeof controls ) );
   std::uint8_t sel[] = { 0, 0x10 };
   ASSERT_TRUE( m->write( dev, 126, sel, 2 ) );
   // The image has 0x12 here; the check after the reset looks for that value again.
   ASSERT_TRUE( write1( *m, 130, 0x0f ) );
   // The request in byte 26 has turned the power-up round, so the reset below strikes while a
   // transition timer is armed.
   ASSERT_EQ( m->moduleState(), State::pwrDn );

   m->resetIs( true );
   loop.runFor( 5.0 );  // well past where the power-down would have ended
   EXPECT_EQ( m->phase(), Phase::held );
   m->resetIs( false );
   loop.runFor( CmisModule::bootTime );
   EXPECT_EQ( m->moduleState(), State::pwrUp ) << "back to the image's controls: no request";
   EXPECT_EQ( readOk( *m, 26 ), 0x00 );
   EXPECT_EQ( readOk( *m, 31 ), 0x00 );
   EXPECT_EQ( m->selected( dev ), ( Sim::PagedModule::PageRef{ 0, 0 } ) );
   // Index 2 of the page is offset 130, so this is the byte overwritten above, back at 0x12.
   EXPECT_EQ( readPage( *m, 0, 0x10 )[ 2 ], 0x10 + 2 );

   // Software reset: the write is acknowledged, then the module reboots.
   loop.runFor( 1.0 );
   ASSERT_EQ( m->moduleState(), State::ready );
   // The low-power bit is written along with the reset bit to show that it is lost: the controls
   // come back from the image, where byte 26 is 0.
   EXPECT_TRUE( write1( *m, 26, CmisModule::softwareReset | CmisModule::lowPwrRequestSw ) );
   // Gives the loop a turn without letting virtual time pass, so the reboot may come after the
   // acknowledged write and still be seen at its start.
   loop.runPending();
   EXPECT_EQ( m->phase(), Phase::booting );
   EXPECT_EQ( hostState( *m ), std::nullopt );
   loop.runFor( CmisModule::bootTime );
   EXPECT_EQ( m->phase(), Phase::running );
   EXPECT_EQ( readOk( *m, 26 ), 0x00 ) << "the reset bit clears itself and the controls return";
}

TEST_F( SimCmis, NoTimerOutlivesTheModule ) {
   // The baseline makes the test independent of timers that the loop may hold for other reasons.
   std::size_t const before = loop.timersArmed();
   {
      auto m = Vyr::make< CmisModule >( cmisImage( 0x18, 0x50, 0x00 ) );
      boot();
      ASSERT_EQ( m->moduleState(), State::pwrUp );
      // Without an armed timer at this point the comparison after the block would prove nothing.
      ASSERT_GT( loop.timersArmed(), before );
   }
   // The module was destroyed at the end of the block, so its destruction must have disarmed what
   // it armed.
   EXPECT_EQ( loop.timersArmed(), before );
   loop.runFor( 10.0 );  // nothing fires into freed memory (ASan would tell)
}

TEST_F( SimCmis, FaultHoldsUntilReset ) {
   auto m = Vyr::make< CmisModule >( cmisImage( 0x18, 0x50, 0x00 ) );
   boot();
   m->enterFault();
   loop.runFor( 5.0 );
   EXPECT_EQ( hostState( *m ), State::fault );
   // The pulse has no length in virtual time; asserting and releasing is enough to leave the
   // fault.
   m->resetIs( true );
   m->resetIs( false );
   // Boot plus the 1 s of advertised power-up, which is the time a healthy module needs to become
   // ready.
   loop.runFor( CmisModule::bootTime + 1.0 );
   EXPECT_EQ( hostState( *m ), State::ready );
}

// The cause goes to byte 41 where the revision has it (5.0 on) and a reset
// takes it back; a lasting fault returns after every reset, until healed.
TEST_F( SimCmis, FaultCauseAndLastingFault ) {
   constexpr std::uint8_t causeByte = CmisModule::moduleFaultCauseByte;
   for ( std::uint8_t rev : { 0x50, 0x40 } ) {
      SCOPED_TRACE( int( rev ) );
      auto m = Vyr::make< CmisModule >( cmisImage( 0x18, rev, 0x00 ) );
      boot();
      m->enterFault( 2 );
      EXPECT_EQ( hostState( *m ), State::fault );
      // The image leaves byte 41 at 0, so revision 4.0 keeps reading 0 although it is in the fault
      // state as well.
      EXPECT_EQ( readOk( *m, causeByte ), rev >= 0x50 ? 2 : 0 );
      m->resetIs( true );
      m->resetIs( false );
      loop.runFor( CmisModule::bootTime + 1.0 );
      EXPECT_EQ( hostState( *m ), State::ready );
      EXPECT_EQ( readOk( *m, causeByte ), 0 ) << "the reset takes the cause back";

      // Unlike enterFault, this stays set across resets; a reset only restarts the module into the
      // same fault.
      m->lastingFaultIs( 3 );
      EXPECT_EQ( hostState( *m ), State::fault ) << "a running module enters it at once";
      // The second round shows that the first reset did not use the fault up.
      for ( int i = 0; i < 2; ++i ) {
         m->resetIs( true );
         m->resetIs( false );
         loop.runFor( CmisModule::bootTime + 1.0 );
         EXPECT_EQ( hostState( *m ), State::fault ) << "after reset " << i;
         EXPECT_EQ( readOk( *m, causeByte ), rev >= 0x50 ? 3 : 0 );
      }
      // Healing does not end the fault that the module is in; it only keeps the next boot from
      // entering it again.
      m->lastingFaultIs( std::nullopt );
      EXPECT_EQ( hostState( *m ), State::fault ) << "healed from the next reset on";
      m->resetIs( true );
      m->resetIs( false );
      loop.runFor( CmisModule::bootTime + 1.0 );
      EXPECT_EQ( hostState( *m ), State::ready );
   }
}

// ---------------------------------------------------------------- flags

TEST_F( SimCmis, ModuleStateChangedLatchesAndClearsOnRead ) {
   // The low-power request makes the first steady state ModuleLowPwr, which leaves a later
   // ModuleReady to raise the flag a second time.
   auto m = Vyr::make< CmisModule >( cmisImage() );
   m->lowPowerIs( true );
   boot();
   // Entering ModuleLowPwr after boot raises it.
   EXPECT_TRUE( m->interrupt() );
   // The bit is inverted: 0 while the interrupt is asserted, 1 when it is not.
   EXPECT_EQ( readOk( *m, 3 ) & 0x01, 0 ) << "byte 3 bit 0 shows the interrupt asserted";
   std::uint8_t flags[ 4 ];
   ASSERT_TRUE( m->read( dev, 8, flags, 4 ) );
   // Checked in the buffer, since the read that fetched the flag has already cleared it in the
   // module.
   EXPECT_EQ( flags[ 0 ], CmisModule::moduleStateChangedBit );
   EXPECT_EQ( readOk( *m, 8 ), 0 );
   EXPECT_FALSE( m->interrupt() );
   // 0x50 is the image's upper nibble, 1 << 1 the state ModuleLowPwr, and 0x01 the interrupt no
   // longer asserted: 0x53 in all.
   EXPECT_EQ( readOk( *m, 3 ), 0x50 | ( 1 << 1 ) | 0x01 );

   // The transient ModulePwrUp does not raise it, ModuleReady does.
   m->lowPowerIs( false );
   EXPECT_EQ( readOk( *m, 8 ), 0 );
   loop.runFor( m->advertisedPowerUpTime() );
   EXPECT_TRUE( m->interrupt() );
   // Masked: latched all the same, but no interrupt.
   EXPECT_TRUE( write1( *m, 31, 0x01 ) );
   // The mask arrives after the flag was latched, so it must withdraw an interrupt that is already
   // asserted and leave the flag to be read.
   EXPECT_FALSE( m->interrupt() );
   EXPECT_EQ( readOk( *m, 8 ), CmisModule::moduleStateChangedBit );
   EXPECT_EQ( readOk( *m, 8 ), 0 );
}

// ---------------------------------------------------------------- memory

TEST_F( SimCmis, OnlyTheControlsAreWritable ) {
   auto m = Vyr::make< CmisModule >( cmisImage( 0x18, 0x50, 0x00 ) );
   boot();
   struct Case {
      std::uint8_t bank, page, offset;
      bool writable;
   };
   // The rows probe both sides of the limits: 25 against 26, 26 against 27, and 36 against 37. For
   // offsets below 128 the page plays no part. All rows share one module, and no row writes a byte
   // that another one checks.
   Case const cases[] = {
      { 0, 0, 0, false },     { 0, 0, 2, false },     { 0, 0, 25, false },
      { 0, 0, 26, true },     { 0, 0, 27, false },    { 0, 0, 31, true },
      { 0, 0, 36, true },     { 0, 0, 37, false },    { 0, 0, 40, false },
      { 0, 0, 125, false },   { 0, 0x00, 130, false }, { 0, 0x01, 167, false },
      { 0, 0x02, 255, false }, { 0, 0x10, 128, true }, { 0, 0x10, 255, true },
      { 0, 0x11, 128, false }, { 0, 0x10, 232, true },
      { 1, 0x10, 130, false },  // a bank the module lacks
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( testing::Message() << "bank " << int( c.bank ) << " page " << int( c.page )
                                       << " byte " << int( c.offset ) );
      std::uint8_t sel[] = { c.bank, c.page };
      ASSERT_TRUE( m->write( dev, 126, sel, 2 ) );
      // Read through the same selection as the write, so for the bank that is lacking it records
      // whatever the module answers there.
      std::uint8_t const before = readOk( *m, c.offset );
      // It must also differ from what the read-only bytes hold, or an accepted write would go
      // unnoticed: page 11h byte 128 is 0x11 and page 01h byte 167 is 0x46.
      std::uint8_t const value = 0x22;  // no reset, no low-power request in byte 26
      EXPECT_TRUE( write1( *m, c.offset, value ) ) << "writes are acknowledged either way";
      EXPECT_EQ( readOk( *m, c.offset ), c.writable ? value : before );
   }
}

// ---------------------------------------------------------------- images

// The checksums a CMIS module carries, over what the host reads.
void expectChecksums( CmisModule & m, bool flat ) {
   auto p0 = readPage( m, 0, 0x00 );
   EXPECT_EQ( p0[ 222 - 128 ], sum( p0, 128, 221 ) ) << "page 00h";
   // A flat module has no pages 01h and 02h of its own to verify.
   if ( flat ) return;
   auto p1 = readPage( m, 0, 0x01 );
   // The sum starts at 130: bytes 128 and 129 are outside this checksum.
   EXPECT_EQ( p1[ 255 - 128 ], sum( p1, 130, 254 ) ) << "page 01h";
   auto p2 = readPage( m, 0, 0x02 );
   EXPECT_EQ( p2[ 255 - 128 ], sum( p2, 128, 254 ) ) << "page 02h";
}

TEST_F( SimCmis, RealCapturesComeUpWithDefaultedPages ) {
   struct Case {
      char const * file;
      bool flat;
      char const * vendor;
   };
   Case const cases[] = {
      { "53-amphenol-ndyyyf-0001.hex", true, "Amphenol" },
      { "54-innolight-t-dp4cnh-n00.hex", false, "INNOLIGHT" },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.file );
      std::string err;
      auto img = Sim::ModuleImage::load( dbDir + c.file, &err );
      ASSERT_TRUE( img ) << err;
      // The capture must lack page 01h, or the checks below would test its data and not the
      // defaults.
      ASSERT_EQ( img->page( 0, 0x01 ), nullptr );
      auto mod = Sim::ModuleFactory::makeModule( *img );
      auto m = Vyr::ptrCast< CmisModule >( mod );
      // The cast gives null if the factory chose another model for the image.
      ASSERT_TRUE( m );
      EXPECT_EQ( m->flatMemory(), c.flat );
      boot();
      loop.runFor( 1.0 );
      // Both leave byte 26 at 0 and are CMIS 3.0 QSFP-DD: up on their own.
      EXPECT_EQ( hostState( *m ), State::ready );
      // False is passed for the flat capture as well, so that pages 01h and 02h are checked too.
      // They are all zero, and a sum of zeros matches a checksum byte of 0.
      expectChecksums( *m, false );  // the defaulted pages verify too
      // Pages 10h and 11h carry the data-path defaults (SimCmisDataPathTest).
      for ( std::uint8_t page : { 0x01, 0x02 } ) {
         auto p = readPage( *m, 0, page );
         EXPECT_EQ( p, Pelin::Bytes( 128, 0 ) ) << "page " << int( page );
      }
      auto p0 = readPage( *m, 0, 0 );
      // The vendor name is at bytes 129-144. Searching at position 0 only makes this a prefix
      // test, which ignores the padding behind the name.
      EXPECT_EQ( std::string( p0.begin() + 1, p0.begin() + 17 ).rfind( c.vendor, 0 ), 0u );
   }
}

TEST_F( SimCmis, OurImagesLoadWithValidChecksums ) {
   struct Case {
      char const * file;
      std::uint8_t id;
      bool flat;
      std::uint8_t hostLanes;  // of the first application
      Vyr::Seconds powerUp;
      // A CMIS 3.0 QSFP-DD module follows the software request alone.
      bool pinIgnored = false;
   };
   // powerUp is the advertised limit and is checked exactly. For the flat image it is the model's
   // constant, as that image has no page 01h to advertise a duration.
   Case const cases[] = {
      { "qsfpdd-400g-dr4.hex", 0x18, false, 8, 1.0 },
      { "osfp-800g-2xdr4.hex", 0x19, false, 4, 5.0 },
      { "qsfpdd-400g-cr8-2m.hex", 0x18, true, 8, CmisModule::flatMemoryTransitionTime },
      { "400zr-coherent.hex", 0x18, false, 8, 10.0 },
      { "osfp-pols-amplifier.hex", 0x19, false, 1, 1.0 },
      { "qsfpdd-pols-amplifier-cmis3.hex", 0x18, false, 1, 1.0, true },
      { "sfpdd-100g-dr.hex", 0x1a, false, 2, 1.0 },
   };
   // Every CMIS image of ours has its case (the QSFP ones are the SFF-8636
   // decoder's).
   std::size_t files = 0;
   // The iterator does not enter subdirectories, so the captures in sff-db are not counted. An
   // image that fails to load is not counted either and leaves the total short.
   for ( auto const & e : std::filesystem::directory_iterator( ourDir ) ) {
      if ( e.path().extension() != ".hex" ) continue;
      std::string err;
      auto img = Sim::ModuleImage::load( e.path().string(), &err );
      if ( img && CmisModule::isCmisIdentifier( img->byte( 0 ) ) ) ++files;
   }
   EXPECT_EQ( files, std::size( cases ) ) << "a CMIS image in " << ourDir << " has no case here";
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.file );
      std::string err;
      auto img = Sim::ModuleImage::load( ourDir + c.file, &err );
      ASSERT_TRUE( img ) << err;
      EXPECT_EQ( img->byte( 0 ), c.id );
      EXPECT_EQ( img->byte( 128 ), c.id );
      // Byte 88 is the third byte of the first application descriptor, and its upper nibble is the
      // host lane count: 0x84 would mean 8 host lanes.
      EXPECT_EQ( img->byte( 86 + 2 ) >> 4, c.hostLanes );
      if ( !c.flat ) {
         // The model would supply defaults for absent pages, so their presence is checked on the
         // image itself.
         for ( std::uint8_t page : { 0x01, 0x02, 0x10, 0x11 } ) {
            EXPECT_NE( img->page( 0, page ), nullptr ) << "page " << int( page );
         }
      }
      auto m = Vyr::ptrCast< CmisModule >( Sim::ModuleFactory::makeModule( *img ) );
      ASSERT_TRUE( m );
      EXPECT_EQ( m->flatMemory(), c.flat );
      EXPECT_DOUBLE_EQ( m->advertisedPowerUpTime(), c.powerUp );
      m->lowPowerIs( true );
      boot();
      // A module that ignores the pin is already powering up here. It still has the whole
      // advertised time ahead of it in the run below.
      if ( !c.pinIgnored ) {
         EXPECT_EQ( hostState( *m ), State::lowPwr ) << "the pin holds it: LowPwrAllowRequestHW";
      }
      m->lowPowerIs( false );
      loop.runFor( c.powerUp );
      EXPECT_EQ( hostState( *m ), State::ready );
      expectChecksums( *m, c.flat );
   }
}

TEST( SimCmisFactory, ChoosesTheModelByIdentifier ) {
   struct Case {
      std::uint8_t id;
      bool cmis;
   };
   // The accepted identifiers are not one range: 0x1c is refused although 0x1b and 0x1e are taken.
   Case const cases[] = {
      { 0x18, true },  { 0x19, true },  { 0x1a, true },  { 0x1b, true }, { 0x1e, true },
      { 0x03, false }, { 0x0d, false }, { 0x11, false }, { 0x00, false }, { 0x1c, false },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( testing::Message() << "identifier " << int( c.id ) );
      Sim::ModuleImage img( "id" );
      img.lowerMutable()[ 0 ] = c.id;
      auto m = Sim::ModuleFactory::makeModule( img );
      ASSERT_TRUE( m );
      EXPECT_EQ( Vyr::ptrCast< CmisModule >( m ) != nullptr, c.cmis );
      // Holds for each identifier, unknown ones included: the factory falls back on a paged module
      // and does not return null.
      EXPECT_TRUE( Vyr::ptrCast< Sim::PagedModule >( m ) );
   }
}

// ---------------------------------------------------------------- faults

TEST_F( SimCmis, SlowTransitionsOverrunTheAdvertisedDuration ) {
   auto m = Vyr::make< CmisModule >( cmisImage() );
   m->lowPowerIs( true );
   boot();
   m->slowTransitions( 3.0 );
   m->lowPowerIs( false );
   Vyr::Seconds const up = loop.now();
   // With factor 3 the advertised 1 s becomes 3 s, so the module must still be powering up at 2.9
   // s and be ready at 3.0 s.
   runTo( up + 2.9 * m->advertisedPowerUpTime() );
   EXPECT_EQ( m->moduleState(), State::pwrUp ) << "still powering up well past the 1 s advertised";
   runTo( up + 3.0 * m->advertisedPowerUpTime() );
   EXPECT_EQ( m->moduleState(), State::ready );

   m->slowTransitions( std::nan( "" ) );  // nonsense returns to normal
   // A factor of 0 stands for normal speed, so the power-down below has to keep to its advertised
   // time again.
   EXPECT_EQ( m->slowFactor(), 0 );
   m->lowPowerIs( true );
   loop.runFor( m->advertisedPowerDownTime() );
   EXPECT_EQ( m->moduleState(), State::lowPwr );
}

} // namespace

// ---------------------------------------------------------------- monitoring

namespace {

// Reads a single byte where readPage would read all 128: a whole-page read would also clear the
// page's other latched flags.
std::uint8_t readUpper( CmisModule & m, std::uint8_t page, std::uint8_t off ) {
   std::uint8_t sel[] = { 0, page };
   EXPECT_TRUE( m.write( dev, Sim::PagedModule::bankSelect, sel, 2 ) );
   return readOk( m, off );
}

// The image has nonzero bytes all over page 11h (0x11 to 0x90), so the clear flags and the 0xff
// status show that the model supplies these bytes itself.
TEST_F( SimCmis, LaneFlagsLatchClearOnReadAndComeBackWhileTheConditionHolds ) {
   auto m = Vyr::make< CmisModule >( cmisImage() );
   boot();
   // Nothing raised: the flags read clear, the output status valid.
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneRxLosByte ), 0x00 );
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::rxOutputStatusByte ), 0xff );
   m->raiseLaneFlag( CmisModule::laneTxFaultByte, 0x10 );
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneTxFaultByte ), 0x10 );
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneTxFaultByte ), 0x00 ) << "latched: one read";
   // A raised flag is latched once, but a condition latches it again after each read for as long
   // as it holds.
   m->laneConditionIs( CmisModule::laneRxLosByte, 0x03 );
   for ( int i = 0; i < 3; ++i ) EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneRxLosByte ), 0x03 );
   // One bit for each lane: the two lanes without signal (0x03) lose their valid output, and 0xff
   // without 0x03 is 0xfc.
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::rxOutputStatusByte ), 0xfc );
   m->laneConditionIs( CmisModule::laneRxLosByte, 0 );
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneRxLosByte ), 0x03 ) << "still latched once";
   EXPECT_EQ( readUpper( *m, 0x11, CmisModule::laneRxLosByte ), 0x00 );
}

TEST_F( SimCmis, MovingMonitorsFollowTheVirtualTimeAroundTheImageValues ) {
   auto m = Vyr::make< CmisModule >( cmisImage() );
   m->monitorsMoveIs( true );
   boot();
   auto temp = [ & ] {
      // Signed, high byte first, in steps of 1/256 degree: 0x28 0x00 is 10240 / 256 = 40.0.
      std::uint8_t b[ 2 ];
      EXPECT_TRUE( m->read( dev, 14, b, 2 ) );
      return static_cast< std::int16_t >( b[ 0 ] << 8 | b[ 1 ] ) / 256.0;
   };
   double const first = temp();
   runTo( 150 );
   double const later = temp();
   EXPECT_NE( first, later );
   // The image leaves bytes 14 and 15 at 0, so the readings move about the model's default of 40
   // degrees by about two at most.
   EXPECT_NEAR( later, 40.0, 2.01 ) << "around the default where the image has none";
}

TEST_F( SimCmis, VdmFreezeIsConfirmedAfterTheLatencyAndUnfreezeLikewise ) {
   auto img = cmisImage();
   // cmisImage makes no page 2Fh, so it is added here, zeroed so that the freeze request and
   // status bits start clear.
   img.pageMutable( 0, 0x2F ).fill( 0 );
   auto m = Vyr::make< CmisModule >( img );
   m->vdmFreezeLatencyIs( 0.02 );
   boot();
   std::uint8_t sel[] = { 0, 0x2F };
   ASSERT_TRUE( m->write( dev, Sim::PagedModule::bankSelect, sel, 2 ) );
   ASSERT_TRUE( write1( *m, CmisModule::vdmFreezeControlByte, 0x80 ) );
   // The freeze takes hold with the write; only its confirmation in the status byte waits for the
   // latency.
   EXPECT_TRUE( m->vdmFrozen() );
   EXPECT_EQ( readOk( *m, CmisModule::vdmFreezeStatusByte ) & 0xC0, 0x00 ) << "not confirmed yet";
   // Past the latency of 0.02 s set above. Page 2Fh stays selected throughout, so the single-byte
   // reads and writes need no new selection.
   loop.runFor( 0.03 );
   EXPECT_EQ( readOk( *m, CmisModule::vdmFreezeStatusByte ) & 0xC0, 0x80 );
   ASSERT_TRUE( write1( *m, CmisModule::vdmFreezeControlByte, 0x00 ) );
   EXPECT_FALSE( m->vdmFrozen() );
   loop.runFor( 0.03 );
   // Bit 7 confirms a freeze and bit 6 an unfreeze; the new confirmation replaces the old one.
   EXPECT_EQ( readOk( *m, CmisModule::vdmFreezeStatusByte ) & 0xC0, 0x40 );
   EXPECT_EQ( m->vdmFreezeRequests(), 1u );
   EXPECT_EQ( m->vdmUnfreezeRequests(), 1u );
   // A module that never confirms.
   m->vdmFreezeStuckIs( true );
   ASSERT_TRUE( write1( *m, CmisModule::vdmFreezeControlByte, 0x80 ) );
   // Fifty times the configured latency, so a confirmation that was merely late would have
   // arrived.
   loop.runFor( 1 );
   // Bit 6 is expected clear as well: the new request withdraws the earlier confirmation of the
   // unfreeze.
   EXPECT_EQ( readOk( *m, CmisModule::vdmFreezeStatusByte ) & 0xC0, 0x00 );
}

} // namespace
