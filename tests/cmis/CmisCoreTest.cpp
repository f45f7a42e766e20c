// The CMIS slot controller core: scheduler, SMBus wire format and paging,
// retries, speed step-down and fault budget, the SMBus helper of the platform
// helpers and the EEPROM page manager. The bus is a fake access object that
// completes every request through the event loop and fails on demand.
#include "CmisSlotFixture.h"
#include "Vantrel/cmis/CmisEepromManager.h"
#include "Vantrel/cmis/CmisSmbusHelper.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/cmis/OsfpReactorSm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using namespace Moduvar;
using Op = OsfpOper::OsfpOperation;
using Hardware::UbokOp;
using Hardware::UbokOps;
using Hardware::UbokRequest;

// Completes requests on the next turn of the loop. Reads answer byte i of
// offset o with o + i; failNext fails whole transactions.
class FakeUbok : public Hardware::UbokAccess {
 public:
   void submit( Vyr::Ptr< UbokRequest > const & r ) override {
      transactions.push_back( r->ops() );
      bool const ok = failNext == 0;
      if ( !ok ) --failNext;
      Vyr::EventLoop::current()->post( [ r, ok ] {
         for ( auto & op : r->opsMutable() ) {
            if ( op.kind != UbokOp::Kind::read ) continue;
            op.data.clear();
            for ( std::uint32_t i = 0; i < op.len; ++i ) {
               op.data.push_back( static_cast< std::uint8_t >( ( op.addr & 0xff ) + i ) );
            }
         }
         r->complete( ok );
      } );
   }
   unsigned failNext = 0;
   std::vector< UbokOps > transactions;
};

// One expected bus operation: a byte write or a read, by offset.
struct Wire {
   bool write;
   std::uint8_t offset;
   std::uint32_t valueOrLen;
   bool operator==( Wire const & ) const = default;
};
std::ostream & operator<<( std::ostream & os, Wire const & w ) {
   return os << ( w.write ? "W" : "R" ) << int( w.offset ) << ":" << w.valueOrLen;
}

std::vector< Wire > wire( UbokOps const & ops ) {
   std::vector< Wire > out;
   for ( auto const & op : ops ) {
      EXPECT_EQ( op.addr >> 32, 0x50u ) << "device address";
      auto const off = static_cast< std::uint8_t >( op.addr & 0xffffffffu );
      if ( op.kind == UbokOp::Kind::write ) out.push_back( { true, off, op.data.at( 0 ) } );
      else out.push_back( { false, off, op.len } );
   }
   return out;
}

// A machine of a kind the test chooses that records what it is given.
struct Journal {
   std::vector< Op > started;
   std::vector< Vyr::Seconds > issuedAt;
   std::vector< Pelin::Bytes > readBack;
   int handleEvents = 0;
   int fatal = 0;
   bool stayAfterReads = false;
};

// Stays active until told to go.
class HoldSm : public OsfpBaseSm {
 public:
   HoldSm( OsfpSubSmArgs const & a, Journal & j ) : OsfpBaseSm( a ), j_( j ) {
      typeIs( a.kind );
      j_.started.push_back( a.oper );
   }
   void enter() override {
      for ( auto op : osfpSubSmOperations( type() ) ) ctrlSm()->operDel( op );
   }
   void exit() override { ctrlSm()->transition(); }
   void handleEvent() override { ++j_.handleEvents; }

 private:
   Journal & j_;
};

// Reads a list of areas one request cycle each, retrying as told.
class ProbeSm : public OsfpBaseSm {
 public:
   ProbeSm( OsfpSubSmArgs const & a, Journal & j, std::vector< Xcvr::CmisRegAddr > areas )
         : OsfpBaseSm( a ), j_( j ), areas_( std::move( areas ) ), req_( a.requests.at( 0 ) ),
           buf_( Hal::bufFactory( 128 ) ) {
      typeIs( a.kind );
      j_.started.push_back( a.oper );
   }
   void enter() override {
      for ( auto op : osfpSubSmOperations( type() ) ) ctrlSm()->operDel( op );
      issue();
   }
   void handleTimeout() override { issue(); }
   void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & ) override {
      j_.readBack.push_back( Pelin::Bytes( buf_->data().begin(),
                                           buf_->data().begin() + areas_[ next_ ].size() ) );
      if ( ++next_ < areas_.size() ) {
         issue();
         return;
      }
      if ( !j_.stayAfterReads ) exit();
   }
   void handleEvent() override { ++j_.handleEvents; }
   void onSmbusFatal() override {
      ++j_.fatal;
      exit();
   }
   void exit() override { ctrlSm()->transition(); }

 private:
   void issue() {
      j_.issuedAt.push_back( Vyr::System::currentTime() );
      clearSmbusRequest( req_ );
      ctrlSm()->doReadArea( req_, areas_[ next_ ], buf_ );
      doStartSmbusRequest( req_ );
   }
   Journal & j_;
   std::vector< Xcvr::CmisRegAddr > areas_;
   std::size_t next_ = 0;
   Vyr::Ptr< UbokRequest > req_;
   Vyr::Ptr< Hal::Buf > buf_;
};

class CmisCoreFixture : public CmisTest::CmisSlotFixture {
 protected:
   CmisCoreFixture() : CmisSlotFixture( 2 ) {}
   void SetUp() override {
      CmisSlotFixture::SetUp();
      Vyr::LogSink::instance().clear();
      for ( auto * h : CmisLog::handles() ) h->repeatStateClear();
      Xcvr::toggleStateDelAll();
      OsfpCtrlSm::smbusErrLogsToggleForget();
      buildSlotRecord( ubok );
   }
   void TearDown() override {
      ctrl = nullptr;
      for ( auto & [ kind, f ] : saved ) OsfpSubSmRegistry::factoryIs( kind, f );
      CmisSlotFixture::TearDown();
      Xcvr::toggleStateDelAll();
      OsfpCtrlSm::smbusErrLogsToggleForget();
   }

