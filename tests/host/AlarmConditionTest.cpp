// Monitors beyond the module's own thresholds, end to end: the simulated
// modules raise their flags, the agent publishes them, and the host names
// each monitor beyond a threshold as a condition that informs.
#include "HostFixture.h"
#include "ImageFiles.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <map>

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

} // namespace
} // namespace VantrelTest
