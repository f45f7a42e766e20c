#pragma once
// The system-log catalogue shared by every source file of the agent.
// Operator-visible events go to the system log only through these handles;
// nothing in the agent writes free text there. The texts are part of the
// agent's external interface: operators and log scrapers match on them, so
// every blank in them is deliberate.
//
// Log with Vyr::log( XcvrLog::TRANSCEIVER_EEPROM_CHECKSUM_ERROR, intf, ... ).
// Handles that belong to one controller live with that controller (for those
// whose files are still to come, in Vantrel/core/ControllerLogHandles.h).
#include "Vyr/Log.h"

#include <vector>

namespace XcvrLog {

// The nine construction arguments of a handle, in the framework's order, as
// plain data so that handles sharing a definition cannot drift apart.
struct LogDef {
   char const * key;
   Vyr::LogSeverity severity;
   char const * format;
   char const * explanation;
   char const * action;
   Vyr::Seconds minRepeat;
   double p7 = 1.0;
   unsigned rateLimitArgs = 0;
   unsigned p9 = 0;
};

// Builds a handle in place (handles are neither copied nor moved).
inline Vyr::LogHandle logHandleFrom( LogDef const & s ) {
   return Vyr::LogHandle( s.key, static_cast< int >( s.severity ), s.format, s.explanation,
                          s.action, s.minRepeat, s.p7, s.rateLimitArgs, s.p9 );
}

extern Vyr::LogHandle TRANSCEIVER_ASSERTION_ERROR;
// Rate-limited per interface: the first argument is the interface name.
extern Vyr::LogHandle TRANSCEIVER_INCOMPATIBLE;
// The last two arguments are the wattages, passed as real numbers.
extern Vyr::LogHandle TRANSCEIVER_POWER_CLASS_UNSUPPORTED;
extern Vyr::LogHandle TRANSCEIVER_POWER_IGNORED;
extern Vyr::LogHandle TRANSCEIVER_FREQUENCY_MISCONFIGURED;
extern Vyr::LogHandle TRANSCEIVER_EEPROM_CHECKSUM_ERROR;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_OPERATION_STARTED;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATED_INACTIVE;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATED;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_ACTIVATED_STANDBY;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_UPDATE_ABORTED;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_OPERATION_TERMINATED;
extern Vyr::LogHandle TRANSCEIVER_FIRMWARE_CDB_ERROR;
extern Vyr::LogHandle TRANSCEIVER_LOOPBACK_CONF;
extern Vyr::LogHandle TRANSCEIVER_LOOPBACK_UNCONF;
extern Vyr::LogHandle TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM;
extern Vyr::LogHandle TRANSCEIVER_FEC_EXCESSIVE_DEGRADE_ALARM_RECOVERED;
extern Vyr::LogHandle TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM;
extern Vyr::LogHandle TRANSCEIVER_FEC_DETECTED_DEGRADE_ALARM_RECOVERED;

// The threshold family LAYER1MONITOR_<quantity>_THRESHOLD_<level>: 25 handles
// generated from one pattern. Arguments: what was measured on, the value and
// the threshold (the RECOVERED level takes only the first).
enum class ThresholdQuantity { txPower, rxPower, voltage, temperature, txBias };
enum class ThresholdLevel { highWarn, highAlarm, recovered, lowWarn, lowAlarm };
inline constexpr unsigned thresholdQuantityCount = 5;
inline constexpr unsigned thresholdLevelCount = 5;

Vyr::LogHandle & layer1MonitorThreshold( ThresholdQuantity q, ThresholdLevel l );

// Every common handle, threshold family included (44).
std::vector< Vyr::LogHandle * > const & commonHandles();

} // namespace XcvrLog
