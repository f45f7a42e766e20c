// The copper SFP PHY operations of programming model 3 on a simulated
// register-access module, in virtual time: the mailbox and direct wire
// formats, the mailbox's polling budget and errors, the read's decoding, the
// program's register values, the soft and pin resets and their timing, one
// callback per operation (also when cancelled, and none once let go), and
// the calls from outside that are refused instead of stopping the agent.
#include "Vantrel/phy/SfpOpReactorSm.h"
#include "Xcvr/Cmis.h"
#include "sim/ModuleFactory.h"
#include "sim/SfpBaseTModule.h"
#include "sim/SlotAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace Moduvar;
using Result = SfpOpStatus::Result;
using Cause = SfpPhyOpTypes::FailureCause;
using Model = Xcvr::XcvrBaseTProgrammingModel;
using PhyState = Xcvr::XcvrBaseTProgramState;
using Log = Sim::SmbusAccelerator::LogEntry;
using Sim::SfpBaseTModule;

struct Outcome {
   char const * op;
   Result result;
   Cause cause;
   PhyState state;
   double at;
};

class Recorder : public SfpOpReactorCallback {
 public:
   void resetOpDone( Result r, Cause c ) override { seen.push_back( { "reset", r, c, {}, now() } ); then(); }
   void readOpDone( Result r, Cause c, PhyState s ) override { seen.push_back( { "read", r, c, s, now() } ); then(); }
   void programOpDone( Result r, Cause c ) override { seen.push_back( { "program", r, c, {}, now() } ); then(); }
   static double now() { return Vyr::System::currentTime(); }
   void then() {
      if ( next ) next();
   }
   std::vector< Outcome > seen;
   std::function< void() > next;
};

// A 16-bit value as the direct address carries it: low byte first.
std::uint16_t wireWord( Log const & e ) {
   return e.data.size() == 2 ? static_cast< std::uint16_t >( e.data[ 0 ] | ( e.data[ 1 ] << 8 ) ) : 0;
}

class SfpPhyOp : public ::testing::Test {
 protected:
   void SetUp() override {
      saved_ = Vyr::activityManager().clock;
      Vyr::activityManager().clock = clock_;
      transportIs( true );
      std::string err;
      auto img = Sim::ModuleImage::load( std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/sfp-10gbase-t-mra.hex",
                                         &err );
      ASSERT_TRUE( img ) << err;
      module = Vyr::ptrCast< SfpBaseTModule >( Sim::ModuleFactory::makeModule( *img, Sim::ModuleFactory::Cage::sfp ) );
      ASSERT_TRUE( module );
      ASSERT_EQ( module->phyKind(), SfpBaseTModule::PhyKind::mra );
      access->moduleIs( module );
      desc->ubokIs( access );
      loop.runFor( SfpBaseTModule::mmdBootTime );
      accel->clearLog();
   }
   void TearDown() override {
      reactor = nullptr;
      loop.runPending();
      Xcvr::toggleStateIs( "Sfp10GtMraAddr25", true );
      toggleSfp10GtMraAddr25Forget();
      Vyr::activityManager().clock = saved_;
   }
   // Direct (on) or mailbox (off) for the machines made from now on.
   void transportIs( bool direct ) {
      Xcvr::toggleStateIs( "Sfp10GtMraAddr25", direct );
      toggleSfp10GtMraAddr25Forget();
   }
   Vyr::Ptr< SfpOpReactorSm > make( Model m = Model::programmingModel3, double ready = 5.5 ) {
      reactor = SfpOpReactorSm::SfpOpReactorSmIs( "Ethernet1", cb, m, desc, rt, ready );
      return reactor;
   }
   std::vector< Log > bus( std::uint8_t device ) {
      std::vector< Log > out;
      for ( auto const & e : accel->log() ) {
         if ( e.device == device ) out.push_back( e );
      }
      return out;
   }
   // (MMD, register, value) of each direct register write, decoded from the
   // address and data phases on the bus.
   std::vector< std::tuple< unsigned, unsigned, unsigned > > directWrites() {
      std::vector< std::tuple< unsigned, unsigned, unsigned > > out;
      std::map< unsigned, unsigned > addr;
      for ( auto const & e : bus( 0x25 ) ) {
         if ( !e.write || !e.ok ) continue;
         unsigned const mmd = e.offset & 0x1f;
         if ( ( e.offset >> 5 ) == 0 ) addr[ mmd ] = wireWord( e );
         else if ( ( e.offset >> 5 ) == 1 ) out.emplace_back( mmd, addr[ mmd ], wireWord( e ) );
      }
      return out;
   }
   // A queue with its transport on this slot's bus, for the wire tests.
   struct Run {
      Vyr::Ptr< SfpMraUbok > q;
      SfpMraTransport t;
   };
   Run transport( bool timed = false, double timeout = 0 ) {
      Run r;
      r.q = SfpMraUbok::SfpMraUbokIs();
      r.t = sfpMraTransportIs( "Ethernet1", r.q, access->newRequest(), timed, timeout );
      return r;
   }
   void open( Run & r ) {
      r.q->stateIs( SfpMraUbok::State::cancelled );
      r.q->stateIs( SfpMraUbok::State::opened );
   }

   Vyr::EventLoop loop;
   Vyr::Ptr< Vyr::Clock > clock_ = Vyr::make< Vyr::Clock >( "clock" );
   Vyr::Ptr< Vyr::Clock > saved_;
   Vyr::Ptr< Sim::SmbusAccelerator > accel = Vyr::make< Sim::SmbusAccelerator >();
   Vyr::Ptr< Sim::SlotAccess > access = Vyr::make< Sim::SlotAccess >( "Ethernet1", accel );
   Vyr::Ptr< SfpBaseTModule > module;
   Vyr::Ptr< Recorder > cb = Vyr::make< Recorder >();
   Vyr::Ptr< SmbusUbok::UbokDesc > desc = Vyr::make< SmbusUbok::UbokDesc >( "Ethernet1" );
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > rt =
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" );
   Vyr::Ptr< SfpOpReactorSm > reactor;
};

// ---------------------------------------------------------------- mailbox
// A write command is the six bytes 1E 00 00 80 00 02 at 250; it is polled
// 0.1 s after it went out, then done.
TEST_F( SfpPhyOp, MailboxWriteSendsItsCommandAndPollsForDone ) {
   transportIs( false );
   auto r = transport();
   ASSERT_TRUE( r.t.mailbox );
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::global(), 0x0000, 0x8000 );
   r.q->stateIs( SfpMraUbok::State::started );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::inProgress );
   loop.runFor( 1.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   auto const ops = bus( 0x51 );
   ASSERT_GE( ops.size(), 2u );
   EXPECT_TRUE( ops[ 0 ].write );
   EXPECT_EQ( ops[ 0 ].offset, 250u );
   EXPECT_EQ( ops[ 0 ].data, ( Pelin::Bytes{ 0x1E, 0x00, 0x00, 0x80, 0x00, 0x02 } ) );
   EXPECT_FALSE( ops[ 1 ].write );
   EXPECT_EQ( ops[ 1 ].offset, 255u );
   EXPECT_EQ( ops[ 1 ].len, 1u );
   EXPECT_NEAR( ops[ 1 ].time - ops[ 0 ].time, 0.1, 0.01 );
   EXPECT_EQ( ops.size(), 2u ) << "a write is not read back";
   EXPECT_EQ( module->softResets(), 1u ) << "0x8000 to 30.0 is the soft-reset bit";
}

