// The stamps read as the local time of the station's zone: logs the generator wrote in a
// zone's local time across a change of offset (summer time ending and beginning, north and
// south, a zone of half hours, UTC), read in that zone. The hour lived twice is no clock set
// back, the hour skipped no pause, the rate is the truth's, and the rows keep to the local
// clock: 23 or 25 hourly rows on the day of a change, a day row of 23 or 25 hours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "IsoText.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;

struct ZoneCase {
  const char* name;
  const char* zone;
  const char* start;    // local, the day before the change
  int64_t firstUnixMs;  // the true time of that start
  const char* day;      // the day of the change, local
  std::size_t hourlyRows;
  int64_t dayHours;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
  *os << c.name;
}

class Zones : public ::testing::TestWithParam<ZoneCase> {};

StationReport Analysed(const std::vector<std::string>& logs, const StationZone& zone, int minutes) {
  ReportSettings settings;
  settings.zone = zone;
  settings.intervalMinutes = minutes;
  return AnalyseLogs(logs, settings);
}

TEST_P(Zones, ReadsTheLocalClockAsTrueTime) {
  const ZoneCase& c = GetParam();
  const StationZone zone = StationZone::Named(c.zone);
  TempDir dir;
  std::vector<std::string> logs;
  const testing::Truth truth = testing::WritePendulum(
      dir, std::string("--hours 40 --rate 11.18 --timezone ") + c.zone + " --start " + c.start,
      logs);

  const StationReport hourly = Analysed(logs, zone, 60);
  const Figures& f = hourly.figures;
  ASSERT_TRUE(f.first.has_value());
  EXPECT_EQ(*f.first, c.firstUnixMs);
  EXPECT_EQ(f.lines, truth.lines);
  EXPECT_TRUE(f.timeBack.empty()) << LocalIsoText(zone, f.timeBack.front().at);
  EXPECT_TRUE(f.gaps.empty()) << LocalIsoText(zone, f.gaps.front().from);
  EXPECT_NEAR(f.hours, 40, 0.01);
  ASSERT_TRUE(f.rate.has_value());
  EXPECT_NEAR(f.rate->value, truth.rate, 0.005);

  std::size_t rowsOfTheDay = 0;
  int64_t lines = 0;
  for (std::size_t k = 0; k < hourly.rows.size(); ++k) {
    const IntervalRow& row = hourly.rows[k];
    const std::string start = LocalIsoText(zone, row.start);
    EXPECT_EQ(start.substr(13), ":00:00.000") << start;  // on the local hour
    EXPECT_EQ(row.end - row.start, 3'600'000) << start;
    if (k > 0) {
      EXPECT_EQ(hourly.rows[k - 1].end, row.start) << start;
    }
    if (start.starts_with(c.day)) ++rowsOfTheDay;
    lines += row.lines;
  }
  EXPECT_EQ(rowsOfTheDay, c.hourlyRows);
  EXPECT_EQ(lines, f.lines);

  const StationReport daily = Analysed(logs, zone, 1440);
  ASSERT_EQ(daily.rows.size(), 3u);  // noon to midnight, the day, into the next
  const IntervalRow& day = daily.rows[1];
  EXPECT_EQ(LocalIsoText(zone, day.start), std::string(c.day) + "T00:00:00.000");
  EXPECT_EQ(day.end - day.start, c.dayHours * 3'600'000);
  EXPECT_EQ(daily.rows[0].end, day.start);
  EXPECT_EQ(day.end, daily.rows[2].start);
}

INSTANTIATE_TEST_SUITE_P(
    Report, Zones,
    ::testing::Values(ZoneCase{"BerlinAutumn", "Europe/Berlin", "2023-10-28T12:00:00",
                               1698487200000, "2023-10-29", 25, 25},
                      ZoneCase{"BerlinSpring", "Europe/Berlin", "2023-03-25T12:00:00",
                               1679742000000, "2023-03-26", 23, 23},
                      ZoneCase{"SydneyAutumn", "Australia/Sydney", "2023-04-01T12:00:00",
                               1680310800000, "2023-04-02", 25, 25},
                      ZoneCase{"SydneySpring", "Australia/Sydney", "2023-09-30T12:00:00",
                               1696039200000, "2023-10-01", 23, 23},
                      ZoneCase{"Utc", "UTC", "2023-10-28T12:00:00", 1698494400000, "2023-10-29", 24,
                               24},
                      ZoneCase{"KolkataHalfHours", "Asia/Kolkata", "2023-10-28T12:00:00",
                               1698474600000, "2023-10-29", 24, 24},
                      ZoneCase{"AdelaideAutumn", "Australia/Adelaide", "2023-04-01T12:00:00",
                               1680312600000, "2023-04-02", 25, 25}));

// Without the zone (read as UTC) the same autumn log goes back an hour: what the zone fixes.
TEST(Zones, TheAutumnLogReadAsUtcGoesBack) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 40 --timezone Europe/Berlin --start 2023-10-28T12:00:00",
                         logs);
  const StationReport report = Analysed(logs, StationZone(), 60);
  ASSERT_EQ(report.figures.timeBack.size(), 1u);
  EXPECT_NEAR(report.figures.timeBack[0].seconds, 3600, 2);
}

// A clock set back by hand by seconds inside the hour lived twice is still a clock set back,
// not a leap of an hour forward into the second reading of that hour.
TEST(Zones, AClockSetBackInsideTheHourLivedTwice) {
  TempDir dir;
  std::vector<std::string> logs;
  // 15.5 hours after noon in summer time: 02:30 of the second pass through the hour.
  testing::WritePendulum(
      dir, "--hours 40 --timezone Europe/Berlin --start 2023-10-28T12:00:00 --back 15.5:10", logs);
  const StationReport report = Analysed(logs, StationZone::Named("Europe/Berlin"), 60);
  ASSERT_EQ(report.figures.timeBack.size(), 1u);
  EXPECT_NEAR(report.figures.timeBack[0].seconds, 10, 2);
  EXPECT_TRUE(report.figures.gaps.empty());
}

// The writers give the rows' ends and the first and last stamps with their offset.
TEST(Zones, OffsetsOfTheWriters) {
  const StationZone berlin = StationZone::Named("Europe/Berlin");
  const StationZone kolkata = StationZone::Named("Asia/Kolkata");
  const StationZone caracas = StationZone::Named("America/Caracas");
  EXPECT_EQ(OffsetIsoText(berlin, 1698541200000), "2023-10-29T02:00:00.000+01:00");
  EXPECT_EQ(OffsetIsoText(berlin, 1698541200000 - 1), "2023-10-29T02:59:59.999+02:00");
  EXPECT_EQ(OffsetIsoText(kolkata, 1698474600000), "2023-10-28T12:00:00.000+05:30");
  EXPECT_EQ(OffsetIsoText(caracas, 1698494400000), "2023-10-28T08:00:00.000-04:00");
  EXPECT_EQ(LocalIsoText(kolkata, 1698474600000), "2023-10-28T12:00:00.000");
}

}  // namespace
}  // namespace trevolo::report
