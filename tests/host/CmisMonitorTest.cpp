// The monitoring of CMIS modules end to end through the host: what the
// monitor reads and how often, what it publishes and how that follows the
// simulated module, flags reaching the lane status and the interfaces, a
// module that stops answering, the operations the monitor makes way for,
// the firmware-update slow-down and the enhanced-DOM (VDM) pages.
#include "HostFixture.h"
#include "tests/host/AgentRoot.h"

#include "Vantrel/agent/ModuvarAgent.h"
#include "Interface/EthIntf.h"
#include "Vantrel/cmis/OsfpMonitorSm.h"
#include "sim/CmisModule.h"
#include "sim/SlotAccess.h"
#include "sim/SlotHardware.h"
#include "sim/SmbusAccelerator.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Op = Moduvar::OsfpOper::OsfpOperation;

std::string example( std::string const & f ) {
   return std::string( VANTREL_SOURCE_DIR ) + "/examples/modules/" + f;
}

// A read of the bus log: the page it was on (0x100 for lower memory), its
// offset and length.
struct Read {
   unsigned page;
   unsigned offset;
   std::size_t len;
};

class CmisMonitor : public HostTest {
 protected:
   void startSlot( std::string const & image, K kind = K::qsfpDd, bool moving = true ) {
      VantrelHost::SwitchDesc sw;
      VantrelHost::SlotDesc s;
      s.name = "Ethernet1";
      s.kind = kind;
      s.lanes = 8;
      s.interfaces = 1;
      s.maxPowerW = 25;
      s.module = VantrelHost::ModuleDesc{ image };
      sw.slots.push_back( s );
      VantrelHost::HostOptions o;
      o.movingMonitors = moving;
      start( sw, o );
   }
   Sim::CmisModule * module() {
      auto * hw = host().slotHardware( "Ethernet1" );
      return hw ? dynamic_cast< Sim::CmisModule * >( hw->module().ptr() ) : nullptr;
   }
   Moduvar::OsfpMonitorSm * monitor() {
      auto const c = ctrl();
      return c ? dynamic_cast< Moduvar::OsfpMonitorSm * >( c->monitorSm().ptr() ) : nullptr;
   }
   // Inserted at start-up and taken to service. Where no power-change
   // machine is registered, the module is taken to high power here as that
   // machine would, and the configuration queued.
   void bringUp() {
      host().runFor( 30 );
      if ( !module() || module()->flatMemory() ) return;
      if ( Moduvar::OsfpSubSmRegistry::hasFactory( Moduvar::OsfpOperSmType::powerChangeSm ) ) return;
      auto const c = ctrl();
      std::uint8_t const gc = static_cast< std::uint8_t >( c->writeShadow()->globalControl() & 0xAF );
      module()->poke( 0x50, 0, 0, 26, gc );
      c->writeShadow()->globalControlIs( gc );
      bool const pin = module()->lowPower();
      module()->lowPowerIs( !pin );
      module()->lowPowerIs( pin );
      host().runFor( 10 );
      c->operIs( Op::config, true );
      c->maybeTriggerEvent();
      host().runFor( 20 );
   }
   // Reads on the bus from log entry `from` on, with the page each was on.
   std::vector< Read > reads( std::size_t from = 0 ) {
      std::vector< Read > v;
      unsigned page = 0;
      auto const & log = accel().log();
      for ( std::size_t i = 0; i < log.size(); ++i ) {
         auto const & e = log[ i ];
         if ( e.write && e.offset == 127 && !e.data.empty() ) page = e.data[ 0 ];
         if ( e.write || i < from ) continue;
         v.push_back( { e.offset < 128 ? 0x100u : page, e.offset, e.data.size() } );
      }
      return v;
   }
   std::size_t readsOf( std::vector< Read > const & rs, unsigned page, unsigned offset ) {
      std::size_t n = 0;
      for ( auto const & r : rs ) n += r.page == page && r.offset == offset;
      return n;
   }
   double moduleTemperature() {
      auto const hi = module()->peek( 0x50, 0, 0, 14 ), lo = module()->peek( 0x50, 0, 0, 15 );
      return static_cast< std::int16_t >( hi << 8 | lo ) / 256.0;
   }
   double moduleRxPower( unsigned lane ) {
      auto const hi = module()->peek( 0x50, 0, 0x11, static_cast< std::uint8_t >( 186 + 2 * lane ) );
      auto const lo = module()->peek( 0x50, 0, 0x11, static_cast< std::uint8_t >( 187 + 2 * lane ) );
      return ( hi << 8 | lo ) * 1e-4;
   }
   Vyr::Ptr< Interface::EthIntfXcvrStatus > intfStatus( std::string const & intf = "Ethernet1/1" ) {
      auto const dir = ctrl()->ocsd()->intfXcvrStatusDir();
      return dir ? Vyr::ptrCast< Interface::EthIntfXcvrStatus >( dir->entityPtr( intf ) ) : nullptr;
   }
};

TEST_F( CmisMonitor, TemperatureVoltageAndLaneDomFollowTheModule ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() ) << "the monitor is not running";
   ASSERT_TRUE( monitor() );
   for ( int round = 0; round < 3; ++round ) {
      host().runFor( 97 );  // the values move; the DOM areas are read every 2 s
      auto const dom = st->domInfo( 0 );
      ASSERT_TRUE( dom );
      EXPECT_LE( host().now() - st->lastDomUpdateTime(), 2.0 + 1e-9 );
      // The module moved on since the poll by at most what 2 s of its swing make.
      EXPECT_NEAR( dom->temperature, moduleTemperature(), 0.05 );
      EXPECT_GT( dom->voltage, 3.0 );
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         auto const d = st->domInfo( static_cast< Xcvr::LaneId >( lane ) );
         ASSERT_TRUE( d ) << lane;
         EXPECT_NEAR( d->rxPower, moduleRxPower( lane ), 0.02 ) << lane;
         // A DR4 has four media lanes; the other four of the cage neither
         // send nor receive light.
         if ( lane < 4 ) {
            EXPECT_GT( d->txPower, 0.5 ) << lane;
            EXPECT_GT( d->txBias, 1.0 ) << lane;
            EXPECT_GT( d->rxPower, 0.5 ) << lane;
         } else {
            EXPECT_EQ( d->txPower, 0.0 ) << lane;
            EXPECT_EQ( d->txBias, 0.0 ) << lane;
            EXPECT_EQ( d->rxPower, 0.0 ) << lane;
         }
         EXPECT_EQ( d->temperature, dom->temperature );
      }
   }
   // The table shows them: the voltage and the lowest receive and transmit
   // power (dBm) of the lanes the module has; the lane view every lane's
   // (mW), as published.
   std::string const table = host().statusTable();
   EXPECT_NE( table.find( "volt V" ), std::string::npos ) << table;
   double rxLo = 1e9, txLo = 1e9;
   for ( auto const & [ lane, d ] : st->domInfoMap() ) {
      if ( lane >= 4 ) continue;
      rxLo = std::min( rxLo, d.rxPower );
      txLo = std::min( txLo, d.txPower );
   }
   EXPECT_NE( table.find( fmt::format( "{:.2f}", st->domInfo( 0 )->voltage ) ), std::string::npos ) << table;
   EXPECT_NE( table.find( fmt::format( " {:.2f} ", 10 * std::log10( rxLo ) ) ), std::string::npos ) << table;
   EXPECT_NE( table.find( fmt::format( " {:.2f} ", 10 * std::log10( txLo ) ) ), std::string::npos ) << table;
   std::string const lanes = host().statusLanes();
   for ( auto const & [ lane, d ] : st->domInfoMap() ) {
      EXPECT_NE( lanes.find( fmt::format( " {:.4f} ", d.rxPower ) ), std::string::npos ) << lane << "\n" << lanes;
      EXPECT_NE( lanes.find( fmt::format( " {:.4f} ", d.txPower ) ), std::string::npos ) << lane << "\n" << lanes;
   }
   EXPECT_NE( table.find( fmt::format( "{:.1f}", st->domInfo( 0 )->temperature ) ), std::string::npos ) << table;
}

TEST_F( CmisMonitor, FlagsEveryIntervalAndDomEveryOtherWithTheRegistersOnTheWakesBetween ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   ASSERT_TRUE( monitor() );
   std::size_t const from = accel().log().size();
   host().runFor( 40 );
   auto const rs = reads( from );
   // Module poll interval 1 s, flags x1, DOM x2 (defaults): a wake a second.
   std::size_t const flags = readsOf( rs, 0x100, 8 );
   std::size_t const dom = readsOf( rs, 0x100, 14 );
   EXPECT_NEAR( double( flags ), 40.0, 3.0 );
   EXPECT_NEAR( double( dom ), 20.0, 2.0 );
   // The VDM pages go one per request at the DOM rate.
   EXPECT_NEAR( double( readsOf( rs, 0x24, 128 ) ), 20.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x25, 128 ) ), 20.0, 2.0 );
   EXPECT_EQ( readsOf( rs, 0x26, 128 ), 0u ) << "two VDM groups only";
   // Tunable and ZR: page 12h twice, pages 30h, 33h and 35h.
   EXPECT_NEAR( double( readsOf( rs, 0x12, 222 ) ), 20.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x12, 168 ) ), 20.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x30, 128 ) ), 20.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x33, 128 ) ), 20.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x35, 128 ) ), 20.0, 2.0 );
   // The module fault cause of a CMIS 5.0 module goes with the flags.
   EXPECT_EQ( readsOf( rs, 0x100, 41 ), flags );
   // Every read is a byte at a time under simulation; no area is read
   // beyond what its page holds.
   for ( auto const & r : rs ) EXPECT_LE( r.offset + r.len, 256u );
}

