// Mid-board optics end to end: the controller over the simulated module
// (cold start timing, polling, LOS, DOM, thresholds, transmitter disable,
// failures), the status proxy of a module with two names, and the slot
// dispatch of the root.
#include "tests/host/HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "sim/MboModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"

#include <cmath>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Moduvar::MboCtrlState;

std::vector< unsigned > channels( unsigned from, unsigned n ) {
   std::vector< unsigned > c;
   for ( unsigned i = 0; i < n; ++i ) c.push_back( from + i );
   return c;
}

// A mid-board slot "Mbo1" with one name (Ethernet10, 12 lanes) of the
// family, or two names (Ethernet20, Ethernet21) of the 24-lane family.
VantrelHost::SlotDesc mboSlot( unsigned family, unsigned txDevice = 0x50, unsigned rxDevice = 0x51 ) {
   VantrelHost::SlotDesc s;
   s.name = "Mbo1";
   s.kind = K::mbo;
   VantrelHost::MboDesc d;
   d.family = family;
   d.txDevice = txDevice;
   d.rxDevice = rxDevice;
   if ( family == 2 ) {
      d.names.push_back( { "Ethernet20", channels( 0, 12 ), 3, 100 } );
      d.names.push_back( { "Ethernet21", channels( 12, 12 ), 3, 100 } );
   } else {
      d.names.push_back( { "Ethernet10", channels( 0, 12 ), 3, 100 } );
   }
   s.mbo = d;
   return s;
}

VantrelHost::SwitchDesc mboSwitch( unsigned family ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "mbo";
   sw.slots.push_back( mboSlot( family ) );
   return sw;
}

class Mbo : public HostTest {
 protected:
   // Starts the switch and lets the lane manager publish the lane
   // configuration, which the mid-board slots wait for.
   VantrelHost::Host & startMbo( VantrelHost::SwitchDesc sw ) {
      auto & h = start( std::move( sw ) );
      h.loop().runPending();
      return h;
   }
   Vyr::Ptr< Moduvar::MboCtrlSm > sm() { return agentRoot().mboCtrlSm( "Mbo1" ); }
   Vyr::Ptr< Xcvr::MboNewStatus > st( std::string const & n ) {
      return Vyr::ptrCast< Xcvr::MboNewStatus >( host().xcvrStatusDir()->entityPtr( n ) );
   }
   Sim::MboModule & module() {
      return dynamic_cast< Sim::MboModule & >( *host().slotHardware( "Mbo1" )->module() );
   }
   Sim::SlotAccess & access() { return *host().slotAccess( "Mbo1" ); }
   // Runs until the controller is in service (at most `limit` seconds).
   void runToOperating( double limit = 30 ) {
      double const end = host().now() + limit;
      while ( host().now() < end && sm()->ctrlState() != MboCtrlState::operating ) host().runFor( 0.05 );
      ASSERT_EQ( sm()->ctrlState(), MboCtrlState::operating );
   }
   // Runs until the next poll cycle has begun (its first status read is
   // under way); returns the time.
   double runToNextPoll( double limit = 10 ) {
      double const end = host().now() + limit;
      while ( host().now() < end && sm()->ctrlState() == MboCtrlState::readingEeprom ) host().runFor( 0.01 );
      while ( host().now() < end && sm()->ctrlState() != MboCtrlState::readingEeprom ) host().runFor( 0.01 );
      return host().now();
   }
};