// A read command is 07 C4 00 00 00 01; the six bytes read back (07 C4 00
// 12 34 05: echo, word, read done) give 0x1234.
TEST_F( SfpPhyOp, MailboxReadFetchesTheWordBack ) {
   transportIs( false );
   module->mmdRegisterIs( 7, 0xC400, 0x1234 );
   auto r = transport();
   open( r );
   std::uint16_t word = 0;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0xC400, &word );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 1.0 );
   ASSERT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   EXPECT_EQ( word, 0x1234 );
   auto const ops = bus( 0x51 );
   ASSERT_EQ( ops.size(), 3u );
   EXPECT_EQ( ops[ 0 ].data, ( Pelin::Bytes{ 0x07, 0xC4, 0x00, 0x00, 0x00, 0x01 } ) );
   EXPECT_EQ( ops[ 2 ].offset, 250u );
   EXPECT_EQ( ops[ 2 ].len, 6u );
   EXPECT_EQ( ops[ 2 ].data, ( Pelin::Bytes{ 0x07, 0xC4, 0x00, 0x12, 0x34, 0x05 } ) );
}

// Five polls 0.1 s apart; the fifth answer still not done fails the access
// with opTimeout at once, with no sixth poll.
TEST_F( SfpPhyOp, MailboxFifthNotDonePollTimesOut ) {
   transportIs( false );
   module->phyAnswersIs( false );
   auto r = transport();
   open( r );
   std::uint16_t word = 0xAAAA;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0000, &word );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 5.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::failed );
   EXPECT_EQ( r.q->failureCause(), Cause::opTimeout );
   EXPECT_EQ( word, 0xAAAA ) << "a failed read leaves its destination";
   unsigned polls = 0;
   for ( auto const & e : bus( 0x51 ) ) polls += !e.write && e.offset == 255;
   EXPECT_EQ( polls, 5u );
   EXPECT_EQ( r.q->opq()[ 0 ].second->opStatus(), SfpMraUbok::MraOp::OpStatus::failed );
}

// A slow PHY whose command completes before the fifth poll still succeeds;
// a status of error (2) fails with opError, and what follows is not sent.
TEST_F( SfpPhyOp, MailboxSlowAnswerAndErrorStatus ) {
   transportIs( false );
   module->phySlowIs( 8.0 );  // 0.4 s: done at the fourth poll
   auto r = transport();
   open( r );
   std::uint16_t w = 0;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0000, &w );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 2.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   EXPECT_EQ( w, 0x3000 );
   module->phySlowIs( 0 );
   module->phyFailNext( 1 );
   accel->clearLog();
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::autoneg(), 0x0010, 0x0101 );
   r.q->addWriteOp( HalAqratePhy::Mmd::autoneg(), 0x0020, 0x0001 );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 2.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::failed );
   EXPECT_EQ( r.q->failureCause(), Cause::opError );
   unsigned commands = 0;
   for ( auto const & e : bus( 0x51 ) ) commands += e.write;
   EXPECT_EQ( commands, 1u );
   EXPECT_EQ( r.q->opq()[ 1 ].second->opStatus(), SfpMraUbok::MraOp::OpStatus::idle );
}

// A module whose mailbox answers for another register than the one asked:
// its word is not taken, the access fails with opError.
class WrongEcho : public Sim::Module {
 public:
   explicit WrongEcho( Vyr::Ptr< SfpBaseTModule > m ) : m_( std::move( m ) ) {}
   bool read( std::uint8_t d, std::uint8_t o, std::uint8_t * out, std::size_t len ) override {
      bool const ok = m_->read( d, o, out, len );
      if ( ok && d == 0x51 && o == 250 && len == 6 ) out[ 2 ] ^= 0x01;
      return ok;
   }
   bool write( std::uint8_t d, std::uint8_t o, std::uint8_t const * data, std::size_t len ) override {
      return m_->write( d, o, data, len );
   }

 private:
   Vyr::Ptr< SfpBaseTModule > m_;
};

TEST_F( SfpPhyOp, MailboxAnswerForAnotherRegisterFails ) {
   transportIs( false );
   access->moduleIs( Vyr::make< WrongEcho >( module ) );
   auto r = transport();
   open( r );
   std::uint16_t word = 0xAAAA;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0xC400, &word );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 1.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::failed );
   EXPECT_EQ( r.q->failureCause(), Cause::opError );
   EXPECT_EQ( word, 0xAAAA );
}

// A cancel while a poll deadline is armed: no further poll, status aborted.
TEST_F( SfpPhyOp, MailboxCancelStopsThePolling ) {
   transportIs( false );
   module->phyAnswersIs( false );
   auto r = transport();
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::autoneg(), 0x0000, 0x1200 );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.15 );
   r.q->stateIs( SfpMraUbok::State::cancelled );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::aborted );
   auto const before = bus( 0x51 ).size();
   loop.runFor( 2.0 );
   EXPECT_EQ( bus( 0x51 ).size(), before );
}

// The poll budget is each command's own: two slow commands in one run, each
// done at its third poll, both succeed (six polls in all, three per command).
TEST_F( SfpPhyOp, MailboxPollBudgetIsEachCommandsOwn ) {
   transportIs( false );
   module->phySlowIs( 5.0 );  // 0.25 s: done at the third poll
   auto r = transport();
   open( r );
   std::uint16_t w[ 2 ] = { 0, 0 };
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0000, &w[ 0 ] );
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0010, &w[ 1 ] );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 3.0 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   EXPECT_EQ( r.q->failureCause(), Cause::none );
   EXPECT_EQ( w[ 0 ], 0x3000 );
   EXPECT_EQ( w[ 1 ], 0x9141 );
   std::vector< unsigned > pollsPerCommand;
   for ( auto const & e : bus( 0x51 ) ) {
      if ( e.write && e.offset == 250 ) pollsPerCommand.push_back( 0 );
      if ( !e.write && e.offset == 255 && !pollsPerCommand.empty() ) ++pollsPerCommand.back();
   }
   EXPECT_EQ( pollsPerCommand, ( std::vector< unsigned >{ 3, 3 } ) );
}

