/*
 * Turns an alarm event into one line of text: AlarmMessage puts the state word and the alarm's
 * name in front, and Finding words what was measured according to the kind. One flag, whether the
 * alarm begins or ends, picks both the state word and the finding's wording, so the two agree.
 * Moments are shown on the station's clock, to the minute.
 */
#include "AlarmText.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "IsoText.h"

namespace trevolo::report {

namespace {

// "12.0 minutes", or "49.5 hours" once minutes grow hard to read.
std::string Duration(AlarmClock::duration d) {
  const double minutes = std::chrono::duration<double, std::ratio<60>>(d).count();
  // Chosen before rounding: 119.97 minutes still prints as "120.0 minutes", exactly 120 as "2.0
  // hours".
  if (minutes < 120) return fmt::format("{:.1f} minutes", minutes);
  return fmt::format("{:.1f} hours", minutes / 60);
}

// "2026-12-16 10:00" of the station's clock.
std::string Minute(const StationZone& zone, Millis t) {
  const std::string iso = LocalIsoText(zone, t);
  // Takes the date from characters 0 to 9 and hour and minute from 11 to 15; MinuteSpan counts on
  // the same positions in the result.
  return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

// "2026-12-16 10:00 to 11:00", the end's date shown only where it differs.
std::string MinuteSpan(const StationZone& zone, Millis start, Millis end) {
  const std::string from = Minute(zone, start), to = Minute(zone, end);
  return from + " to " + (from.compare(0, 10, to, 0, 10) == 0 ? to.substr(11) : to);
}

std::string Finding(AlarmKind kind, bool begins, const AlarmFinding& f, const StationZone& zone) {
  switch (kind) {
    case AlarmKind::kSilence:
      return (begins ? "no data line for " : "data lines again after ") + Duration(f.silence);
    case AlarmKind::kAmplitude:
      // A mean equal to the limit belongs to the resumed wording, "at or above".
      return fmt::format("mean amplitude {:.1f} mm in {}, {} {} mm", f.value,
                         MinuteSpan(zone, f.start, f.end), begins ? "below" : "at or above",
                         f.limit);
    case AlarmKind::kDeviation:
      // The word carries the sign, so the number is printed without it: -12.3 reads "12.3 %
      // below".
      return fmt::format(
          "{} {:.4f} deg/h over the 24 hours to {}, {:.1f} % {} Foucault's {:.4f} deg/h, {} {} %",
          f.corrected ? "rate without the ellipse's share" : "rate as measured", f.value,
          Minute(zone, f.end), std::fabs(f.deviationPercent),
          f.deviationPercent < 0 ? "below" : "above", f.expected, begins ? "more than" : "within",
          f.limit);
    case AlarmKind::kDrive: {
      // A difference of true times, so a change of the zone's offset during the outage does not
      // alter it; 150 minutes reads "2.5 hours".
      const auto off = std::chrono::duration_cast<AlarmClock::duration>(
          std::chrono::milliseconds(f.end - f.start));
      return begins ? fmt::format("drive off since {}, for {}, more than {} minutes",
                                  Minute(zone, f.start), Duration(off), f.limit)
                    : fmt::format("drive pulses again at {}, after {} off", Minute(zone, f.end),
                                  Duration(off));
    }
    case AlarmKind::kOutput:
      return begins ? fmt::format("{} cannot be written ({})", f.output, f.reason)
                    // An end seen at a restart: the run before knew which output failed.
                    : (f.output.empty() ? std::string("every output can be written again")
                                        : f.output + " written again");
  }
  return {};
}

}  // namespace

std::string AlarmMessage(const AlarmEvent& event, const StationZone& zone) {
  return std::string(event.begins ? "alarm " : "resumed ") + AlarmName(event.kind) + ": " +
         Finding(event.kind, event.begins, event.finding, zone);
}

}  // namespace trevolo::report
