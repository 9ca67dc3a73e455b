/*
 * Splits a count of milliseconds into a date and a time of day, and shifts true times to the
 * station's clock before writing them.
 */
#include "IsoText.h"

#include <fmt/format.h>

#include <cstdlib>

#include "CivilDate.h"

namespace trevolo::report {

std::string IsoText(Millis clock) {
  const int64_t day = DayOfMillis(clock);
  // What is left within the day; 29,105,250 ms reads 08:05:05.250.
  const int64_t ms = clock - day * 86400000;
  const CivilDate date = DateOfDay(day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", date.year, date.month, date.day,
                     ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string LocalIsoText(const StationZone& zone, Millis t) {
  return IsoText(zone.LocalAt(t));
}

std::string OffsetIsoText(const StationZone& zone, Millis t) {
  const Millis offset = zone.OffsetAt(t);
  // Zones of whole minutes only since 1972; an offset of seconds is shown to its minute.
  const int64_t minutes = std::llabs(offset) / 60000;
  // The sign is written apart from the size, so -12,600,000 ms, or 210 minutes, gives "-03:30".
  return fmt::format("{}{}{:02}:{:02}", IsoText(t + offset), offset < 0 ? '-' : '+', minutes / 60,
                     minutes % 60);
}

}  // namespace trevolo::report
