#include "Vantrel/core/ControllerLogHandles.h"
#include "Vantrel/cmis/OsfpControllerSm.h"
#include "Vantrel/core/XcvrLogCatalog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using XcvrLog::ThresholdLevel;
using XcvrLog::ThresholdQuantity;

std::vector< Vyr::LogHandle * > everyHandle() {
   std::vector< Vyr::LogHandle * > all = XcvrLog::commonHandles();
   for ( auto const * group : { &SfpLog::handles(), &QsfpLog::handles(), &MboLog::handles(),
                                &CmisLog::handles() } ) {
      all.insert( all.end(), group->begin(), group->end() );
   }
   return all;
}

// The handles are static and keep their repeat state across event loops, so
// every test starts and ends with a clean slate.
class LogCatalog : public ::testing::Test {
 protected:
   void SetUp() override { reset(); }
   void TearDown() override { reset(); }
   static void reset() {
      for ( auto * h : everyHandle() ) h->repeatStateClear();
      Vyr::LogSink::instance().clear();
   }
   static std::size_t emitted( std::string const & key ) {
      return Vyr::LogSink::instance().count( key );
   }
   static std::string lastText() {
      auto const & r = Vyr::LogSink::instance().records();
      return r.empty() ? std::string() : r.back().text;
   }
};

TEST_F( LogCatalog, GroupsHoldFiftyFourDistinctKeys ) {
   EXPECT_EQ( XcvrLog::commonHandles().size(), 44u );
   EXPECT_EQ( SfpLog::handles().size(), 4u );
   EXPECT_EQ( QsfpLog::handles().size(), 5u );
   EXPECT_EQ( MboLog::handles().size(), 1u );
   EXPECT_EQ( CmisLog::handles().size(), 3u );

   // Within one source file's set (common plus one controller's) every key
   // is unique; across the whole agent only the CMIS three repeat QSFP keys.
   auto const common = XcvrLog::commonHandles();
   for ( auto const * group : { &SfpLog::handles(), &QsfpLog::handles(), &MboLog::handles(),
                                &CmisLog::handles() } ) {
      std::set< std::string > keys;
      for ( auto * h : common ) keys.insert( h->key() );
      for ( auto * h : *group ) keys.insert( h->key() );
      EXPECT_EQ( keys.size(), common.size() + group->size() );
   }
   std::set< std::string > keys;
   std::set< Vyr::LogHandle const * > objects;
   for ( auto * h : everyHandle() ) {
      keys.insert( h->key() );
      objects.insert( h );
      EXPECT_TRUE( h->severity() == 3 || h->severity() == 4 || h->severity() == 6 ) << h->key();
   }
   EXPECT_EQ( keys.size(), 54u );
   EXPECT_EQ( objects.size(), 57u );
}

TEST_F( LogCatalog, CmisHandlesMatchTheirQsfpTwinsFieldForField ) {
   auto const & cmis = CmisLog::handles();
   std::map< std::string, Vyr::LogHandle const * > qsfp;
   for ( auto * h : QsfpLog::handles() ) qsfp[ h->key() ] = h;
   for ( auto * c : cmis ) {
      ASSERT_TRUE( qsfp.count( c->key() ) ) << c->key();
      Vyr::LogHandle const & q = *qsfp[ c->key() ];
      EXPECT_NE( &q, c ) << "each controller keeps its own repeat state";
      EXPECT_EQ( c->severity(), q.severity() );
      EXPECT_EQ( c->format(), q.format() );
      EXPECT_EQ( c->explanation(), q.explanation() );
      EXPECT_EQ( c->action(), q.action() );
      EXPECT_EQ( c->minRepeat(), q.minRepeat() );
      EXPECT_EQ( c->rateLimitArgsMask(), q.rateLimitArgsMask() );
   }
}

TEST_F( LogCatalog, OnlyFourHandlesRepeatLimitedAndTwoPerInterface ) {
   std::map< std::string, std::pair< double, unsigned > > limited;
   for ( auto * h : everyHandle() ) {
      if ( h->minRepeat() != 0 || h->rateLimitArgsMask() != 0 ) {
         limited[ h->key() ] = { h->minRepeat(), h->rateLimitArgsMask() };
      }
   }
   std::map< std::string, std::pair< double, unsigned > > const expected = {
      { "LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE", { 15, 0 } },
      { "LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES", { 30, 0 } },
      { "TRANSCEIVER_INCOMPATIBLE", { 60, 1 } },
      { "TRANSCEIVER_UNSUPPORTED", { 60, 1 } },
   };
   EXPECT_EQ( limited, expected );
}