// Cold start: reset held 1.0 s, the memory read 6.0 s after the release,
// the first status read 6.0 s later (warm once the data is ready), then a
// poll every 6.0 s whose second read follows 0.3 s after the first; the DOM
// with the first poll and at most every 6.0 s, the thresholds once.
TEST_F( Mbo, ColdStartTimingAndPolling ) {
   startMbo( mboSwitch( 0 ) );
   ASSERT_TRUE( sm() );
   double const t0 = host().now();
   auto rt = sm()->configRt();
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::newModuleResetDelay );
   EXPECT_TRUE( rt->reset() );
   EXPECT_FALSE( st( "Ethernet10" )->warm() );
   host().runUntil( t0 + 0.98 );
   EXPECT_TRUE( rt->reset() );
   host().runUntil( t0 + 1.02 );
   EXPECT_FALSE( rt->reset() );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::initMemory );
   host().runUntil( t0 + 6.98 );
   EXPECT_EQ( access().transactions(), 0u ) << "the pages are read 6.0 s after the release";
   host().runUntil( t0 + 7.5 );
   EXPECT_GT( access().transactions(), 0u );
   EXPECT_TRUE( st( "Ethernet10" )->idEepromValid() );
   EXPECT_EQ( st( "Ethernet10" )->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::checkXcvrReady );
   host().runUntil( t0 + 12.9 );
   EXPECT_FALSE( st( "Ethernet10" )->warm() );
   host().runUntil( t0 + 13.6 );
   EXPECT_TRUE( st( "Ethernet10" )->warm() );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::operating );
   EXPECT_EQ( st( "Ethernet10" )->lastDomUpdateTime(), 0.0 ) << "no DOM while checking readiness";

   // The first poll: two status reads 0.3 s apart, the DOM and thresholds.
   double const p1 = runToNextPoll();
   EXPECT_NEAR( p1, t0 + 19.0, 0.1 );
   unsigned const reads = module().flagReads( 0x50 );
   host().runFor( 0.25 );
   EXPECT_EQ( module().flagReads( 0x50 ), reads );
   host().runFor( 0.1 );
   EXPECT_EQ( module().flagReads( 0x50 ), reads + 1 ) << "the second read 0.3 s after the first";
   double const dom1 = st( "Ethernet10" )->lastDomUpdateTime();
   double const th1 = st( "Ethernet10" )->lastDomThresholdsUpdateTime();
   EXPECT_NEAR( dom1, p1, 0.05 );
   EXPECT_NEAR( th1, p1 + 0.3, 0.05 );
   EXPECT_NEAR( st( "Ethernet10" )->temperature(), 40.0, 0.01 );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::operating );

   // The period runs from the end of a cycle (0.3 s and the transfers
   // after its start).
   double const p2 = runToNextPoll();
   EXPECT_NEAR( p2 - p1, 6.3, 0.1 ) << "polled every 6.0 s";
   host().runFor( 0.5 );
   EXPECT_GT( st( "Ethernet10" )->lastDomUpdateTime(), dom1 );
   EXPECT_EQ( st( "Ethernet10" )->lastDomThresholdsUpdateTime(), th1 ) << "thresholds are read once";
   EXPECT_EQ( sm()->resetCount(), 0u );
   // The all-warm check counts the mid-board slot.
   EXPECT_TRUE( host().xcvrWarmAt().has_value() );
}

// Receiver LOS on a lane: the module's interrupt starts a poll at once, the
// lane shows it, and the slot is polled every 1.0 s (the DOM still at most
// every 6.0 s) until the LOS clears.
TEST_F( Mbo, LosPollsEverySecondAndDomStaysAtSixSeconds ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   runToNextPoll();
   host().runFor( 1.0 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::operating );
   auto const interrupts = sm()->interruptCount();
   module().laneRxLosIs( 5, true );
   EXPECT_EQ( sm()->interruptCount(), interrupts + 1 );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::readingEeprom ) << "the interrupt starts the cycle at once";
   host().runFor( 0.5 );
   EXPECT_EQ( sm()->statusUpdateTimeout(), 1.0 );
   auto ls = sm()->laneStatuss().at( 5 );
   EXPECT_TRUE( ls->flagData().rxLos );
   EXPECT_FALSE( sm()->laneStatuss().at( 4 )->flagData().rxLos );
   double const dom = st( "Ethernet10" )->lastDomUpdateTime();
   std::vector< double > polls;
   for ( int i = 0; i < 4; ++i ) polls.push_back( runToNextPoll( 2.0 ) );
   for ( std::size_t i = 1; i < polls.size(); ++i ) EXPECT_NEAR( polls[ i ] - polls[ i - 1 ], 1.3, 0.05 );
   // Four 1 s cycles: the DOM was read once more at most.
   EXPECT_LE( st( "Ethernet10" )->lastDomUpdateTime() - dom, 6.5 );
   // Still in LOS, polled every second: every DOM read comes 6.0 s or more
   // after the one before, with the first poll that is due.
   std::vector< double > doms{ st( "Ethernet10" )->lastDomUpdateTime() };
   double const end = host().now() + 20;
   while ( host().now() < end ) {
      host().runFor( 0.05 );
      if ( st( "Ethernet10" )->lastDomUpdateTime() != doms.back() ) {
         doms.push_back( st( "Ethernet10" )->lastDomUpdateTime() );
      }
   }
   EXPECT_EQ( sm()->statusUpdateTimeout(), 1.0 ) << "still polled every second";
   ASSERT_GE( doms.size(), 3u ) << "the DOM is still read while in LOS";
   for ( std::size_t i = 1; i < doms.size(); ++i ) {
      EXPECT_GE( doms[ i ] - doms[ i - 1 ], 6.0 ) << i;
      EXPECT_LE( doms[ i ] - doms[ i - 1 ], 6.0 + 1.4 ) << i;
   }
   module().laneRxLosIs( 5, false );
   runToNextPoll( 2.0 );
   host().runFor( 0.5 );
   EXPECT_FALSE( sm()->laneStatuss().at( 5 )->flagData().rxLos );
   EXPECT_EQ( sm()->statusUpdateTimeout(), 6.0 );
}

