#include "IsoText.h"

#include <fmt/format.h>

#include "CivilDate.h"

namespace trevolo::report {

std::string IsoText(Millis t) {
  const int64_t day = DayOfMillis(t);
  const int64_t ms = t - day * 86400000;
  const CivilDate date = DateOfDay(day);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", date.year, date.month, date.day,
                     ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

}  // namespace trevolo::report
