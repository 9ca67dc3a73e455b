#pragma once
// Civil dates of the proleptic Gregorian calendar and their day numbers since 1970-01-01,
// through <chrono>'s calendar types: the standard library knows the months' lengths and the
// leap years, so nothing here does.
#include <chrono>
#include <cstdint>

namespace trevolo {

struct CivilDate {
  int year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};

// Whether the date exists (a day of its month, a month of the year).
inline bool IsValidDate(int year, unsigned month, unsigned day) {
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                     std::chrono::day{day}}
      .ok();
}

// Days since 1970-01-01 of a valid date.
inline int64_t DayNumber(int year, unsigned month, unsigned day) {
  const std::chrono::sys_days date{std::chrono::year_month_day{
      std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
  return date.time_since_epoch().count();
}

// The date of a day number.
inline CivilDate DateOfDay(int64_t dayNumber) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{dayNumber}}};
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
          static_cast<unsigned>(date.day())};
}

// The day number of a moment in milliseconds since 1970 (rounded down), and the
// milliseconds into that day.
inline int64_t DayOfMillis(int64_t ms) {
  return std::chrono::floor<std::chrono::days>(std::chrono::milliseconds{ms}).count();
}

}  // namespace trevolo
