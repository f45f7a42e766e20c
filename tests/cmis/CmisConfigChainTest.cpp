// The configuration machine's child chain, the signal-tuning machine and the
// vendor initial configuration. The chain runs under a small configuration
// machine of the test's own that only runs the chain; the bus is a fake
// access object that completes every request through the event loop, keeps
// what was written and fails on demand.
#include "CmisSlotFixture.h"
#include "DecodedImage.h"
#include "QuietMonitor.h"
#include "Vantrel/cmis/CmisConfigChain.h"
#include "Quilo/Quilo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace Moduvar;
using Op = OsfpOper::OsfpOperation;
using Phase = CmisConfigChainPhase;
using Hardware::UbokOp;
using Hardware::UbokOps;
using Hardware::UbokRequest;

class FakeUbok : public Hardware::UbokAccess {
 public:
   void submit( Vyr::Ptr< UbokRequest > const & r ) override {
      transactions.push_back( r->ops() );
      bool const ok = failNext == 0;
      if ( !ok ) --failNext;
      Vyr::EventLoop::current()->post( [ r, ok ] { r->complete( ok ); } );
   }
   unsigned failNext = 0;
   std::vector< UbokOps > transactions;
};

// A write as the module sees it: offset and bytes (selects included).
struct Write {
   std::uint8_t offset;
   Pelin::Bytes bytes;
   bool operator==( Write const & ) const = default;
};
std::ostream & operator<<( std::ostream & os, Write const & w ) {
   os << "W" << int( w.offset ) << ":";
   for ( auto b : w.bytes ) os << " " << int( b );
   return os;
}
std::vector< Write > writes( UbokOps const & ops ) {
   std::vector< Write > out;
   for ( auto const & op : ops ) {
      if ( op.kind != UbokOp::Kind::write ) continue;
      out.push_back( { static_cast< std::uint8_t >( op.addr & 0xff ), op.data } );
   }
   return out;
}
// The writes of a request without its page and bank selects.
std::vector< Write > registerWrites( UbokOps const & ops ) {
   auto w = writes( ops );
   std::erase_if( w, []( Write const & x ) { return x.offset == 126 || x.offset == 127; } );
   return w;
}

// What a loopback run costs where nothing is configured and the module has
// no loopback set: one request reading the four loopback controls.
void expectLoopbackReadOnly( std::vector< UbokOps > const & t ) {
   ASSERT_EQ( t.size(), 1u );
   EXPECT_TRUE( registerWrites( t[ 0 ] ).empty() );
   std::vector< std::pair< unsigned, unsigned > > reads;
   for ( auto const & op : t[ 0 ] ) {
      if ( op.kind == UbokOp::Kind::read ) reads.emplace_back( unsigned( op.addr & 0xff ), op.len );
   }
   EXPECT_EQ( reads, ( std::vector< std::pair< unsigned, unsigned > >{ { 180, 4 } } ) );
}

struct Journal {
   int finalStates = 0;
   int exits = 0;
   // The operations pending when the final step ran.
   Vyr::BlockMap< Op, bool > pendingAtFinalState;
};

// A configuration machine that only runs the chain: it stands in for the
// whole machine's steps before and after it.
class ChainOnlyConfigSm : public OsfpBaseSm {
 public:
   ChainOnlyConfigSm( OsfpSubSmArgs const & a, Journal & j ) : OsfpBaseSm( a ), j_( j ) {
      typeIs( OsfpOperSmType::configSm );
      chain_ = CmisConfigChain::CmisConfigChainIs(
         this, { [ this ] { doSetTxAndModulePwrFinalState(); }, [ this ] { exit(); } } );
   }
   ~ChainOnlyConfigSm() override { chain_ = nullptr; }
   Vyr::Ptr< CmisConfigChain > const & chain() const { return chain_; }
   void enter() override {
      for ( auto op : { Op::config, Op::speedChange, Op::frequencyTuningChange, Op::squelchChange } ) {
         ctrlSm()->operDel( op );
      }
      chain_->startTuningSm();
   }
   void handleEvent() override {
      auto * c = ctrlSm();
      if ( c->hasOper( Op::modulePresenceChange ) || c->hasOper( Op::reinitialize ) ||
           c->hasOper( Op::faulty ) ) {
         chain_->stop();
         exit();
      }
   }
   void doSetTxAndModulePwrFinalState() {
      ++j_.finalStates;
      j_.pendingAtFinalState = ctrlSm()->operMap();
      exit();
   }
   void exit() override {
      if ( ended_ ) return;
      ended_ = true;
      ++j_.exits;
      ctrlSm()->transition();
   }

 private:
   Journal & j_;
   Vyr::Ptr< CmisConfigChain > chain_;
   bool ended_ = false;
};

