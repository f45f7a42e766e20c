// The PHY-operation reactor on a virtual-time loop: the TX_DISABLE reset
// of programming models 1 and 2 and its timing, one outcome per operation,
// from the loop, and none once the owner has let go. (Model 3: tests/phy.)
#include "Vantrel/phy/SfpOpReactorSm.h"

#include <gtest/gtest.h>

namespace {

using Moduvar::SfpOpReactorSm;
using Result = Moduvar::SfpOpStatus::Result;
using Cause = Moduvar::SfpPhyOpTypes::FailureCause;
using Model = Xcvr::XcvrBaseTProgrammingModel;

struct Outcome {
   char const * op;
   Result result;
   Cause cause;
   double at;
};

class Recorder : public Moduvar::SfpOpReactorCallback {
 public:
   void resetOpDone( Result r, Cause c ) override { seen.push_back( { "reset", r, c, Vyr::System::currentTime() } ); }
   void readOpDone( Result r, Cause c, Xcvr::XcvrBaseTProgramState ) override {
      seen.push_back( { "read", r, c, Vyr::System::currentTime() } );
   }
   void programOpDone( Result r, Cause c ) override {
      seen.push_back( { "program", r, c, Vyr::System::currentTime() } );
   }
   std::vector< Outcome > seen;
};

class SfpOpReactor : public ::testing::Test {
 protected:
   void SetUp() override {
      saved_ = Vyr::activityManager().clock;
      Vyr::activityManager().clock = clock_;
   }
   void TearDown() override {
      reactor = nullptr;
      loop.runPending();
      Vyr::activityManager().clock = saved_;
   }
   Vyr::Ptr< SfpOpReactorSm > make( Model m, double ready ) {
      reactor = SfpOpReactorSm::SfpOpReactorSmIs( "Ethernet1", cb, m, desc, rt, ready );
      return reactor;
   }
   Vyr::EventLoop loop;
   Vyr::Ptr< Vyr::Clock > clock_ = Vyr::make< Vyr::Clock >( "clock" );
   Vyr::Ptr< Vyr::Clock > saved_;
   Vyr::Ptr< Recorder > cb = Vyr::make< Recorder >();
   Vyr::Ptr< SmbusUbok::UbokDesc > desc = Vyr::make< SmbusUbok::UbokDesc >( "Ethernet1" );
   Vyr::Ptr< Hardware::Moduvar::SfpPlusControllerConfig > rt =
      Vyr::make< Hardware::Moduvar::SfpPlusControllerConfig >( "Ethernet1" );
   Vyr::Ptr< SfpOpReactorSm > reactor;
};

// Asserted at once, released 0.3 s later, ready resetReadyTime after that.
TEST_F( SfpOpReactor, PinResetHoldsThenWaitsForThePhy ) {
   auto r = make( Model::programmingModel1, 1.0 );
   double const t0 = loop.now();
   r->doResetPhy();
   EXPECT_TRUE( rt->txDisable() );
   EXPECT_TRUE( cb->seen.empty() ) << "never inside the call";
   loop.runFor( 0.29 );
   EXPECT_TRUE( rt->txDisable() );
   loop.runFor( 0.02 );
   EXPECT_FALSE( rt->txDisable() );
   loop.runFor( 0.98 );
   EXPECT_TRUE( cb->seen.empty() );
   loop.runFor( 0.02 );
   ASSERT_EQ( cb->seen.size(), 1u );
   EXPECT_STREQ( cb->seen[ 0 ].op, "reset" );
   EXPECT_EQ( cb->seen[ 0 ].result, Result::success );
   EXPECT_EQ( cb->seen[ 0 ].cause, Cause::none );
   EXPECT_NEAR( cb->seen[ 0 ].at - t0, 1.3, 1e-9 );
   // A second reset may follow the first.
   r->doResetPhy();
   loop.runFor( 2.0 );
   EXPECT_EQ( cb->seen.size(), 2u );
}

// Let go in the middle of a reset: nothing more is reported, and the pin
// stays as it was.
TEST_F( SfpOpReactor, NothingIsReportedOnceNotificationIsOff ) {
   auto r = make( Model::programmingModel2, 5.8 );
   r->doResetPhy();
   loop.runFor( 0.1 );
   r->hasNotificationActiveIs( false );
   loop.runFor( 10.0 );
   EXPECT_TRUE( cb->seen.empty() );
   EXPECT_TRUE( rt->txDisable() );
}

TEST_F( SfpOpReactor, KeepsItsSixValues ) {
   auto r = make( Model::programmingModel2, 5.8 );
   EXPECT_EQ( r->pgmModel(), Model::programmingModel2 );
   EXPECT_EQ( r->resetReadyTime(), 5.8 );
   EXPECT_TRUE( r->sameAs( "Ethernet1", cb.ptr(), Model::programmingModel2, desc.ptr(), rt.ptr(), 5.8 ) );
   EXPECT_FALSE( r->sameAs( "Ethernet1", cb.ptr(), Model::programmingModel1, desc.ptr(), rt.ptr(), 5.8 ) );
   EXPECT_FALSE( r->sameAs( "Ethernet1", cb.ptr(), Model::programmingModel2, desc.ptr(), rt.ptr(), 0.3 ) );
   EXPECT_TRUE( r->hasNotificationActive() );
}

} // namespace