// Family 1: reported unsupported when the controller is made, still brought
// into service; its interrupts are counted, not served.
TEST_F( Mbo, FamilyOneIsLoggedUnsupportedAndItsInterruptsAreNotServed ) {
   startMbo( mboSwitch( 1 ) );
   EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_UNSUPPORTED" ), 1u );
   runToOperating();
   EXPECT_TRUE( st( "Ethernet10" )->warm() );
   EXPECT_EQ( st( "Ethernet10" )->mediaType(), "12x10GBASE-SR" );
   runToNextPoll();
   host().runFor( 1.0 );
   unsigned const reads = module().flagReads( 0x50 );
   auto const count = sm()->interruptCount();
   module().laneTxFaultIs( 2, true );
   host().runFor( 0.5 );
   EXPECT_EQ( module().flagReads( 0x50 ), reads ) << "no poll for an interrupt of family 1";
   EXPECT_EQ( sm()->interruptCount(), count + 1 );
   runToNextPoll();
   host().runFor( 0.5 );
   EXPECT_TRUE( sm()->laneStatuss().at( 2 )->flagData().txFault );
}

// A lane's transmitter enable reaches the module's disable bits with the
// next port-disable write; for the family whose disable register spans all
// lanes (three bytes) every byte is written from the mirror.
TEST_F( Mbo, LaneTxEnableReachesTheModule ) {
   struct Case {
      unsigned family;
      char const * name;
      Xcvr::LaneId lane;
      unsigned channel;
   };
   for ( auto const & c : { Case{ 0, "Ethernet10", 9, 9 }, Case{ 2, "Ethernet21", 8, 20 },
                            Case{ 2, "Ethernet20", 1, 1 } } ) {
      SCOPED_TRACE( c.name );
      startMbo( mboSwitch( c.family ) );
      runToOperating();
      auto lc = host().laneConfigDir()->xcvrLaneConfig( c.name )->laneConfig( c.lane );
      ASSERT_TRUE( lc );
      lc->txEnableIs( false );
      host().runFor( 0.5 );
      EXPECT_TRUE( module().laneTxDisabled( c.channel ) ) << "a disable in operating is written at once";
      EXPECT_FALSE( module().laneTxDisabled( c.channel + 1 ) );
      lc->txEnableIs( true );
      host().runFor( 0.5 );
      EXPECT_FALSE( module().laneTxDisabled( c.channel ) );
   }
}

