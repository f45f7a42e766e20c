// Transceiver temperature sensors: the plausibility of readings, the sensor
// status every transceiver publishes, and the overheat error-disable end to
// end (a module heated past its limit in the simulator, then cooled).
#include "tests/host/HostFixture.h"

#include "Vantrel/temp/XcvrTempSensorSm.h"
#include "Xcvr/IntfNames.h"
#include "sim/Cfp2Module.h"
#include "sim/CmisModule.h"
#include "sim/MboModule.h"
#include "sim/QsfpModule.h"
#include "sim/SfpModule.h"
#include "sim/SlotHardware.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;
using Environment::Temperature::HwStatus;
constexpr double inf = std::numeric_limits< double >::infinity();

// ---------------------------------------------------------------- readings

Vyr::Ptr< XcvrTempSensor::XcvrTempSensorSm > lonelySensor() {
   auto st = Vyr::make< Xcvr::MboNewStatus >( "Ethernet10" );
   return Vyr::make< XcvrTempSensor::XcvrTempSensorSm >(
      "Ethernet10", nullptr, nullptr, nullptr, st, nullptr, nullptr, nullptr, nullptr, nullptr );
}

TEST( TempSensorReadings, PlausibleBoundsAndTheEighthBadReading ) {
   struct Case {
      double t;
      HwStatus failure;  // hwStatusOk: a good reading
   };
   for ( auto const & c : { Case{ -40.0, HwStatus::hwStatusOk }, Case{ 140.0, HwStatus::hwStatusOk },
                            Case{ 25.0, HwStatus::hwStatusOk }, Case{ -40.1, HwStatus::hwStatusImplausible },
                            Case{ 140.1, HwStatus::hwStatusImplausible },
                            Case{ std::nan( "" ), HwStatus::hwStatusImplausible },
                            Case{ inf, HwStatus::hwStatusImplausible },
                            Case{ -inf, HwStatus::hwStatusMissing } } ) {
      SCOPED_TRACE( c.t );
      auto s = lonelySensor();
      for ( int i = 1; i <= 7; ++i ) EXPECT_EQ( s->tempValidity( c.t ), HwStatus::hwStatusOk ) << i;
      EXPECT_EQ( s->tempValidity( c.t ), c.failure ) << "the eighth";
      EXPECT_EQ( s->tempValidity( c.t ), c.failure ) << "and every later one";
      EXPECT_EQ( s->tempValidity( c.t ), c.failure );
      if ( c.failure != HwStatus::hwStatusOk ) {
         EXPECT_EQ( s->numInvalidReadings(), 9u ) << "the count stops";
      }
      EXPECT_EQ( s->tempValidity( 30.0 ), HwStatus::hwStatusOk );
      EXPECT_EQ( s->numInvalidReadings(), 0u ) << "a good reading starts the count over";
   }
}

TEST( TempSensorReadings, NoBadReadingIsHiddenWithALimitOfZero ) {
   auto s = lonelySensor();
   s->maxInvalidReadingsIs( 0 );
   EXPECT_EQ( s->tempValidity( 150.0 ), HwStatus::hwStatusImplausible );
   EXPECT_EQ( s->tempValidity( -inf ), HwStatus::hwStatusMissing );
}

TEST( TempSensorDampener, FaultAfterTheDampeningDuration ) {
   Hardware::TempUtils::WarningFaultDampener d( "d" );
   d.faultDampeningIs( true );
   d.initTime( 100 );
   d.dampeningDurationIs( 30 );
   d.faultLimitIs( 90 );
   using D = Hardware::TempUtils::WarningFaultDampener;
   EXPECT_EQ( d.dampenWithTemperature( 50, 101 ), D::normal );
   EXPECT_EQ( d.dampenWithTemperature( 88, 102 ), D::warning );
   EXPECT_EQ( d.dampenWithTemperature( 95, 110 ), D::faultPending );
   EXPECT_EQ( d.timeToFault(), 30.0 );
   EXPECT_EQ( d.dampenWithTemperature( 95, 139 ), D::faultPending );
   EXPECT_EQ( d.dampenWithTemperature( 95, 140 ), D::fault );
   EXPECT_EQ( d.dampenWithTemperature( 60, 141 ), D::normal );
   EXPECT_EQ( d.dampenWithTemperature( 95, 142 ), D::faultPending ) << "cooling starts the wait over";
}