// The intervals come from the slot's parameter record: the monitor wakes
// every module poll interval, reads the flags every interval x flags
// multiplier and the DOM areas every interval x DOM multiplier; the
// firmware-update slow-down stretches the pollers, not the wakes.
TEST_F( CmisMonitor, IntervalsAndMultipliersOfTheParameterRecord ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   auto const cfg = Vyr::ptrCast< Xcvr::CmisConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
   ASSERT_TRUE( cfg );
   auto const param = Vyr::make< Xcvr::CmisControllerParam >( "param" );
   param->modulePollIntervalIs( 0.5 );
   param->flagsPollMultiplierIs( 2 );
   param->domPollMultiplierIs( 3 );
   cfg->paramIs( param );
   bringUp();
   ASSERT_TRUE( monitor() && status()->warm() );
   EXPECT_DOUBLE_EQ( monitor()->flagsPoller()->pollInterval(), 1.0 );
   EXPECT_DOUBLE_EQ( monitor()->domPoller()->pollInterval(), 1.5 );
   auto & traces = Vyr::TraceSink::instance();
   traces.levelIs( "ModuvarSm", 9 );
   traces.capture( true );
   auto const wakes = [ & ] {
      std::size_t n = 0;
      for ( auto const & l : traces.captured() ) {
         n += l.find( "Ethernet1 dom polling: start request" ) != std::string::npos ||
              l.find( "Ethernet1 dom polling: nothing to poll, schedule new event" ) != std::string::npos;
      }
      return n;
   };
   std::size_t from = accel().log().size();
   host().runFor( 30 );
   auto rs = reads( from );
   // Each wake re-arms after what it read, so a wake takes a little over
   // the interval.
   EXPECT_NEAR( double( wakes() ), 60.0, 3.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x100, 8 ) ), 30.0, 2.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x100, 14 ) ), 20.0, 2.0 );

   ctrl()->cmisConfigCli()->pollingSlowdownFwUpdateIs( true );
   ASSERT_TRUE( monitor() );
   EXPECT_DOUBLE_EQ( monitor()->flagsPoller()->pollInterval(), 3.0 );
   EXPECT_DOUBLE_EQ( monitor()->domPoller()->pollInterval(), 4.5 );
   traces.clearCaptured();
   from = accel().log().size();
   host().runFor( 30 );
   rs = reads( from );
   EXPECT_NEAR( double( wakes() ), 60.0, 3.0 ) << "the wake interval stays";
   EXPECT_NEAR( double( readsOf( rs, 0x100, 8 ) ), 10.0, 1.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x100, 14 ) ), 30.0 / 4.5, 1.0 );
   traces.capture( false );
}

// The module fault cause (lower byte 41) exists from CMIS 5.0 on and not on
// SFP-DD modules; the flags poll reads it only there.
struct FaultCauseRead {
   char const * what;
   bool sfpDd;  // the status names the module an SFP-DD one
   std::uint8_t revision;
   bool read;
};
void PrintTo( FaultCauseRead const & c, std::ostream * os ) { *os << c.what; }

class CmisMonitorFaultCause : public CmisMonitor,
                              public ::testing::WithParamInterface< FaultCauseRead > {};

TEST_P( CmisMonitorFaultCause, ReadWithTheFlagsOnlyFromCmis5AndNotOnSfpDd ) {
   auto const & c = GetParam();
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   ASSERT_TRUE( monitor() && status()->warm() );
   status()->eepromContents()->revisionIs( c.revision );
   if ( c.sfpDd ) status()->xcvrTypeIs( Xcvr::XcvrType::sfpDd );
   auto const d = status()->eepromContents();
   auto const & raw = status()->rawEeprom();
   // The cause as the slot's copy of the module's memory holds it.
   auto const cached = [ & ] { return raw->memoryPtr( Xcvr::CmisBankAndPage::lowerMemory() )->at( 41 ); };
   std::size_t const from = accel().log().size();
   // The cause moves on the module between polls: a polled cause is decoded
   // from this poll's byte, every poll.
   for ( std::uint8_t const cause : { 0x22, 0x00, 0x35 } ) {
      module()->poke( 0x50, 0, 0, Sim::CmisModule::moduleFaultCauseByte, cause );
      host().runFor( 10.0 / 3 );
      if ( c.read ) {
         EXPECT_EQ( cached(), cause );
         EXPECT_EQ( d->moduleFaultCause(), cause ) << int( cause );
      } else {
         // Not polled: decoded from the copy as it was, nothing before 5.0.
         EXPECT_EQ( d->moduleFaultCause(), c.revision >= 0x50 ? cached() : 0 ) << int( cause );
      }
   }
   auto const rs = reads( from );
   std::size_t const flags = readsOf( rs, 0x100, 8 );
   ASSERT_GE( flags, 8u );
   EXPECT_EQ( readsOf( rs, 0x100, 41 ), c.read ? flags : 0u );
}

INSTANTIATE_TEST_SUITE_P(
   Modules, CmisMonitorFaultCause,
   ::testing::Values( FaultCauseRead{ "cmis50", false, 0x50, true },
                      FaultCauseRead{ "cmis4F", false, 0x4F, false },
                      FaultCauseRead{ "cmis40", false, 0x40, false },
                      FaultCauseRead{ "sfpDdCmis50", true, 0x50, false } ),
   []( ::testing::TestParamInfo< FaultCauseRead > const & i ) { return std::string( i.param.what ); } );

// The fast-polled VDM registers never travel with the DOM areas: a request
// holds one or the other, and the registers follow on the next wake.
TEST_F( CmisMonitor, TheVdmRegistersNeverShareARequestWithTheDomAreas ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   ASSERT_TRUE( monitor() && monitor()->enhancedDomRegPoller() );
   std::size_t withRegs = 0, withDom = 0;
   for ( int step = 0; step < 10000; ++step ) {
      host().runFor( 0.001 );
      auto * const m = monitor();
      ASSERT_TRUE( m );
      auto const & c = m->pollRequestContent();
      EXPECT_FALSE( c.containsDom && c.containsEnhancedDom ) << host().now();
      if ( m->outstandingRequest() == m->modulePollRequest() &&
           m->modulePollRequest()->state() == Hardware::UbokRequest::started ) {
         withRegs += c.containsEnhancedDom;
         withDom += c.containsDom;
      }
   }
   EXPECT_GT( withRegs, 0u );
   EXPECT_GT( withDom, 0u );
}

// A VDM page read that fails with a retry answer is not resumed: after the
// retry interval the monitor polls the module, and the page cycle starts
// again after that poll.
TEST_F( CmisMonitor, AFailedVdmPageIsRetriedWithAModulePoll ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   auto * const m = monitor();
   ASSERT_TRUE( m && m->enhancedDomPoller() );
   auto const st = status();
   auto const started = [ & ] {
      return m->outstandingRequest() &&
             m->outstandingRequest()->state() == Hardware::UbokRequest::started;
   };
   auto const stepUntil = [ & ]( auto done ) {
      for ( int i = 0; i < 20000 && !done(); ++i ) host().runFor( 0.0005 );
      return done();
   };
   ASSERT_TRUE( stepUntil( [ & ] { return started() && m->outstandingRequest() == m->enhancedDomPollRequest(); } ) );
   Vyr::Seconds const vdmSeen = st->lastEnhancedDomUpdateTime();
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   ASSERT_TRUE( stepUntil( [ & ] {
      return m->enhancedDomPollRequest()->status() == Hardware::UbokRequest::statusFailure;
   } ) );
   Vyr::Seconds const failedAt = host().now();
   EXPECT_EQ( monitor(), m );
   EXPECT_EQ( m->outstandingRequest(), m->modulePollRequest() );
   ASSERT_TRUE( stepUntil( started ) );
   EXPECT_EQ( m->outstandingRequest(), m->modulePollRequest() ) << "the page read was resumed";
   EXPECT_NEAR( host().now() - failedAt, 0.1, 0.002 ) << "the retry interval of one failure";
   EXPECT_EQ( st->lastEnhancedDomUpdateTime(), vdmSeen );
   host().runFor( 3 );
   EXPECT_GT( st->lastEnhancedDomUpdateTime(), vdmSeen ) << "the page cycle did not start again";
   EXPECT_TRUE( st->warm() );
}