// Disabled and enabled again before the write: the disable goes out with
// one write and the enable with the next.
TEST_F( Mbo, ADisableIsNeverMissed ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   auto lc = host().laneConfigDir()->xcvrLaneConfig( "Ethernet10" )->laneConfig( 3 );
   host().runFor( 1.0 );
   // Outside operating (in the middle of a cycle) the change waits.
   module().laneRxLosIs( 0, true );
   host().runFor( 0.01 );
   ASSERT_NE( sm()->ctrlState(), MboCtrlState::operating );
   lc->txEnableIs( false );
   EXPECT_TRUE( sm()->pendingTxDisable( 3 ) );
   lc->txEnableIs( true );
   EXPECT_TRUE( sm()->pageContents()->txDisable( 3 ) ) << "the pending disable keeps the bit";
   bool seenDisabled = false;
   for ( int i = 0; i < 200 && !seenDisabled; ++i ) {
      host().runFor( 0.01 );
      seenDisabled = module().laneTxDisabled( 3 );
   }
   EXPECT_TRUE( seenDisabled );
   host().runFor( 2.0 );
   EXPECT_FALSE( module().laneTxDisabled( 3 ) );
   EXPECT_FALSE( sm()->pendingTxDisable( 3 ) );
}

// Every failed transaction resets the module (reset held 1.0 s, memory read
// again); the tenth failure of the controller's life makes it faulty.
TEST_F( Mbo, TheTenthFailureMakesTheControllerFaulty ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   for ( unsigned i = 1; i <= 10; ++i ) {
      SCOPED_TRACE( i );
      access().failNext( 1 );
      double const end = host().now() + 20;
      while ( host().now() < end && sm()->resetCount() < i ) host().runFor( 0.05 );
      ASSERT_EQ( sm()->resetCount(), i );
      if ( i < 10 ) {
         EXPECT_EQ( sm()->ctrlState(), MboCtrlState::reset );
         EXPECT_FALSE( st( "Ethernet10" )->warm() );
         EXPECT_TRUE( sm()->configRt()->reset() );
         runToOperating();
         EXPECT_TRUE( st( "Ethernet10" )->warm() );
      }
   }
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::faulty );
   EXPECT_FALSE( st( "Ethernet10" )->warm() );
   EXPECT_EQ( st( "Ethernet10" )->xcvrStats().resetCount, 10u );
   auto const n = access().transactions();
   host().runFor( 30 );
   EXPECT_EQ( access().transactions(), n ) << "faulty: no request, no timer";
}

// A device id the bus cannot address is refused when the controller is made:
// the module is given up, no request is ever started, the agent runs on.
TEST_F( Mbo, ADeviceIdAbove0x7fIsRefusedAtInitialisation ) {
   Vyr::TraceSink::instance().capture( true );
   Vyr::TraceSink::instance().levelIs( "MboCtrlSm", 0 );
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( mboSlot( 0, 0x50, 0x80 ) );
   startMbo( sw );
   ASSERT_TRUE( sm() );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::faulty );
   host().runFor( 20 );
   EXPECT_EQ( access().transactions(), 0u );
   bool traced = false;
   for ( auto const & l : Vyr::TraceSink::instance().captured() ) {
      if ( l.find( "U7::value < 0 or > 0x7f not allowed" ) != std::string::npos ) traced = true;
   }
   EXPECT_TRUE( traced );
}

// Two lanes on one channel (a lane without a mapping falls on channel 0)
// is a broken slot configuration: the agent stops, saying which.
TEST_F( Mbo, TwoLanesOnOneChannelStopTheAgentWithANamedAssertion ) {
   auto sw = mboSwitch( 0 );
   sw.slots[ 0 ].mbo->names[ 0 ].channels[ 4 ] = 0;
   EXPECT_DEATH( startMbo( sw ), "second lane on the channel.*Vantrel/MboControllerSm" );
}

// The root: no controller before the lane configuration is ready; one per
// slot whose input configuration and status carry the same generation; a new
// status generation removes it (the run-time configuration stays); the input
// configuration's removal removes both.
TEST_F( Mbo, DispatchFollowsGenerationsAndTheLaneConfiguration ) {
   startMbo( mboSwitch( 0 ) );
   ASSERT_TRUE( sm() );
   auto & root = agentRoot();
   auto status = host().hwStatusDir()->mboControllerStatus( "Mbo1" );
   status->generationIdIs( 2 );
   host().runFor( 0.1 );
   EXPECT_FALSE( root.mboCtrlSm( "Mbo1" ) );
   EXPECT_TRUE( host().hwConfigRt()->mboControllerConfig( "Mbo1" ) );
   host().hwConfigDir()->mboControllerConfig( "Mbo1" )->generationIdIs( 2 );
   invokeRoot( "handleMbo" );
   host().runFor( 0.1 );
   ASSERT_TRUE( root.mboCtrlSm( "Mbo1" ) );
   EXPECT_EQ( host().hwConfigRt()->mboControllerConfig( "Mbo1" )->generationId(), 2u );
   host().hwConfigDir()->mboControllerConfigDel( "Mbo1" );
   host().runFor( 0.1 );
   EXPECT_FALSE( root.mboCtrlSm( "Mbo1" ) );
   EXPECT_FALSE( host().hwConfigRt()->mboControllerConfig( "Mbo1" ) );
}