TEST_F( LogCatalog, BlanksInTextsAreKept ) {
   struct Case {
      char const * what;
      std::string const & actual;
      std::string expected;
      bool wholeText;  // otherwise the text must end with expected
   } const cases[] = {
      { "power class format", XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED.format(),
        "Maximum power available: %fW Transceiver power request: %fW ", false },
      { "power ignored format", XcvrLog::TRANSCEIVER_POWER_IGNORED.format(),
        "Maximum power available: %fW Transceiver power request: %fW ", false },
      { "power ignored action", XcvrLog::TRANSCEIVER_POWER_IGNORED.action(),
        "Check the product documentation to verify that the actual power required by the  "
        "transceiver can be provided by the slot.", true },
      { "reset explanation", QsfpLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES.explanation(),
        " The transceiver has experienced successive SMBus transaction failures and will be "
        "reset. This may result in a link flap.", true },
      { "communication action", CmisLog::TRANSCEIVER_SMBUS_COMMUNICATION_FAILURE.action(),
        " Replace transceiver.", true },
      { "incompatible explanation", XcvrLog::TRANSCEIVER_INCOMPATIBLE.explanation(),
        "The transceiver is not compatible. It has been disabled", true },
      { "checksum action", XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR.action(),
        Vyr::CallSupportIfPersists, true },
      { "unsupported action", MboLog::TRANSCEIVER_UNSUPPORTED.action(), Vyr::NoActionRequired, true },
   };
   for ( auto const & c : cases ) {
      if ( c.wholeText ) {
         EXPECT_EQ( c.actual, c.expected ) << c.what;
      } else {
         ASSERT_GE( c.actual.size(), c.expected.size() ) << c.what;
         EXPECT_EQ( c.actual.substr( c.actual.size() - c.expected.size() ), c.expected ) << c.what;
      }
   }
}

TEST_F( LogCatalog, ThresholdFamilyFollowsOnePattern ) {
   std::set< std::string > keys;
   for ( unsigned q = 0; q < XcvrLog::thresholdQuantityCount; ++q ) {
      for ( unsigned l = 0; l < XcvrLog::thresholdLevelCount; ++l ) {
         auto const & h = XcvrLog::layer1MonitorThreshold( ThresholdQuantity( q ), ThresholdLevel( l ) );
         keys.insert( h.key() );
         EXPECT_EQ( h.severity(), 3 ) << h.key();
         EXPECT_EQ( h.minRepeat(), 0 ) << h.key();
         EXPECT_EQ( h.rateLimitArgsMask(), 0u ) << h.key();
      }
   }
   EXPECT_EQ( keys.size(), 25u );

   struct Case {
      ThresholdQuantity q;
      ThresholdLevel l;
      char const * key;
      char const * format;
      char const * explanation;
      char const * action;
   } const cases[] = {
      { ThresholdQuantity::txPower, ThresholdLevel::highWarn, "LAYER1MONITOR_TXPOWER_THRESHOLD_HIGH_WARN",
        "%s transmit power is %sdBm, which is at or above the warning threshold of %sdBm.",
        "The transceiver transmit power monitor is currently reporting a value above the warning threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::txPower, ThresholdLevel::highAlarm, "LAYER1MONITOR_TXPOWER_THRESHOLD_HIGH_ALARM",
        "%s transmit power is %sdBm, which is at or above the alarm threshold of %sdBm.",
        "The transceiver transmit power monitor is currently reporting a value above the alarm threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::txPower, ThresholdLevel::recovered, "LAYER1MONITOR_TXPOWER_THRESHOLD_RECOVERED",
        "%s transmit power has returned to normal.",
        "The transceiver transmit power monitor is currently reporting a value in the normal operating range.",
        Vyr::NoActionRequired },
      { ThresholdQuantity::txPower, ThresholdLevel::lowWarn, "LAYER1MONITOR_TXPOWER_THRESHOLD_LOW_WARN",
        "%s transmit power is %sdBm, which is at or below the warning threshold of %sdBm.",
        "The transceiver transmit power monitor is currently reporting a value below the warning threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::txPower, ThresholdLevel::lowAlarm, "LAYER1MONITOR_TXPOWER_THRESHOLD_LOW_ALARM",
        "%s transmit power is %sdBm, which is at or below the alarm threshold of %sdBm.",
        "The transceiver transmit power monitor is currently reporting a value below the alarm threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::rxPower, ThresholdLevel::highAlarm, "LAYER1MONITOR_RXPOWER_THRESHOLD_HIGH_ALARM",
        "%s receive power is %sdBm, which is at or above the alarm threshold of %sdBm.",
        "The transceiver receive power monitor is currently reporting a value above the alarm threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::voltage, ThresholdLevel::lowAlarm, "LAYER1MONITOR_VOLTAGE_THRESHOLD_LOW_ALARM",
        "%s voltage is %sV, which is at or below the alarm threshold of %sV.",
        "The transceiver voltage monitor is currently reporting a value below the alarm threshold.",
        Vyr::CallSupportIfPersists },
      { ThresholdQuantity::temperature, ThresholdLevel::recovered, "LAYER1MONITOR_TEMPERATURE_THRESHOLD_RECOVERED",
        "%s temperature has returned to normal.",
        "The transceiver temperature monitor is currently reporting a value in the normal operating range.",
        Vyr::NoActionRequired },
      { ThresholdQuantity::txBias, ThresholdLevel::lowWarn, "LAYER1MONITOR_TXBIAS_THRESHOLD_LOW_WARN",
        "%s transmit bias is %smA, which is at or below the warning threshold of %smA.",
        "The transceiver transmit bias monitor is currently reporting a value below the warning threshold.",
        Vyr::CallSupportIfPersists },
   };
   for ( auto const & c : cases ) {
      auto const & h = XcvrLog::layer1MonitorThreshold( c.q, c.l );
      EXPECT_EQ( h.key(), c.key );
      EXPECT_EQ( h.format(), c.format ) << c.key;
      EXPECT_EQ( h.explanation(), c.explanation ) << c.key;
      EXPECT_EQ( h.action(), c.action ) << c.key;
   }
}