// ---------------------------------------------------------------- end to end

class TempSensor : public HostTest {
 protected:
   VantrelHost::SwitchDesc sw( bool overheatSwitch, double lenientDelay = 30 ) {
      VantrelHost::SwitchDesc d;
      d.name = "temp";
      d.temperature.errDisableOnOverheat = overheatSwitch;
      d.temperature.lenientDelay = lenientDelay;
      d.temperature.criticalThreshold = 80;
      VantrelHost::SlotDesc s;
      s.name = "Mbo1";
      s.kind = K::mbo;
      VantrelHost::MboDesc m;
      std::vector< unsigned > ch;
      for ( unsigned i = 0; i < 12; ++i ) ch.push_back( i );
      m.names.push_back( { "Ethernet10", ch, 3, 100 } );
      s.mbo = m;
      d.slots.push_back( s );
      auto & q = d.slots.emplace_back( slot( "Ethernet1", K::qsfp, "45-innolight-tr-vc13t-n00.hex" ) );
      q.lanes = 4;
      q.maxPowerW = 3.5;
      return d;
   }
   XcvrTempSensorAgentSm & agent() {
      return dynamic_cast< XcvrTempSensorAgentSm & >( *host().tempSensorAgent() );
   }
   Vyr::Ptr< Environment::Temperature::TempSensorStatus > sensor( std::string const & xcvr ) {
      return Vyr::ptrCast< Environment::Temperature::TempSensorStatus >(
         host().tempSensorStatusDir()->entityPtr( "DomTemperatureSensor" + xcvr ) );
   }
   Vyr::Ptr< Xcvr::MboNewStatus > mbo() {
      return Vyr::ptrCast< Xcvr::MboNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet10" ) );
   }
   Sim::MboModule & module() {
      return dynamic_cast< Sim::MboModule & >( *host().slotHardware( "Mbo1" )->module() );
   }
   bool disabled( std::string const & intf ) {
      return host().overheatCauseStatus()->intfStatus( intf ).has_value();
   }
};

// Every transceiver has its sensor status, fed by the DOM; a QSFP slot also
// gets its adapter sensor, a mid-board one only the plain sensor.
TEST_F( TempSensor, EveryTransceiverPublishesItsSensor ) {
   start( sw( false ) );
   host().runFor( 30 );
   EXPECT_EQ( agent().xcvrOverheatLenientDelay(), 30.0 );
   EXPECT_TRUE( agent().qsfpToSfpTempSensorSm( "Ethernet1" ) );
   EXPECT_FALSE( agent().qsfpToSfpTempSensorSm( "Ethernet10" ) );
   EXPECT_FALSE( agent().cmisAdapterTempSensorSm( "Ethernet10" ) );
   for ( auto const * n : { "Ethernet1", "Ethernet10" } ) {
      SCOPED_TRACE( n );
      auto s = sensor( n );
      ASSERT_TRUE( s );
      EXPECT_EQ( s->hwStatus(), HwStatus::hwStatusOk );
      EXPECT_GT( s->lastUpdateTime(), 0.0 );
      EXPECT_TRUE( std::isfinite( s->temperature() ) );
   }
   EXPECT_TRUE( sensor( "Ethernet1" )->thirdPartyXcvr() ) << "a module of another maker";
   EXPECT_FALSE( sensor( "Ethernet10" )->thirdPartyXcvr() ) << "the board's own module";
   EXPECT_NEAR( sensor( "Ethernet10" )->temperature(), 40.0, 0.01 );
   auto const json = host().statusJson();
   EXPECT_NE( json.find( "\"DomTemperatureSensorEthernet10\"" ), std::string::npos );
   EXPECT_NE( host().statusTable().find( " ok " ), std::string::npos );
}