   void install( OsfpOperSmType kind, OsfpSubSmFactory f ) {
      saved.emplace_back( kind, OsfpSubSmRegistry::factoryIs( kind, std::move( f ) ) );
   }
   void hold( OsfpOperSmType kind ) {
      install( kind, [ this ]( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< HoldSm >( a, journal ) );
      } );
   }
   void probe( std::vector< Xcvr::CmisRegAddr > areas ) {
      install( OsfpOperSmType::idpromDumpSm, [ this, areas ]( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< ProbeSm >( a, journal, areas ) );
      } );
   }
   OsfpCtrlSm & start() { return startController(); }
   void runProbe() {
      ctrl->operIs( Op::idpromDump, true );
      ctrl->transition();
      loop.runFor( 60 );
   }
   // Fails one exhausted run at the current speed: limit - 1 retries, then
   // the last failure of the run.
   bool exhaustRun( OsfpCtrlSm & c ) {
      for ( std::uint32_t i = 1; i < c.maxSmbusConsecFail(); ++i ) EXPECT_TRUE( c.processSmbusFailure() );
      return c.processSmbusFailure();
   }

   Vyr::Ptr< FakeUbok > ubok = Vyr::make< FakeUbok >();
   Journal journal;
   std::vector< std::pair< OsfpOperSmType, OsfpSubSmFactory > > saved;
};

// ---------------------------------------------------------------- scheduler

using CmisCoreScheduler = CmisCoreFixture;

TEST_F( CmisCoreScheduler, RunsTheSmallestPendingOperationFirst ) {
   for ( auto k : { OsfpOperSmType::configSm, OsfpOperSmType::diagSm, OsfpOperSmType::tuningSm } ) {
      hold( k );
   }
   auto & c = start();
   EXPECT_TRUE( c.eventNotificationMasked() ) << "held back until the first transition";
   for ( auto op : { Op::tuningChange, Op::config, Op::diag } ) c.operIs( op, true );
   c.operIs( Op::config, true );  // already pending: no duplicate
   EXPECT_EQ( c.operMap().size(), 4u );

   c.transition();
   ASSERT_TRUE( c.diagSm() );
   EXPECT_EQ( c.activeSm(), c.diagSm() );
   EXPECT_FALSE( c.eventNotificationMasked() );
   c.activeSm()->exit();
   EXPECT_TRUE( c.cmisConfigSm() );
   EXPECT_FALSE( c.diagSm() ) << "the finished machine is dropped";
   c.activeSm()->exit();
   c.activeSm()->exit();
   EXPECT_EQ( journal.started, ( std::vector< Op >{ Op::diag, Op::config, Op::tuningChange } ) );
   ASSERT_TRUE( c.monitorSm() ) << "idle machine once nothing else is pending";
   EXPECT_EQ( c.activeSm()->type(), OsfpOperSmType::monitorSm );
   EXPECT_TRUE( c.hasOper( Op::monitor ) );
   EXPECT_EQ( traced( "Ethernet1 Osfp transition to diag" ), 1u );
}

TEST_F( CmisCoreScheduler, TriggersWaitWhileMaskedAndReachTheActiveMachineOnce ) {
   hold( OsfpOperSmType::initSm );
   auto & c = start();
   c.operIs( Op::modulePresenceChange, true );
   c.maybeTriggerEvent();
   EXPECT_FALSE( c.activeSm() ) << "masked before the first transition";
   c.transition();
   c.eventNotificationMaskedIs( true );
   c.operIs( Op::config, true );
   c.maybeTriggerEvent();
   EXPECT_EQ( journal.handleEvents, 0 );
   c.eventNotificationMaskedIs( false );
   EXPECT_EQ( journal.handleEvents, 1 );
   c.maybeTriggerEvent();
   EXPECT_EQ( journal.handleEvents, 2 );
   EXPECT_TRUE( c.initSm() ) << "an active machine decides itself when to hand back";
}

// Every operation alone with monitor, module absent: the ones that need a
// module are dropped with one trace, the others run.
TEST_F( CmisCoreScheduler, AbsentModuleDropsOnlyTheOperationsThatNeedOne ) {
   // The core's own machines would run their sequences (the swizzler stays
   // active while its adapter runs); only the scheduler is under test.
   for ( auto k : { OsfpOperSmType::initSm, OsfpOperSmType::mediaTypeOverrideSm,
                    OsfpOperSmType::faultySm, OsfpOperSmType::korvidSm, OsfpOperSmType::diagSm,
                    OsfpOperSmType::idpromDumpSm, OsfpOperSmType::eepromReadSm, OsfpOperSmType::swizzlerSm } ) {
      install( k, []( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( a ) );
      } );
   }
   xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   auto & c = start();
   c.transition();
   for ( std::uint8_t v = 0; v < OsfpOper::operationCount - 1; ++v ) {
      auto const op = static_cast< Op >( v );
      if ( op == Op::interruptFire ) continue;
      bool const dropped = ( v >= 12 && v <= 23 ) || ( v >= 25 && v <= 27 );
      // The idle machine serves signalChange itself, without a transition.
      bool const servedInPlace = op == Op::signalChange;
      Vyr::TraceSink::instance().clearCaptured();
      c.operIs( op, true );
      c.maybeTriggerEvent();  // the idle placeholder gives way
      std::string const skip = fmt::format(
         "Ethernet1 transition to {} was skipped due to xcvr not being present.",
         OsfpOper::stringValue( op ) );
      EXPECT_EQ( traced( skip ), dropped ? 1u : 0u ) << OsfpOper::stringValue( op );
      EXPECT_EQ( traced( fmt::format( "Osfp transition to {}", OsfpOper::stringValue( op ) ) ),
                 dropped || servedInPlace ? 0u : 1u )
         << OsfpOper::stringValue( op );
      EXPECT_FALSE( c.hasOper( op ) );
      EXPECT_EQ( c.activeSm()->type(), OsfpOperSmType::monitorSm );
   }
}

TEST_F( CmisCoreScheduler, DroppingLooksOnlyAtTheHead ) {
   xcvrStatus->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   hold( OsfpOperSmType::initSm );
   auto & c = start();
   for ( auto op : { Op::modulePresenceChange, Op::config, Op::loopbackConfig } ) c.operIs( op, true );
   c.transition();
   EXPECT_TRUE( c.initSm() );
   EXPECT_TRUE( c.hasOper( Op::config ) ) << "behind a kept operation it waits";
   c.activeSm()->exit();
   EXPECT_FALSE( c.hasOper( Op::config ) );
   EXPECT_FALSE( c.hasOper( Op::loopbackConfig ) );
   // Dropped, not run: only the kept operation started a machine, and the
   // idle one follows it at once.
   EXPECT_EQ( journal.started, std::vector< Op >{ Op::modulePresenceChange } );
   ASSERT_TRUE( c.monitorSm() );
   EXPECT_EQ( c.activeSm()->type(), OsfpOperSmType::monitorSm );
}