TEST( CmisMonitorRequestContent, ItsStringFormReadsBack ) {
   using C = Moduvar::OsfpMonitorSmRequestContent;
   C const c{ true, false, true };
   std::string const s = c.valueToStrep();
   EXPECT_EQ( s, "Value('Moduvar::OsfpMonitorSmRequestContent', ** {'containsFlags': True, "
                 "'containsDom': False, 'containsEnhancedDom': True})" );
   EXPECT_EQ( C::valueFromStrep( s ), c );
   EXPECT_FALSE( C::valueFromStrep( s + " " ) );
   std::ostringstream os;
   os << C{};
   EXPECT_EQ( C::valueFromStrep( os.str() ), C{} );
}

TEST_F( CmisMonitor, ARaisedFlagReachesTheLaneStatusAndTheInterface ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   auto const xs = intfStatus();
   ASSERT_TRUE( st && xs );
   host().runFor( 3 );
   EXPECT_EQ( xs->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
   EXPECT_EQ( xs->txFaultStatus(), Interface::TxFaultStatus::txFaultNotDetected );

   // 400GBASE-DR4: host lanes 2 and 3 run on media lane 1, 6 and 7 on 3.
   module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, 0x02 );
   module()->laneConditionIs( Sim::CmisModule::laneTxFaultByte, 0x08 );
   host().runFor( 2 );
   auto const lane2 = st->laneStatus( "2" );
   ASSERT_TRUE( lane2 );
   EXPECT_TRUE( lane2->flagData().rxLos );
   EXPECT_TRUE( st->laneStatus( "3" )->flagData().rxLos );
   EXPECT_FALSE( lane2->flagData().txFault );
   EXPECT_TRUE( st->laneStatus( "7" )->flagData().txFault );
   EXPECT_FALSE( st->laneStatus( "0" )->flagData().rxLos );
   EXPECT_FALSE( st->laneStatus( "1" )->flagData().rxLos );
   EXPECT_EQ( xs->localFaultStatus(), Interface::LocalFaultStatus::localFaultDetected );
   EXPECT_EQ( xs->txFaultStatus(), Interface::TxFaultStatus::txFaultDetected );
   // The output signal states of a CMIS 5.0 module follow: receiver output
   // of lane 1 and transmitter output of channel 3 no longer valid.
   auto const oss = st->cmisOutputSignalState();
   ASSERT_TRUE( oss );
   EXPECT_FALSE( oss->cmisRxOutputSignalStats( 1 )->outputSignalValid.state );
   EXPECT_TRUE( oss->cmisRxOutputSignalStats( 0 )->outputSignalValid.state );
   EXPECT_FALSE( oss->cmisTxOutputSignalStats( 3 )->outputSignalValid.state );
   EXPECT_TRUE( oss->cmisTxOutputSignalStats( 2 )->outputSignalValid.state );

   // The condition goes: the latched flag is read once more, then clear.
   module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, 0 );
   module()->laneConditionIs( Sim::CmisModule::laneTxFaultByte, 0 );
   host().runFor( 3 );
   EXPECT_FALSE( lane2->flagData().rxLos );
   EXPECT_EQ( xs->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
   EXPECT_EQ( xs->txFaultStatus(), Interface::TxFaultStatus::txFaultNotDetected );
   // ... and so do the output signal states, up to the last channel.
   ASSERT_TRUE( oss->cmisTxOutputSignalStats( 3 ) );
   EXPECT_TRUE( oss->cmisTxOutputSignalStats( 3 )->outputSignalValid.state );
   EXPECT_TRUE( oss->cmisRxOutputSignalStats( 1 )->outputSignalValid.state );

   // A flag raised and gone between two polls still shows, once: latched.
   module()->raiseLaneFlag( Sim::CmisModule::laneRxLosByte, 0x01 );
   auto const before = xs->localFaultStatusChanges();
   host().runFor( 3 );
   EXPECT_EQ( xs->localFaultStatusChanges(), before + 2 );
   EXPECT_EQ( xs->localFaultStatus(), Interface::LocalFaultStatus::localFaultNotDetected );
}

// On a module with two host lanes a media lane (400GBASE-DR4 over 400GAUI-8:
// host lanes 2k and 2k+1 on media lane k) the flags of the host side come
// from the host lane's own bit, those of the media side from its media
// lane's. The condition is held on host lanes 2 and 5 (media lanes 1 and 2
// for a media-side flag).
struct LaneFlagCase {
   char const * what;
   std::uint8_t flagByte;  // page 11h
   bool Xcvr::LaneFlags::*flag;
   std::uint8_t bits;
   std::uint8_t lanesShowing;  // host lanes whose published flag is set
};
void PrintTo( LaneFlagCase const & c, std::ostream * os ) { *os << c.what; }

class CmisMonitorLaneFlags : public CmisMonitor,
                             public ::testing::WithParamInterface< LaneFlagCase > {};

TEST_P( CmisMonitorLaneFlags, HostSideFlagsComeFromTheHostLane ) {
   auto const & c = GetParam();
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   ASSERT_EQ( st->capabilities().maxChannels, 8u );
   ASSERT_EQ( st->capabilities().lineSideChannels, 4u );
   module()->laneConditionIs( c.flagByte, c.bits );
   host().runFor( 3 );
   std::uint8_t showing = 0;
   for ( unsigned l = 0; l < 8; ++l ) {
      auto const ls = st->laneStatus( std::to_string( l ) );
      ASSERT_TRUE( ls ) << l;
      if ( ls->flagData().*c.flag ) showing = static_cast< std::uint8_t >( showing | 1u << l );
   }
   EXPECT_EQ( showing, c.lanesShowing ) << fmt::format( "lanes 0x{:02x}", showing );
}

INSTANTIATE_TEST_SUITE_P(
   Flags, CmisMonitorLaneFlags,
   ::testing::Values(
      LaneFlagCase{ "dataPathStateChanged", 134, &Xcvr::LaneFlags::dataPathStateChanged, 0x24, 0x24 },
      LaneFlagCase{ "txLos", 136, &Xcvr::LaneFlags::txLos, 0x24, 0x24 },
      LaneFlagCase{ "txCdrLol", 137, &Xcvr::LaneFlags::txCdrLol, 0x24, 0x24 },
      LaneFlagCase{ "txAdaptiveEqFault", 138, &Xcvr::LaneFlags::txAdaptiveEqFault, 0x24, 0x24 },
      // Media side: media lanes 1 and 2 carry host lanes 2 to 5.
      LaneFlagCase{ "txFault", 135, &Xcvr::LaneFlags::txFault, 0x06, 0x3C },
      LaneFlagCase{ "rxCdrLol", 148, &Xcvr::LaneFlags::rxCdrLol, 0x06, 0x3C } ),
   []( ::testing::TestParamInfo< LaneFlagCase > const & i ) { return std::string( i.param.what ); } );

// Module flags are sampled once per flags poll: both firmware faults of one
// poll count one occurrence each in the error status, and a latched alarm
// reaches the event statistics once and is clear at the next poll.
TEST_F( CmisMonitor, ModuleFlagsReachTheFirmwareAndEventStatisticsAndTheErrorStatus ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   auto const es = ctrl()->cmisErrorStatus();
   ASSERT_TRUE( st && es && es->errorInfo( "dpFirmwareError" ) && es->errorInfo( "moduleFirmwareError" ) );
   EXPECT_EQ( st->moduleState(), 3 ) << "ModuleReady";
   auto const dpBefore = es->errorInfo( "dpFirmwareError" )->count();
   auto const modBefore = es->errorInfo( "moduleFirmwareError" )->count();
   module()->raiseModuleFlag( 8, 0x06 );  // data-path and module firmware faults
   module()->raiseModuleFlag( 9, 0x11 );  // temperature and supply-voltage high alarms
   host().runFor( 1.1 );
   EXPECT_EQ( es->errorInfo( "dpFirmwareError" )->count(), dpBefore + 1 );
   EXPECT_EQ( es->errorInfo( "moduleFirmwareError" )->count(), modBefore + 1 );
   EXPECT_EQ( st->cmisFirmwareStats()->dataPathFirmwareFault().count, 1u );
   EXPECT_EQ( st->cmisFirmwareStats()->moduleFirmwareFault().count, 1u );
   EXPECT_EQ( st->xcvrStatsEnt()->tempHiAlarm().count, 1u );
   EXPECT_EQ( st->xcvrStatsEnt()->voltageHiAlarm().count, 1u );
   EXPECT_EQ( st->xcvrStatsEnt()->tempLoAlarm().count, 0u );
   host().runFor( 3 );
   EXPECT_FALSE( st->xcvrStatsEnt()->tempHiAlarm().state );
   EXPECT_FALSE( st->cmisFirmwareStats()->moduleFirmwareFault().state );
   EXPECT_EQ( es->errorInfo( "moduleFirmwareError" )->count(), modBefore + 1 );
}