// Heated past its limit (a mid-board module's is 90 degrees C, whatever the
// configuration says) for the lenient delay, the module is marked
// overheating and its interfaces error-disabled; cooled, the mark clears and
// the interfaces stay with the error-disable machinery.
TEST_F( TempSensor, AHotModuleIsErrorDisabledAndCooledItComesBack ) {
   start( sw( true ) );
   host().runFor( 30 );
   module().temperatureIs( 85 );  // above the configured 80, below 90
   host().runFor( 60 );
   EXPECT_FALSE( mbo()->xcvrOverheating() );
   EXPECT_NEAR( sensor( "Ethernet10" )->temperature(), 85.0, 0.01 );
   module().temperatureIs( 95 );
   double const hot = host().now();
   while ( host().now() < hot + 60 && !mbo()->xcvrOverheating() ) host().runFor( 0.5 );
   ASSERT_TRUE( mbo()->xcvrOverheating() );
   EXPECT_GE( host().now() - hot, 30.0 ) << "not before the lenient delay";
   EXPECT_LE( host().now() - hot, 30.0 + 13.0 );
   for ( auto const * i : { "Ethernet10/1", "Ethernet10/5", "Ethernet10/9" } ) EXPECT_TRUE( disabled( i ) ) << i;
   ASSERT_TRUE( disabled( "Ethernet10/1" ) );
   auto const when = *host().overheatCauseStatus()->intfStatus( "Ethernet10/1" );
   EXPECT_EQ( sensor( "Ethernet10" )->maxTemperature(), 95.0 );
   EXPECT_NE( host().statusTable().find( "overheating" ), std::string::npos );
   host().runFor( 20 );
   EXPECT_EQ( *host().overheatCauseStatus()->intfStatus( "Ethernet10/1" ), when ) << "disabled once";
   module().temperatureIs( 50 );
   host().runFor( 13 );
   EXPECT_FALSE( mbo()->xcvrOverheating() );
   EXPECT_TRUE( disabled( "Ethernet10/1" ) );
   EXPECT_EQ( sensor( "Ethernet10" )->maxTemperature(), 95.0 );
   // Cooled, the module's mark is gone but its interfaces stay disabled:
   // the host does not show the transceiver fit for service.
   auto const table = host().statusTable();
   auto const row = table.substr( table.find( "\nEthernet10 " ) + 1 );
   auto const line = row.substr( 0, row.find( '\n' ) );
   EXPECT_NE( line.find( " overheatDisabled " ), std::string::npos ) << line;
   EXPECT_EQ( line.find( " overheating" ), std::string::npos ) << line;
   EXPECT_NE( line.find( " no " ), std::string::npos ) << line;
   EXPECT_EQ( line.find( " yes " ), std::string::npos ) << line;
}

// Two modules heated in turn: each error-disables the interfaces of its own
// configuration, the mid-board module its three and then the QSFP module
// its one, and no other.
TEST_F( TempSensor, EachHotModuleErrorDisablesItsOwnInterfaces ) {
   start( sw( true ) );
   host().runFor( 30 );
   auto const qsfp = [ this ] {
      return Vyr::ptrCast< Xcvr::QsfpNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) );
   };
   ASSERT_TRUE( qsfp() );
   auto const disabledSet = [ this ] {
      std::set< std::string > out;
      for ( auto const & [ intf, when ] : host().overheatCauseStatus()->intfStatusMap() ) out.insert( intf );
      return out;
   };
   auto const heat = [ this ]( auto && setTemperature, auto && overheating ) {
      setTemperature( 120 );
      double const hot = host().now();
      while ( host().now() < hot + 60 && !overheating() ) host().runFor( 0.5 );
      return overheating();
   };
   ASSERT_TRUE( heat( [ this ]( double t ) { module().temperatureIs( t ); },
                      [ this ] { return mbo()->xcvrOverheating(); } ) );
   EXPECT_EQ( disabledSet(), ( std::set< std::string >{ "Ethernet10/1", "Ethernet10/5", "Ethernet10/9" } ) );
   ASSERT_TRUE( heat( [ this ]( double t ) {
                         dynamic_cast< Sim::QsfpModule & >( *host().slotHardware( "Ethernet1" )->module() )
                            .temperatureIs( t );
                      },
                      [ &qsfp ] { return qsfp()->xcvrOverheating(); } ) );
   EXPECT_EQ( disabledSet(),
              ( std::set< std::string >{ "Ethernet1/1", "Ethernet10/1", "Ethernet10/5", "Ethernet10/9" } ) );
}

