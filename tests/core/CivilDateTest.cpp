// The calendar of <chrono> against the hand calendar it replaced: Howard Hinnant's
// days_from_civil and civil_from_days, with the leap-year rule, kept here as the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "CivilDate.h"

namespace trevolo {
namespace {

int64_t OracleDaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilDate OracleCivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2)), m, d};
}

unsigned OracleDaysInMonth(int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

// 2 million instants, to the millisecond, spread over 1970 to 2100: the day and the date
// of each as both calendars give them, and back.
TEST(CivilDate, TheStandardCalendarAgreesWithTheHandCalendarOnTwoMillionInstants) {
  constexpr int64_t kFirst = 0;                 // 1970-01-01T00:00:00.000
  constexpr int64_t kEnd = 4133980800000;       // 2101-01-01T00:00:00.000
  std::mt19937_64 random(20270104);
  std::uniform_int_distribution<int64_t> instant(kFirst, kEnd - 1);
  int failures = 0;
  for (int k = 0; k < 2'000'000 && failures < 10; ++k) {
    const int64_t ms = instant(random);
    const int64_t day = DayOfMillis(ms);
    const CivilDate got = DateOfDay(day);
    const CivilDate want = OracleCivilFromDays(ms / 86400000);
    const bool same = day == ms / 86400000 && got.year == want.year &&
                      got.month == want.month && got.day == want.day &&
                      DayNumber(got.year, got.month, got.day) ==
                          OracleDaysFromCivil(want.year, want.month, want.day);
    if (!same) {
      ++failures;
      ADD_FAILURE() << "at " << ms << ": " << got.year << "-" << got.month << "-" << got.day
                    << " against " << want.year << "-" << want.month << "-" << want.day;
    }
  }
  EXPECT_EQ(failures, 0);
}

// Every day of every month of 1970 to 2100, and the first day that is none, are valid and
// invalid as the leap-year rule says; 1900 and 2100 are no leap years, 2000 is.
TEST(CivilDate, ValidDatesAreThoseOfTheLeapYearRule) {
  for (int year = 1970; year <= 2100; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      const unsigned last = OracleDaysInMonth(year, month);
      EXPECT_TRUE(IsValidDate(year, month, last)) << year << "-" << month << "-" << last;
      EXPECT_FALSE(IsValidDate(year, month, last + 1)) << year << "-" << month << "-" << last + 1;
    }
  }
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(2100, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 0, 1));
  EXPECT_FALSE(IsValidDate(2023, 13, 1));
  EXPECT_FALSE(IsValidDate(2023, 1, 0));
}

// Before 1970 a day number is negative and a moment rounds down to its day.
TEST(CivilDate, MomentsBefore1970RoundDownToTheirDay) {
  EXPECT_EQ(DayOfMillis(-1), -1);
  EXPECT_EQ(DayOfMillis(-86400000), -1);
  EXPECT_EQ(DayOfMillis(-86400001), -2);
  const CivilDate eve = DateOfDay(-1);
  EXPECT_EQ(eve.year, 1969);
  EXPECT_EQ(eve.month, 12u);
  EXPECT_EQ(eve.day, 31u);
  EXPECT_EQ(DayNumber(1969, 12, 31), OracleDaysFromCivil(1969, 12, 31));
}

}  // namespace
}  // namespace trevolo