// With timed completion a command counts as done completionTimeout after it
// went out, with no poll at all: a write goes on to the next command, a read
// then fetches the mailbox.
TEST_F( SfpPhyOp, MailboxTimedCompletionNeverPolls ) {
   transportIs( false );
   module->mmdRegisterIs( 7, 0xC400, 0x1234 );
   auto r = transport( true, 0.3 );
   ASSERT_TRUE( r.t.mailbox );
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::autoneg(), 0x0010, 0x0101 );
   std::uint16_t word = 0;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0xC400, &word );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.25 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::inProgress );
   loop.runFor( 2.0 );
   ASSERT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   EXPECT_EQ( word, 0x1234 );
   EXPECT_EQ( module->mmdRegister( 7, 0x0010 ), 0x0101 );
   auto const ops = bus( 0x51 );
   ASSERT_EQ( ops.size(), 3u ) << "two commands and one read-back, no poll";
   EXPECT_TRUE( ops[ 0 ].write );
   EXPECT_TRUE( ops[ 1 ].write );
   EXPECT_EQ( ops[ 1 ].data, ( Pelin::Bytes{ 0x07, 0xC4, 0x00, 0x00, 0x00, 0x01 } ) );
   EXPECT_FALSE( ops[ 2 ].write );
   EXPECT_EQ( ops[ 2 ].offset, 250u );
   EXPECT_EQ( ops[ 2 ].len, 6u );
   EXPECT_NEAR( ops[ 1 ].time - ops[ 0 ].time, 0.3, 0.01 );
   EXPECT_NEAR( ops[ 2 ].time - ops[ 1 ].time, 0.3, 0.01 );
}

// ---------------------------------------------------------------- direct
// Writing 0x1234 to 7.C400 writes 0x00C4 at 0x07, then 0x3412 at 0x27;
// reading it back comes from 0x47.
TEST_F( SfpPhyOp, DirectAccessSwapsItsWords ) {
   auto r = transport();
   ASSERT_TRUE( r.t.direct );
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::autoneg(), 0xC400, 0x1234 );
   std::uint16_t back = 0;
   r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0xC400, &back );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.1 );
   ASSERT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   auto const ops = bus( 0x25 );
   ASSERT_EQ( ops.size(), 4u );
   EXPECT_TRUE( ops[ 0 ].write );
   EXPECT_EQ( ops[ 0 ].offset, 0x07u );
   EXPECT_EQ( ops[ 0 ].data, ( Pelin::Bytes{ 0x00, 0xC4 } ) ) << "0x00C4, high byte first";
   EXPECT_EQ( ops[ 1 ].offset, 0x27u );
   EXPECT_EQ( ops[ 1 ].data, ( Pelin::Bytes{ 0x34, 0x12 } ) ) << "0x3412, high byte first";
   EXPECT_EQ( ops[ 2 ].offset, 0x07u );
   EXPECT_FALSE( ops[ 3 ].write );
   EXPECT_EQ( ops[ 3 ].offset, 0x47u );
   EXPECT_EQ( module->mmdRegister( 7, 0xC400 ), 0x1234 );
   EXPECT_EQ( back, 0x1234 );
   EXPECT_TRUE( bus( 0x51 ).empty() );
}

// An SMBus failure of the second of four reads: the first keeps its word,
// the last two are never sent.
TEST_F( SfpPhyOp, DirectSmbusFailureEndsTheRun ) {
   auto r = transport();
   open( r );
   std::uint16_t w[ 4 ] = { 0, 0, 0, 0 };
   for ( std::uint16_t i = 0; i < 4; ++i ) r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0000, &w[ i ] );
   access->failNext( 1, 2 );  // the second read's address phase
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.2 );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::failed );
   EXPECT_EQ( r.q->failureCause(), Cause::smbusError );
   EXPECT_EQ( w[ 0 ], 0x3000 );
   using S = SfpMraUbok::MraOp::OpStatus;
   std::vector< S > st;
   for ( auto const & [ i, op ] : r.q->opq() ) st.push_back( op->opStatus() );
   EXPECT_EQ( st, ( std::vector< S >{ S::finished, S::failed, S::idle, S::idle } ) );
   EXPECT_EQ( bus( 0x25 ).size(), 3u );
}

// An MMD the command code cannot carry fails with opError; nothing is sent.
TEST_F( SfpPhyOp, DirectRefusesAnMmdAboveThirtyOne ) {
   auto r = transport();
   auto client = SfpMraTestClient::SfpMraTestClientIs( r.q );
   open( r );
   ASSERT_TRUE( client->writeOpIs( { HalAqratePhy::Mmd( 32 ), 0x0000, 0x1 } ) );
   r.q->stateIs( SfpMraUbok::State::started );
   EXPECT_EQ( r.q->status(), SfpMraUbok::Status::failed );
   EXPECT_EQ( r.q->failureCause(), Cause::opError );
   loop.runFor( 0.1 );
   EXPECT_TRUE( bus( 0x25 ).empty() );
}

// The command code's five MMD bits carry 0 to 31: the top one, MMD 31,
// goes out at 0x1F, 0x3F and 0x5F like any other.
TEST_F( SfpPhyOp, DirectCarriesTheTopMmd ) {
   auto r = transport();
   open( r );
   r.q->addWriteOp( HalAqratePhy::Mmd::aquantia(), 0x0001, 0xBEEF );
   std::uint16_t back = 0;
   r.q->addReadOp( HalAqratePhy::Mmd::aquantia(), 0x0001, &back );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.1 );
   ASSERT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   std::vector< unsigned > offsets;
   for ( auto const & e : bus( 0x25 ) ) offsets.push_back( unsigned( e.offset ) );
   EXPECT_EQ( offsets, ( std::vector< unsigned >{ 0x1F, 0x3F, 0x1F, 0x5F } ) );
   EXPECT_EQ( module->mmdRegister( 31, 0x0001 ), 0xBEEF );
   EXPECT_EQ( back, 0xBEEF );
}