// A frequency-tuning child that reports failure, after its last SMBus
// failure has had the controller queue a reinitialisation when told so.
bool failingTuningQueuesReset = false;
class FailingFrequencyTuningSm : public OsfpFrequencyTuningSm {
 public:
   using OsfpFrequencyTuningSm::OsfpFrequencyTuningSm;
   void enter() override {
      ctrlSm()->operDel( Op::frequencyTuningChange );
      if ( failingTuningQueuesReset ) ctrlSm()->operIs( Op::reinitialize, true );
      exit();
   }
};
void failFrequencyTuning( bool queueReset ) {
   failingTuningQueuesReset = queueReset;
   CmisConfigChain::frequencyTuningSmMakerIs(
      []( auto const & o, auto * c, auto const & a, auto const & b, auto const & d, auto const & e ) {
         auto m = Vyr::make< FailingFrequencyTuningSm >( o, c, a, b, d, e );
         m->hasNotificationActiveIs( true );
         return Vyr::Ptr< OsfpFrequencyTuningSm >( m );
      } );
}

constexpr std::size_t scs0Size = 29;

class CmisConfigChainFixture : public CmisTest::CmisSlotFixture {
 protected:
   void SetUp() override {
      CmisSlotFixture::SetUp();
      Xcvr::toggleStateDelAll();
      CmisConfigChain::loopbackToggleForget();
      buildSlotRecord( ubok );
      auto caps = xcvrStatus->capabilities();
      caps.maxChannels = 8;
      xcvrStatus->capabilitiesIs( caps );
      ocsd->cmisCoherentStatusDirIs(
         Vyr::make< Xcvr::CoherentCmis::CmisCoherentStatusDir >( "coherent" ) );
      ocsd->cmisConfigCliIs( "Ethernet1" );
      install( OsfpOperSmType::configSm, [ this ]( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< ChainOnlyConfigSm >( a, journal ) );
      } );
   }
   void TearDown() override {
      ctrl = nullptr;
      loop.runFor( 1 );
      // Newest first: a kind installed twice gets back what it had before
      // the first install.
      for ( auto it = saved.rbegin(); it != saved.rend(); ++it ) {
         OsfpSubSmRegistry::factoryIs( it->first, it->second );
      }
      CmisConfigChain::frequencyTuningSmMakerIs( nullptr );
      CmisSlotFixture::TearDown();
      Xcvr::toggleStateDelAll();
      CmisConfigChain::loopbackToggleForget();
   }
   void install( OsfpOperSmType kind, OsfpSubSmFactory f ) {
      saved.emplace_back( kind, OsfpSubSmRegistry::factoryIs( kind, std::move( f ) ) );
   }
   OsfpCtrlSm & start() {
      startController();
      // The chain's tests write the sanitized configuration themselves.
      ctrl->xcvrConfigCliSanitizerSmDel();
      ctrl->transition();  // the idle machine; what the test queues then runs
      return *ctrl;
   }
   void activeControlSetIs( Pelin::Bytes b ) { ctrl->writeShadow()->activeControlSetIs( b ); }
   static Pelin::Bytes acs() {
      Pelin::Bytes b( scs0Size, 0 );
      for ( std::size_t l = 0; l < 8; ++l ) b[ l ] = 0x10;  // application 1 on every lane
      return b;
   }
   void tuneLane( Xcvr::LaneId lane, std::uint8_t eq, std::uint8_t amplitude = 0 ) {
      Xcvr::CmisTuningParamValue v;
      v.txInputEqualization = eq;
      v.rxOutputAmplitude = amplitude;
      ocsd->cmisConfigCli()->slotTuningParamsIs( lane, v );
   }
   void run( Op op ) {
      ctrl->operIs( op, true );
      ctrl->maybeTriggerEvent();
      loop.runFor( 30 );
   }
   void capabilitiesIs( bool outputPower, bool tunable ) {
      auto caps = xcvrStatus->capabilities();
      caps.programmableOutputPower = outputPower;
      caps.frequencyTunable = tunable;
      xcvrStatus->capabilitiesIs( caps );
   }
   void loopbackAdvertised( std::uint8_t bits ) {
      xcvrStatus->rawEepromIs()->memoryIs( Xcvr::CmisBankAndPage::upper( 0, 0x13 ),
                                           Pelin::Bytes( 128, 0 ) );
      auto adv = xcvrStatus->eepromContentsIs()->testPatternAdvertisement();
      adv.loopback = bits;
      xcvrStatus->eepromContents()->testPatternAdvertisementIs( adv );
   }
   void partNumberIs( std::string pn ) {
      auto v = xcvrStatus->vendorInfo();
      v.vendorPn = std::move( pn );
      xcvrStatus->vendorInfoIs( v );
   }
   bool pendingAtFinalState( Op op ) const { return journal.pendingAtFinalState.count( op ) != 0; }
   std::vector< Phase > phasesTraced() const {
      std::vector< Phase > out;
      for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
         auto const at = l.find( "config chain " );
         if ( at == std::string::npos ) continue;
         auto const arrow = l.find( "-> ", at );
         auto const name = l.substr( arrow + 3 );
         for ( std::uint8_t p = 0; p < Vyr::enumCount< Phase >(); ++p ) {
            if ( toString( Phase( p ) ) == name ) out.push_back( Phase( p ) );
         }
      }
      return out;
   }

   Vyr::Ptr< FakeUbok > ubok = Vyr::make< FakeUbok >();
   Journal journal;
   std::vector< std::pair< OsfpOperSmType, OsfpSubSmFactory > > saved;
};