TEST_F( CmisCoreScheduler, MachinesGetFreshRequestsOfTheirKind ) {
   std::size_t requests = 0;
   install( OsfpOperSmType::eepromReadSm, [ & ]( OsfpSubSmArgs const & a ) {
      requests = a.requests.size();
      EXPECT_EQ( a.oper, Op::eepromRead );
      EXPECT_EQ( a.ocsd, ocsd );
      return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( a ) );
   } );
   auto & c = start();
   c.operIs( Op::eepromRead, true );
   c.transition();
   EXPECT_EQ( requests, 5u );
   EXPECT_FALSE( c.hasOper( Op::eepromRead ) ) << "placeholder removes its operation";
   EXPECT_TRUE( c.monitorSm() );
}

// ---------------------------------------------------------------- lifetime

// What a machine that ends itself sees of its own removal. Kept outside the
// machine: after exit() the machine may already be freed.
struct EndingLog {
   int destroyed = 0;
   int destroyedAtExit = -1;
   bool attributeCleared = false;
   OsfpOperSmType nextActive = OsfpOperSmType::undefined;
   bool notificationOff = false;
   std::size_t parkedAtExit = 0;
   std::int64_t liveAtExit = 0;
   int memberReadAfterExit = -1;
};
EndingLog * endingLog = nullptr;

// Ends itself from one of its own callbacks and is then touched again: in
// its own timer callback it reads a member of its own; in its own SMBus
// completion the completion handling of the base class reads the machine
// after onSmbusSuccess() has returned.
class EndingSm : public OsfpBaseSm {
 public:
   enum class In { ownTimer, ownSmbusCompletion };
   EndingSm( OsfpSubSmArgs const & a, In in )
         : OsfpBaseSm( a ), in_( in ), req_( a.requests.at( 0 ) ), buf_( Hal::bufFactory( 128 ) ) {
      typeIs( a.kind );
   }
   ~EndingSm() override { ++endingLog->destroyed; }
   void enter() override {
      for ( auto op : osfpSubSmOperations( type() ) ) ctrlSm()->operDel( op );
      if ( in_ == In::ownTimer ) {
         timeMinIs( Vyr::System::currentTime() + 1 );
         return;
      }
      clearSmbusRequest( req_ );
      ctrlSm()->doReadArea( req_, Xcvr::CmisRegAddr::lower( 0, 1 ), buf_ );
      doStartSmbusRequest( req_ );
   }
   void handleTimeout() override {
      endNow( this );
      endingLog->memberReadAfterExit = ends_;
   }
   void onSmbusSuccess( std::optional< Xcvr::CmisBankAndPage > const & ) override {
      endNow( nullptr );
   }
   void exit() override {
      ++ends_;
      ctrlSm()->transition();
   }

 private:
   // exit(), then a look at the controller that touches the machine only
   // when self is given.
   void endNow( OsfpBaseSm const * self ) {
      OsfpCtrlSm const & c = *ctrlSm();
      OsfpOperSmType const kind = type();
      exit();
      auto & l = *endingLog;
      l.destroyedAtExit = l.destroyed;
      l.attributeCleared = !c.subSm( kind );
      l.nextActive = c.activeSm() ? c.activeSm()->type() : OsfpOperSmType::undefined;
      l.notificationOff = self && !self->hasNotificationActive();
      l.parkedAtExit = Vyr::deferredReleaseCount();
      l.liveAtExit = Vyr::liveObjectCount();
   }
   In in_;
   int ends_ = 0;
   Vyr::Ptr< UbokRequest > req_;
   Vyr::Ptr< Hal::Buf > buf_;
};

struct EndingCase {
   char const * name;
   EndingSm::In in;
};
std::ostream & operator<<( std::ostream & os, EndingCase const & c ) { return os << c.name; }

class CmisMachineEnding : public CmisCoreFixture,
                          public ::testing::WithParamInterface< EndingCase > {
 protected:
   // The dump operation runs an EndingSm, the idle machine a placeholder;
   // the machine ends in the callback under test.
   void runEnding( EndingLog & log ) {
      endingLog = &log;
      auto const in = GetParam().in;
      install( OsfpOperSmType::idpromDumpSm, [ in ]( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< EndingSm >( a, in ) );
      } );
      install( OsfpOperSmType::monitorSm, []( OsfpSubSmArgs const & a ) {
         return Vyr::Ptr< OsfpBaseSm >( Vyr::make< OsfpPlaceholderSm >( a ) );
      } );
      auto & c = start();
      c.operIs( Op::idpromDump, true );
      c.transition();
      ASSERT_TRUE( c.idpromDumpSm() );
      loop.runFor( 5 );
   }
};

INSTANTIATE_TEST_SUITE_P( Cmis, CmisMachineEnding,
                          ::testing::Values( EndingCase{ "OwnTimer", EndingSm::In::ownTimer },
                                             EndingCase{ "OwnSmbusCompletion",
                                                         EndingSm::In::ownSmbusCompletion } ),
                          []( auto const & i ) { return std::string( i.param.name ); } );

// exit() hands over at once; only the freeing waits until the callback in
// which the machine ended has returned.
TEST_P( CmisMachineEnding, IsRemovedAtOnceAndFreedAfterItsCallback ) {
   EndingLog log;
   runEnding( log );
   EXPECT_TRUE( log.attributeCleared ) << "the kind's attribute is cleared inside exit()";
   EXPECT_EQ( log.nextActive, OsfpOperSmType::monitorSm ) << "the next machine already runs";
   if ( GetParam().in == EndingSm::In::ownTimer ) {
      EXPECT_TRUE( log.notificationOff );
      EXPECT_EQ( log.memberReadAfterExit, 1 ) << "its members are still its own";
   }
   EXPECT_EQ( log.destroyedAtExit, 0 ) << "not freed under its own callback";
   EXPECT_EQ( log.parkedAtExit, 1u );
   EXPECT_EQ( log.destroyed, 1 ) << "freed once the callback returned";
   EXPECT_EQ( Vyr::deferredReleaseCount(), 0u );
   // The machine, its request and its buffer: nothing else went, nothing
   // stayed.
   EXPECT_EQ( log.liveAtExit - Vyr::liveObjectCount(), 3 );
   EXPECT_EQ( ctrl->activeSm()->type(), OsfpOperSmType::monitorSm );
}