// ---------------------------------------------------------------- test client
// A read descriptor keeps its text form; one rebuilt from text carries its
// destination as a number only, and the word lands in the client's buffer.
TEST_F( SfpPhyOp, TestClientNeverWritesThroughAPointerFromText ) {
   SfpMraTestClient::ReadDesc d{ HalAqratePhy::Mmd::autoneg(), 16, 12345 };
   std::string const t = d.text();
   EXPECT_EQ( t, "Value('Moduvar::SfpMraTestClient::ReadDesc', ** {'mmd': 7, 'addr': 16, 'wordPtr': 12345})" );
   EXPECT_EQ( SfpMraTestClient::ReadDesc::fromText( t ), d );
   EXPECT_FALSE( SfpMraTestClient::ReadDesc::fromText( t + " " ) );
   EXPECT_FALSE( SfpMraTestClient::ReadDesc::fromText(
      "Value('Moduvar::SfpMraTestClient::ReadDesc', ** {'mmd': 256, 'addr': 16, 'wordPtr': 1})" ) );
   SfpMraTestClient::WriteDesc w{ HalAqratePhy::Mmd::global(), 0, 0xB000 };
   EXPECT_EQ( SfpMraTestClient::WriteDesc::fromText( w.text() ), w );

   auto r = transport();
   auto client = Vyr::ptrCast< SfpMraTestClient >(
      Vyr::TypeRegistry::instance().create( "Moduvar::SfpMraTestClient", Vyr::Args( { Vyr::Value( Vyr::Ptr< Vyr::PtrInterface >( r.q.ptr() ) ) } ) ) );
   ASSERT_TRUE( client );
   auto & reg = Vyr::TypeRegistry::instance();
   // Not opened: refused, not asserted.
   r.q->stateIs( SfpMraUbok::State::cancelled );
   EXPECT_EQ( reg.invoke( *client, "readOp", Vyr::Args( { Vyr::Value( t ) } ) ), Vyr::Value( false ) );
   open( r );
   EXPECT_EQ( reg.invoke( *client, "readOp", Vyr::Args( { Vyr::Value( t ) } ) ), Vyr::Value( true ) );
   EXPECT_EQ( reg.invoke( *client, "readOp", Vyr::Args( { Vyr::Value( std::string( "junk" ) ) } ) ),
              Vyr::Value( false ) );
   r.q->stateIs( SfpMraUbok::State::started );
   loop.runFor( 0.1 );
   ASSERT_EQ( r.q->status(), SfpMraUbok::Status::succeeded );
   ASSERT_EQ( client->readWordCount(), 1u );
   EXPECT_EQ( client->readWord( 0 ), 0x9141 );
}

// ---------------------------------------------------------------- operations
// Program writes its five values in order (target 4 here); target 2 is
// written as target 1 and both read back as 1; 1, 3 and 4 read back as
// themselves. Each operation gives exactly one callback.
TEST_F( SfpPhyOp, ProgramWritesTheTargetsValuesAndReadsBack ) {
   auto r = make();
   r->doProgramPhy( PhyState::auto10G );
   loop.runFor( 0.5 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
   using W = std::tuple< unsigned, unsigned, unsigned >;
   EXPECT_EQ( directWrites(), ( std::vector< W >{ { 7, 0x0000, 0x2000 },
                                                  { 7, 0x0010, 0x9001 },
                                                  { 7, 0x0020, 0x1001 },
                                                  { 7, 0xC400, 0x0040 },
                                                  { 7, 0x0000, 0x3200 } } ) );
   struct Case {
      PhyState target, readBack;
   };
   for ( Case c : { Case{ PhyState::auto100M, PhyState::auto100M }, Case{ PhyState::forced100M, PhyState::auto100M },
                    Case{ PhyState::auto1G, PhyState::auto1G }, Case{ PhyState::auto10G, PhyState::auto10G } } ) {
      cb->seen.clear();
      r->doProgramPhy( c.target );
      loop.runFor( 0.5 );
      r->doReadPhy();
      loop.runFor( 0.5 );
      ASSERT_EQ( cb->seen.size(), 2u );
      EXPECT_STREQ( cb->seen[ 1 ].op, "read" );
      EXPECT_EQ( cb->seen[ 1 ].result, Result::success );
      EXPECT_EQ( cb->seen[ 1 ].state, c.readBack ) << toString( c.target );
      EXPECT_EQ( module->mode(), static_cast< unsigned >( c.readBack ) );
   }
   EXPECT_EQ( SfpMraProgramPhySm::programValues( PhyState::forced100M ),
              SfpMraProgramPhySm::programValues( PhyState::auto100M ) );
   EXPECT_EQ( SfpMraProgramPhySm::programValues( static_cast< PhyState >( 5 ) ),
              ( std::array< std::uint16_t, 5 >{ 0x0000, 0x0001, 0x0000, 0x0000, 0x1200 } ) );
   EXPECT_EQ( r->readConfig()->requestGen(), 4u );
   EXPECT_EQ( r->readStatus()->requestGenAck(), 4u );
}

// Each target's five writes as they reach the PHY, value by value: 100 Mb/s
// (targets 1 and 2 alike), 1 Gb/s, 10 Gb/s, and the fallback of targets 5
// and above.
TEST_F( SfpPhyOp, ProgramWritesEachTargetsValues ) {
   using W = std::tuple< unsigned, unsigned, unsigned >;
   struct Case {
      unsigned target;
      std::array< unsigned, 5 > v;  // 7.0, 7.10, 7.20, 7.C400, 7.0
   };
   Case const cases[] = {
      { 1, { 0x0000, 0x0101, 0x0001, 0x0040, 0x1200 } }, { 2, { 0x0000, 0x0101, 0x0001, 0x0040, 0x1200 } },
      { 3, { 0x0000, 0x8001, 0x0001, 0x8040, 0x1200 } }, { 4, { 0x2000, 0x9001, 0x1001, 0x0040, 0x3200 } },
      { 5, { 0x0000, 0x0001, 0x0000, 0x0000, 0x1200 } }, { 9, { 0x0000, 0x0001, 0x0000, 0x0000, 0x1200 } },
   };
   auto r = make();
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.target );
      cb->seen.clear();
      accel->clearLog();
      r->doProgramPhy( static_cast< PhyState >( c.target ) );
      loop.runFor( 0.5 );
      ASSERT_EQ( cb->seen.size(), 1u );
      EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
      EXPECT_EQ( directWrites(), ( std::vector< W >{ { 7, 0x0000, c.v[ 0 ] },
                                                     { 7, 0x0010, c.v[ 1 ] },
                                                     { 7, 0x0020, c.v[ 2 ] },
                                                     { 7, 0xC400, c.v[ 3 ] },
                                                     { 7, 0x0000, c.v[ 4 ] } } ) );
   }
}

// A failure on the third write ends the program with the transport's cause;
// the first two writes stay in effect and the last two are never sent.
TEST_F( SfpPhyOp, ProgramFailureOnTheThirdWriteLeavesTheFirstTwo ) {
   auto r = make();
   access->failNext( 1, 4 );  // the third write's address phase
   r->doProgramPhy( PhyState::auto10G );
   loop.runFor( 0.5 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::failed );
   EXPECT_EQ( cb->seen[ 0 ].cause, Cause::smbusError );
   EXPECT_EQ( module->mmdRegister( 7, 0x0000 ), 0x2000 );
   EXPECT_EQ( module->mmdRegister( 7, 0x0010 ), 0x9001 );
   EXPECT_EQ( module->mmdRegister( 7, 0x0020 ), 0x1181 ) << "not reached";
   EXPECT_EQ( module->mmdRegister( 7, 0xC400 ), 0x8040 ) << "not reached";
   EXPECT_EQ( bus( 0x25 ).size(), 5u );
   EXPECT_FALSE( r->programActive() );
}