// Heated, cooled and heated again, a module of each kind that carries the
// mark: it is marked once per overheat ("TEMP CRITICAL" once, not at every
// DOM update), cooled the mark clears ("TEMP RESOLVE"), and each interface
// keeps the time of its first disabling.
TEST_F( TempSensor, AModuleHeatedAgainKeepsItsInterfacesFirstDisablingTime ) {
   auto d = sw( true );
   d.slots.push_back( slot( "Ethernet3", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto & c = d.slots.emplace_back( slot( "Ethernet4", K::cfp2 ) );
   c.lanes = 4;
   c.interfaces = 4;
   c.maxPowerW = 12;
   c.capabilities = "cfp2";
   c.module = VantrelHost::ModuleDesc{ exampleImage( "cfp2-100g-sr4.cfp2" ) };
   struct Case {
      char const * xcvr;
      std::function< void( double ) > temperatureIs;
   };
   Case const cases[] = {
      { "Ethernet3",
        [ this ]( double t ) {
           dynamic_cast< Sim::SfpModule & >( *host().slotHardware( "Ethernet3" )->module() ).temperatureIs( t );
        } },
      { "Ethernet4",
        [ this ]( double t ) {
           // The module temperature monitor: 1/256 degrees C.
           dynamic_cast< Sim::Cfp2Module & >( *host().slotHardware( "Ethernet4" )->module() )
              .registerOverrideIs( 0xA02F, static_cast< std::uint16_t >( t * 256 ) );
        } },
      { "Ethernet10", [ this ]( double t ) { module().temperatureIs( t ); } },
   };
   for ( auto const & k : cases ) {
      SCOPED_TRACE( k.xcvr );
      start( d );
      auto & sink = Vyr::TraceSink::instance();
      sink.levelIs( "XcvrTempSensorSm", 1 );
      sink.capture( true );
      host().runFor( 30 );
      auto const st = Vyr::ptrCast< Xcvr::XcvrNewStatus >( host().xcvrStatusDir()->entityPtr( k.xcvr ) );
      ASSERT_TRUE( st );
      ASSERT_EQ( st->presence(), Xcvr::XcvrPresence::xcvrPresent );
      auto const overheating = [ &st ] {
         auto v = Vyr::attributeGet( *st, "xcvrOverheating" );
         return v && std::get< bool >( *v );
      };
      ASSERT_TRUE( agent().xcvrTempSensorSm( k.xcvr ) );
      auto const config = agent().xcvrTempSensorSm( k.xcvr )->xcvrConfig();
      ASSERT_TRUE( config );
      auto const intfs = Xcvr::intfNamesOf( *config );
      ASSERT_FALSE( intfs.empty() );
      // Where the simulated switch runs no PHY, the test says the
      // interfaces are running.
      for ( auto const & [ lane, n ] : intfs ) {
         auto is = Vyr::ptrCast< Interface::EthPhyIntfStatus >( host().ethIntfStatusDir()->entityPtr( n ) );
         ASSERT_TRUE( is ) << n;
         is->activeIs( true );
      }
      auto const lines = [ &sink, &k ]( std::string const & what ) {
         std::size_t n = 0;
         for ( auto const & l : sink.captured() ) {
            if ( l.find( what + "DomTemperatureSensor" + k.xcvr + "." ) != std::string::npos ) ++n;
         }
         return n;
      };
      auto const runUntil = [ this ]( auto && done ) {
         double const end = host().now() + 60;
         while ( host().now() < end && !done() ) host().runFor( 0.5 );
         return done();
      };
      k.temperatureIs( 120 );
      ASSERT_TRUE( runUntil( overheating ) );
      std::map< std::string, double > first;
      for ( auto const & [ lane, n ] : intfs ) {
         auto when = host().overheatCauseStatus()->intfStatus( n );
         ASSERT_TRUE( when ) << n;
         first[ n ] = *when;
      }
      host().runFor( 20 );  // DOM updates while the mark is set
      EXPECT_TRUE( overheating() );
      EXPECT_EQ( lines( "TEMP CRITICAL errDis " ), 1u ) << "once per overheat";
      k.temperatureIs( 50 );
      ASSERT_TRUE( runUntil( [ & ] { return !overheating(); } ) );
      EXPECT_EQ( lines( "TEMP RESOLVE Clr errDis " ), 1u );
      host().runFor( 5 );
      k.temperatureIs( 120 );
      ASSERT_TRUE( runUntil( overheating ) );
      EXPECT_EQ( lines( "TEMP CRITICAL errDis " ), 2u );
      for ( auto const & [ n, when ] : first ) {
         EXPECT_EQ( host().overheatCauseStatus()->intfStatus( n ), when ) << n << ": the time of its first disabling";
      }
      sink.capture( false );
      sink.clearCaptured();
   }
}

// A mid-board module with two names: the name the controller does not run
// reads the module's temperature too, and a hot module error-disables the
// interfaces of both names.
TEST_F( TempSensor, AHotModuleWithTwoNamesDisablesTheInterfacesOfBoth ) {
   auto d = sw( true );
   auto & m = *d.slots.front().mbo;
   m.family = 2;
   m.names.clear();
   std::vector< unsigned > lo, hi;
   for ( unsigned i = 0; i < 12; ++i ) {
      lo.push_back( i );
      hi.push_back( 12 + i );
   }
   m.names.push_back( { "Ethernet20", lo, 3, 100 } );
   m.names.push_back( { "Ethernet21", hi, 3, 100 } );
   start( d );
   host().runFor( 30 );
   auto const status = [ this ]( char const * n ) {
      return Vyr::ptrCast< Xcvr::MboNewStatus >( host().xcvrStatusDir()->entityPtr( n ) );
   };
   ASSERT_TRUE( status( "Ethernet20" ) );
   ASSERT_TRUE( status( "Ethernet21" ) );
   for ( auto const * n : { "Ethernet20", "Ethernet21" } ) {
      ASSERT_TRUE( sensor( n ) ) << n;
      EXPECT_NEAR( sensor( n )->temperature(), 40.0, 0.01 ) << n;
   }
   module().temperatureIs( 100 );
   // The first DOM update that reads it: the sensors of both names read
   // 100 degrees C at once, not the other name's one update later.
   double const before = status( "Ethernet21" )->lastDomUpdateTime();
   double const next = host().now() + 10;
   while ( host().now() < next && status( "Ethernet21" )->lastDomUpdateTime() == before ) host().runFor( 0.05 );
   ASSERT_NE( status( "Ethernet21" )->lastDomUpdateTime(), before );
   for ( auto const * n : { "Ethernet20", "Ethernet21" } ) {
      EXPECT_NEAR( sensor( n )->temperature(), 100.0, 0.01 ) << n;
   }
   double const end = host().now() + 60;
   while ( host().now() < end && !( status( "Ethernet20" )->xcvrOverheating() &&
                                    status( "Ethernet21" )->xcvrOverheating() ) ) {
      host().runFor( 0.5 );
   }
   EXPECT_TRUE( status( "Ethernet20" )->xcvrOverheating() );
   EXPECT_TRUE( status( "Ethernet21" )->xcvrOverheating() );
   EXPECT_NEAR( sensor( "Ethernet20" )->temperature(), 100.0, 0.01 );
   std::set< std::string > want, got;
   for ( auto const * n : { "Ethernet20", "Ethernet21" } ) {
      ASSERT_TRUE( agent().xcvrTempSensorSm( n ) ) << n;
      auto const config = agent().xcvrTempSensorSm( n )->xcvrConfig();
      ASSERT_TRUE( config ) << n;
      for ( auto const & [ lane, intf ] : Xcvr::intfNamesOf( *config ) ) want.insert( intf );
   }
   for ( auto const & [ intf, when ] : host().overheatCauseStatus()->intfStatusMap() ) got.insert( intf );
   EXPECT_EQ( got, want );
   EXPECT_EQ( want.size(), 6u );
}

// A CMIS module's temperature is lane 0's DOM reading: it is published by
// its sensor, and heated past the limit the module is marked overheating and
// its interfaces error-disabled.
TEST_F( TempSensor, AHotCmisModuleIsPublishedAndErrorDisabled ) {
   auto d = sw( true );
   auto & c = d.slots.emplace_back( slot( "Ethernet2", K::qsfpDd ) );
   c.module = VantrelHost::ModuleDesc{ exampleImage( "qsfpdd-400g-dr4.hex" ) };
   c.lanes = 8;
   c.maxPowerW = 20;
   start( d );
   host().runFor( 30 );
   auto const cmis = [ this ] {
      return Vyr::ptrCast< Xcvr::CmisStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet2" ) );
   };
   ASSERT_TRUE( cmis() );
   auto & m = dynamic_cast< Sim::CmisModule & >( *host().slotHardware( "Ethernet2" )->module() );
   m.temperatureIs( 60 );
   host().runFor( 10 );
   ASSERT_TRUE( sensor( "Ethernet2" ) );
   EXPECT_NEAR( sensor( "Ethernet2" )->temperature(), 60.0, 0.01 );
   EXPECT_EQ( sensor( "Ethernet2" )->hwStatus(), HwStatus::hwStatusOk );
   EXPECT_FALSE( cmis()->overheating() );
   // The simulated switch runs no PHY for a CMIS slot's interfaces: the
   // test says its one interface is running.
   auto intf = Vyr::ptrCast< Interface::EthPhyIntfStatus >( host().ethIntfStatusDir()->entityPtr( "Ethernet2/1" ) );
   ASSERT_TRUE( intf );
   intf->activeIs( true );
   m.temperatureIs( 120 );
   double const hot = host().now();
   while ( host().now() < hot + 60 && !cmis()->overheating() ) host().runFor( 0.5 );
   ASSERT_TRUE( cmis()->overheating() );
   EXPECT_GE( host().now() - hot, 30.0 ) << "not before the lenient delay";
   EXPECT_NEAR( sensor( "Ethernet2" )->maxTemperature(), 120.0, 0.01 );
   std::set< std::string > disabledSet;
   for ( auto const & [ name, when ] : host().overheatCauseStatus()->intfStatusMap() ) disabledSet.insert( name );
   EXPECT_EQ( disabledSet, std::set< std::string >{ "Ethernet2/1" } );
}

// The switch off: nothing is marked or disabled. The cause switched off in
// the error-disable configuration: the fault sets nothing and clears a mark.
TEST_F( TempSensor, TheOverheatSwitchAndTheDisabledCause ) {
   start( sw( false ) );
   host().runFor( 20 );
   module().temperatureIs( 120 );
   host().runFor( 80 );
   EXPECT_FALSE( mbo()->xcvrOverheating() );
   EXPECT_FALSE( disabled( "Ethernet10/1" ) );

   start( sw( true ) );
   host().runFor( 20 );
   module().temperatureIs( 120 );
   host().runFor( 60 );
   ASSERT_TRUE( mbo()->xcvrOverheating() );
   host().errDisableConfig()->disabledIs( "xcvr-overheat", true );
   host().runFor( 13 );
   EXPECT_FALSE( mbo()->xcvrOverheating() );
}

// The lenient delay: 1200 s unless set; any duration of 0 or more is taken,
// also one of more than a day, and reaches every sensor's dampener at once;
// a negative one (or not a number) is refused and the one in force stays.
TEST_F( TempSensor, TheLenientDelayTakesAnyDurationButNoNegativeOne ) {
   auto d = sw( false );
   d.temperature.lenientDelay.reset();
   start( d );
   EXPECT_EQ( agent().xcvrOverheatLenientDelay(), 1200.0 );
   for ( double bad : { -1.0, -1e12, std::nan( "" ), inf, -inf } ) {
      EXPECT_FALSE( agent().xcvrOverheatLenientDelayIs( bad ) ) << bad;
      EXPECT_EQ( agent().xcvrOverheatLenientDelay(), 1200.0 );
   }
   EXPECT_TRUE( agent().xcvrOverheatLenientDelayIs( 0 ) );
   EXPECT_TRUE( agent().xcvrOverheatLenientDelayIs( 86400 ) );
   EXPECT_EQ( agent().xcvrTempSensorSm( "Ethernet10" )->xcvrOverheatFaultDampener().dampeningDuration(), 86400.0 );
   for ( double longer : { 86400.5, 7 * 86400.0, 1e12 } ) {
      EXPECT_TRUE( agent().xcvrOverheatLenientDelayIs( longer ) ) << longer;
      EXPECT_EQ( agent().xcvrOverheatLenientDelay(), longer );
      EXPECT_EQ( agent().xcvrTempSensorSm( "Ethernet10" )->xcvrOverheatFaultDampener().dampeningDuration(), longer );
   }
   // Through the registry, as an operator would.
   auto r = host().invoke( *host().tempSensorAgent(), "xcvrOverheatLenientDelayIs",
                           std::vector< Vyr::Value >{ -5.0 } );
   ASSERT_TRUE( r );
   EXPECT_EQ( std::get< bool >( *r ), false );
   EXPECT_EQ( agent().xcvrOverheatLenientDelay(), 1e12 );
   r = host().invoke( *host().tempSensorAgent(), "xcvrOverheatLenientDelayIs", std::vector< Vyr::Value >{ 172800.0 } );
   ASSERT_TRUE( r );
   EXPECT_EQ( std::get< bool >( *r ), true );
   EXPECT_EQ( agent().xcvrOverheatLenientDelay(), 172800.0 );
}

// A status without a configuration gets no sensor; the status removed takes
// its sensors with it; the sensor configuration removed deletes the sensor
// status, and back it comes again.
TEST_F( TempSensor, SensorsFollowTheStatusAndTheConfiguration ) {
   start( sw( false ) );
   host().runFor( 20 );
   ASSERT_TRUE( agent().xcvrTempSensorSm( "Ethernet1" ) );
   host().xcvrStatusDir()->entityDel( "Ethernet1" );
   EXPECT_FALSE( agent().xcvrTempSensorSm( "Ethernet1" ) );
   EXPECT_FALSE( agent().qsfpToSfpTempSensorSm( "Ethernet1" ) );
   auto cfg = host().envTempConfig();
   ASSERT_TRUE( cfg );
   cfg->tempSensorConfigDel( "DomTemperatureSensorEthernet10" );
   EXPECT_FALSE( sensor( "Ethernet10" ) );
   cfg->tempSensorConfigIs( "DomTemperatureSensorEthernet10" );
   EXPECT_TRUE( sensor( "Ethernet10" ) );
}

} // namespace
} // namespace VantrelTest