TEST_F( CmisMonitor, AModuleThatStopsAnsweringEndsInTheFaultBudgetsVerdictAndComesBack ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 120 );
   EXPECT_TRUE( st->faulty() ) << "the fault budget was not spent";
   EXPECT_GT( st->xcvrStats().smbusFailCount, 0u );

   // Answering again does not clear the verdict; a re-insertion does.
   host().slotAccess( "Ethernet1" )->stopAnswering( false );
   host().runFor( 10 );
   EXPECT_TRUE( st->faulty() );
   host().removeModule( "Ethernet1" );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", example( "qsfpdd-400g-dr4.hex" ), &err ) ) << err;
   bringUp();
   EXPECT_FALSE( st->faulty() );
   EXPECT_TRUE( st->warm() );
   Vyr::Seconds const seen = st->lastDomUpdateTime();
   host().runFor( 5 );
   EXPECT_GT( st->lastDomUpdateTime(), seen );
}

// A module in service (on the 400 kHz bus its identification chose) whose
// transfers fail twice in a row is answered as the slot's parameter record
// allows. The platform's record (three failures to a run, three resets) has
// both retried. A record whose limit is 0 leaves no retry at a speed: the
// first failure steps the bus down and is retried at once, the second
// resets the module, which comes back. A slot without a record has neither
// retries nor resets to spend: the retry after the step-down failing too
// marks the module faulty.
TEST_F( CmisMonitor, FailedTransfersAreAnsweredAsTheSlotsParameterRecordAllows ) {
   enum class Record { platform, limitZero, none };
   struct Case {
      char const * what;
      Record record;
      bool reset;
      bool faulty;
   };
   for ( auto const & k : { Case{ "the platform's record", Record::platform, false, false },
                            Case{ "a record of limit 0", Record::limitZero, true, false },
                            Case{ "no record", Record::none, false, true } } ) {
      SCOPED_TRACE( k.what );
      startSlot( example( "qsfpdd-400g-dr4.hex" ) );
      auto const cfg = Vyr::ptrCast< Xcvr::CmisConfig >( host().xcvrConfigDir()->xcvrConfig( "Ethernet1" ).value_or( nullptr ) );
      ASSERT_TRUE( cfg && cfg->param() );
      if ( k.record == Record::limitZero ) {
         auto const param = Vyr::make< Xcvr::CmisControllerParam >( "param" );
         param->maxSmbusConsecFailIs( 0 );
         cfg->paramIs( param );
      }
      if ( k.record == Record::none ) cfg->paramIs( nullptr );
      bringUp();
      auto const st = status();
      ASSERT_TRUE( st && st->warm() );
      ASSERT_EQ( ctrl()->smbusOperSpeed(), Hardware::SmbusSpeed::speed400kHz );
      Vyr::LogSink::instance().clear();
      auto & traces = Vyr::TraceSink::instance();
      traces.levelIs( "ModuvarSm", 1 );
      traces.capture( true );
      traces.clearCaptured();
      host().slotAccess( "Ethernet1" )->failNext( 2 );
      host().runFor( 60 );
      auto const traced = [ & ]( std::string const & text ) {
         auto const & c = traces.captured();
         return std::count_if( c.begin(), c.end(), [ & ]( auto const & l ) { return l.find( text ) != std::string::npos; } );
      };
      EXPECT_EQ( traced( "Smbus transaction failed on Ethernet1" ), 2 );
      EXPECT_EQ( traced( "Maximum consecutive smbus failure threshold of 0 exceeded with failure count of 1 on Ethernet1" ),
                 k.record == Record::platform ? 0 : 2 );
      EXPECT_EQ( traced( "Ethernet1 preparing to reset due to consecutive smbus failures" ), k.reset ? 1 : 0 );
      EXPECT_EQ( Vyr::LogSink::instance().count( "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ), k.faulty ? 1u : 0u );
      EXPECT_EQ( st->faulty(), k.faulty );
      if ( !k.faulty ) {
         EXPECT_TRUE( st->warm() );
      }
      EXPECT_EQ( ctrl()->smbusOperSpeed(), k.record == Record::platform ? Hardware::SmbusSpeed::speed400kHz
                                                                          : k.reset ? Hardware::SmbusSpeed::speed400kHz
                                                                                    : Hardware::SmbusSpeed::speed100kHz );
   }
}

// The module that stops answering is reset and read again cold, which
// clears its status before the reads fail: the system log's faulty message
// still names the module as it was last read (the example's vendor texts).
TEST_F( CmisMonitor, TheFaultyMessageNamesTheModuleAsLastRead ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 120 );
   ASSERT_TRUE( st->faulty() );
   EXPECT_TRUE( st->vendorInfo() == Xcvr::VendorInfo() ) << "the cold read did not clear the status";
   std::vector< std::string > faulty;
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key == "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ) faulty.push_back( r.text );
   }
   ASSERT_EQ( faulty.size(), 1u );
   auto const & text = faulty.front();
   EXPECT_NE( text.find( "Transceiver for interface Ethernet1 is unresponsive to SMBus and is "
                         "being marked as faulty. Vendor: VANTREL SIM" ),
              std::string::npos )
      << text;
   EXPECT_NE( text.find( ", model: VS-QDD400-DR4" ), std::string::npos ) << text;
   EXPECT_NE( text.find( ", rev: A1" ), std::string::npos ) << text;
   EXPECT_NE( text.find( ", serial number: VS24110001" ), std::string::npos ) << text;

   // A module inserted in its place whose reads fail from the first is
   // named by nothing it has not said.
   host().removeModule( "Ethernet1" );
   host().runFor( 5 );
   Vyr::LogSink::instance().clear();
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", example( "qsfpdd-400g-cr8-2m.hex" ), &err ) ) << err;
   host().runFor( 120 );
   ASSERT_TRUE( st->faulty() );
   faulty.clear();
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key == "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ) faulty.push_back( r.text );
   }
   ASSERT_EQ( faulty.size(), 1u );
   EXPECT_NE( faulty.front().find( "Vendor: , model: , rev: , serial number: " ), std::string::npos )
      << faulty.front();
}

// A module taken over after an agent restart (normal or hitless) and then
// failing is named as the new agent read it, though the cold read after its
// reset cleared the status.
class CmisMonitorFaultyAfterRestart : public CmisMonitor,
                                      public ::testing::WithParamInterface< int > {};

TEST_P( CmisMonitorFaultyAfterRestart, TheFaultyMessageNamesTheModuleTakenOver ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   std::string err;
   ASSERT_TRUE( host().restartAgent( static_cast< unsigned >( GetParam() ), &err ) ) << err;
   host().runFor( 30 );
   Vyr::LogSink::instance().clear();
   host().slotAccess( "Ethernet1" )->stopAnswering( true );
   host().runFor( 120 );
   ASSERT_TRUE( st->faulty() );
   std::vector< std::string > faulty;
   for ( auto const & r : Vyr::LogSink::instance().records() ) {
      if ( r.key == "TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE" ) faulty.push_back( r.text );
   }
   ASSERT_EQ( faulty.size(), 1u );
   EXPECT_NE( faulty.front().find( "Vendor: VANTREL SIM, model: VS-QDD400-DR4, rev: A1, serial "
                                   "number: VS24110001" ),
              std::string::npos )
      << faulty.front();
}

INSTANTIATE_TEST_SUITE_P( StartUpModes, CmisMonitorFaultyAfterRestart, ::testing::Values( 0, 2 ) );

TEST_F( CmisMonitor, AModuleThatStopsAnsweringBrieflyIsPolledAgain ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   host().slotAccess( "Ethernet1" )->failNext( 1 );
   host().runFor( 5 );
   EXPECT_FALSE( st->faulty() );
   Vyr::Seconds const seen = st->lastDomUpdateTime();
   host().runFor( 5 );
   EXPECT_GT( st->lastDomUpdateTime(), seen );
   EXPECT_TRUE( st->warm() );
}

TEST_F( CmisMonitor, MakesWayForTheOperationsItYieldsToAndOnlyThose ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const c = ctrl();
   auto const first = c->monitorSm();
   ASSERT_TRUE( first );
   // Not yielded to: the monitor goes on and the operation waits.
   c->operIs( Op::eepromRead, true );
   c->operDel( Op::eepromRead );
   c->operIs( Op::cdbInitialReadRequest, true );
   c->maybeTriggerEvent();
   host().runFor( 3 );
   EXPECT_EQ( c->monitorSm(), first );
   EXPECT_TRUE( c->hasOper( Op::cdbInitialReadRequest ) );
   c->operDel( Op::cdbInitialReadRequest );
   // Yielded to: the monitor ends, the operation runs, a new monitor follows.
   c->operIs( Op::txOutputPowerChange, true );
   c->maybeTriggerEvent();
   EXPECT_FALSE( c->hasOper( Op::txOutputPowerChange ) );
   ASSERT_TRUE( c->monitorSm() );
   EXPECT_NE( c->monitorSm(), first );
   EXPECT_TRUE( status()->warm() );
}