// ---------------------------------------------------------------- proxy

// With two names, the second name shows the twelve attributes the proxy
// copies, as the module changes; the source's own entry is never written.
TEST_F( Mbo, TheProxyMirrorsTheModuleToTheOtherName ) {
   startMbo( mboSwitch( 2 ) );
   ASSERT_TRUE( sm()->proxySm() );
   EXPECT_EQ( sm()->xcvrStatus()->name(), "Ethernet21" ) << "the name visited last is the source";
   runToOperating();
   runToNextPoll();
   host().runFor( 1.0 );
   auto src = st( "Ethernet21" );
   auto dst = st( "Ethernet20" );
   EXPECT_EQ( dst->presence(), src->presence() );
   EXPECT_EQ( dst->presence(), Xcvr::XcvrPresence::xcvrPresent );
   EXPECT_EQ( dst->generationId(), src->generationId() );
   EXPECT_TRUE( dst->idEepromValid() );
   EXPECT_TRUE( dst->interruptCountValid() );
   EXPECT_TRUE( dst->resetCountValid() );
   EXPECT_TRUE( dst->eventStatsValid() );
   EXPECT_EQ( dst->lastDomUpdateTime(), src->lastDomUpdateTime() );
   EXPECT_GT( dst->lastDomUpdateTime(), 0.0 );
   EXPECT_EQ( dst->xcvrStats(), src->xcvrStats() );
   EXPECT_EQ( dst->xcvrMgrCapabilities(), 0x3 );
   EXPECT_EQ( dst->xcvrTuningParamCapabilities(), src->xcvrTuningParamCapabilities() );
   EXPECT_FALSE( dst->xcvrTuningParamCapabilities().txInputEqualizationSupported );
   EXPECT_EQ( dst->pageContents().ptr(), src->pageContents().ptr() ) << "the page model is shared";
   EXPECT_EQ( dst->mediaType(), "24x25GBASE-SR" );
   EXPECT_EQ( dst->detectedMediaType(), "24x25GBASE-SR" );
   EXPECT_TRUE( dst->warm() );

   // As the module changes: a failure resets it (warm false), it comes
   // back, and a removal the platform reports reaches the other name.
   access().failNext( 1 );
   double const end = host().now() + 10;
   while ( host().now() < end && src->warm() ) host().runFor( 0.05 );
   EXPECT_FALSE( src->warm() );
   EXPECT_FALSE( dst->warm() );
   runToOperating();
   EXPECT_TRUE( dst->warm() );
   EXPECT_EQ( dst->xcvrStats().resetCount, 1u );
   src->presenceIs( Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( dst->presence(), Xcvr::XcvrPresence::xcvrNotPresent );
   EXPECT_EQ( src->lastDomThresholdsUpdateTime(), 0.0 ) << "a status not present forgets its thresholds' time";
   // Page contents that become null leave the media types.
   src->pageContentsIs( nullptr );
   EXPECT_FALSE( dst->pageContents() );
   EXPECT_EQ( dst->mediaType(), "24x25GBASE-SR" );
}

TEST( MboProxy, CopiesOnlyOnANewSourceAndOnlyToOtherNames ) {
   auto a = Vyr::make< Xcvr::MboNewStatus >( "A" );
   auto b = Vyr::make< Xcvr::MboNewStatus >( "B" );
   a->hasNotificationActiveIs( true );
   b->hasNotificationActiveIs( true );
   auto p = Moduvar::ProxyXcvrSm::ProxyXcvrSmIs( "Mbo1" );
   p->xcvrStatusIs( a );
   b->warmIs( true );
   p->proxyStatusIs( b );  // B is no member yet: nothing to copy to but A
   EXPECT_TRUE( a->warm() );
   EXPECT_TRUE( b->warm() );
   a->warmIs( false );
   p->proxyStatusIs( b );  // the same source again copies nothing
   EXPECT_FALSE( a->warm() );
   p->xcvrStatusIs( b );
   b->generationIdIs( 7 );
   EXPECT_EQ( a->generationId(), 7u );
   // The capabilities the module bring-up leaves at their defaults are
   // mirrored too.
   Xcvr::TuningParamCapabilities caps;
   caps.rxAmplitudeSupported = true;
   b->xcvrTuningParamCapabilitiesIs( caps );
   EXPECT_TRUE( a->xcvrTuningParamCapabilities().rxAmplitudeSupported );
   b->eventStatsValidIs( true );
   EXPECT_TRUE( a->eventStatsValid() );
   EXPECT_THROW( p->xcvrStatusIs( nullptr ), std::invalid_argument );
   p->proxyStatusDel();
   b->generationIdIs( 8 );
   EXPECT_EQ( a->generationId(), 7u ) << "mirroring ends with the source";
}

// ---------------------------------------------------------------- value types

TEST( MboValueTypes, LaneDataAndDataArrays ) {
   Moduvar::MboLaneData twelve( 12 ), all( 24 );
   EXPECT_EQ( twelve.mboRegArray().size(), 2u );
   EXPECT_EQ( all.mboRegArray().size(), 3u );
   EXPECT_FALSE( all.valueIs( 0x1000000 ) );
   EXPECT_TRUE( all.valueIs( 0x800101 ) );
   EXPECT_FALSE( all.valueIs( 0x1000000 ) );
   EXPECT_EQ( all.value(), 0x800101u );
   auto const bytes = all.mboRegArray();
   EXPECT_EQ( bytes.memArray( 0 ), 0x01 );
   EXPECT_EQ( bytes.memArray( 1 ), 0x01 );
   EXPECT_EQ( bytes.memArray( 2 ), 0x80 );
   Xcvr::MboLaneArray lanes;
   lanes.laneIs( 3, true );
   lanes.laneIs( 13, true );
   twelve.mboLaneArrayIs( lanes );
   EXPECT_EQ( twelve.value(), 0x8u ) << "a lane beyond the lane count is not taken";
   Moduvar::MboDataArray empty, zeros;
   zeros.memArrayIs( 2, 0 );
   EXPECT_FALSE( empty == zeros );
   Moduvar::MboDataArray x, y;
   x.memArrayIs( 0, 5 );
   y.memArrayIs( 0, 5 );
   y.memArrayIs( 3, 0 );
   EXPECT_TRUE( x == y );
   EXPECT_EQ( x.stringValue(), "None" );
   EXPECT_EQ( y.memArrayDel( 0 ), 5 );
   EXPECT_EQ( y.memArrayDel( 40 ), 0 );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// Diagnostics through the registry: a client puts the controller in
// diagnostics and reads and writes a register; outside diagnostics, or with
// a device id the bus cannot address, nothing goes out.
TEST_F( Mbo, DiagnosticsReadAndWriteThroughTheRegistry ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   auto & reg = Vyr::TypeRegistry::instance();
   auto call = [ & ]( char const * op, std::vector< Vyr::Value > args ) {
      return reg.invoke( *sm(), op, Vyr::Args( std::move( args ) ) );
   };
   auto const before = access().transactions();
   call( "doReadReg", { std::int64_t( 0x50 ), std::int64_t( 26 ) } );
   host().runFor( 0.01 );
   EXPECT_EQ( access().transactions(), before ) << "only in diagnostics";
   call( "doChangeState", { std::int64_t( 14 ) } );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::diagnostics );
   call( "doReadReg", { std::int64_t( 0x50 ), std::int64_t( 26 ) } );
   host().runFor( 0.1 );
   EXPECT_EQ( std::get< std::int64_t >( *call( "readRegValue", {} ) ), 33000 >> 8 );
   call( "doWriteReg", { std::int64_t( 0x50 ), std::int64_t( 86 ), std::int64_t( 0x05 ) } );
   host().runFor( 0.1 );
   EXPECT_TRUE( module().laneTxDisabled( 0 ) );
   EXPECT_TRUE( module().laneTxDisabled( 2 ) );
   auto const n = access().transactions();
   call( "doReadReg", { std::int64_t( 0x80 ), std::int64_t( 26 ) } );
   host().runFor( 0.1 );
   EXPECT_EQ( access().transactions(), n ) << "device 0x80 refused";
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::diagnostics ) << "diagnostics takes no completion step";
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// An agent restart finds the module's memory valid in the kept status: the
// new controller takes it over without a reset, reads the pages 1 ms after
// it starts, and counts no new enabling.
TEST_F( Mbo, ARestartedAgentTakesTheModuleOverWithoutAReset ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   ASSERT_TRUE( st( "Ethernet10" )->idEepromValid() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( 0, &err ) ) << err;
   host().loop().runPending();
   ASSERT_TRUE( sm() );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::initMemoryWarm );
   EXPECT_FALSE( sm()->configRt()->reset() );
   host().runFor( 0.5 );
   EXPECT_TRUE( sm()->initialized() );
   EXPECT_EQ( sm()->enabledCount(), 0u );
   EXPECT_FALSE( sm()->configRt()->reset() );
   runToOperating( 10 );
   EXPECT_TRUE( st( "Ethernet10" )->warm() );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// The mirror holds what the module's pages hold, whatever page each device
// showed when the memory was read: after an agent restart (the module was
// left on another page) and after a reset (which puts every device back on
// its first page), as at a cold start.
TEST_F( Mbo, EveryMirroredPageIsTheModulesOwnAfterATakeOverAndAReset ) {
   auto mirrorMatches = [ this ]( char const * when ) {
      SCOPED_TRACE( when );
      auto const & pc = sm()->pageContents();
      ASSERT_TRUE( pc );
      unsigned upper = 0;
      for ( auto const & [ id, page ] : pc->memory() ) {
         if ( id.lower() ) continue;
         ++upper;
         ASSERT_TRUE( page.isRead() ) << int( id.device ) << "/" << int( id.page );
         for ( unsigned o = 128; o < 256; ++o ) {
            ASSERT_EQ( page.byteAt( o ), module().peek( id.device, id.page, static_cast< std::uint8_t >( o ) ) )
               << "device " << int( id.device ) << " page " << int( id.page ) << " offset " << o;
         }
      }
      EXPECT_EQ( upper, 5u );
      EXPECT_EQ( pc->vendorName(), "SIMOPTICS" );
   };
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   runToNextPoll();
   host().runFor( 1.0 );  // the thresholds' page was selected for their read
   mirrorMatches( "cold start" );

   std::string err;
   ASSERT_TRUE( host().restartAgent( 0, &err ) ) << err;
   host().loop().runPending();
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::initMemoryWarm );
   runToOperating( 10 );
   mirrorMatches( "take-over" );

   runToNextPoll();
   host().runFor( 1.0 );
   access().failNext( 1 );
   double const end = host().now() + 10;
   while ( host().now() < end && sm()->ctrlState() != MboCtrlState::reset ) host().runFor( 0.05 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::reset );
   runToOperating();
   mirrorMatches( "after a reset" );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// A module that never reports its data ready: ten expiries of the readiness
// check (6.0 s each) make the controller faulty, the ninth not yet; after a
// poll cycle that saw receiver LOS the period, and so the ten expiries, are
// 1.0 s each.
TEST_F( Mbo, TheTenthNotReadyCheckMakesTheControllerFaulty ) {
   startMbo( mboSwitch( 0 ) );
   module().dataNotReadyHeldIs( true );
   double const t0 = host().now();
   double const end = t0 + 30;
   while ( host().now() < end && sm()->ctrlState() != MboCtrlState::checkXcvrReady ) host().runFor( 0.05 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::checkXcvrReady );
   double const checking = host().now();
   host().runUntil( checking + 9 * 6.0 + 1.0 );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::checkXcvrReady );
   EXPECT_EQ( sm()->deviceNotReadyCount(), 9u );
   host().runUntil( checking + 10 * 6.0 + 1.0 );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::faulty );
   EXPECT_FALSE( st( "Ethernet10" )->warm() );
   EXPECT_FALSE( sm()->enabled() );
   EXPECT_EQ( sm()->resetCount(), 0u ) << "not ready is no failed transaction";
   auto const n = access().transactions();
   host().runFor( 30 );
   EXPECT_EQ( access().transactions(), n ) << "faulty: no request, no timer";

   start( mboSwitch( 0 ) );
   host().loop().runPending();
   runToOperating();
   runToNextPoll();
   host().runFor( 1.0 );
   module().laneRxLosIs( 5, true );
   host().runFor( 0.5 );
   ASSERT_EQ( sm()->statusUpdateTimeout(), 1.0 );
   module().dataNotReadyHeldIs( true );
   access().failNext( 1 );
   double const end2 = host().now() + 10;
   while ( host().now() < end2 && sm()->ctrlState() != MboCtrlState::checkXcvrReady ) host().runFor( 0.01 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::checkXcvrReady );
   double const checking2 = host().now();
   while ( host().now() < checking2 + 30 && sm()->ctrlState() != MboCtrlState::faulty ) host().runFor( 0.05 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::faulty );
   EXPECT_NEAR( host().now() - checking2, 10.0, 0.5 );
}