// The same ending with the freeing not deferred: the machine is freed inside
// its own exit(), and the sanitizer sees it read afterwards.
#if defined( __SANITIZE_ADDRESS__ )
#define VANTREL_ADDRESS_SANITIZER 1
#elif defined( __has_feature )
#if __has_feature( address_sanitizer )
#define VANTREL_ADDRESS_SANITIZER 1
#endif
#endif
// The request completion reads nothing of a machine once its success
// callback has returned (it leaves the event mask to the machine), so a
// machine that ends there is not read after being freed even without the
// deferral: the sanitizer sees the run through.
TEST_P( CmisMachineEnding, WithoutTheDeferralItIsReadAfterBeingFreed ) {
#if defined( VANTREL_ADDRESS_SANITIZER )
   if ( GetParam().in == EndingSm::In::ownSmbusCompletion ) {
      Vyr::deferredReleaseEnabledIs( false );
      EndingLog log;
      runEnding( log );
      Vyr::deferredReleaseEnabledIs( true );
      EXPECT_EQ( log.destroyed, 1 );
      EXPECT_EQ( log.nextActive, OsfpOperSmType::monitorSm );
      return;
   }
   EXPECT_DEATH(
      {
         Vyr::deferredReleaseEnabledIs( false );
         EndingLog log;
         runEnding( log );
      },
      // ASan sees the freed memory read; clang's UBSan sees the freed
      // object's virtual call first.
      "heap-use-after-free|invalid vptr" );
#else
   GTEST_SKIP() << "only the address sanitizer sees freed memory being read";
#endif
}

using CmisCoreLifetime = CmisCoreFixture;

TEST_F( CmisCoreLifetime, EachWalkTakesItsMembersInOneOrder ) {
   auto & c = start();
   using Names = std::vector< std::string >;
   Names const machines = { "diagSm",         "mediaTypeOverrideSm",    "initSm",
                            "eepromReadSm",   "idpromDumpSm",           "testPatternSm",
                            "faultySm",       "korvidSm",               "swizzlerSm",
                            "powerChangeSm",  "cmisConfigSm",           "polsConfigSm",
                            "txConfigSm",     "monitorSm",              "tuningSm",
                            "domThresholdOverrideSm", "perfMonClientSm", "cmisCdbManagerSm",
                            "fecDegradeConfigSm", "cmisLoopbackSm" };
   auto join = []( std::initializer_list< Names > parts ) {
      Names out;
      for ( auto const & p : parts ) out.insert( out.end(), p.begin(), p.end() );
      return out;
   };
   Names const reactors = { "vyrOcsd", "vyr_Ocsd_XcvrStatusIn" };
   EXPECT_EQ( c.walkOrder( Vantrel::notified ),
              join( { { "vyrOcsd", "pinManagerCreatorSm", "xcvrConfigCliSanitizerSm", "reactorSm", "configReadySm" }, machines,
                      { "laneConfigSm", "cmisSmbusRequestHelper", "vyr_Ocsd_XcvrStatusIn" } } ) );
   EXPECT_EQ( c.walkOrder( Vantrel::zombied ), reactors );
   EXPECT_EQ( c.walkOrder( Vantrel::ownerCleared ), reactors );
   EXPECT_EQ( c.walkOrder( Vantrel::tornDown ),
              join( { { "pinManagerCreatorSm", "xcvrConfigCliSanitizerSm", "reactorSm", "configReadySm" }, machines,
                      { "writeShadow", "laneConfigCallback", "laneConfigSm", "lowPowerHelper",
                        "cmisSmbusRequestHelper" } } ) );
}

// What the controller owned may outlive it (anyone may hold a reference):
// none of it points back at the controller, and late changes reach nothing.
TEST_F( CmisCoreLifetime, AControllerThatGoesLeavesNoPointerBackToItself ) {
   hold( OsfpOperSmType::initSm );
   auto & c = start();
   c.operIs( Op::modulePresenceChange, true );
   c.transition();
   Vyr::Ptr< OsfpBaseSm > const machine = c.activeSm();
   auto const reactor = Vyr::ptrCast< OsfpReactorSm >( c.reactorSm() );
   auto const waiting = c.configReadySm();
   auto const callback = c.laneConfigCallback();
   ASSERT_TRUE( machine && reactor && waiting && callback );
   ASSERT_EQ( machine->ctrlSm(), &c );

   ctrl = nullptr;
   EXPECT_EQ( machine->ctrlSm(), nullptr );
   EXPECT_EQ( machine->iCtrlSm(), nullptr );
   EXPECT_FALSE( machine->hasNotificationActive() );
   EXPECT_EQ( reactor->ctrlSm(), nullptr );
   EXPECT_EQ( waiting->ctrlSm(), nullptr );

   // Each of these reached the controller while it was there; the
   // sanitizer build sees any pointer to it still followed.
   lanes->xcvrLaneConfigReadyIs( true );
   ocsd->status()->modulePresentIs( false );
   callback->handleLinkModeChange();
   machine->timeMinIs( loop.now() + 1 );
   loop.runFor( 60 );
   EXPECT_EQ( journal.handleEvents, 0 );
}

// ---------------------------------------------------------------- wire format

using CmisCoreWire = CmisCoreFixture;

template< class C >
concept HasDeviceIdSetter = requires( C & c ) { c.deviceIdIs( 0x51u ); };

