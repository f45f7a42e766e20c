#pragma once
// The monitors of a module that are beyond the thresholds its status
// publishes, as conditions that inform (README, "Status output").
#include <string>
#include <vector>

namespace Xcvr {
class XcvrNewStatus;
}

namespace VantrelHost {

// One condition per monitor beyond a threshold, named after the monitor and
// the threshold (temperatureHighAlarm, voltageLowWarn, ...); a lane's with
// its lane as the status keys it after a colon (rxPowerLowWarn:2). Beyond
// an alarm threshold, only the alarm is named. A monitor without a reading,
// or whose thresholds are unread or all zero, names nothing.
std::vector< std::string > alarmConditions( Xcvr::XcvrNewStatus const & e );

} // namespace VantrelHost