// A slot is warm exactly while its monitor is the controller's active
// machine: not while the module is read again, and again once it is back.
TEST_F( CmisMonitor, WarmOnlyWhileTheMonitorRuns ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const c = ctrl();
   ASSERT_TRUE( status()->warm() );
   c->operIs( Op::reinitialize, true );
   c->maybeTriggerEvent();
   std::size_t steps = 0, away = 0;
   for ( ; steps < 30000; ++steps ) {
      bool const monitoring = dynamic_cast< Moduvar::OsfpMonitorSm * >( c->activeSm().ptr() ) != nullptr;
      ASSERT_EQ( status()->warm(), monitoring ) << host().now();
      away += !monitoring;
      if ( monitoring && away ) break;
      host().runFor( 0.001 );
   }
   EXPECT_GT( away, 0u ) << "the module was not read again";
   EXPECT_LT( steps, 30000u ) << "monitoring did not come back";
}

TEST_F( CmisMonitor, ASignalChangeReadsTheFlagsAtOnce ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   host().runFor( 0.5 );
   auto const c = ctrl();
   std::size_t const from = accel().log().size();
   module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, 0x01 );
   c->operIs( Op::signalChange, true );
   c->maybeTriggerEvent();
   host().runFor( 0.05 );
   EXPECT_FALSE( c->hasOper( Op::signalChange ) );
   EXPECT_EQ( readsOf( reads( from ), 0x100, 8 ), 1u );
   EXPECT_TRUE( status()->laneStatus( "0" )->flagData().rxLos );
}

TEST_F( CmisMonitor, TheFirmwareUpdateSlowDownTriplesEveryPollerInterval ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   auto * m = monitor();
   ASSERT_TRUE( m && m->flagsPoller() && m->domPoller() && m->enhancedDomPoller() &&
                m->enhancedDomRegPoller() );
   EXPECT_DOUBLE_EQ( m->flagsPoller()->pollInterval(), 1.0 );
   EXPECT_DOUBLE_EQ( m->domPoller()->pollInterval(), 2.0 );
   auto const cli = ctrl()->cmisConfigCli();
   cli->pollingSlowdownFwUpdateIs( true );
   EXPECT_DOUBLE_EQ( m->flagsPoller()->pollInterval(), 3.0 );
   EXPECT_DOUBLE_EQ( m->domPoller()->pollInterval(), 6.0 );
   EXPECT_DOUBLE_EQ( m->enhancedDomPoller()->pollInterval(), 6.0 );
   EXPECT_DOUBLE_EQ( m->enhancedDomRegPoller()->pollInterval(), 3.0 );
   std::size_t const from = accel().log().size();
   host().runFor( 30 );
   auto const rs = reads( from );
   EXPECT_NEAR( double( readsOf( rs, 0x100, 8 ) ), 10.0, 1.0 );
   EXPECT_NEAR( double( readsOf( rs, 0x100, 14 ) ), 5.0, 1.0 );
   // The wake interval stays: a timer a second.
   m = monitor();
   ASSERT_TRUE( m );
   cli->pollingSlowdownFwUpdateIs( false );
   EXPECT_DOUBLE_EQ( m->flagsPoller()->pollInterval(), 1.0 );
   EXPECT_DOUBLE_EQ( m->domPoller()->pollInterval(), 2.0 );
}

// A lane's receiver output that the module squelches and then drives again:
// the output signal statistic counts and times each turn (valid with the
// signal, not valid and squelched), the squelch has its own count, and a
// held state adds nothing poll after poll.
TEST_F( CmisMonitor, AReceiverOutputSquelchedAndBackIsCountedAndTimed ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st );
   host().runFor( 3 );
   auto const oss = st->cmisOutputSignalState();
   ASSERT_TRUE( oss );
   auto const rx = [ & ]( Xcvr::LaneId lane ) {
      auto const s = oss->cmisRxOutputSignalStats( lane );
      EXPECT_TRUE( s ) << "lane " << unsigned( lane );
      return s.value_or( Xcvr::CmisRxOutputSignalStats{} );
   };
   auto const start = rx( 1 );
   EXPECT_TRUE( start.outputSignalValid.state );
   EXPECT_EQ( start.outputSignalValid.value, Xcvr::cmisRxOutputSignal );
   EXPECT_EQ( start.outputSignalValid.count, 1u ) << "valid from the first poll on";
   EXPECT_FALSE( start.outputSignalSquelched.state );
   EXPECT_EQ( start.outputSignalSquelched.count, 0u );
   auto const lane0 = rx( 0 );

   Vyr::Seconds const lost = host().now();
   module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, 0x02 );
   host().runFor( 2 );
   auto const down = rx( 1 );
   EXPECT_FALSE( down.outputSignalValid.state );
   EXPECT_EQ( down.outputSignalValid.value, Xcvr::cmisRxOutputSquelched );
   EXPECT_EQ( down.outputSignalValid.count, 2u ) << "what the output carries changed";
   EXPECT_GT( down.outputSignalValid.lastChange, lost );
   EXPECT_LE( down.outputSignalValid.lastChange, lost + 2 );
   EXPECT_TRUE( down.outputSignalSquelched.state );
   EXPECT_EQ( down.outputSignalSquelched.count, 1u );
   EXPECT_DOUBLE_EQ( down.outputSignalSquelched.lastChange, down.outputSignalValid.lastChange );
   EXPECT_EQ( rx( 0 ), lane0 ) << "the neighbour lane is untouched";
   host().runFor( 5 );
   EXPECT_EQ( rx( 1 ), down ) << "a held state adds nothing";

   Vyr::Seconds const back = host().now();
   module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, 0 );
   host().runFor( 2 );
   auto const up = rx( 1 );
   EXPECT_TRUE( up.outputSignalValid.state );
   EXPECT_EQ( up.outputSignalValid.value, Xcvr::cmisRxOutputSignal );
   EXPECT_EQ( up.outputSignalValid.count, 3u );
   EXPECT_GT( up.outputSignalValid.lastChange, back );
   EXPECT_LE( up.outputSignalValid.lastChange, back + 2 );
   EXPECT_FALSE( up.outputSignalSquelched.state );
   EXPECT_EQ( up.outputSignalSquelched.count, 1u );
   EXPECT_DOUBLE_EQ( up.outputSignalSquelched.lastChange, up.outputSignalValid.lastChange );
}

// The monitor publishes what a poll read, however long the values before it
// stayed the same: a value the module changes after a run of unchanged polls
// is published by the next poll, and so is one put back; a published value
// someone else overwrote is published again from the module at the next
// poll. Lane 7's transmitter fault is held up throughout.
struct RepublishCase {
   char const * what;
   // Changes one value in the module (page 11h byte, bits to set), or
   // nothing when offset is 0.
   std::uint8_t offset;
   std::uint8_t bits;
   // Overwrites the published value from outside.
   std::function< void( Xcvr::CmisStatus & ) > overwrite;
   // The published value as a number, to follow it.
   std::function< unsigned( Xcvr::CmisStatus & ) > published;
};
void PrintTo( RepublishCase const & c, std::ostream * os ) { *os << c.what; }

class CmisMonitorRepublish : public CmisMonitor,
                             public ::testing::WithParamInterface< RepublishCase > {};

TEST_P( CmisMonitorRepublish, AfterUnchangedPollsAChangeOrAnOutsideWriteIsPublishedAtTheNextPoll ) {
   auto const & c = GetParam();
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   module()->laneConditionIs( Sim::CmisModule::laneTxFaultByte, 0x08 );
   host().runFor( 10 );
   unsigned const steady = c.published( *st );
   if ( c.offset ) {
      std::uint8_t const was = module()->peek( 0x50, 0, 0x11, c.offset );
      module()->poke( 0x50, 0, 0x11, c.offset, static_cast< std::uint8_t >( was | c.bits ) );
      host().runFor( 2.5 );
      unsigned const changed = c.published( *st );
      EXPECT_NE( changed, steady ) << "the module's change";
      host().runFor( 6 );
      EXPECT_EQ( c.published( *st ), changed ) << "held";
      module()->poke( 0x50, 0, 0x11, c.offset, was );
      host().runFor( 2.5 );
      EXPECT_EQ( c.published( *st ), steady ) << "put back";
      host().runFor( 6 );
   }
   unsigned const before = c.published( *st );
   c.overwrite( *st );
   ASSERT_NE( c.published( *st ), before ) << "the outside write took";
   host().runFor( 2.5 );
   EXPECT_EQ( c.published( *st ), before ) << "published again from the module";
}