TEST_F( CmisCoreWire, SelectsArePageThenBankAndSkippedWhileTheShadowHolds ) {
   probe( { Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 8 ), Xcvr::CmisRegAddr::upper( 0, 0x10, 136, 4 ),
            Xcvr::CmisRegAddr::upper( 0, 0x11, 128, 1 ), Xcvr::CmisRegAddr::upper( 1, 0x11, 130, 2 ),
            Xcvr::CmisRegAddr::lower( 3, 1 ) } );
   start();
   runProbe();
   ASSERT_EQ( ubok->transactions.size(), 5u );
   using W = std::vector< Wire >;
   EXPECT_EQ( wire( ubok->transactions[ 0 ] ),
              ( W{ { true, 127, 0x10 }, { true, 126, 0 }, { false, 128, 8 } } ) );
   EXPECT_EQ( wire( ubok->transactions[ 1 ] ), ( W{ { false, 136, 4 } } ) ) << "same page";
   EXPECT_EQ( wire( ubok->transactions[ 2 ] ), ( W{ { true, 127, 0x11 }, { false, 128, 1 } } ) )
      << "same bank";
   EXPECT_EQ( wire( ubok->transactions[ 3 ] ), ( W{ { true, 126, 1 }, { false, 130, 2 } } ) )
      << "same page, other bank";
   EXPECT_EQ( wire( ubok->transactions[ 4 ] ), ( W{ { false, 3, 1 } } ) ) << "lower memory";
   ASSERT_EQ( journal.readBack.size(), 5u );
   EXPECT_EQ( journal.readBack[ 1 ], ( Pelin::Bytes{ 136, 137, 138, 139 } ) );
   EXPECT_EQ( ctrl->smbusConsecFailCount(), 0u );
   EXPECT_TRUE( ctrl->monitorSm() );
}

// Pages without banks get the page select alone. Selected while the
// module's bank is not known, they leave it unknown: the next banked page
// writes its bank even when the shadow's cached bank matches.
TEST_F( CmisCoreWire, PagesWithoutBanksAreSelectedByPageAlone ) {
   constexpr std::uint16_t none = Xcvr::CmisBankAndPage::noBank;
   probe( { Xcvr::CmisRegAddr::upper( none, 0x01, 128, 4 ), Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 ),
            Xcvr::CmisRegAddr::upper( none, 0x02, 128, 1 ), Xcvr::CmisRegAddr::upper( 0, 0x10, 136, 1 ),
            Xcvr::CmisRegAddr::upper( none, 0x10, 140, 1 ) } );
   start();
   ASSERT_FALSE( ctrl->writeShadowIs()->bankPageValid() );
   runProbe();
   ASSERT_EQ( ubok->transactions.size(), 5u );
   using W = std::vector< Wire >;
   EXPECT_EQ( wire( ubok->transactions[ 0 ] ), ( W{ { true, 127, 0x01 }, { false, 128, 4 } } ) );
   EXPECT_EQ( wire( ubok->transactions[ 1 ] ),
              ( W{ { true, 127, 0x10 }, { true, 126, 0 }, { false, 128, 1 } } ) )
      << "the bank was not known";
   EXPECT_EQ( wire( ubok->transactions[ 2 ] ), ( W{ { true, 127, 0x02 }, { false, 128, 1 } } ) );
   EXPECT_EQ( wire( ubok->transactions[ 3 ] ), ( W{ { true, 127, 0x10 }, { false, 136, 1 } } ) )
      << "the bank stayed known";
   EXPECT_EQ( wire( ubok->transactions[ 4 ] ), ( W{ { false, 140, 1 } } ) );
   EXPECT_TRUE( ctrl->writeShadow()->bankPageValid() );
}

TEST_F( CmisCoreWire, AFailedRequestWritesBothSelectsAgain ) {
   probe( { Xcvr::CmisRegAddr::upper( 2, 0x12, 128, 1 ) } );
   start();
   ubok->failNext = 1;
   runProbe();
   ASSERT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( wire( ubok->transactions[ 0 ] ), wire( ubok->transactions[ 1 ] ) );
   EXPECT_EQ( wire( ubok->transactions[ 1 ] ).size(), 3u );
   EXPECT_TRUE( ctrl->writeShadow()->bankPageValid() );
}

// A trigger during a machine's transfers is held back past their
// completions: the machine that stays after its reads gets it once, when it
// lifts the mask itself (as a poll or a retry does), not inside a completion.
TEST_F( CmisCoreWire, TriggersDuringATransferWaitUntilTheMachineLiftsTheMask ) {
   journal.stayAfterReads = true;
   probe( { Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 ), Xcvr::CmisRegAddr::upper( 0, 0x10, 129, 1 ) } );
   auto & c = start();
   c.operIs( Op::idpromDump, true );
   c.transition();
   EXPECT_TRUE( c.eventNotificationMasked() );
   c.operIs( Op::config, true );
   c.maybeTriggerEvent();
   loop.runPending();
   EXPECT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( journal.handleEvents, 0 ) << "not between the reads, nor after the last one";
   EXPECT_TRUE( c.eventNotificationMasked() );
   c.eventNotificationMaskedIs( false );
   EXPECT_EQ( journal.handleEvents, 1 );
   EXPECT_TRUE( c.hasOper( Op::config ) );
}

TEST_F( CmisCoreWire, ForcedSelectsAreAlwaysWritten ) {
   param->forceBankPageSelectIs( true );
   probe( { Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 ), Xcvr::CmisRegAddr::upper( 0, 0x10, 129, 1 ) } );
   start();
   runProbe();
   ASSERT_EQ( ubok->transactions.size(), 2u );
   EXPECT_EQ( wire( ubok->transactions[ 1 ] ).size(), 3u );
}

TEST_F( CmisCoreWire, DeviceAddressIsFixed ) {
   static_assert( !HasDeviceIdSetter< OsfpCtrlSm >, "the module address is not writable" );
   auto & c = start();
   auto req = c.newSmbusRequest( OsfpOperSmType::monitorSm );
   c.qWrite( req, 0x7f, 3 );
   c.qBlockWrite( req, 200, { 1, 2 }, 2 );
   for ( auto const & op : req->ops() ) EXPECT_EQ( op.addr, ( 0x50ull << 32 ) | ( op.addr & 0xff ) );
   EXPECT_EQ( req->ops()[ 1 ].addr, ( 0x50ull << 32 ) | 200 );
}

// ---------------------------------------------------------------- retries and budget

using CmisCoreRetry = CmisCoreFixture;