// Repeats within the interval are dropped; with a count of 0 the handle
// alone identifies a repeat, with 1 the handle and the interface.
TEST_F( LogCatalog, RepeatsAreSuppressedWithinTheInterval ) {
   struct Case {
      Vyr::LogHandle * handle;
      double interval;
      bool perInterface;
   } const cases[] = {
      { &QsfpLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE, 15, false },
      { &CmisLog::LAYER1MONITOR_TRANSCEIVER_RESET_SMBUS_FAILURES, 30, false },
      { &XcvrLog::TRANSCEIVER_INCOMPATIBLE, 60, true },
      { &MboLog::TRANSCEIVER_UNSUPPORTED, 60, true },
   };
   for ( auto const & c : cases ) {
      reset();
      Vyr::EventLoop loop;
      Vyr::LogHandle & h = *c.handle;
      std::string const & key = h.key();
      Vyr::log( h, "Ethernet1", "Acme", "X1", "A", "SN1" );
      EXPECT_EQ( emitted( key ), 1u ) << key;
      loop.runUntil( 1.0 );
      Vyr::log( h, "Ethernet2", "Acme", "X1", "A", "SN2" );
      EXPECT_EQ( emitted( key ), c.perInterface ? 2u : 1u ) << key << ": other interface";
      loop.runUntil( c.interval - 0.5 );
      Vyr::log( h, "Ethernet1", "Acme", "X1", "A", "SN1" );
      EXPECT_EQ( emitted( key ), c.perInterface ? 2u : 1u ) << key << ": repeat inside interval";
      loop.runUntil( c.interval );
      Vyr::log( h, "Ethernet1", "Acme", "X1", "A", "SN1" );
      EXPECT_EQ( emitted( key ), c.perInterface ? 3u : 2u ) << key << ": interval passed";
   }
}

TEST_F( LogCatalog, IntervalZeroEmitsEveryCallAndControllersDoNotSilenceEachOther ) {
   Vyr::EventLoop loop;
   for ( int i = 0; i < 3; ++i ) {
      Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, "Ethernet1", "0x3f", "Acme", "X1",
                "A", "SN1" );
   }
   EXPECT_EQ( emitted( "TRANSCEIVER_EEPROM_CHECKSUM_ERROR" ), 3u );

   std::string const key = "LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE";
   Vyr::log( QsfpLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE, "Ethernet1", "a", "b", "c", "d" );
   Vyr::log( CmisLog::LAYER1MONITOR_TRANSCEIVER_SMBUS_TRANSACTION_FAILURE, "Ethernet9", "a", "b", "c", "d" );
   EXPECT_EQ( emitted( key ), 2u );
}

TEST_F( LogCatalog, PowerMessagesRenderWattagesAsText ) {
   Vyr::EventLoop loop;
   for ( auto * h : { &XcvrLog::TRANSCEIVER_POWER_IGNORED, &XcvrLog::TRANSCEIVER_POWER_CLASS_UNSUPPORTED } ) {
      Vyr::log( *h, std::string( "Ethernet3" ), "Acme", "X1", "A", "SN1", 3.5, 4.25 );
      std::string const text = lastText();
      std::string const tail = "serial number: SN1 Maximum power available: 3.500000W "
                               "Transceiver power request: 4.250000W ";
      ASSERT_GE( text.size(), tail.size() ) << h->key();
      EXPECT_EQ( text.substr( text.size() - tail.size() ), tail ) << h->key();
      EXPECT_EQ( text.find( "%" ), std::string::npos ) << h->key();
      EXPECT_EQ( Vyr::LogSink::instance().records().back().severity, 4 );
   }
}

TEST_F( LogCatalog, ModuleTextIsRenderedAsData ) {
   Vyr::EventLoop loop;
   // A vendor field that looks like a format and one with control bytes.
   Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, "Ethernet1", "%s%f%%", "Ac\x01me\xff",
             "X1\n", "A", "SN1" );
   EXPECT_EQ( lastText(), "Transceiver for interface Ethernet1 has checksum errors %s%f%% "
                          "Manufacturer: Ac.me. model: X1. rev: A serial number: SN1" );
}

} // namespace