// ---------------------------------------------------------------- signal tuning

using CmisTuning = CmisConfigChainFixture;

TEST_F( CmisTuning, StandAloneBeforeAnyActiveControlSetReadEndsWithoutAWrite ) {
   start();
   tuneLane( 0, 3 );
   run( Op::tuningChange );
   EXPECT_TRUE( ubok->transactions.empty() );
   EXPECT_FALSE( ctrl->hasOper( Op::tuningChange ) );
   EXPECT_NE( ctrl->activeSm()->type(), OsfpOperSmType::tuningSm );
   EXPECT_GT( traced( "skip tuning because the active control set has not been read" ), 0u );
}

TEST_F( CmisTuning, StandAloneWritesTheWholeBlockThenApplyImmediateOnce ) {
   start();
   activeControlSetIs( acs() );
   tuneLane( 1, 5, 2 );
   run( Op::tuningChange );
   ASSERT_EQ( ubok->transactions.size(), 1u );
   Pelin::Bytes expect = acs();
   expect[ 11 ] = 0x50;  // lane 1's fixed input equalization, high nibble of byte 156
   expect[ 25 ] = 0x20;  // lane 1's output amplitude, byte 170
   EXPECT_EQ( registerWrites( ubok->transactions[ 0 ] ),
              ( std::vector< Write >{ { 145, expect }, { 144, { 0xFF } } } ) );
   EXPECT_EQ( ctrl->writeShadow()->activeControlSet(), expect );
   EXPECT_FALSE( ctrl->cmisSmbusTraceEnable() );

   // The same values again: nothing left to write.
   run( Op::tuningChange );
   EXPECT_EQ( ubok->transactions.size(), 1u );
   EXPECT_GT( traced( "skip tuning because of matching tuning data" ), 0u );
}

TEST_F( CmisTuning, NothingIsWrittenWithoutEntriesOrWhileOverheating ) {
   // The overheating flag also queues powerChange; its writes are not the
   // tuning's, so its machine stays out of the way.
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override { ctrlSm()->operDel( Op::powerChange ); exit(); }
      void exit() override { ctrlSm()->transition(); }
   };
   install( OsfpOperSmType::powerChangeSm, []( OsfpSubSmArgs const & a ) {
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
   } );
   start();
   activeControlSetIs( acs() );
   run( Op::tuningChange );
   tuneLane( 0, 4 );
   xcvrStatus->overheatingIs( true );
   run( Op::tuningChange );
   EXPECT_TRUE( ubok->transactions.empty() );
   EXPECT_GT( traced( "leave tuningSm because overheating" ), 0u );
}

TEST_F( CmisTuning, AFailedWriteIsRebuiltAndRetriedAfterTheInterval ) {
   start();
   activeControlSetIs( acs() );
   tuneLane( 0, 4 );
   ubok->failNext = 1;
   run( Op::tuningChange );
   ASSERT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( registerWrites( ubok->transactions[ 0 ] ),
              registerWrites( ubok->transactions[ 1 ] ) );
   EXPECT_EQ( ctrl->writeShadow()->activeControlSet()[ 11 ], 0x04 );
}

// What a stand-alone run waiting for its retry does when an operation
// arrives: it gives up for those that supersede it (a new tuning change gets
// a new machine with the newest values), and lets the others wait.
struct PendingCase {
   Op op;
   bool ends;
   bool applied;  // the tuning reaches the module in the end
};
class CmisTuningWhileWaiting : public CmisConfigChainFixture,
                               public ::testing::WithParamInterface< PendingCase > {};
INSTANTIATE_TEST_SUITE_P(
   Cmis, CmisTuningWhileWaiting,
   ::testing::Values( PendingCase{ Op::tuningChange, true, true },
                      PendingCase{ Op::modulePresenceChange, true, false },
                      PendingCase{ Op::reinitialize, true, false },
                      PendingCase{ Op::powerChange, true, false },
                      PendingCase{ Op::faulty, true, false },
                      PendingCase{ Op::config, false, true } ),
   []( auto const & i ) { return std::string( OsfpOper::stringValue( i.param.op ) ); } );