TEST_F( CmisCoreRetry, BackOffDoublesPlusTheExtraInterval ) {
   param->maxSmbusConsecFailIs( 10 );
   param->retryIntervalIs( 0.05 );
   auto & c = start();
   struct Case { std::uint32_t n; Vyr::Seconds delay; };
   for ( auto [ n, delay ] : { Case{ 1, 0.15 }, Case{ 2, 0.25 }, Case{ 3, 0.45 } } ) {
      EXPECT_TRUE( c.processSmbusFailure() );
      EXPECT_EQ( c.smbusConsecFailCount(), n );
      EXPECT_DOUBLE_EQ( c.smbusRetryInterval(), delay ) << "n = " << n;
   }
   EXPECT_EQ( c.smbusFailCount(), 3u );
}

TEST_F( CmisCoreRetry, TheMachineRetriesWhenTheBackOffIsOver ) {
   param->maxSmbusConsecFailIs( 10 );
   param->retryIntervalIs( 0.05 );
   probe( { Xcvr::CmisRegAddr::upper( 0, 0x10, 128, 1 ) } );
   start();
   ubok->failNext = 3;
   runProbe();
   ASSERT_EQ( journal.issuedAt.size(), 4u );
   std::vector< Vyr::Seconds > gaps;
   for ( std::size_t i = 1; i < 4; ++i ) gaps.push_back( journal.issuedAt[ i ] - journal.issuedAt[ i - 1 ] );
   EXPECT_NEAR( gaps[ 0 ], 0.15, 1e-9 );
   EXPECT_NEAR( gaps[ 1 ], 0.25, 1e-9 );
   EXPECT_NEAR( gaps[ 2 ], 0.45, 1e-9 );
   EXPECT_EQ( ctrl->smbusConsecFailCount(), 0u );
   EXPECT_EQ( ctrl->smbusFailCount(), 3u );
   EXPECT_EQ( errorStatus->smbusError()->countByLocation( Xcvr::SmbusErrorLoc::smbusErrorLocEepromRead ),
              3u ) << "an EEPROM dump fails against the EEPROM-read location";
}

TEST_F( CmisCoreRetry, ExhaustedRunsStepTheSpeedDownOneLevelAtATime ) {
   param->maxSmbusConsecFailIs( 3 );
   auto & c = start();
   c.changeSmbusSpeed( Hardware::SmbusSpeed::speed1MHz );
   EXPECT_TRUE( exhaustRun( c ) );
   EXPECT_EQ( c.smbusOperSpeed(), Hardware::SmbusSpeed::speed400kHz );
   EXPECT_EQ( c.lastFailedSmbusSpeed(), Hardware::SmbusSpeed::speed1MHz );
   EXPECT_EQ( ubok->requestedSpeed(), Hardware::SmbusSpeed::speed400kHz );
   EXPECT_EQ( c.smbusConsecFailCount(), 0u );
   EXPECT_EQ( c.smbusRetryInterval(), 0.0 ) << "the step-down retries at once";
   EXPECT_TRUE( exhaustRun( c ) );
   EXPECT_EQ( c.smbusOperSpeed(), Hardware::SmbusSpeed::speed100kHz );
   EXPECT_EQ( c.faultCount(), 0 );
   EXPECT_FALSE( exhaustRun( c ) ) << "at the default speed the budget is spent";
   EXPECT_EQ( c.faultCount(), 1 );
   EXPECT_TRUE( c.hasOper( Op::reinitialize ) );
   EXPECT_EQ( traced( "Maximum consecutive smbus failure threshold of 3 exceeded" ), 3u );
}

