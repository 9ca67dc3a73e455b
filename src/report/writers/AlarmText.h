#pragma once
// The words of an alarm as the follower announces it: one line without the command's name,
// on standard error and to the alarm command.
#include <string>

#include "Alarms.h"
#include "StationZone.h"

namespace trevolo::report {

// "alarm silence: no data line for 12.0 minutes", "resumed amplitude: mean amplitude
// 41.0 mm in 2026-12-16 10:00 to 11:00, at or above 40 mm", ...; its times are the station's
// clock in `zone`.
std::string AlarmMessage(const AlarmEvent& event, const StationZone& zone);

}  // namespace trevolo::report