TEST_P( CmisTuningWhileWaiting, EndsOnlyForTheOperationsThatSupersedeIt ) {
   // The machines of the superseding operations stay put once started.
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override {}
      void exit() override {}
   };
   for ( auto k : { OsfpOperSmType::initSm, OsfpOperSmType::powerChangeSm,
                    OsfpOperSmType::faultySm } ) {
      install( k, []( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
      } );
   }
   start();
   activeControlSetIs( acs() );
   tuneLane( 0, 4 );
   ubok->failNext = 1;
   ctrl->operIs( Op::tuningChange, true );
   ctrl->maybeTriggerEvent();
   loop.runFor( 0.001 );  // the write has failed; the retry waits
   auto const waiting = ctrl->activeSm();
   ASSERT_EQ( waiting->type(), OsfpOperSmType::tuningSm );
   ctrl->operIs( GetParam().op, true );
   ctrl->maybeTriggerEvent();
   EXPECT_EQ( ctrl->activeSm() != waiting, GetParam().ends );
   loop.runFor( 30 );
   EXPECT_EQ( ctrl->writeShadow()->activeControlSet()[ 11 ] == 0x04, GetParam().applied );
   if ( GetParam().op == Op::config ) {
      EXPECT_EQ( journal.exits, 1 ) << "config ran after it";
   }
}

// ---------------------------------------------------------------- the chain

using CmisChain = CmisConfigChainFixture;

TEST_F( CmisChain, APlainModuleRunsTuningVendorAndSquelchThenTheFinalStep ) {
   start();
   activeControlSetIs( acs() );
   for ( auto op : { Op::tuningChange, Op::txOutputPowerChange, Op::squelchChange,
                     Op::fecDegradeChange, Op::loopbackConfig } ) {
      ctrl->operIs( op, true );
   }
   run( Op::config );
   EXPECT_EQ( phasesTraced(), ( std::vector< Phase >{ Phase::chainTuning, Phase::chainVendorConfig,
                                                      Phase::chainSquelch, Phase::chainFinalState } ) );
   EXPECT_EQ( journal.finalStates, 1 );
   // The skipped links' operations then run on their own: the FEC-degrade
   // machine writes its control byte (the sanitized setting is valid, both
   // monitors off), the loopback machine reads the loopback controls; one
   // request each.
   ASSERT_EQ( ubok->transactions.size(), 2u );
   auto const fec = std::find_if( ubok->transactions.begin(), ubok->transactions.end(),
                                  []( auto const & t ) { return !registerWrites( t ).empty(); } );
   ASSERT_NE( fec, ubok->transactions.end() );
   EXPECT_EQ( registerWrites( *fec ), ( std::vector< Write >{ { 168, { 0x00 } } } ) );
   expectLoopbackReadOnly( { fec == ubok->transactions.begin() ? ubok->transactions.back()
                                                               : ubok->transactions.front() } );
   // Entering a child consumes its operation; the skipped links' stay.
   EXPECT_FALSE( pendingAtFinalState( Op::tuningChange ) );
   EXPECT_FALSE( pendingAtFinalState( Op::squelchChange ) );
   EXPECT_TRUE( pendingAtFinalState( Op::txOutputPowerChange ) );
   EXPECT_TRUE( pendingAtFinalState( Op::fecDegradeChange ) );
   EXPECT_TRUE( pendingAtFinalState( Op::loopbackConfig ) );
}

// The module's own defaults, lane by lane, on a four-channel module: the
// disable map sets the bits of the lanes whose default is off or unknown,
// and only lanes below the channel count are published.
TEST_F( CmisChain, AutoSquelchByModuleDefaultDisablesTheLanesWithoutADefaultOn ) {
   start();
   activeControlSetIs( acs() );
   auto caps = xcvrStatus->capabilities();
   caps.maxChannels = 4;
   xcvrStatus->capabilitiesIs( caps );
   xcvrStatus->defaultRxAutoSquelchIs( 0, true );
   xcvrStatus->defaultRxAutoSquelchIs( 1, false );
   xcvrStatus->defaultRxAutoSquelchIs( 3, true );
   ocsd->cmisConfigCli()->rxAutoSquelchConfigIs( { true, true, true, false } );
   run( Op::squelchChange );
   ASSERT_GE( ubok->transactions.size(), 1u );
   EXPECT_EQ( registerWrites( ubok->transactions[ 0 ] ), ( std::vector< Write >{ { 139, { 0x06 } } } ) );
   EXPECT_EQ( xcvrStatus->currentRxAutoSquelch( 0 ), true );
   EXPECT_EQ( xcvrStatus->currentRxAutoSquelch( 1 ), false );
   EXPECT_EQ( xcvrStatus->currentRxAutoSquelch( 2 ), false );
   EXPECT_EQ( xcvrStatus->currentRxAutoSquelch( 3 ), true );
   EXPECT_FALSE( xcvrStatus->currentRxAutoSquelch( 4 ) ) << "lanes from the channel count on are left alone";
}