TEST_F( CmisCoreRetry, TheBudgetResetsTheModuleThenMarksItFaulty ) {
   param->maxSmbusConsecFailIs( 3 );
   param->maxConsecutiveFaultCountIs( 2 );
   auto & c = start();
   for ( int reset = 1; reset <= 2; ++reset ) {
      EXPECT_FALSE( exhaustRun( c ) );
      EXPECT_EQ( c.faultCount(), reset );
      EXPECT_TRUE( c.operDel( Op::reinitialize ) );
      EXPECT_EQ( c.smbusConsecFailCount(), 0u );
      loop.runFor( 60 );  // past the reset message's repeat interval
   }
   EXPECT_FALSE( exhaustRun( c ) );
   EXPECT_TRUE( c.hasOper( Op::faulty ) );
   EXPECT_FALSE( c.hasOper( Op::reinitialize ) );
   auto & logs = Vyr::LogSink::instance();
   EXPECT_EQ( logs.count( "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ), 1u );
   EXPECT_EQ( logs.count( "LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES" ), 2u );
   EXPECT_EQ( errorStatus->faultyState()->count(), 1u );
   EXPECT_EQ( errorStatus->faultyState()->reason(), 2u );
   EXPECT_EQ( traced( "preparing to reset due to consecutive smbus failures. Remaining faults allowed: 1" ),
              1u );
}

TEST_F( CmisCoreRetry, OnlyTheFaultyMessageIsLoggedWithTheToggleOff ) {
   Xcvr::toggleStateIs( "SmbusErrLogs", false );
   param->maxSmbusConsecFailIs( 2 );
   param->maxConsecutiveFaultCountIs( 0 );
   auto & c = start();
   EXPECT_FALSE( exhaustRun( c ) );
   EXPECT_TRUE( c.hasOper( Op::faulty ) );
   auto const & r = Vyr::LogSink::instance().records();
   ASSERT_EQ( r.size(), 1u );
   EXPECT_EQ( r.front().key, "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" );
}

TEST_F( CmisCoreRetry, SuccessEndsTheRunButKeepsTheBudgetSpent ) {
   param->maxSmbusConsecFailIs( 3 );
   auto & c = start();
   EXPECT_FALSE( exhaustRun( c ) );
   EXPECT_TRUE( c.processSmbusFailure() );
   EXPECT_TRUE( c.processSmbusFailure() );
   c.processSmbusSuccess();
   EXPECT_EQ( c.smbusConsecFailCount(), 0u );
   EXPECT_EQ( c.faultCount(), 1 );
   EXPECT_TRUE( c.processSmbusFailure() ) << "a new run starts from one";
   c.ignoreSmbusFailure();
   EXPECT_EQ( c.smbusConsecFailCount(), 1u ) << "a tolerated failure does not join a run";
   EXPECT_EQ( c.smbusFailCount(), 7u );
}

// Slots with missing or odd parameters fail safely instead of stopping. A
// limit of 0 (a slot without a record has 0) grants no retry at a speed: the
// retry after a step-down is the only one, and it is not at that limit.
TEST_F( CmisCoreRetry, MissingRecordsAndZeroLimitsAreSafe ) {
   struct Case {
      char const * what;
      bool record;
      std::uint32_t limit;
      bool errorStatusPresent;
      Hardware::SmbusSpeed speed;
   };
   for ( auto const & k : {
            Case{ "no parameter record", false, 0, true, Hardware::SmbusSpeed::speed100kHz },
            Case{ "no parameter record at a fast speed", false, 0, true, Hardware::SmbusSpeed::speed400kHz },
            Case{ "limit 0 at the default speed", true, 0, true, Hardware::SmbusSpeed::speed100kHz },
            Case{ "limit 0 at a fast speed", true, 0, true, Hardware::SmbusSpeed::speed1MHz },
            Case{ "no error status", true, 3, false, Hardware::SmbusSpeed::speed100kHz } } ) {
      SCOPED_TRACE( k.what );
      config->paramIs( k.record ? param : nullptr );
      param->maxSmbusConsecFailIs( k.limit );
      ocsd->cmisErrorStatusIs( k.errorStatusPresent ? errorStatus : nullptr );
      auto c = OsfpCtrlSm::OsfpCtrlSmIs( ocsd );
      c->changeSmbusSpeed( k.speed );
      EXPECT_EQ( c->maxSmbusConsecFail(), k.record ? k.limit : 0u );
      if ( k.limit == 0 ) {
         bool const fast = k.speed != Hardware::SmbusSpeed::speed100kHz;
         EXPECT_EQ( c->processSmbusFailure(), fast ) << "only a step-down is retried";
         if ( fast ) {
            EXPECT_EQ( c->smbusRetryInterval(), 0.0 );
         }
         // Without a record there is no budget either: the first failure at
         // the default speed marks the module faulty.
         if ( !k.record && !fast ) {
            EXPECT_TRUE( c->hasOper( Op::faulty ) );
            EXPECT_FALSE( c->hasOper( Op::reinitialize ) );
         }
      }
      for ( int i = 0; i < 12; ++i ) {
         if ( c->processSmbusFailure() ) c->smbusRetryInterval();
      }
      EXPECT_TRUE( c->hasOper( Op::reinitialize ) || c->hasOper( Op::faulty ) );
   }
}

// A run that ended at the limit grants no retry, so asking for the retry
// delay then is a broken invariant: the count stays at the limit once the
// module is marked faulty.
TEST_F( CmisCoreRetry, TheRetryDelayIsNeverAskedAtTheLimit ) {
   param->maxSmbusConsecFailIs( 3 );
   param->maxConsecutiveFaultCountIs( 0 );
   auto & c = start();
   EXPECT_FALSE( exhaustRun( c ) );
   ASSERT_TRUE( c.hasOper( Op::faulty ) );
   ASSERT_EQ( c.smbusConsecFailCount(), 3u );
   EXPECT_DEATH( c.smbusRetryInterval(), "smbusConsecFailCount\\(\\) != maxSmbusConsecFail\\(\\)" );
}

TEST_F( CmisCoreRetry, EightBitCountersSaturate ) {
   auto & c = start();
   c.faultCountIs( 254 );
   c.faultCountInc( 5 );
   EXPECT_EQ( c.faultCount(), 255 );
   c.interruptCountIs( 255 );
   c.interruptCountInc();
   EXPECT_EQ( c.interruptCount(), 255 );
   param->maxConsecutiveFaultCountIs( 255 );
   param->maxSmbusConsecFailIs( 1 );
   EXPECT_FALSE( c.processSmbusFailure() );
   EXPECT_EQ( c.faultCount(), 255 );
   EXPECT_TRUE( c.hasOper( Op::reinitialize ) ) << "a saturated count is not a fresh budget";
}

// ---------------------------------------------------------------- helpers of the core

using CmisCoreHelpers = CmisCoreFixture;

// A machine hears the completion of the request it has outstanding and of
// no other, however often it moves from one request to another.
TEST_F( CmisCoreHelpers, AMachineHearsOnlyTheRequestItHasOutstanding ) {
   auto & c = start();
   struct Counting : OsfpBaseSm {
      using OsfpBaseSm::OsfpBaseSm;
      int completions = 0;
      void enter() override {}
      void exit() override {}
      void handleSmbusRequest() override { ++completions; }
   };
   auto const sm = Vyr::make< Counting >( ocsd, &c );
   sm->hasNotificationActiveIs( true );
   auto const a = c.newSmbusRequest( OsfpOperSmType::cdbManagerSm );
   auto const b = c.newSmbusRequest( OsfpOperSmType::cdbManagerSm );
   auto const complete = []( Vyr::Ptr< UbokRequest > const & r ) {
      r->stateIs( UbokRequest::idle );
      r->stateIs( UbokRequest::completed );
   };
   struct Step {
      Vyr::Ptr< UbokRequest > outstanding;  // null: none
      int afterA, afterB;                   // completions once a, then b, completed
   };
   Step const steps[] = {
      { a, 1, 1 }, { b, 1, 2 }, { a, 3, 3 }, { nullptr, 3, 3 }, { b, 3, 4 }, { b, 4, 5 },
   };
   for ( auto const & s : steps ) {
      sm->outstandingRequestIs( s.outstanding );
      EXPECT_EQ( sm->outstandingRequest(), s.outstanding );
      complete( a );
      EXPECT_EQ( sm->completions, s.afterA );
      complete( b );
      EXPECT_EQ( sm->completions, s.afterB );
   }
   // Notification off: nothing heard, whichever request it moves to.
   sm->hasNotificationActiveIs( false );
   sm->outstandingRequestIs( a );
   complete( a );
   EXPECT_EQ( sm->completions, 5 );
   sm->hasNotificationActiveIs( true );
   complete( a );
   EXPECT_EQ( sm->completions, 6 );
}

TEST_F( CmisCoreHelpers, SmbusHelperMapsAccessesOntoTheController ) {
   auto & c = start();
   auto h = cmisSmbusHelperFactory( "Ethernet1", &c );
   EXPECT_EQ( h->getCdbStatusRegAddr(), Xcvr::CmisRegAddr::lower( 37, 1 ) );
   EXPECT_EQ( h->getCdbCmdCompleteRegAddr(), Xcvr::CmisRegAddr::lower( 8, 2 ) );

   auto req = c.newSmbusRequest( OsfpOperSmType::cdbManagerSm );
   h->doWriteByte( req, Xcvr::CmisRegAddr::upper( 0, 0x9f, 130, 1 ), 0x42 );
   EXPECT_EQ( req->state(), UbokRequest::started );
   EXPECT_EQ( wire( req->ops() ),
              ( std::vector< Wire >{ { true, 127, 0x9f }, { true, 126, 0 }, { true, 130, 0x42 } } ) );
   loop.runPending();
   c.processSmbusSuccess();

   h->bufIs( 16 );
   h->doRead( req, Xcvr::CmisRegAddr::upper( 0, 0x9f, 136, 4 ), 4 );
   EXPECT_EQ( wire( req->ops() ), ( std::vector< Wire >{ { false, 136, 4 } } ) );
   loop.runPending();
   EXPECT_EQ( req->status(), UbokRequest::statusSuccess );
   EXPECT_EQ( h->buf()->length(), 4u );
   EXPECT_EQ( h->buf()->at( 3 ), 139 );

   h->doBlockMultiWriteLowerPage( req, Xcvr::CmisRegAddr::lower( 10, 2 ), { 7, 8 }, 2, 2 );
   EXPECT_EQ( wire( req->ops() ), ( std::vector< Wire >{ { true, 10, 7 } } ) );
   EXPECT_EQ( req->ops()[ 0 ].data, ( Pelin::Bytes{ 7, 8 } ) );
   EXPECT_EQ( c.smbusFailCount(), 0u ) << "the helper's callers handle their own outcomes";
}

TEST_F( CmisCoreHelpers, EepromManagerPicksTheParserAndKeepsThePageQueue ) {
   struct Case { Xcvr::XcvrType type; char const * parser; };
   for ( auto k : { Case{ Xcvr::XcvrType::osfp, "cmis" }, Case{ Xcvr::XcvrType::qsfpDd, "cmis" },
                    Case{ Xcvr::XcvrType::qsfpCmis, "cmis" }, Case{ Xcvr::XcvrType::dsfp, "cmis" },
                    Case{ Xcvr::XcvrType::sfpDd, "sfpDd" } } ) {
      auto m = cmisEepromManagerFactory( "Ethernet1", k.type,
                                         Vyr::make< Xcvr::CmisRawEepromContents >( "raw" ),
                                         Vyr::make< Xcvr::CmisDecodedEepromContents >( "dec" ) );
      EXPECT_EQ( m->eepromParser()->kind(), k.parser ) << toString( k.type );
   }
   auto m = cmisEepromManagerFactory( "Ethernet1", Xcvr::XcvrType::osfp,
                                      Vyr::make< Xcvr::CmisRawEepromContents >( "raw" ),
                                      Vyr::make< Xcvr::CmisDecodedEepromContents >( "dec" ) );
   EXPECT_EQ( m->eepromBuf()->size(), 128u );
   m->resizeEepromBuf( Xcvr::CmisRegAddr::upper( 0, 1, 128, 8 ) );
   EXPECT_EQ( m->eepromBuf()->size(), 128u );
   EXPECT_EQ( m->eepromBuf()->length(), 8u );

   EXPECT_TRUE( m->modUpperPageFront().isInvalid() );
   EXPECT_TRUE( m->modUpperPageDeq().isInvalid() );
   m->modUpperPageEnq( { 0, 1 } );
   m->modUpperPageEnq( { 0, 2 } );
   m->modUpperPageEnq( { 0, 3 } );
   EXPECT_EQ( m->modUpperPageDeq(), ( Xcvr::CmisBankAndPage{ 0, 1 } ) );
   EXPECT_EQ( m->modUpperPageEnq( { 0, 4 } ), 3u ) << "indices never go back";
   m->modUpperPageDelAll();
   m->enqueueDiagPages();
   m->enqueueDiagPages();
   auto const diag = m->eepromParser()->getDiagPages();
   EXPECT_EQ( m->modUpperPageCount(), 2 * diag.size() ) << "duplicates are kept";
   EXPECT_EQ( m->modUpperPageFront(), diag.front() );
}

TEST_F( CmisCoreHelpers, ReplacingASubpageKeepsItsSize ) {
   auto & c = start();
   Xcvr::CmisBankAndPage const p{ 0, 0x11 };
   c.rawEeprom()->memoryIs( p, Pelin::Bytes( 128, 0 ) );
   c.doReplaceSubpage( Xcvr::CmisRegAddr( p, 130, 2 ), { 9, 9 } );
   auto const page = *c.rawEeprom()->memory( p );
   ASSERT_EQ( page.size(), 128u );
   EXPECT_EQ( page[ 1 ], 0 );
   EXPECT_EQ( page[ 2 ], 9 );
   EXPECT_EQ( page[ 3 ], 9 );
   EXPECT_EQ( page[ 4 ], 0 );
}

TEST_F( CmisCoreHelpers, SharedRecordNotifiesOnlyOnChange ) {
   struct Counter : Vyr::NotifieeConst {
      int n = 0;
      void onAttribute( std::string_view, std::string const & ) override { ++n; }
   } watcher;
   watcher.notifierIs( ocsd.ptr() );
   ocsd->xcvrStatusIs( xcvrStatus );
   EXPECT_EQ( watcher.n, 0 );
   auto const & a = ocsd->cmisConfigCliIs( "Ethernet1" );
   auto const first = a;
   EXPECT_EQ( ocsd->cmisConfigCliIs( "Ethernet1" ), first );
   EXPECT_EQ( watcher.n, 1 );
   EXPECT_NE( ocsd->cmisConfigCliIs( "Ethernet2" ), first );
   EXPECT_EQ( watcher.n, 2 );
   ocsd->relluReloadUnderwayIs( true );
   EXPECT_FALSE( ocsd->relluReloadUnderway() ) << "no reload status attached";
   EXPECT_FALSE( ocsd->xcvrCmisCdbCli() );
   watcher.notifierIs( nullptr );
}

} // namespace
