// Monitors beyond the module's own thresholds, end to end: the simulated
// modules raise their flags, the agent publishes them, and the host names
// each monitor beyond a threshold as a condition that informs.
#include "HostFixture.h"
#include "ImageFiles.h"

#include "sim/PagedModule.h"
#include "sim/SlotHardware.h"

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace VantrelTest {
namespace {

using K = VantrelHost::SlotKind;

class AlarmCondition : public HostTest {
 protected:
   rapidjson::Document json() {
      rapidjson::Document d;
      d.Parse( host().statusJson().c_str() );
      EXPECT_FALSE( d.HasParseError() );
      return d;
   }
   std::vector< std::string > condition( rapidjson::Document const & d, std::string const & slot ) {
      std::vector< std::string > out;
      for ( auto const & c : d[ "slots" ][ slot.c_str() ][ "condition" ].GetArray() ) out.push_back( c.GetString() );
      return out;
   }
   // The agent's published flag statistic of a slot: raised now.
   bool flagRaised( rapidjson::Document const & d, std::string const & slot, char const * stat ) {
      auto const & st = d[ "xcvrStatus" ][ slot.c_str() ];
      if ( !st.HasMember( "xcvrStatsEnt" ) || !st[ "xcvrStatsEnt" ].IsObject() ) return false;
      auto const & s = st[ "xcvrStatsEnt" ];
      return s.HasMember( stat ) && s[ stat ][ "state" ].GetBool();
   }
};

bool has( std::vector< std::string > const & v, std::string const & c ) {
   return std::find( v.begin(), v.end(), c ) != v.end();
}

// Each module is held at a temperature: above its 75 C high alarm, between
// its 70 C high warning and the alarm, and back at 40 C. The condition names
// the worst threshold crossed; the module stays usable; a QSFP and a CMIS
// module's published flag follows. A capture whose thresholds are all zero
// names nothing however hot it runs.
TEST_F( AlarmCondition, TemperatureBeyondTheModulesThresholdsIsNamedAndInforms ) {
   VantrelHost::SwitchDesc sw;
   sw.name = "alarms";
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto q = slot( "Ethernet2", K::qsfp );
   q.module = VantrelHost::ModuleDesc{ exampleImage( "qsfp28-100g-sr4-tuning.hex" ) };
   q.lanes = 4;
   sw.slots.push_back( q );
   auto c = slot( "Ethernet3", K::qsfpDd );
   c.module = VantrelHost::ModuleDesc{ exampleImage( "qsfpdd-400g-dr4.hex" ) };
   c.lanes = 8;
   c.speedGbps = 400;
   sw.slots.push_back( c );
   auto z = slot( "Ethernet4", K::qsfp, "45-innolight-tr-vc13t-n00.hex" );
   z.lanes = 4;
   sw.slots.push_back( z );
   for ( auto & s : sw.slots ) s.maxPowerW = 20;
   start( sw );
   host().runFor( 30 );
   {
      auto const d = json();
      for ( char const * s : { "Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4" } ) {
         EXPECT_EQ( condition( d, s ), std::vector< std::string >{ "ok" } ) << s;
      }
   }
   struct Step {
      double celsius;
      char const * named;  // nullptr: none
      bool alarm;
   } const steps[] = { { 100, "temperatureHighAlarm", true }, { 72, "temperatureHighWarn", false }, { 40, nullptr, false } };
   for ( auto const & st : steps ) {
      SCOPED_TRACE( st.celsius );
      for ( char const * s : { "Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4" } ) {
         ASSERT_TRUE( host().moduleTemperatureIs( s, st.celsius ) );
      }
      host().runFor( 20 );
      auto const d = json();
      for ( char const * s : { "Ethernet1", "Ethernet2", "Ethernet3" } ) {
         auto const cs = condition( d, s );
         if ( st.named ) {
            EXPECT_TRUE( has( cs, st.named ) ) << s;
            EXPECT_EQ( has( cs, "temperatureHighWarn" ), !st.alarm ) << s << ": beyond the alarm only the alarm is named";
            EXPECT_FALSE( has( cs, "ok" ) ) << s;
         } else {
            EXPECT_EQ( cs, std::vector< std::string >{ "ok" } ) << s;
         }
         EXPECT_TRUE( d[ "slots" ][ s ][ "usable" ].GetBool() ) << s;
      }
      for ( char const * s : { "Ethernet2", "Ethernet3" } ) {
         EXPECT_EQ( flagRaised( d, s, "tempHiAlarm" ), st.alarm ) << s;
         EXPECT_EQ( flagRaised( d, s, "tempHiWarn" ), st.named != nullptr ) << s;
      }
      EXPECT_EQ( condition( d, "Ethernet4" ), std::vector< std::string >{ "ok" } ) << "zero thresholds are none";
   }
}

// A module swapped in has no reading until its controller makes one: an SFP
// or QSFP controller clears the values of the module that went to 0 and
// keeps the time of its last reading, so until the new module's first
// reading nothing of it is beyond a threshold (0 V is no low supply) and
// its monitors are not measured.
TEST_F( AlarmCondition, AModuleSwappedInIsBeyondNoThresholdBeforeItsFirstReading ) {
   VantrelHost::SwitchDesc sw;
   sw.slots.push_back( slot( "Ethernet1", K::sfp, "37-finisar-corp-ftlx8571d3bcl.hex" ) );
   auto q = slot( "Ethernet2", K::qsfp );
   q.module = VantrelHost::ModuleDesc{ exampleImage( "qsfp28-100g-sr4-tuning.hex" ) };
   q.lanes = 4;
   q.maxPowerW = 5;
   sw.slots.push_back( q );
   start( sw );
   host().runFor( 30 );
   std::string err;
   for ( char const * s : { "Ethernet1", "Ethernet2" } ) ASSERT_TRUE( host().removeModule( s ) );
   host().runFor( 0.2 );
   ASSERT_TRUE( host().insertModule( "Ethernet1", moduleImage( "08-finisar-corp-ftlx1871m3bcl.hex" ), &err ) ) << err;
   ASSERT_TRUE( host().insertModule( "Ethernet2", exampleImage( "qsfp28-100g-psm4.hex" ), &err ) ) << err;
   std::map< std::string, int > before;  // samples published present, not yet read
   for ( int i = 0; i < 120; ++i ) {
      host().runFor( 0.25 );
      auto const d = json();
      for ( char const * s : { "Ethernet1", "Ethernet2" } ) {
         auto const & st = d[ "xcvrStatus" ][ s ];
         if ( std::string( st[ "presence" ].GetString() ) != "xcvrPresent" ) continue;
         if ( !st[ "lastDomUpdateTime" ].IsNumber() ||
              st[ "lastDomUpdateTime" ].GetDouble() >= st[ "lastPresenceChange" ].GetDouble() ) {
            continue;
         }
         ++before[ s ];
         for ( auto const & c : condition( d, s ) ) {
            EXPECT_EQ( c.find( "Alarm" ), std::string::npos ) << s << " at " << host().now() << ": " << c;
            EXPECT_EQ( c.find( "Warn" ), std::string::npos ) << s << " at " << host().now() << ": " << c;
         }
         EXPECT_TRUE( d[ "slots" ][ s ][ "domAge" ].IsNull() ) << s << " at " << host().now();
         EXPECT_TRUE( st[ "voltage" ].IsNull() ) << s << " at " << host().now();
      }
   }
   for ( char const * s : { "Ethernet1", "Ethernet2" } ) {
      EXPECT_GT( before[ s ], 0 ) << s << ": published before its first reading";
   }
   auto const d = json();
   for ( char const * s : { "Ethernet1", "Ethernet2" } ) {
      EXPECT_EQ( condition( d, s ), std::vector< std::string >{ "ok" } ) << s;
      EXPECT_TRUE( d[ "slots" ][ s ][ "domAge" ].IsNumber() ) << s << ": read since";
   }
}

// The lane view's flag columns of a slot, by lane.
struct LaneLine {
   std::string los, alarms;
};
std::map< unsigned, LaneLine > laneLines( std::string const & lanesText, std::string const & slot ) {
   std::map< unsigned, LaneLine > out;
   std::istringstream in( lanesText );
   for ( std::string line; std::getline( in, line ); ) {
      // slot, lane, interface, rx mW, rx dBm, tx mW, tx dBm, bias mA, los, fault, cdr, alarms
      std::istringstream cells( line );
      std::vector< std::string > c;
      for ( std::string x; cells >> x; ) c.push_back( x );
      if ( c.size() != 12 || c[ 0 ] != slot || c[ 1 ] == "lane" ) continue;
      out[ static_cast< unsigned >( std::stoul( c[ 1 ] ) ) ] = { c[ 8 ], c[ 11 ] };
   }
   return out;
}

// One threshold of a module set beyond what its monitor reads, before the
// agent reads the module: the module raises the monitor's flag, its
// controller publishes it, the host names the monitor (module-wide, or per
// lane with its lane) as a condition that informs, and the lane view shows
// the flag on its lane.
struct Beyond {
   char const * name;
   K kind;
   char const * image;
   std::uint8_t device, page, offset;  // the threshold's first byte
   std::uint16_t value;
   std::vector< std::string > named;  // every alarm and warning condition the host names
   char const * published;            // the published flag in the status's JSON; "": the lane view's
   std::map< unsigned, std::string > laneAlarms;
   // A lane's conditions of one name as the table merges them (nullptr: not checked).
   char const * tableCell = nullptr;
};

class AlarmBeyond : public AlarmCondition, public ::testing::WithParamInterface< Beyond > {};

TEST_P( AlarmBeyond, IsRaisedPublishedAndNamedWithItsLane ) {
   auto const & c = GetParam();
   VantrelHost::SwitchDesc sw;
   auto s = slot( "Ethernet1", c.kind );
   s.lanes = c.kind == K::sfp ? 1 : c.kind == K::qsfp ? 4 : 8;
   if ( c.kind == K::qsfpDd ) s.speedGbps = 400;
   s.maxPowerW = 20;
   sw.slots.push_back( s );
   start( sw );
   std::string err;
   ASSERT_TRUE( host().insertModule( "Ethernet1", exampleImage( c.image ), &err ) ) << err;
   auto * mod = dynamic_cast< Sim::PagedModule * >( host().slotHardware( "Ethernet1" )->module().ptr() );
   ASSERT_TRUE( mod );
   auto & m = *mod;
   m.poke( c.device, 0, c.page, c.offset, static_cast< std::uint8_t >( c.value >> 8 ) );
   m.poke( c.device, 0, c.page, static_cast< std::uint8_t >( c.offset + 1 ), static_cast< std::uint8_t >( c.value ) );
   // The page's check code where it has one: SFP A2h bytes 0-94, CMIS page
   // 02h bytes 128-254.
   if ( c.device == 0x51 || c.page == 0x02 ) {
      unsigned const from = c.device == 0x51 ? 0 : 128, at = c.device == 0x51 ? 95 : 255;
      unsigned sum = 0;
      for ( unsigned i = from; i < at; ++i ) sum += m.peek( c.device, 0, c.page, static_cast< std::uint8_t >( i ) );
      m.poke( c.device, 0, c.page, static_cast< std::uint8_t >( at ), static_cast< std::uint8_t >( sum ) );
   }
   host().runFor( 40 );
   auto const d = json();
   auto const cs = condition( d, "Ethernet1" );
   std::vector< std::string > named;
   for ( auto const & x : cs ) {
      if ( x.find( "Alarm" ) != std::string::npos || x.find( "Warn" ) != std::string::npos ) named.push_back( x );
   }
   EXPECT_EQ( named, c.named );
   EXPECT_TRUE( d[ "slots" ][ "Ethernet1" ][ "usable" ].GetBool() ) << "an alarm or warning informs";
   if ( *c.published ) {
      auto const * flag = rapidjson::Pointer( c.published ).Get( d[ "xcvrStatus" ][ "Ethernet1" ] );
      ASSERT_TRUE( flag && flag->IsBool() ) << c.published;
      EXPECT_TRUE( flag->GetBool() ) << c.published;
   }
   if ( c.tableCell ) {
      std::istringstream table( host().statusTable() );
      std::string row;
      while ( std::getline( table, row ) && row.rfind( "Ethernet1 ", 0 ) != 0 ) {
      }
      EXPECT_NE( row.find( c.tableCell ), std::string::npos ) << row;
   }
   auto const lanes = laneLines( host().statusLanes(), "Ethernet1" );
   for ( auto const & [ lane, alarms ] : c.laneAlarms ) {
      auto const it = lanes.find( lane );
      ASSERT_NE( it, lanes.end() ) << lane;
      EXPECT_EQ( it->second.alarms, alarms ) << "lane " << lane;
      EXPECT_EQ( it->second.los, "no" ) << "lane " << lane;
   }
   // Found after it, the agent's verdict still comes first in the table:
   // the monitor's condition (a lane's too) only informs. (A CMIS status
   // gives its verdict from its own state, not from what is set here.)
   if ( c.kind == K::qsfpDd ) return;
   Vyr::ptrCast< Xcvr::XcvrNewStatus >( host().xcvrStatusDir()->entityPtr( "Ethernet1" ) )->xcvrStateIs( { 0, 3 } );
   std::istringstream table( host().statusTable() );
   std::string row;
   while ( std::getline( table, row ) && row.rfind( "Ethernet1 ", 0 ) != 0 ) {
   }
   auto const first = c.named.front().substr( 0, c.named.front().find( ':' ) );
   EXPECT_LT( row.find( "disabledByAgent," ), row.find( first ) ) << row;
   EXPECT_EQ( condition( json(), "Ethernet1" ).back(), "disabledByAgent" );
}

// What the images' monitors read: the SFP 3.30 V and 0.4 mW received; the
// QSFP's lane 0 0.70 mW received and 0.80 mW sent, its other lanes more; the
// CMIS module 3.30 V, and on each of its four media lanes 1.2 mW received
// and a bias of 40 mA (its host lanes 4-7 carry no media lane: dark).
INSTANTIATE_TEST_SUITE_P(
   Monitors, AlarmBeyond,
   ::testing::Values(
      Beyond{ "sfpVoltageHighWarn", K::sfp, "sfp28-25g-dual-rate-sr.hex", 0x51, 0, 12, 32000,
              { "voltageHighWarn" }, "/moduleConditionStats/voltageHiWarn/state", { { 0, "none" } } },
      Beyond{ "sfpRxPowerLowWarn", K::sfp, "sfp28-25g-dual-rate-sr.hex", 0x51, 0, 38, 5000,
              { "rxPowerLowWarn" }, "/laneStats/0/rxPowerLowWarn/state", { { 0, "rxPowerLowWarn" } } },
      Beyond{ "qsfpTxPowerLowWarnLane0", K::qsfp, "qsfp28-100g-sr4.hex", 0x50, 3, 198, 8100,
              { "txPowerLowWarn:0" }, "",
              { { 0, "txPowerLowWarn" }, { 1, "none" }, { 2, "none" }, { 3, "none" } } },
      Beyond{ "qsfpRxPowerLowWarnLane0", K::qsfp, "qsfp28-100g-sr4.hex", 0x50, 3, 182, 7150,
              { "rxPowerLowWarn:0" }, "",
              { { 0, "rxPowerLowWarn" }, { 1, "none" }, { 2, "none" }, { 3, "none" } } },
      Beyond{ "cmisVoltageHighWarn", K::qsfpDd, "qsfpdd-400g-dr4.hex", 0x50, 2, 140, 32000,
              { "voltageHighWarn" }, "/xcvrStatsEnt/voltageHiWarn/state", { { 0, "none" } } },
      Beyond{ "cmisTxBiasHighWarn", K::qsfpDd, "qsfpdd-400g-dr4.hex", 0x50, 2, 188, 15000,
              { "txBiasHighWarn:0", "txBiasHighWarn:1", "txBiasHighWarn:2", "txBiasHighWarn:3" },
              "/laneStatus/0/flagData/txBiasHighWarn",
              { { 0, "txBiasHighWarn" }, { 1, "txBiasHighWarn" }, { 2, "txBiasHighWarn" }, { 3, "txBiasHighWarn" } },
              "txBiasHighWarn:0-3" },
      Beyond{ "cmisRxPowerLowWarn", K::qsfpDd, "qsfpdd-400g-dr4.hex", 0x50, 2, 198, 13000,
              { "rxPowerLowWarn:0", "rxPowerLowWarn:1", "rxPowerLowWarn:2", "rxPowerLowWarn:3" },
              "/laneStatus/3/flagData/rxPowerLowWarn",
              { { 0, "rxPowerLowWarn" }, { 1, "rxPowerLowWarn" }, { 2, "rxPowerLowWarn" }, { 3, "rxPowerLowWarn" } },
              "rxPowerLowWarn:0-3" } ),
   []( auto const & i ) { return std::string( i.param.name ); } );

} // namespace
} // namespace VantrelTest