// Every link up to the frequency tuning runs; the slot names no frequency
// (the sanitized frequency configuration is not valid), so the tuning
// error-disables the interface and the run ends there: no loopback, no final
// transmitter and data-path writes.
TEST_F( CmisChain, EveryLinkRunsForAModuleThatCanDoEverythingUpToItsMissingFrequency ) {
   start();
   activeControlSetIs( acs() );
   capabilitiesIs( true, true );
   ocsd->cmisCoherentStatusDir()->fecDegradeStatusDirIs()->capabilitiesIs(
      "Ethernet1/1", { false, true } );
   loopbackAdvertised( 0x0F );
   for ( auto op : { Op::txOutputPowerChange, Op::fecDegradeChange, Op::loopbackConfig } ) {
      ctrl->operIs( op, true );
   }
   run( Op::config );
   EXPECT_EQ( phasesTraced(),
              ( std::vector< Phase >{ Phase::chainTuning, Phase::chainVendorConfig,
                                      Phase::chainTxOutputPower, Phase::chainSquelch,
                                      Phase::chainFecDegrade, Phase::chainFrequencyTuning,
                                      Phase::chainExited } ) );
   EXPECT_EQ( journal.finalStates, 0 );
   if ( auto const cause = ocsd->xcvrMisconfiguredCause() ) {
      EXPECT_TRUE( cause->intfStatus( Quilo::IntfId( "Ethernet1/1" ).toString() ) );
   }
}

// Which optional links run, by what the module advertises.
struct LinkCase {
   std::string name;
   bool fecEntry;
   Xcvr::CoherentCmis::FecDegradeCapabilities fec;
   std::uint8_t loopbackBits;
   bool page13;
   bool toggle;
   bool fecRuns;
   bool loopbackRuns;
};
class CmisChainLinks : public CmisConfigChainFixture,
                       public ::testing::WithParamInterface< LinkCase > {};
INSTANTIATE_TEST_SUITE_P(
   Cmis, CmisChainLinks,
   ::testing::Values(
      LinkCase{ "FecEntryWithoutSupport", true, { false, false }, 0, false, true, false, false },
      LinkCase{ "FecExcessiveOnly", true, { true, false }, 0, false, true, true, false },
      LinkCase{ "NoFecEntry", false, {}, 0x01, true, true, false, true },
      LinkCase{ "LoopbackWithToggleOff", false, {}, 0x0F, true, false, false, false },
      LinkCase{ "LoopbackWithoutPage13h", false, {}, 0x0F, false, true, false, false },
      LinkCase{ "Page13hWithoutLoopback", false, {}, 0x30, true, true, false, false } ),
   []( auto const & i ) { return i.param.name; } );

TEST_P( CmisChainLinks, SkipOrRun ) {
   auto const & p = GetParam();
   Xcvr::toggleStateIs( "CmisLoopback", p.toggle );
   start();
   activeControlSetIs( acs() );
   if ( p.fecEntry ) {
      ocsd->cmisCoherentStatusDir()->fecDegradeStatusDirIs()->capabilitiesIs( "Ethernet1/1", p.fec );
   }
   if ( p.page13 ) {
      loopbackAdvertised( p.loopbackBits );
   } else {
      auto adv = xcvrStatus->eepromContentsIs()->testPatternAdvertisement();
      adv.loopback = p.loopbackBits;
      xcvrStatus->eepromContents()->testPatternAdvertisementIs( adv );
   }
   ctrl->operIs( Op::loopbackConfig, true );
   run( Op::config );
   auto const phases = phasesTraced();
   auto has = [ & ]( Phase x ) { return std::find( phases.begin(), phases.end(), x ) != phases.end(); };
   EXPECT_EQ( has( Phase::chainFecDegrade ), p.fecRuns );
   EXPECT_EQ( has( Phase::chainLoopback ), p.loopbackRuns );
   EXPECT_EQ( pendingAtFinalState( Op::loopbackConfig ), !p.loopbackRuns );
   EXPECT_EQ( journal.finalStates, 1 );
}

TEST_F( CmisChain, TheToggleIsReadOncePerProcess ) {
   start();
   activeControlSetIs( acs() );
   loopbackAdvertised( 0x01 );
   Xcvr::toggleStateIs( "CmisLoopback", false );
   run( Op::config );
   Xcvr::toggleStateIs( "CmisLoopback", true );
   run( Op::config );
   EXPECT_EQ( traced( "-> chainLoopback" ), 0u );
}