// A module interrupt outside operating (here in the middle of a poll cycle)
// waits, and starts the next cycle as soon as the controller is back in
// operating, not a period later.
TEST_F( Mbo, AnInterruptOutsideOperatingStartsTheNextCycleAtOnce ) {
   startMbo( mboSwitch( 0 ) );
   runToOperating();
   runToNextPoll();
   host().runFor( 1.0 );
   double const p1 = runToNextPoll();
   host().runFor( 0.05 );
   ASSERT_EQ( sm()->ctrlState(), MboCtrlState::readingEeprom );
   unsigned const reads = module().flagReads( 0x50 );  // the cycle's first read
   auto const interrupts = sm()->interruptCount();
   module().laneTxFaultIs( 2, true );
   ASSERT_EQ( sm()->interruptCount(), interrupts + 1 );
   EXPECT_TRUE( sm()->pendingInterrupt() );
   EXPECT_EQ( sm()->ctrlState(), MboCtrlState::readingEeprom ) << "the cycle under way goes on";
   // The second read 0.3 s after the first, and at once the next cycle's
   // first read (a period later without the interrupt).
   host().runUntil( p1 + 0.5 );
   EXPECT_EQ( module().flagReads( 0x50 ), reads + 2 ) << "the next cycle starts when this one ends";
   EXPECT_FALSE( sm()->pendingInterrupt() );
   host().runFor( 0.5 );
   EXPECT_TRUE( sm()->laneStatuss().at( 2 )->flagData().txFault );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// A lane's signal change polls a family-1 module at once (its interrupts are
// not served); the other families ignore it.
TEST_F( Mbo, ASignalChangePollsOnlyAFamilyOneModule ) {
   for ( unsigned family : { 0u, 1u, 2u } ) {
      SCOPED_TRACE( family );
      startMbo( mboSwitch( family ) );
      runToOperating();
      runToNextPoll();
      host().runFor( 1.0 );
      ASSERT_EQ( sm()->ctrlState(), MboCtrlState::operating );
      unsigned const reads = module().flagReads( 0x50 );
      char const * name = family == 2 ? "Ethernet21" : "Ethernet10";
      host().laneConfigDir()->xcvrLaneConfig( name )->laneConfig( 2 )->signalChangeInc();
      host().runFor( 0.1 );
      if ( family == 1 ) {
         EXPECT_EQ( sm()->ctrlState(), MboCtrlState::readingEeprom );
         EXPECT_EQ( module().flagReads( 0x50 ), reads + 1 ) << "a poll at once";
      } else {
         EXPECT_EQ( sm()->ctrlState(), MboCtrlState::operating );
         EXPECT_EQ( module().flagReads( 0x50 ), reads ) << "ignored";
         EXPECT_FALSE( sm()->pendingPhyLinkStatusChanged() );
      }
   }
}

} // namespace
} // namespace VantrelTest