// The same over the mailbox: a read of the start values decodes to
// notProgrammed (five speeds), a program and read-back to 4.
TEST_F( SfpPhyOp, MailboxReadAndProgram ) {
   transportIs( false );
   auto r = make();
   r->doReadPhy();
   loop.runFor( 3.0 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
   EXPECT_EQ( cb->seen[ 0 ].state, PhyState::notProgrammed );
   EXPECT_TRUE( bus( 0x25 ).empty() );
   r->doProgramPhy( PhyState::auto10G );
   loop.runFor( 3.0 );
   r->doReadPhy();
   loop.runFor( 3.0 );
   ASSERT_EQ( cb->seen.size(), 3u );
   EXPECT_EQ( cb->seen[ 2 ].state, PhyState::auto10G );
}

// The decoding, register values given.
TEST( SfpPhyDecode, ExactlyOneSpeedGivesAState ) {
   struct Case {
      std::uint16_t c1, adv, prov, tenG;
      PhyState want;
   };
   Case const cases[] = {
      { 0x3000, 0x9141, 0x8040, 0x1181, PhyState::notProgrammed },  // the start values: five speeds
      { 0x0000, 0x0100, 0x8040, 0x1181, PhyState::forced100M },     // negotiation off, 100M full
      { 0x0000, 0x0100, 0x0050, 0x1181, PhyState::notProgrammed },  // ... but auto-downshift on
      { 0x1000, 0x0001, 0x0010, 0x1000, PhyState::notProgrammed },  // downshift beats one speed
      { 0x1000, 0x0001, 0x8000, 0x1000, PhyState::notProgrammed },  // 10G and 1G
      { 0x1000, 0x0001, 0x0000, 0x0100, PhyState::notProgrammed },  // 5G alone
      { 0x3200, 0x9001, 0x0040, 0x1001, PhyState::auto10G },
      { 0x1200, 0x8001, 0x8040, 0x0001, PhyState::auto1G },
      { 0x1200, 0x0101, 0x0040, 0x0001, PhyState::auto100M },
   };
   for ( auto const & c : cases ) {
      EXPECT_EQ( SfpMraReadPhySm::decode( c.c1, c.adv, c.prov, c.tenG, "Ethernet1" ), c.want )
         << std::hex << c.c1 << " " << c.adv << " " << c.prov << " " << c.tenG;
   }
}

// Every combination of the five autonegotiated speeds, each advertised by
// its own bit and nothing else: one speed alone gives its state (5G or
// 2.5G alone none), any two or more give notProgrammed; the trace names
// each speed from its own bit.
TEST( SfpPhyDecode, EachAutonegotiatedSpeedIsReadFromItsOwnBit ) {
   struct Speed {
      char const * name;
      std::uint16_t adv, prov, tenG;  // the one bit that advertises it
      PhyState alone;
   };
   Speed const speeds[] = {
      { "10G", 0, 0, 1u << 12, PhyState::auto10G },
      { "5G", 0, 0, 1u << 8, PhyState::notProgrammed },
      { "2.5G", 0, 0, 1u << 7, PhyState::notProgrammed },
      { "1G", 0, 1u << 15, 0, PhyState::auto1G },
      { "100M", 1u << 8, 0, 0, PhyState::auto100M },
   };
   auto & sink = Vyr::TraceSink::instance();
   sink.clearLevels();
   sink.levelIs( "ModuvarSm", 4 );
   sink.capture( true );
   for ( unsigned set = 0; set < 32; ++set ) {
      std::uint16_t adv = 0, prov = 0, tenG = 0;
      unsigned n = 0;
      PhyState want = PhyState::notProgrammed;
      std::string flags;
      for ( unsigned i = 0; i < 5; ++i ) {
         bool const on = set & ( 1u << i );
         flags += std::string( " a-" ) + speeds[ i ].name + ":" + ( on ? "true" : "false" );
         if ( !on ) continue;
         adv |= speeds[ i ].adv;
         prov |= speeds[ i ].prov;
         tenG |= speeds[ i ].tenG;
         want = speeds[ i ].alone;
         ++n;
      }
      if ( n != 1 ) want = PhyState::notProgrammed;
      SCOPED_TRACE( flags );
      sink.clearCaptured();
      EXPECT_EQ( SfpMraReadPhySm::decode( 0x1000, adv, prov, tenG, "Ethernet1" ), want );
      ASSERT_FALSE( sink.captured().empty() );
      auto const & line = sink.captured().back();
      EXPECT_NE( line.find( " speeds:" + std::to_string( n ) + flags + " 100M:false" ), std::string::npos ) << line;
   }
   sink.capture( false );
   sink.clearCaptured();
   sink.clearLevels();
}

// A failed read reports the transport's cause and notProgrammed.
TEST_F( SfpPhyOp, FailedReadReportsTheCause ) {
   auto r = make();
   access->stopAnswering( true );
   r->doReadPhy();
   loop.runFor( 0.5 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::failed );
   EXPECT_EQ( cb->seen[ 0 ].cause, Cause::smbusError );
   EXPECT_EQ( cb->seen[ 0 ].state, PhyState::notProgrammed );
}

// Soft reset: one write of 0xB000 to 30.0, success 5.5 s after it, for
// both transports (the mailbox without a status poll).
TEST_F( SfpPhyOp, SoftResetWritesOnceThenWaits ) {
   for ( bool direct : { true, false } ) {
      transportIs( direct );
      cb->seen.clear();
      accel->clearLog();
      auto r = make();
      r->doResetPhy();
      ASSERT_TRUE( r->mraResetSm() );
      EXPECT_FALSE( r->txDisableResetSm() );
      loop.runFor( 10.0 );
      ASSERT_EQ( cb->seen.size(), 1u ) << direct;
      EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
      EXPECT_EQ( cb->seen[ 0 ].cause, Cause::none );
      if ( direct ) {
         EXPECT_EQ( directWrites(), ( std::vector< std::tuple< unsigned, unsigned, unsigned > >{ { 30, 0, 0xB000 } } ) );
         auto const ops = bus( 0x25 );
         EXPECT_NEAR( cb->seen[ 0 ].at - ops.back().time, 5.5, 1e-6 );
      } else {
         auto const ops = bus( 0x51 );
         ASSERT_EQ( ops.size(), 1u ) << "no status poll";
         EXPECT_EQ( ops[ 0 ].data, ( Pelin::Bytes{ 0x1E, 0x00, 0x00, 0xB0, 0x00, 0x02 } ) );
         EXPECT_NEAR( cb->seen[ 0 ].at - ops[ 0 ].time, 5.5, 1e-6 );
      }
      EXPECT_FALSE( r->mraResetSm() );
   }
   EXPECT_EQ( module->softResets(), 2u );
}

// A failing write ends the soft reset at once: no warm-up follows.
TEST_F( SfpPhyOp, SoftResetWriteFailureEndsAtOnce ) {
   auto r = make();
   access->failNext( 1 );
   r->doResetPhy();
   loop.runFor( 0.1 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::failed );
   EXPECT_EQ( cb->seen[ 0 ].cause, Cause::smbusError );
   loop.runFor( 10.0 );
   EXPECT_EQ( cb->seen.size(), 1u );
}

// Pin reset with a 1 s ready time: asserted at 0, released at 0.3 s,
// success at 1.3 s. Cancelled while asserted, the pin stays asserted.
TEST_F( SfpPhyOp, PinResetTimingAndItsCancel ) {
   auto r = make( Model::programmingModel2, 1.0 );
   double const t0 = loop.now();
   r->doResetPhy();
   ASSERT_TRUE( r->txDisableResetSm() );
   EXPECT_TRUE( rt->txDisable() );
   loop.runFor( 0.29 );
   EXPECT_TRUE( rt->txDisable() );
   loop.runFor( 0.02 );
   EXPECT_FALSE( rt->txDisable() );
   loop.runFor( 0.98 );
   EXPECT_TRUE( cb->seen.empty() );
   loop.runFor( 0.02 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
   EXPECT_NEAR( cb->seen[ 0 ].at - t0, 1.3, 1e-9 );
   r->doResetPhy();
   loop.runFor( 0.1 );
   r->cancelOp();
   ASSERT_EQ( cb->seen.size(), 2u ) << "acknowledged at once";
   EXPECT_EQ( cb->seen[ 1 ].result, Result::failed );
   EXPECT_EQ( cb->seen[ 1 ].cause, Cause::opCanceled );
   loop.runFor( 5.0 );
   EXPECT_EQ( cb->seen.size(), 2u );
   EXPECT_TRUE( rt->txDisable() ) << "a cancelled pin reset leaves TX_DISABLE asserted";
}

// The finished machine is gone from the reactor before the callback, but
// alive until the event has unwound; the callback may start the next read.
TEST_F( SfpPhyOp, CallbackMayStartTheNextReadAtOnce ) {
   auto r = make();
   std::int64_t parkedInCallback = -1;
   bool emptyInCallback = false;
   cb->next = [ & ] {
      if ( cb->seen.size() == 1 ) {
         emptyInCallback = r->mraReadSm() == nullptr;
         parkedInCallback = static_cast< std::int64_t >( Vyr::deferredReleaseCount() );
         r->doReadPhy();
      }
   };
   r->doReadPhy();
   EXPECT_EQ( r->readConfig()->requestGen(), 1u );
   EXPECT_TRUE( cb->seen.empty() ) << "never inside the call";
   loop.runFor( 1.0 );
   ASSERT_EQ( cb->seen.size(), 2u );
   EXPECT_TRUE( emptyInCallback );
   EXPECT_GE( parkedInCallback, 1 );
   EXPECT_EQ( Vyr::deferredReleaseCount(), 0u );
   EXPECT_EQ( r->readStatus()->requestGenAck(), 2u );
   EXPECT_FALSE( r->readActive() );
}

// cancelOp during a read reports failed / opCanceled at once, with the last
// state stored; with nothing running it reports nothing. Letting the
// reactor go in mid-operation reports nothing.
TEST_F( SfpPhyOp, CancelAndRelease ) {
   auto r = make();
   r->doReadPhy();
   r->doProgramPhy( PhyState::auto1G );
   loop.runFor( 0.001 );
   r->cancelOp();
   ASSERT_EQ( cb->seen.size(), 2u );
   for ( auto const & o : cb->seen ) {
      EXPECT_EQ( o.result, Result::failed ) << o.op;
      EXPECT_EQ( o.cause, Cause::opCanceled ) << o.op;
   }
   EXPECT_EQ( cb->seen[ 0 ].state, PhyState::notProgrammed );
   r->cancelOp();
   loop.runFor( 1.0 );
   EXPECT_EQ( cb->seen.size(), 2u );
   r->doResetPhy();
   loop.runFor( 0.1 );
   reactor = nullptr;
   r = nullptr;
   loop.runFor( 10.0 );
   EXPECT_EQ( cb->seen.size(), 2u );
}

// Through the type registry, a call that breaks a precondition is refused
// with a trace and a false result: the agent goes on.
TEST_F( SfpPhyOp, RegistryCallsAreCheckedFirst ) {
   auto & reg = Vyr::TypeRegistry::instance();
   auto pin = make( Model::programmingModel2, 0.3 );
   EXPECT_EQ( reg.invoke( *pin, "doReadPhy", {} ), Vyr::Value( false ) );
   EXPECT_EQ( reg.invoke( *pin, "doProgramPhy", Vyr::Args( { Vyr::Value( std::int64_t( 4 ) ) } ) ), Vyr::Value( false ) );
   auto r = make();
   EXPECT_EQ( reg.invoke( *r, "doReadPhy", {} ), Vyr::Value( true ) );
   EXPECT_EQ( reg.invoke( *r, "doReadPhy", {} ), Vyr::Value( false ) ) << "a read is running";
   EXPECT_EQ( reg.invoke( *r, "doProgramPhy", Vyr::Args( { Vyr::Value( std::int64_t( 0 ) ) } ) ), Vyr::Value( false ) );
   EXPECT_EQ( reg.invoke( *r, "doResetPhy", {} ), Vyr::Value( true ) );
   EXPECT_EQ( reg.invoke( *r, "doResetPhy", {} ), Vyr::Value( false ) );
   auto none = SfpOpReactorSm::SfpOpReactorSmIs( "Ethernet2", cb, Model::none, desc, rt, 0.3 );
   EXPECT_EQ( reg.invoke( *none, "doResetPhy", {} ), Vyr::Value( false ) );
   EXPECT_TRUE( reg.invoke( *r, "cancelOp", {} ) );
   EXPECT_EQ( cb->seen.size(), 2u );
   loop.runFor( 10.0 );
   EXPECT_EQ( cb->seen.size(), 2u );
}

// ---------------------------------------------------------------- mailbox polling, case by case
// What the status byte of a mailbox poll says, as the module answers it or
// as a module that sets other bits answers it: only bits 2-3 count (1 done,
// 2 error, 0 and 3 not done yet), the fifth poll's answer still counts, and
// a fifth not done fails at once with no sixth poll.
class StatusBits : public Sim::Module {
 public:
   StatusBits( Vyr::Ptr< SfpBaseTModule > m, std::function< std::uint8_t( std::uint8_t ) > f )
         : m_( std::move( m ) ), f_( std::move( f ) ) {}
   bool read( std::uint8_t d, std::uint8_t o, std::uint8_t * out, std::size_t len ) override {
      bool const ok = m_->read( d, o, out, len );
      if ( ok && d == 0x51 && o == 255 && len == 1 ) out[ 0 ] = f_( out[ 0 ] );
      return ok;
   }
   bool write( std::uint8_t d, std::uint8_t o, std::uint8_t const * data, std::size_t len ) override {
      return m_->write( d, o, data, len );
   }

 private:
   Vyr::Ptr< SfpBaseTModule > m_;
   std::function< std::uint8_t( std::uint8_t ) > f_;
};

TEST_F( SfpPhyOp, MailboxPollsJudgeTheStatusBitsWithinTheBudget ) {
   using St = SfpMraUbok::Status;
   struct Case {
      char const * name;
      double slow;                                   // the PHY's latency, in units of 0.05 s
      std::function< std::uint8_t( std::uint8_t ) > bits;  // what the module's status byte becomes
      St status;
      Cause cause;
      unsigned polls;
   };
   auto same = []( std::uint8_t b ) { return b; };
   Case const cases[] = {
      { "done at the first poll", 1, same, St::succeeded, Cause::none, 1 },
      { "done at the fifth poll", 9, same, St::succeeded, Cause::none, 5 },
      { "not done by the fifth poll", 11, same, St::failed, Cause::opTimeout, 5 },
      { "other operation bits, done", 1, []( std::uint8_t b ) { return std::uint8_t( b | 0x03 ); }, St::succeeded,
        Cause::none, 1 },
      { "upper bits set, done", 1, []( std::uint8_t b ) { return std::uint8_t( b | 0xF0 ); }, St::succeeded,
        Cause::none, 1 },
      { "status 3 is not done", 1, []( std::uint8_t b ) { return std::uint8_t( b | 0x0C ); }, St::failed,
        Cause::opTimeout, 5 },
      { "status 2 is an error", 1, []( std::uint8_t b ) { return std::uint8_t( ( b & 0xF3 ) | 0x08 ); }, St::failed,
        Cause::opError, 1 },
   };
   transportIs( false );
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      module->phySlowIs( c.slow );
      access->moduleIs( Vyr::make< StatusBits >( module, c.bits ) );
      accel->clearLog();
      auto r = transport();
      open( r );
      std::uint16_t word = 0xAAAA;
      r.q->addReadOp( HalAqratePhy::Mmd::autoneg(), 0x0010, &word );
      r.q->stateIs( SfpMraUbok::State::started );
      loop.runFor( 3.0 );
      EXPECT_EQ( r.q->status(), c.status );
      EXPECT_EQ( r.q->failureCause(), c.cause );
      EXPECT_EQ( word, c.status == St::succeeded ? 0x9141 : 0xAAAA );
      std::vector< double > polls;
      double commandAt = -1;
      unsigned readBacks = 0;
      for ( auto const & e : bus( 0x51 ) ) {
         if ( e.write && e.offset == 250 ) commandAt = e.time;
         if ( !e.write && e.offset == 255 ) polls.push_back( e.time );
         if ( !e.write && e.offset == 250 ) ++readBacks;
      }
      ASSERT_EQ( polls.size(), c.polls );
      for ( std::size_t i = 0; i < polls.size(); ++i ) {
         EXPECT_NEAR( polls[ i ] - commandAt, 0.1 * double( i + 1 ), 0.01 ) << "poll " << i + 1;
      }
      EXPECT_EQ( readBacks, c.status == St::succeeded ? 1u : 0u );
      r.q->stateIs( SfpMraUbok::State::cancelled );
   }
}

// ---------------------------------------------------------------- resets, case by case
// The reset the programming model calls for, each cancelled in mid-course:
// models 1 and 2 through TX_DISABLE with the reactor's ready time, model 3
// by the soft reset over either transport. The cancel is acknowledged at
// once as failed / opCanceled, and nothing follows: no callback, no bus
// access, no pin change.
TEST_F( SfpPhyOp, EachModelsResetAndItsCancel ) {
   struct Case {
      char const * name;
      Model model;
      bool direct;
      double cancelAt;  // 0: run to the end
      bool pin;
      double doneAt;
      bool txDisableAfter;
   };
   Case const cases[] = {
      { "model 1", Model::programmingModel1, true, 0, true, 1.3, false },
      { "model 2", Model::programmingModel2, true, 0, true, 1.3, false },
      { "model 1 cancelled in its warm-up", Model::programmingModel1, true, 0.5, true, 0.5, false },
      { "model 2 cancelled while asserted", Model::programmingModel2, true, 0.1, true, 0.1, true },
      { "model 3 direct", Model::programmingModel3, true, 0, false, 5.5, false },
      { "model 3 direct cancelled in its warm-up", Model::programmingModel3, true, 1.0, false, 1.0, false },
      { "model 3 mailbox", Model::programmingModel3, false, 0, false, 5.5, false },
      { "model 3 mailbox cancelled in its wait", Model::programmingModel3, false, 1.0, false, 1.0, false },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      transportIs( c.direct );
      cb->seen.clear();
      rt->txDisableIs( false );
      accel->clearLog();
      auto r = make( c.model, 1.0 );
      double const t0 = loop.now();
      r->doResetPhy();
      EXPECT_EQ( bool( r->txDisableResetSm() ), c.pin );
      EXPECT_EQ( bool( r->mraResetSm() ), !c.pin );
      if ( c.pin ) {
         EXPECT_EQ( r->txDisableResetSm()->resetReadyTime(), 1.0 );
         EXPECT_TRUE( rt->txDisable() );
      }
      if ( c.cancelAt > 0 ) {
         loop.runFor( c.cancelAt );
         r->cancelOp();
         ASSERT_EQ( cb->seen.size(), 1u ) << "acknowledged at once";
         EXPECT_EQ( cb->seen[ 0 ].result, Result::failed );
         EXPECT_EQ( cb->seen[ 0 ].cause, Cause::opCanceled );
      }
      auto const busBefore = accel->log().size();
      bool const pinBefore = rt->txDisable();
      loop.runFor( 10.0 );
      ASSERT_EQ( cb->seen.size(), 1u );
      EXPECT_STREQ( cb->seen[ 0 ].op, "reset" );
      EXPECT_NEAR( cb->seen[ 0 ].at - t0, c.doneAt, 0.02 );
      if ( c.cancelAt > 0 ) {
         EXPECT_EQ( accel->log().size(), busBefore ) << "nothing after the cancel";
         EXPECT_EQ( rt->txDisable(), pinBefore );
      } else {
         EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
         EXPECT_EQ( cb->seen[ 0 ].cause, Cause::none );
      }
      EXPECT_EQ( rt->txDisable(), c.txDisableAfter );
      if ( c.pin ) {
         EXPECT_TRUE( accel->log().empty() ) << "a pin reset makes no bus access";
      }
      EXPECT_FALSE( r->resetActive() );
   }
}

// A pin-reset machine left at its own times: asserted for 0.3 s, ready 0.3 s
// after the release.
TEST_F( SfpPhyOp, PinResetMachineDefaultTimes ) {
   auto config = SfpResetPhyConfig::SfpResetPhyConfigIs();
   auto status = SfpResetPhyStatus::SfpResetPhyStatusIs();
   auto m = SfpTxDisableResetPhySm::SfpTxDisableResetPhySmIs( "Ethernet1", config, status, rt );
   EXPECT_EQ( status->requestGenAck(), 0u ) << "nothing pending at creation";
   config->requestGenInc();
   EXPECT_TRUE( rt->txDisable() );
   loop.runFor( 0.31 );
   EXPECT_FALSE( rt->txDisable() );
   EXPECT_EQ( status->requestGenAck(), 0u );
   EXPECT_EQ( status->result(), Result::unknown ) << "no outcome before the acknowledgement";
   loop.runFor( 0.28 );
   EXPECT_EQ( status->requestGenAck(), 0u );
   loop.runFor( 0.02 );
   EXPECT_EQ( status->requestGenAck(), 1u );
   EXPECT_EQ( status->result(), Result::success );
   m = nullptr;
   EXPECT_EQ( status->requestGenAck(), 1u ) << "a finished machine reports nothing more";
}

// Failures reach the fast trace's handle "Duolog" too, with the operation's
// name and cause, while the text trace's handle is quiet.
TEST_F( SfpPhyOp, FailuresGoToTheFastTraceToo ) {
   auto & sink = Vyr::TraceSink::instance();
   sink.clearLevels();
   sink.levelIs( "Duolog", 0 );
   sink.capture( true );
   struct Case {
      char const * name;
      bool direct;
      std::function< void( SfpOpReactorSm & ) > run;
      std::vector< std::string > lines;
   };
   Case const cases[] = {
      { "read, bus failure", true,
        [ this ]( SfpOpReactorSm & r ) {
           access->failNext( 1 );
           r.doReadPhy();
        },
        { "Smbus transaction failed on Ethernet1", "Ethernet1 read failed, cause:smbusError" } },
      { "program, mailbox error", false,
        [ this ]( SfpOpReactorSm & r ) {
           module->phyFailNext( 1 );
           r.doProgramPhy( PhyState::auto1G );
        },
        { "Operation error Ethernet1", "Ethernet1 program failed, cause:opError" } },
      { "read, mailbox time-out", false,
        [ this ]( SfpOpReactorSm & r ) {
           module->phyAnswersIs( false );
           r.doReadPhy();
        },
        { "max retries exceeded, failing Ethernet1", "Ethernet1 read failed, cause:opTimeout" } },
      { "reset, bus failure", true,
        [ this ]( SfpOpReactorSm & r ) {
           access->failNext( 1 );
           r.doResetPhy();
        },
        { "Smbus transaction failed on Ethernet1", "Ethernet1 reset failed, cause:smbusError" } },
   };
   for ( auto const & c : cases ) {
      SCOPED_TRACE( c.name );
      transportIs( c.direct );
      module->phyAnswersIs( true );
      sink.clearCaptured();
      auto r = make();
      c.run( *r );
      loop.runFor( 3.0 );
      std::vector< std::string > got;
      for ( auto const & l : sink.captured() ) {
         EXPECT_EQ( l.rfind( "Duolog 0 ", 0 ), 0u ) << l;
         got.push_back( l );
      }
      ASSERT_EQ( got.size(), c.lines.size() );
      for ( std::size_t i = 0; i < got.size(); ++i ) {
         EXPECT_NE( got[ i ].find( c.lines[ i ] ), std::string::npos ) << got[ i ];
      }
   }
   sink.capture( false );
   sink.clearCaptured();
   sink.clearLevels();
}

// ---------------------------------------------------------------- register model
TEST( AqratePhy, RegisterImagesAndAddresses ) {
   using namespace HalAqratePhy;
   auto c1 = AutonegStandardControl1::defaultValue();
   c1.resetIs( true );
   c1.restartAnIs( true );
   EXPECT_EQ( c1.value(), 0xB200 );
   Autoneg10gtControl const g( 0x1001 );
   EXPECT_TRUE( g.ability10gt() );
   EXPECT_TRUE( g.abilityLoopTiming() );
   EXPECT_FALSE( g.ability5gt() || g.ability2pt5gt() || g.mstrSlvManCfg() || g.ability40gt() );
   EXPECT_EQ( g.mstrSlv(), MstrSlvCfg::slave );
   AutonegVendorProvisioning v( 0xFFF0 );
   v.downshiftAfterRetryCountIs( 0x1F );
   EXPECT_EQ( v.value(), 0xFFFF );
   PhyXsSysIntfConnStatus const s( 0x3300 );
   EXPECT_TRUE( s.rxLinkUp() && s.txReady() );
   EXPECT_EQ( s.sysIntfRate(), SysIntfRate::rate10g );
   EXPECT_EQ( AutonegAdvertisement::defaultValue().value(), 0x9141 );
   EXPECT_EQ( Autoneg10gtControl::defaultValue().value(), 0x1181 );
   EXPECT_EQ( AutonegVendorProvisioning::addr().value(), 0xC400 );
   EXPECT_EQ( GlobalStandardControl1::mmd(), Mmd::global() );
   EXPECT_EQ( AutonegStandardControl1::fromText( "45568" ), AutonegStandardControl1( 0xB200 ) );
   EXPECT_FALSE( AutonegStandardControl1::fromText( "65536" ) );
   EXPECT_LT( ( RegSpec{ Mmd::autoneg(), 0xC400 } ), ( RegSpec{ Mmd::global(), 0x0000 } ) );
   EXPECT_LT( ( RegSpec{ Mmd::autoneg(), 0x0010 } ), ( RegSpec{ Mmd::autoneg(), 0x0020 } ) );
   RegSpec const r{ Mmd::autoneg(), 0xC400 };
   EXPECT_EQ( r.text(), "Value('HalAqratePhy::RegSpec', ** {'mmd': 7, 'addr': 50176})" );
   EXPECT_EQ( RegSpec::fromText( r.text() ), r );
   std::string failed;
   EXPECT_FALSE( RegSpec::fromText( "Value('HalAqratePhy::RegSpec', ** {'mmd': 300, 'addr': 1})", &failed ) );
   EXPECT_EQ( failed, "mmd" );
   Mailbox mb;
   mb.mmdIs( 7 );
   mb.addrIs( 0xC400 );
   mb.controlIs( MbControl( MbOpCode::read, MbStatus::idle ) );
   EXPECT_EQ( mb.buf(), ( Pelin::Bytes{ 0x07, 0xC4, 0x00, 0x00, 0x00, 0x01 } ) );
   EXPECT_EQ( mb.readBuf( 250 ), 7 );
   EXPECT_EQ( MbControl( 0x0D ).status(), 3 ) << "3: not done yet";
   EXPECT_EQ( CommandCode( CommandCode::Cmd::read, 7 ).value(), 0x47 );
}

} // namespace