TEST_F( CmisChain, TheTuningChildAppliesWithDataPathInitOnTheControllersMask ) {
   start();
   activeControlSetIs( acs() );
   tuneLane( 7, 9 );
   ctrl->operIs( Op::tuningChange, true );
   run( Op::config );
   ASSERT_EQ( ubok->transactions.size(), 1u );
   auto const w = registerWrites( ubok->transactions[ 0 ] );
   ASSERT_EQ( w.size(), 2u );
   EXPECT_EQ( w[ 0 ].offset, 145 );
   EXPECT_EQ( w[ 0 ].bytes[ 14 ], 0x90 );  // lane 7, high nibble of byte 159
   EXPECT_EQ( w[ 1 ], ( Write{ 143, { 0xFF } } ) );
   EXPECT_EQ( journal.finalStates, 1 );
   EXPECT_FALSE( pendingAtFinalState( Op::tuningChange ) ) << "no stand-alone tuning follows";
}

TEST_F( CmisChain, AFailedFrequencyTuningEndsTheRunWithoutTheFinalState ) {
   failFrequencyTuning( false );
   start();
   activeControlSetIs( acs() );
   capabilitiesIs( false, true );
   loopbackAdvertised( 0x0F );
   ctrl->operIs( Op::loopbackConfig, true );
   run( Op::config );
   EXPECT_EQ( journal.finalStates, 0 ) << "no transmitter is enabled on a laser that did not tune";
   EXPECT_EQ( journal.exits, 1 );
   EXPECT_EQ( traced( "-> chainLoopback" ), 0u );
}

TEST_F( CmisChain, AFailedFrequencyTuningWithAResetPendingEndsTheRun ) {
   failFrequencyTuning( true );
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override { ctrlSm()->operDel( OsfpOper::OsfpOperation::reinitialize ); }
      void exit() override {}
   };
   install( OsfpOperSmType::initSm, []( OsfpSubSmArgs const & a ) {
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
   } );
   start();
   activeControlSetIs( acs() );
   capabilitiesIs( false, true );
   run( Op::config );
   EXPECT_EQ( journal.finalStates, 0 );
   EXPECT_EQ( journal.exits, 1 );
   EXPECT_EQ( ctrl->activeSm()->type(), OsfpOperSmType::initSm );
}

TEST_F( CmisChain, AResetWhileATuningChildWaitsStopsItWithoutCompletion ) {
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override { ctrlSm()->operDel( OsfpOper::OsfpOperation::reinitialize ); }
      void exit() override {}
   };
   install( OsfpOperSmType::initSm, []( OsfpSubSmArgs const & a ) {
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
   } );
   start();
   activeControlSetIs( acs() );
   tuneLane( 0, 4 );
   ubok->failNext = 1;
   ctrl->operIs( Op::config, true );
   ctrl->maybeTriggerEvent();
   auto const cfg = ctrl->activeSm();
   auto chain = static_cast< ChainOnlyConfigSm * >( cfg.ptr() )->chain();
   loop.runFor( 0.001 );  // the tuning write failed; its retry waits
   ASSERT_TRUE( chain->tuningSm() );
   Vyr::Ptr< OsfpTuningSm > child = chain->tuningSm();
   ctrl->operIs( Op::reinitialize, true );
   ctrl->maybeTriggerEvent();
   EXPECT_FALSE( chain->tuningSm() );
   EXPECT_EQ( chain->phase(), Phase::chainExited );
   EXPECT_FALSE( child->completed() );
   EXPECT_EQ( journal.finalStates, 0 );
   loop.runFor( 30 );
   EXPECT_EQ( ubok->transactions.size(), 1u ) << "the stopped child retries nothing";
}

TEST_F( CmisChain, AChildEndingInsideItsCallbackIsFreedAfterIt ) {
   start();
   activeControlSetIs( acs() );
   ctrl->operIs( Op::config, true );
   ctrl->maybeTriggerEvent();
   // The whole chain ran inside this call; its children are parked.
   EXPECT_GT( Vyr::deferredReleaseCount(), 0u );
   loop.runFor( 1 );
   EXPECT_EQ( Vyr::deferredReleaseCount(), 0u );
   EXPECT_EQ( journal.finalStates, 1 );
}

TEST_F( CmisChain, DestroyingTheChainWhileAChildRunsCallsNoCompletion ) {
   start();
   activeControlSetIs( acs() );
   tuneLane( 0, 4 );
   Journal j;
   ChainOnlyConfigSm * owner = nullptr;
   install( OsfpOperSmType::configSm, [ & ]( OsfpSubSmArgs const & a ) {
      auto m = Vyr::make< ChainOnlyConfigSm >( a, j );
      owner = m.ptr();
      return Vyr::Ptr< OsfpBaseSm >( m );
   } );
   ctrl->operIs( Op::config, true );
   ctrl->maybeTriggerEvent();
   ASSERT_TRUE( owner && owner->chain()->tuningSm() );
   ctrl = nullptr;  // the controller and with it the configuration machine go
   loop.runFor( 30 );
   EXPECT_EQ( j.finalStates, 0 );
}

