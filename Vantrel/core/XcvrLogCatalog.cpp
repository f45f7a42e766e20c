#include "Vantrel/core/XcvrLogCatalog.h"

#include <array>
#include <deque>
#include <string>

namespace XcvrLog {

namespace {
constexpr auto error = Vyr::LogSeverity::error;
constexpr auto warning = Vyr::LogSeverity::warning;
constexpr auto info = Vyr::LogSeverity::info;
} // namespace

// clang-format off
Vyr::LogHandle TRANSCEIVER_ASSERTION_ERROR = logHandleFrom( {
   "TRANSCEIVER_ASSERTION_ERROR", error,
   "An unexpected internal error has occurred in the Xcvr library with %s.",
   "An unexpected internal error has occurred.",
   "Contact your support representative.", 0 } );

Vyr::LogHandle TRANSCEIVER_INCOMPATIBLE = logHandleFrom( {
   "TRANSCEIVER_INCOMPATIBLE", error,
   "The transceiver for interface %s has been disabled because it is not compatible. "
   "(transceiver type %s manufacturer %s model %s serial number %s)",
   "The transceiver is not compatible. It has been disabled",
   "Replace the transceiver with a compatible one", 60, 1.0, 1, 0 } );

Vyr::LogHandle TRANSCEIVER_POWER_CLASS_UNSUPPORTED = logHandleFrom( {
   "TRANSCEIVER_POWER_CLASS_UNSUPPORTED", warning,
   "The transceiver in slot %s is disabled, as it requires more power than can be provided "
   "in this slot. Manufacturer: %s model: %s rev: %s serial number: %s Maximum power "
   "available: %fW Transceiver power request: %fW ",
   "The inserted transceiver requires more power than can be provided by the slot.",
   "Check the product documentation to see if other slots may support the power "
   "requirements of this transceiver.", 0 } );

Vyr::LogHandle TRANSCEIVER_POWER_IGNORED = logHandleFrom( {
   "TRANSCEIVER_POWER_IGNORED", warning,
   "The transceiver in slot %s may require more power than can be provided in this slot. "
   "Manufacturer: %s model: %s rev: %s serial number: %s Maximum power available: %fW "
   "Transceiver power request: %fW ",
   "The inserted transceiver may require more power than can be provided by the slot.",
   "Check the product documentation to verify that the actual power required by the  "
   "transceiver can be provided by the slot.", 0 } );

Vyr::LogHandle TRANSCEIVER_FREQUENCY_MISCONFIGURED = logHandleFrom( {
   "TRANSCEIVER_FREQUENCY_MISCONFIGURED", warning,
   "Transceiver for interface %s has an unconfigured or misconfigured frequency or channel.",
   "Installed transceiver is disabled until a supported frequency or channel is configured.",
   "Configure transceiver with a supported frequency or channel.", 0 } );

Vyr::LogHandle TRANSCEIVER_EEPROM_CHECKSUM_ERROR = logHandleFrom( {
   "TRANSCEIVER_EEPROM_CHECKSUM_ERROR", warning,
   "Transceiver for interface %s has checksum errors %s Manufacturer: %s model: %s rev: %s "
   "serial number: %s",
   "The transceiver has checksum errors. Please contact the manufacturer for support.",
   Vyr::CallSupportIfPersists, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_OPERATION_STARTED = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_OPERATION_STARTED", info,
   "Started to process the %s firmware command for the transceiver in slot %s",
   "A firmware management command has been issued on the inserted transceiver",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATED_INACTIVE = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_UPDATED_INACTIVE", info,
   "Finished updating the inactive firmware to a new version (%s) for the transceiver in "
   "slot %s",
   "The inactive firmware has been updated to a new version",
   "Execute the 'transceiver firmware activate-standby slot X' on the appropriate interface "
   "to activate the new firmware version", 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATED = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_UPDATED", info,
   "Finished updating firmware to a new version (%s) for the transceiver in slot %s",
   "Firmware version has been updated and activated on the inserted transceiver",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_ACTIVATED_STANDBY = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_ACTIVATED_STANDBY", info,
   "Activated standby firmware version (%s) for the transceiver in slot %s",
   "The inactive firmware version has been activated on the inserted transceiver",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATE_ABORTED = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_UPDATE_ABORTED", info,
   "Aborted the firmware update process for the transceiver in slot %s",
   "An ongoing firmware update process has been aborted and the transceiver's firmware was "
   "restored to its original state",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_OPERATION_TERMINATED = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_OPERATION_TERMINATED", info,
   "Forcefully terminated the %s operation for the transceiver in slot %s",
   "An ongoing firmware update process has been forcefully terminated",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FIRMWARE_CDB_ERROR = logHandleFrom( {
   "TRANSCEIVER_FIRMWARE_CDB_ERROR", info,
   "Failed to execute the %s firmware command for the transceiver in slot %s",
   "An ongoing firmware command has not finished successfully",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_LOOPBACK_CONF = logHandleFrom( {
   "TRANSCEIVER_LOOPBACK_CONF", info,
   "Loopback for transceiver in slot %s with traffic source %s on %s side has been "
   "configured on lane(s) %s",
   "The transceiver will now loopback the traffic on the specified lanes according to the "
   "configured mode",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_LOOPBACK_UNCONF = logHandleFrom( {
   "TRANSCEIVER_LOOPBACK_UNCONF", info,
   "Loopback for transceiver in slot %s with traffic source %s on %s side has been "
   "unconfigured on lane(s) %s",
   "The transceiver will now resume normal operation on the specified lanes",
   Vyr::NoActionRequired, 0 } );

Vyr::LogHandle TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM = logHandleFrom( {
   "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM", error,
   "%s Pre-FEC BER is at or above the raise alarm threshold of %s",
   "The transceiver FEC excessive degrade monitor is currently reporting a value above the "
   "raise alarm threshold.",
   Vyr::CallSupportIfPersists, 0 } );

Vyr::LogHandle TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED = logHandleFrom( {
   "TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED", error,
   "%s Pre-FEC BER is at or below the clear alarm threshold of %s",
   "The transceiver FEC excessive degrade monitor is currently reporting a value below the "
   "clear alarm threshold.",
   Vyr::CallSupportIfPersists, 0 } );

Vyr::LogHandle TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM = logHandleFrom( {
   "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM", warning,
   "%s Pre-FEC BER is at or above the raise alarm threshold of %s",
   "The transceiver FEC detected degrade monitor is currently reporting a value above the "
   "raise alarm threshold.",
   Vyr::CallSupportIfPersists, 0 } );

Vyr::LogHandle TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED = logHandleFrom( {
   "TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED", warning,
   "%s Pre-FEC BER is at or below the clear alarm threshold of %s",
   "The transceiver FEC detected degrade monitor is currently reporting a value below the "
   "clear alarm threshold.",
   Vyr::CallSupportIfPersists, 0 } );
// clang-format on

namespace {

struct Quantity {
   char const * keyWord;
   char const * words;   // in format and explanation
   char const * value;   // the two value placeholders
};
constexpr std::array< Quantity, thresholdQuantityCount > quantities = { {
   { "TXPOWER", "transmit power", "%sdBm" },
   { "RXPOWER", "receive power", "%sdBm" },
   { "VOLTAGE", "voltage", "%sV" },
   { "TEMPERATURE", "temperature", "%sC" },
   { "TXBIAS", "transmit bias", "%smA" },
} };

struct Level {
   char const * keyWord;
   char const * direction;   // empty for the recovered level
   char const * threshold;
};
constexpr std::array< Level, thresholdLevelCount > levels = { {
   { "HIGH_WARN", "above", "warning" },
   { "HIGH_ALARM", "above", "alarm" },
   { "RECOVERED", "", "" },
   { "LOW_WARN", "below", "warning" },
   { "LOW_ALARM", "below", "alarm" },
} };

// Handles are not movable: a deque grows without moving its elements.
std::deque< Vyr::LogHandle > buildThresholds() {
   std::deque< Vyr::LogHandle > out;
   for ( Quantity const & q : quantities ) {
      for ( Level const & l : levels ) {
         std::string const key =
            std::string( "LAYER1MONITOR_" ) + q.keyWord + "_THRESHOLD_" + l.keyWord;
         std::string const monitor =
            std::string( "The transceiver " ) + q.words + " monitor is currently reporting ";
         std::string format, explanation;
         char const * action = Vyr::CallSupportIfPersists;
         if ( *l.direction ) {
            format = std::string( "%s " ) + q.words + " is " + q.value + ", which is at or " +
                     l.direction + " the " + l.threshold + " threshold of " + q.value + ".";
            explanation = monitor + "a value " + l.direction + " the " + l.threshold +
                          " threshold.";
         } else {
            format = std::string( "%s " ) + q.words + " has returned to normal.";
            explanation = monitor + "a value in the normal operating range.";
            action = Vyr::NoActionRequired;
         }
         out.emplace_back( key, static_cast< int >( Vyr::LogSeverity::error ), format,
                           explanation, action, 0.0, 1.0, 0u, 0u );
      }
   }
   return out;
}

std::deque< Vyr::LogHandle > thresholds = buildThresholds();

} // namespace

Vyr::LogHandle & layer1MonitorThreshold( ThresholdQuantity q, ThresholdLevel l ) {
   return thresholds[ static_cast< unsigned >( q ) * thresholdLevelCount +
                      static_cast< unsigned >( l ) ];
}

std::vector< Vyr::LogHandle * > const & commonHandles() {
   static std::vector< Vyr::LogHandle * > const all = [] {
      std::vector< Vyr::LogHandle * > v = {
         &TRANSCEIVER_ASSERTION_ERROR,
         &TRANSCEIVER_INCOMPATIBLE,
         &TRANSCEIVER_POWER_CLASS_UNSUPPORTED,
         &TRANSCEIVER_POWER_IGNORED,
         &TRANSCEIVER_FREQUENCY_MISCONFIGURED,
         &TRANSCEIVER_EEPROM_CHECKSUM_ERROR,
         &TRANSCEIVER_FIRMWARE_OPERATION_STARTED,
         &TRANSCEIVER_FIRMWARE_UPDATED_INACTIVE,
         &TRANSCEIVER_FIRMWARE_UPDATED,
         &TRANSCEIVER_FIRMWARE_ACTIVATED_STANDBY,
         &TRANSCEIVER_FIRMWARE_UPDATE_ABORTED,
         &TRANSCEIVER_FIRMWARE_OPERATION_TERMINATED,
         &TRANSCEIVER_FIRMWARE_CDB_ERROR,
         &TRANSCEIVER_LOOPBACK_CONF,
         &TRANSCEIVER_LOOPBACK_UNCONF,
         &TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM,
         &TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED,
         &TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM,
         &TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED,
      };
      for ( auto & h : thresholds ) v.push_back( &h );
      return v;
   }();
   return all;
}

} // namespace XcvrLog