INSTANTIATE_TEST_SUITE_P(
   Values, CmisMonitorRepublish,
   ::testing::Values(
      RepublishCase{ "laneFlags", 0, 0,
                     []( Xcvr::CmisStatus & st ) { st.laneStatus( "7" )->flagDataIs( {} ); },
                     []( Xcvr::CmisStatus & st ) {
                        return unsigned( st.laneStatus( "7" )->flagData().txFault );
                     } },
      RepublishCase{ "rxOutputSignal", 0, 0,
                     []( Xcvr::CmisStatus & st ) {
                        st.cmisOutputSignalState()->cmisRxOutputSignalStatsIs( 4, {} );
                     },
                     []( Xcvr::CmisStatus & st ) {
                        auto const s = st.cmisOutputSignalState()->cmisRxOutputSignalStats( 4 );
                        return s ? unsigned( s->outputSignalValid.state ) + 2 : 0u;
                     } },
      // Configuration status of lane 3: the high nibble of byte 203.
      RepublishCase{ "configErrorCodes", 203, 0x40,
                     []( Xcvr::CmisStatus & st ) {
                        st.applicationStatus()->configErrorCodesIs(
                           3, Xcvr::CmisConfigErrorCode::configCustom );
                     },
                     []( Xcvr::CmisStatus & st ) {
                        return unsigned( st.applicationStatus()->configErrorCodes( 3 ).value_or(
                           Xcvr::CmisConfigErrorCode::configReserved ) );
                     } },
      // Active output amplitude of lane 5: the high nibble of byte 233.
      RepublishCase{ "curCmisTuningParamValue", 233, 0x30,
                     []( Xcvr::CmisStatus & st ) {
                        st.curCmisTuningParamValueIs( 5, { .rxOutputAmplitude = 9 } );
                     },
                     []( Xcvr::CmisStatus & st ) {
                        auto const v = st.curCmisTuningParamValue( 5 );
                        return v ? unsigned( v->rxOutputAmplitude ) + 100 : 0u;
                     } },
      RepublishCase{ "dataPathState", 0, 0,
                     []( Xcvr::CmisStatus & st ) {
                        st.dataPathStateIs( 2, Xcvr::DataPathState::dataPathStateUnknown );
                     },
                     []( Xcvr::CmisStatus & st ) {
                        return unsigned( st.dataPathState( 2 ).value_or( Xcvr::DataPathState::dataPathTxTurnOff ) );
                     } } ),
   []( ::testing::TestParamInfo< RepublishCase > const & i ) { return std::string( i.param.what ); } );

// The current tuning of each lane is published field by field from the
// active control set (page 11h bytes 214-234): the adaptive equalization
// enable bit and the four nibble fields, each to its own field and lane.
TEST_F( CmisMonitor, CurrentTuningOfEveryLaneFollowsItsOwnFieldOfTheActiveSet ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() );
   // Per lane the four nibbles all differ: input eq l, pre-cursor 8 + l,
   // post-cursor 15 - l, amplitude 7 - l.
   auto const nibbles = [ & ]( unsigned first, auto value ) {
      for ( unsigned l = 0; l < 8; l += 2 ) {
         module()->poke( 0x50, 0, 0x11, static_cast< std::uint8_t >( first + l / 2 ),
                         static_cast< std::uint8_t >( value( l + 1 ) << 4 | value( l ) ) );
      }
   };
   module()->poke( 0x50, 0, 0x11, 214, 0xA5 );
   nibbles( 217, []( unsigned l ) { return l; } );
   nibbles( 223, []( unsigned l ) { return 8 + l; } );
   nibbles( 227, []( unsigned l ) { return 15 - l; } );
   nibbles( 231, []( unsigned l ) { return 7 - l; } );
   host().runFor( 2.5 );
   for ( Xcvr::ChannelId l = 0; l < 8; ++l ) {
      SCOPED_TRACE( int( l ) );
      auto const v = st->curCmisTuningParamValue( l );
      ASSERT_TRUE( v );
      EXPECT_EQ( v->txInputAdaptiveEqEnable, bool( 0xA5 >> l & 1 ) );
      EXPECT_EQ( v->txInputEqualization, l );
      EXPECT_EQ( v->rxOutputPreEmphasis, 8 + l );
      EXPECT_EQ( v->rxOutputPostEmphasis, 15 - l );
      EXPECT_EQ( v->rxOutputAmplitude, 7 - l );
   }
}

TEST_F( CmisMonitor, ConfigErrorCodesOnlyWhileTheActiveControlSetMatches ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const c = ctrl();
   ASSERT_TRUE( c->activeControlSetMatchesConfig() );
   std::size_t from = accel().log().size();
   host().runFor( 5 );
   EXPECT_GE( readsOf( reads( from ), 0x11, 202 ), 4u );
   c->activeControlSetMatchesConfigIs( false );
   from = accel().log().size();
   host().runFor( 5 );
   EXPECT_EQ( readsOf( reads( from ), 0x11, 202 ), 0u );
}

// The bytes of each area are taken from the request by the operation the
// area was read in. That place moves: the configuration error codes drop
// out of the flags reads and come back, the DOM areas follow the flags
// every other poll, a failed poll takes nothing. Whatever the request held,
// each area is decoded from its own read.
TEST_F( CmisMonitor, EachAreaIsDecodedFromItsOwnReadWhereverTheRequestHeldIt ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const c = ctrl();
   auto const st = status();
   ASSERT_TRUE( st && st->warm() && c->activeControlSetMatchesConfig() );
   auto const lanesFollow = [ & ]( char const * when ) {
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         auto const d = st->domInfo( static_cast< Xcvr::LaneId >( lane ) );
         ASSERT_TRUE( d ) << when << " lane " << lane;
         EXPECT_NEAR( d->rxPower, moduleRxPower( lane ), 0.02 ) << when << " lane " << lane;
         // The DR4's four media lanes transmit, the others send no light.
         if ( lane < 4 ) EXPECT_GT( d->txBias, 1.0 ) << when << " lane " << lane;
         else EXPECT_EQ( d->txBias, 0.0 ) << when << " lane " << lane;
      }
      EXPECT_NEAR( st->domInfo( 0 )->temperature, moduleTemperature(), 0.05 ) << when;
   };
   struct Step {
      char const * what;
      bool codesPolled;
      unsigned failures;
      std::uint8_t rxLos;  // the condition held on the host lanes (page 11h)
   };
   auto const ready = st->moduleState();
   for ( Step const s : { Step{ "codes polled", true, 0, 0x04 }, Step{ "codes left out", false, 0, 0x08 },
                          Step{ "after a failed poll", false, 1, 0x01 },
                          Step{ "codes back", true, 0, 0x02 }, Step{ "condition gone", true, 1, 0 } } ) {
      c->activeControlSetMatchesConfigIs( s.codesPolled );
      if ( s.failures ) host().slotAccess( "Ethernet1" )->failNext( s.failures );
      module()->laneConditionIs( Sim::CmisModule::laneRxLosByte, s.rxLos );
      // Long enough for the latched flag to be read again once it is gone.
      host().runFor( 7 );
      lanesFollow( s.what );
      // Every other poll, a retry after a failure a little later.
      EXPECT_LE( host().now() - st->lastDomUpdateTime(), 3.0 ) << s.what;
      for ( unsigned lane = 0; lane < 8; ++lane ) {
         auto const ls = st->laneStatus( std::to_string( lane ) );
         ASSERT_TRUE( ls ) << s.what << " lane " << lane;
         // 400GBASE-DR4: host lanes 2k and 2k+1 on media lane k.
         bool const raised = ( s.rxLos >> ( lane / 2 ) & 1 ) != 0;
         EXPECT_EQ( ls->flagData().rxLos, raised ) << s.what << " lane " << lane;
      }
      EXPECT_EQ( st->moduleState(), ready ) << s.what;
   }
}

// A module may give more lanes than the lane ids or the configuration error
// codes reach: the monitor publishes what fits and goes on.
TEST_F( CmisMonitor, ALaneCountBeyondTheIdRangeIsCutNotFatal ) {
   startSlot( example( "qsfpdd-400g-dr4.hex" ) );
   bringUp();
   auto const st = status();
   auto & traces = Vyr::TraceSink::instance();
   traces.levelIs( "ModuvarSm", 9 );
   traces.capture( true );
   auto const cuts = [ & ] {
      std::size_t n = 0;
      for ( auto const & l : traces.captured() ) {
         n += l.find( "Ethernet1 module gives 30 lanes, beyond the lane range; lanes 24 and up "
                      "not published" ) != std::string::npos;
      }
      return n;
   };
   auto cap = st->capabilities();
   cap.maxChannels = 30;
   st->capabilitiesIs( cap );
   host().runFor( 5 );
   EXPECT_TRUE( st->warm() );
   // Traced once for the module, not on every poll.
   EXPECT_EQ( cuts(), 1u );
   EXPECT_FALSE( st->domInfo( 24 ) );
   // Lanes the module has no monitors for read "no reading", not zero.
   auto const far = st->domInfo( 12 );
   ASSERT_TRUE( far );
   EXPECT_TRUE( std::isinf( far->rxPower ) && far->rxPower < 0 );
   EXPECT_TRUE( std::isinf( far->txPower ) && far->txPower < 0 );
   EXPECT_TRUE( std::isfinite( st->domInfo( 7 )->rxPower ) );
   ASSERT_TRUE( st->applicationStatus() );
   EXPECT_FALSE( st->applicationStatus()->configErrorCodes( 8 ) );
   host().runFor( 10 );
   EXPECT_EQ( cuts(), 1u );

   // The module read anew: its own lane count again, then a cut traced anew.
   host().removeModule( "Ethernet1" );
   host().runFor( 5 );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", example( "qsfpdd-400g-dr4.hex" ), &err ) ) << err;
   bringUp();
   ASSERT_TRUE( st->warm() );
   EXPECT_EQ( st->capabilities().maxChannels, 8u );
   EXPECT_EQ( cuts(), 1u );
   cap = st->capabilities();
   cap.maxChannels = 30;
   st->capabilitiesIs( cap );
   host().runFor( 10 );
   EXPECT_EQ( cuts(), 2u );
}