TEST_F( CmisChain, OtherOperationsQueuedWhileAChildWaitsWaitForTheRun ) {
   start();
   activeControlSetIs( acs() );
   tuneLane( 0, 4 );
   ubok->failNext = 1;
   ctrl->operIs( Op::config, true );
   ctrl->maybeTriggerEvent();
   loop.runFor( 0.001 );  // the tuning write failed; its retry waits, events unmasked
   ctrl->operIs( Op::txOutputDisableChange, true );
   ctrl->operIs( Op::domThresholdChange, true );
   ctrl->maybeTriggerEvent();
   EXPECT_EQ( ctrl->activeSm()->type(), OsfpOperSmType::configSm );
   loop.runFor( 30 );
   EXPECT_EQ( journal.finalStates, 1 );
   EXPECT_TRUE( pendingAtFinalState( Op::txOutputDisableChange ) );
   EXPECT_TRUE( pendingAtFinalState( Op::domThresholdChange ) );
}

// The children that are also machines of their own operation end a
// stand-alone run the same way: their operation taken, control handed back.
class CmisStandAloneChild : public CmisConfigChainFixture,
                            public ::testing::WithParamInterface< Op > {};
INSTANTIATE_TEST_SUITE_P( Cmis, CmisStandAloneChild,
                          ::testing::Values( Op::fecDegradeChange, Op::loopbackConfig ),
                          []( auto const & i ) {
                             return std::string( OsfpOper::stringValue( i.param ) );
                          } );

TEST_P( CmisStandAloneChild, TakesItsOperationAndHandsControlBack ) {
   start();
   run( GetParam() );
   EXPECT_FALSE( ctrl->hasOper( GetParam() ) );
   EXPECT_EQ( ctrl->activeSm()->type(), OsfpOperSmType::monitorSm );
   // The FEC-degrade machine writes its control byte on every valid run,
   // also with both monitors off; loopback only reads its controls.
   if ( GetParam() == Op::loopbackConfig ) {
      expectLoopbackReadOnly( ubok->transactions );
   } else {
      EXPECT_EQ( ubok->transactions.size(), GetParam() == Op::fecDegradeChange ? 1u : 0u );
   }
}

// ---------------------------------------------------------------- vendor configuration

struct PartNumberCase {
   std::string name;
   std::string pn;
   bool written;
};
class CmisVendorConfig : public CmisConfigChainFixture,
                         public ::testing::WithParamInterface< PartNumberCase > {};
INSTANTIATE_TEST_SUITE_P(
   Cmis, CmisVendorConfig,
   ::testing::Values( PartNumberCase{ "Exact", "QNB-400G-ZR-SP", true },
                      PartNumberCase{ "TrailingBlanks", "QNB-800G-2FR4-SP  \t", true },
                      PartNumberCase{ "LeadingBlank", " QNB-400G-ZR-SP", false },
                      PartNumberCase{ "OtherCase", "qnb-400g-zr-sp", false },
                      PartNumberCase{ "Other", "OSFP-800G-2FR4", false } ),
   []( auto const & i ) { return i.param.name; } );

TEST_P( CmisVendorConfig, TheSpecialOpticsGetReg232 ) {
   start();
   activeControlSetIs( acs() );
   partNumberIs( GetParam().pn );
   run( Op::config );
   if ( GetParam().written ) {
      ASSERT_EQ( ubok->transactions.size(), 1u );
      EXPECT_EQ( registerWrites( ubok->transactions[ 0 ] ),
                 ( std::vector< Write >{ { 232, { 0x03 } } } ) );
      // Page 10h, bank 0 selected in front of it.
      EXPECT_EQ( writes( ubok->transactions[ 0 ] ).front(), ( Write{ 127, { 0x10 } } ) );
   } else {
      EXPECT_TRUE( ubok->transactions.empty() );
   }
   EXPECT_EQ( journal.finalStates, 1 );
}

// The Acacia case: the module's memory marks it a 400G-ZR module (its 400ZR
// application), and the vendor name carries the maker's brand.
struct AcaciaCase {
   std::string name;
   std::string vendor;
   std::uint8_t mark;
   bool written;
};
class CmisAcaciaVendorConfig : public CmisConfigChainFixture,
                               public ::testing::WithParamInterface< AcaciaCase > {};
INSTANTIATE_TEST_SUITE_P(
   Cmis, CmisAcaciaVendorConfig,
   ::testing::Values( AcaciaCase{ "BrandedZr", "TORLEX NETWORKS ", 1, true },
                      AcaciaCase{ "BrandedNotZr", "TORLEX NETWORKS ", 0, false },
                      AcaciaCase{ "ZrOfTheChipMaker", "ACACIA COMM INC ", 1, false },
                      AcaciaCase{ "ZrOfAnotherVendor", "ORRERY PHOTONICS", 1, false } ),
   []( auto const & i ) { return i.param.name; } );

