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

// Whether an SFP's or QSFP's published DOM values are a reading of the
// module the status publishes now: one was made, and not before the module
// was last published present. Their controllers clear the values of a
// module that goes (or is taken as removed) to 0 and keep the time of its
// last reading, so until the next module's first reading there is none of
// it. False for a status of another kind.
bool sffDomReadOfModule( Xcvr::XcvrNewStatus const & e );

} // namespace VantrelHost