TEST_F( CmisMonitor, VdmValuesArePublishedAndMove ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   auto const st = status();
   ASSERT_TRUE( st->enhancedDom() );
   host().runFor( 3 );
   auto const first = st->enhancedDom()->domInfoMap();
   ASSERT_FALSE( first.empty() );
   EXPECT_GT( st->lastEnhancedDomUpdateTime(), 0.0 );
   host().runFor( 150 );
   auto const later = st->enhancedDom()->domInfoMap();
   std::size_t moved = 0;
   for ( auto const & [ k, v ] : later ) {
      auto const it = first.find( k );
      if ( it != first.end() && it->second.value != v.value ) ++moved;
   }
   EXPECT_GT( moved, 0u ) << "no VDM value followed the module";
   EXPECT_LE( host().now() - st->lastEnhancedDomUpdateTime(), 2.0 + 1e-9 );
}

// The areas of one enhanced-DOM cycle follow the status as it is at the
// cycle's start: VDM groups, tunable laser, ZR pages.
TEST_F( CmisMonitor, TheVdmCycleReadsTheAreasTheModuleOffers ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   ASSERT_TRUE( monitor() && monitor()->enhancedDomPoller() );
   auto const st = status();
   auto const poller = monitor()->enhancedDomPoller();
   auto const area = []( unsigned page, unsigned offset, unsigned len ) {
      return Xcvr::CmisRegAddr::upper( 0, static_cast< std::uint16_t >( page ),
                                       static_cast< std::uint8_t >( offset ),
                                       static_cast< std::uint8_t >( len ) ).toString();
   };
   std::string const g1 = area( 0x24, 128, 128 ), g2 = area( 0x25, 128, 128 ), g3 = area( 0x26, 128, 128 ),
                     g4 = area( 0x27, 128, 128 ), tf = area( 0x12, 222, 17 ), tl = area( 0x12, 168, 32 ),
                     z0 = area( 0x30, 128, 41 ), z3 = area( 0x33, 128, 6 ), z5 = area( 0x35, 128, 84 );
   struct Case { bool vdm; std::uint8_t groups; bool tunable; bool zr; std::set< std::string > want; };
   std::vector< Case > const cases = {
      { true, 1, false, false, { g1 } },
      { true, 4, false, false, { g1, g2, g3, g4 } },
      { true, 0, false, false, {} },
      { false, 3, true, false, { tf, tl } },
      { true, 2, true, true, { g1, g2, tf, tl, z0, z3, z5 } },
      { true, 2, false, true, { g1, g2, z0, z3, z5 } },
   };
   for ( auto const & k : cases ) {
      st->vdmCapabilitiesIs( { k.vdm, k.groups } );
      Xcvr::Capabilities cap = st->capabilities();
      cap.frequencyTunable = k.tunable;
      st->capabilitiesIs( cap );
      st->opticalDetectIs( k.zr ? 2 : 0 );
      poller->initializePagesToPoll();
      std::set< std::string > got;
      for ( auto const & a : poller->pagesToPoll() ) got.insert( a.toString() );
      EXPECT_EQ( got, k.want ) << "vdm " << k.vdm << " groups " << int( k.groups ) << " tunable " << k.tunable
                               << " zr " << k.zr;
      EXPECT_EQ( poller->pagesToPoll().size(), k.want.size() );
   }
}

// The VDM descriptors name where each sample is: a register outside its page
// is the module's fault, left out with a note, not a stop.
TEST_F( CmisMonitor, AVdmRegisterOutsideItsPageIsLeftOut ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   auto const st = status();
   auto const dom = st->enhancedDom();
   ASSERT_TRUE( dom );
   Xcvr::CmisEnhancedDomConfig bad;
   bad.paramType = Xcvr::EnhancedDomParam::osnr;
   bad.lane = 5;
   bad.regAddrIs( Xcvr::CmisRegAddr::upper( 0, 0x24, 250, 10 ) );
   dom->domConfigIs( { Xcvr::EnhancedDomParam::osnr, 5 }, bad );
   Xcvr::CmisEnhancedDomConfig low = bad;
   low.lane = 6;
   low.regAddrIs( Xcvr::CmisRegAddr::upper( 0, 0x24, 20, 2 ) );
   dom->domConfigIs( { Xcvr::EnhancedDomParam::osnr, 6 }, low );
   // A new monitor builds its fast-poll registers again.
   auto const c = ctrl();
   c->operIs( Op::domThresholdChange, true );
   c->maybeTriggerEvent();
   host().runFor( 5 );
   ASSERT_TRUE( monitor() && monitor()->enhancedDomRegPoller() );
   EXPECT_TRUE( monitor()->enhancedDomRegPoller()->initialized() );
   for ( auto const & [ a, b ] : monitor()->enhancedDomRegPoller()->regBuf() ) {
      EXPECT_GE( a.addr(), 128u ) << a.toString();
      EXPECT_LE( a.addr() + a.size(), 256u ) << a.toString();
   }
   EXPECT_TRUE( st->warm() );
   EXPECT_FALSE( st->eepromContents()->valid() );
}

} // namespace
} // namespace VantrelTest

namespace VantrelTest {
namespace {

// The outside performance-monitoring agent's side of one slot, as the
// agent keeps it, and the freeze cycle it asks for.
class CmisPerfMonCycle : public CmisMonitor {
 protected:
   void SetUp() override {
      CmisMonitor::SetUp();
      startSlot( example( "400zr-coherent.hex" ) );
      bringUp();
      auto const r = ctrl()->ocsd();
      statusDir = const_cast< Xcvr::PerfMonSmStatusDir * >( r->perfMonSmStatusDir().ptr() );
      pmDir = const_cast< Xcvr::XcvrPerfMonDir * >( r->xcvrPerfMonDir().ptr() );
      configDir = r->perfMonSmConfigDir();
      ASSERT_TRUE( statusDir && pmDir && configDir );
      pm = status()->performanceMonitoringStatus();
      ASSERT_TRUE( pm ) << "the module offers no performance monitoring";
      // Configured through the global switch, as the operator does: the
      // sanitizer resolves it for the slot, the parameters are registered
      // and the counters reset.
      host().xgc()->performanceMonitoringEnabledIs( true );
      ASSERT_EQ( ctrl()->cmisConfigCli()->performanceMonitoringCliConfig().state, 1 );
      host().runFor( 2 );
      config = configDir->perfMonSmConfig( "Ethernet1" );
      ASSERT_TRUE( config );
      ASSERT_FALSE( config->perfMonParamConfigMap().empty() );
      // That first cycle only restarted the module's counters.
      firstEnabled = pm->performanceMonitoringEnabled();
      firstDone = config->pollingDone();
      firstObservables = config->polledObservablesMap().size();
      firstFreezes = module()->vdmFreezeRequests();
      firstUnfreezes = module()->vdmUnfreezeRequests();
      auto const entry = pmDir->pmCurrentDirIs( "Ethernet1" )->parameterDirEntryIs( "parameters" );
      for ( auto const & [ type, c ] : config->perfMonParamConfigMap() ) entry->parameterIs( type, true );
      agent = statusDir->perfMonSmStatusIs( "Ethernet1" );
      host().runFor( 2 );
   }
   Xcvr::XcvrErrorInfo & errorInfo( std::string const & n ) {
      return *ctrl()->cmisErrorStatus()->errorInfo( n );
   }
   void ask( std::uint32_t generation, bool completed, Vyr::Seconds run = 3 ) {
      agent->pollingRequestIs( { generation, completed } );
      host().runFor( run );
   }
   Vyr::Ptr< Xcvr::PerfMonSmStatusDir > statusDir;
   Vyr::Ptr< Xcvr::XcvrPerfMonDir > pmDir;
   Vyr::Ptr< Xcvr::PerfMonSmConfigDir > configDir;
   Vyr::Ptr< Xcvr::XcvrPerfMonStatus > pm;
   Vyr::Ptr< Xcvr::PerfMonSmConfig > config;
   Vyr::Ptr< Xcvr::PerfMonSmStatus > agent;
   bool firstEnabled = false;
   Xcvr::PerfMonEvent firstDone;
   std::size_t firstObservables = 0;
   unsigned firstFreezes = 0, firstUnfreezes = 0;
};

TEST_F( CmisPerfMonCycle, TheFirstCycleOnlyResetsTheCountersAndEnablesTheSlot ) {
   EXPECT_TRUE( firstEnabled );
   EXPECT_EQ( firstFreezes, 1u );
   EXPECT_EQ( firstUnfreezes, 1u );
   EXPECT_EQ( firstDone, ( Xcvr::PerfMonEvent{ 0, false } ) );
   EXPECT_EQ( firstObservables, 0u );
   // The agent's entry queues another cycle, now with values.
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 0, true } ) );
   EXPECT_FALSE( config->polledObservablesMap().empty() );
   EXPECT_FALSE( module()->vdmFrozen() );
   EXPECT_EQ( ctrl()->writeShadow()->vdmFreezeControl(), 0 );
}