TEST_P( CmisAcaciaVendorConfig, OnlyABrandedZrModuleGetsTheAlarmTrigger ) {
   auto const & c = GetParam();
   xcvrStatus->rawEepromIs();
   xcvrStatus->eepromContentsIs()->acacia400GZrIs( c.mark );
   auto v = xcvrStatus->vendorInfo();
   v.vendorName = c.vendor;
   xcvrStatus->vendorInfoIs( v );
   start();
   activeControlSetIs( acs() );
   run( Op::config );
   if ( c.written ) {
      ASSERT_EQ( ubok->transactions.size(), 1u );
      EXPECT_EQ( registerWrites( ubok->transactions[ 0 ] ),
                 ( std::vector< Write >{ { 128, { 0x01 } } } ) );
      EXPECT_EQ( writes( ubok->transactions[ 0 ] ).front(), ( Write{ 127, { 0xB0 } } ) );
      EXPECT_EQ( traced( " 400G-ZR Torlex-branded Acacia vendor config applied " ), 1u );
   } else {
      EXPECT_TRUE( ubok->transactions.empty() );
   }
   EXPECT_EQ( journal.finalStates, 1 );
}

// A reset queued while the vendor child waits for its retry stops the child:
// its request is put out of use, and the scoped trace names the child's own
// stop.
using CmisVendorConfigStop = CmisConfigChainFixture;

TEST_F( CmisVendorConfigStop, AResetDuringTheRetryWaitStopsTheChild ) {
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override {}
      void exit() override {}
   };
   install( OsfpOperSmType::initSm, []( OsfpSubSmArgs const & a ) {
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
   } );
   start();
   activeControlSetIs( acs() );
   partNumberIs( "QNB-400G-ZR-SP" );
   ubok->failNext = 1;
   ctrl->operIs( Op::config, true );
   ctrl->maybeTriggerEvent();
   loop.runFor( 0.001 );  // the write has failed; the retry waits
   auto const chain = Vyr::ptrCast< ChainOnlyConfigSm >( ctrl->activeSm() )->chain();
   auto const vendor = chain->vendorConfigSm();
   ASSERT_TRUE( vendor );
   ctrl->operIs( Op::reinitialize, true );
   ctrl->maybeTriggerEvent();
   loop.runFor( 30 );
   EXPECT_EQ( traced( "In void Moduvar::OsfpVendorConfigSm::stop() Ethernet1" ), 1u );
   EXPECT_EQ( vendor->initConfigRequest()->state(), UbokRequest::completed );
   EXPECT_EQ( ubok->transactions.size(), 1u ) << "no retry after the stop";
   EXPECT_EQ( journal.finalStates, 0 );
}

// The mark follows the 400ZR application whatever the vendor fields say.
TEST( CmisAcaciaMark, FollowsTheZrApplication ) {
   EXPECT_EQ( VantrelTest::decodeImage( "400zr-coherent.hex" )->acacia400GZr(), 1 );
   EXPECT_EQ( VantrelTest::decodeImage( "qsfpdd-400g-dr4.hex" )->acacia400GZr(), 0 );
   EXPECT_EQ( VantrelTest::decodeImage( "osfp-800g-2xdr4.hex" )->acacia400GZr(), 0 );
}

using CmisVendorConfigFailure = CmisConfigChainFixture;

TEST_F( CmisVendorConfigFailure, ARetriedFailureWritesAgainAndTheChainGoesOn ) {
   start();
   activeControlSetIs( acs() );
   partNumberIs( "QNB-400G-ZR-SP" );
   ubok->failNext = 1;
   run( Op::config );
   ASSERT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( registerWrites( ubok->transactions[ 1 ] ),
              ( std::vector< Write >{ { 232, { 0x03 } } } ) );
   EXPECT_EQ( journal.finalStates, 1 );
}

TEST_F( CmisVendorConfigFailure, AFailureWithoutRetryEndsTheChildAndTheChainGoesOn ) {
   struct Park : OsfpBaseSm {
      explicit Park( OsfpSubSmArgs const & a ) : OsfpBaseSm( a ) { typeIs( a.kind ); }
      void enter() override {}
      void exit() override {}
   };
   for ( auto k : { OsfpOperSmType::initSm, OsfpOperSmType::faultySm } ) {
      install( k, []( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< Park >( a ) );
      } );
   }
   param->maxSmbusConsecFailIs( 1 );
   start();
   activeControlSetIs( acs() );
   partNumberIs( "QNB-400G-ZR-SP" );
   ubok->failNext = 1;
   run( Op::config );
   EXPECT_EQ( ubok->transactions.size(), 1u );
   EXPECT_EQ( journal.exits, 1 ) << "the chain is not left waiting for the vendor child";
}

} // namespace