TEST_F( CmisPerfMonCycle, AnEndedIntervalIsFrozenCollectedAcknowledgedAndUnfrozen ) {
   unsigned const freezes = module()->vdmFreezeRequests();
   ask( 2, true );
   EXPECT_EQ( module()->vdmFreezeRequests(), freezes + 1 );
   EXPECT_EQ( module()->vdmUnfreezeRequests(), freezes + 1 );
   EXPECT_FALSE( module()->vdmFrozen() );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 2, true } ) );
   EXPECT_FALSE( config->polledObservablesMap().empty() );
   EXPECT_EQ( errorInfo( "vdmFreezeTimeout" ).count(), 0u );
   EXPECT_TRUE( status()->warm() ) << "back to monitoring";
}

TEST_F( CmisPerfMonCycle, ARequestWithoutFreezeIsServedByTheMonitorOncePerGeneration ) {
   unsigned const freezes = module()->vdmFreezeRequests();
   ask( 3, false );
   EXPECT_EQ( module()->vdmFreezeRequests(), freezes ) << "no freeze for an open interval";
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 3, false } ) );
   // The monitor is made again after another operation: the same request
   // is not served twice.
   config->pollingDoneIs( {} );
   auto const c = ctrl();
   c->operIs( Op::domThresholdChange, true );
   c->maybeTriggerEvent();
   host().runFor( 5 );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{} ) );
   ask( 4, false );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 4, false } ) );
}

// The host's stand-in for the outside agent: it ends an interval every
// period and prints what the previous one collected.
TEST_F( CmisMonitor, TheHostPlaysThePerformanceMonitoringAgent ) {
   startSlot( example( "400zr-coherent.hex" ) );
   bringUp();
   std::FILE * out = std::tmpfile();
   ASSERT_TRUE( out );
   host().perfMonAgentIs( 20, out );
   host().runFor( 75 );
   EXPECT_EQ( host().perfMonGeneration(), 3u );
   auto const r = ctrl()->ocsd();
   auto const config = r->perfMonSmConfigDir()->perfMonSmConfig( "Ethernet1" );
   ASSERT_TRUE( config );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 3, true } ) );
   EXPECT_FALSE( config->polledObservablesMap().empty() );
   std::rewind( out );
   std::string text;
   char buf[ 4096 ];
   while ( std::fgets( buf, sizeof buf, out ) ) text += buf;
   std::fclose( out );
   EXPECT_NE( text.find( " Ethernet1 generation 1 done 1 completed" ), std::string::npos ) << text;
   EXPECT_NE( text.find( "generation 2 done 2 completed" ), std::string::npos ) << text;
   host().perfMonAgentIs( 0, nullptr );
   host().runFor( 40 );
   EXPECT_EQ( host().perfMonGeneration(), 3u );
}

// One full cycle on the bus: 80h to page 2Fh byte 144, byte 145 read no
// sooner than 10 ms after that write, until bit 7 shows; then 00h and byte
// 145 until bit 6 shows. Nothing else is written to page 2Fh.
TEST_F( CmisPerfMonCycle, TheFreezeCycleOnTheBus ) {
   // With the slot's parameter record the status is polled 10 ms after the
   // write at the earliest.
   auto const cfg = const_cast< Xcvr::CmisConfig * >( ctrl()->ocsd()->xcvrConfig().ptr() );
   ASSERT_TRUE( cfg );
   cfg->paramIs( Vyr::make< Xcvr::CmisControllerParam >( "param" ) );
   std::size_t const from = accel().log().size();
   ask( 7, true );
   ASSERT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 7, true } ) );
   struct Op { Vyr::Seconds time; bool write; std::uint32_t offset; std::uint8_t value; };
   std::vector< Op > ops;
   unsigned page = 0;
   auto const & log = accel().log();
   for ( std::size_t n = 0; n < log.size(); ++n ) {
      auto const & e = log[ n ];
      if ( e.write && e.offset == 127 && !e.data.empty() ) page = e.data[ 0 ];
      if ( n < from || e.offset < 128 || page != 0x2F || e.data.empty() ) continue;
      ops.push_back( { e.time, e.write, e.offset, e.data[ 0 ] } );
   }
   // The last reads of the cycle before may still be on the bus.
   while ( !ops.empty() && !ops.front().write ) ops.erase( ops.begin() );
   ASSERT_GE( ops.size(), 4u );
   EXPECT_TRUE( ops[ 0 ].write && ops[ 0 ].offset == 144 && ops[ 0 ].value == 0x80 );
   std::size_t i = 1;
   for ( ; i < ops.size() && !ops[ i ].write; ++i ) {
      EXPECT_EQ( ops[ i ].offset, 145u );
      EXPECT_GE( ops[ i ].time, ops[ 0 ].time + 0.01 - 1e-9 ) << "read before the 10 ms wait";
   }
   ASSERT_GT( i, 1u ) << "no freeze status read";
   EXPECT_EQ( ops[ i - 1 ].value & 0x80, 0x80 ) << "collected before the module confirmed";
   ASSERT_LT( i, ops.size() );
   EXPECT_TRUE( ops[ i ].offset == 144 && ops[ i ].value == 0x00 ) << "unfreeze";
   std::size_t j = i + 1;
   for ( ; j < ops.size() && !ops[ j ].write; ++j ) EXPECT_EQ( ops[ j ].offset, 145u );
   EXPECT_EQ( j, ops.size() ) << "a third write to page 2Fh";
   ASSERT_GT( j, i + 1 );
   EXPECT_EQ( ops[ j - 1 ].value & 0x40, 0x40 );
}

// Started with the host, before any module has been read: the agent's
// setting and entry follow the module's support, so the slot is served.
TEST_F( CmisMonitor, ThePerformanceMonitoringAgentStartedBeforeTheModuleIsRead ) {
   startSlot( example( "400zr-coherent.hex" ) );
   host().perfMonAgentIs( 20, nullptr );
   bringUp();
   host().runFor( 25 );
   auto const config = ctrl()->ocsd()->perfMonSmConfigDir()->perfMonSmConfig( "Ethernet1" );
   ASSERT_TRUE( config ) << "never configured";
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ host().perfMonGeneration(), true } ) );
   EXPECT_FALSE( config->polledObservablesMap().empty() );
   host().perfMonAgentIs( 0, nullptr );
}

// A module that never confirms the freeze gave no frozen set: the agent is
// told the interval was not collected, and the unfreeze still runs.
TEST_F( CmisPerfMonCycle, AFreezeNeverConfirmedIsNotAcknowledgedAsCollected ) {
   module()->vdmFreezeStuckIs( true );
   unsigned const unfreezes = module()->vdmUnfreezeRequests();
   ask( 5, true, 10 );
   EXPECT_EQ( errorInfo( "vdmFreezeTimeout" ).count(), 1u );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 5, false } ) );
   EXPECT_EQ( module()->vdmUnfreezeRequests(), unfreezes + 1 );
   EXPECT_EQ( errorInfo( "vdmUnfreezeTimeout" ).count(), 1u );
   EXPECT_FALSE( module()->vdmFrozen() );
}

// The unfreeze run left without touching the module (overheating) leaves the
// VDM values frozen; once the module has cooled down the monitor runs it.
TEST_F( CmisPerfMonCycle, AnAbandonedUnfreezeRunsAgainLater ) {
   module()->vdmFreezeLatencyIs( 0.5 );
   agent->pollingRequestIs( { 6, true } );
   host().runFor( 0.3 );
   ASSERT_TRUE( module()->vdmFrozen() );
   status()->overheatingIs( true );
   host().runFor( 2 );
   EXPECT_EQ( config->pollingDone(), ( Xcvr::PerfMonEvent{ 6, true } ) );
   EXPECT_TRUE( module()->vdmFrozen() ) << "the unfreeze ran while overheating";
   status()->overheatingIs( false );
   host().runFor( 30 );
   EXPECT_FALSE( module()->vdmFrozen() );
   EXPECT_EQ( ctrl()->writeShadow()->vdmFreezeControl(), 0 );
}

} // namespace
} // namespace VantrelTest
