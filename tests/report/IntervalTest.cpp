// The interval rows (aligned to the clock, a rate only over ten minutes of one stretch),
// the direction fit's need of half a turn, and a --time-format that names the station's
// own form reading as the station's form does.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ReportWriters.h"
#include "Stamp.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;

TEST(Intervals, AlignedToTheClockWithRatesOverTenMinutes) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 1 --start 2023-01-11T08:07:00 --rate 11 --noise 1", logs);
  ReportSettings settings;
  settings.intervalMinutes = 15;
  const StationReport report = AnalyseLogs(logs, settings);
  ASSERT_EQ(report.rows.size(), 5u);
  const char* starts[] = {"08:00", "08:15", "08:30", "08:45", "09:00"};
  const bool rated[] = {false, true, true, true, false};  // 8, 15, 15, 15 and 7 minutes
  for (std::size_t k = 0; k < 5; ++k) {
    const IntervalRow& row = report.rows[k];
    EXPECT_EQ(IsoText(row.start), std::string("2023-01-11T") + starts[k] + ":00.000");
    EXPECT_EQ(row.end - row.start, 15 * 60000);
    EXPECT_EQ(row.rate_deg_per_hour.has_value(), rated[k]) << starts[k];
    if (row.rate_deg_per_hour) {
      // Fifteen minutes of lines with a reading noise of 1°: the slope's error is 0.55°/h.
      EXPECT_NEAR(*row.rate_deg_per_hour, 11, 2.0);
    }
    EXPECT_TRUE(row.direction_deg.has_value());
  }
}

TEST(Intervals, DirectionFitNeedsHalfATurn) {
  struct Case {
    const char* hours;
    bool fitted;
  };
  for (const Case c : {Case{"15", false}, Case{"18", true}}) {  // 168 and 201 degrees
    TempDir dir;
    std::vector<std::string> logs;
    testing::WritePendulum(dir, std::string("--rate 11.18 --a 0.1 --noise 1 --hours ") + c.hours,
                           logs);
    EXPECT_EQ(AnalyseLogs(logs, {}).figures.azimuth.has_value(), c.fitted) << c.hours;
  }
}

TEST(TimeFormat, TheStationsFormNamedReadsTheSame) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 30 --rate 9 --a 0.1 --noise 1 --pause 10:1", logs);
  ReportSettings named;
  named.timeFormat = "%d.%m.%y %H:%M:%S.%f";
  std::ostringstream a, b, c, d;
  const StationReport fixed = AnalyseLogs(logs, {}), general = AnalyseLogs(logs, named);
  WriteReportJson(a, fixed);
  WriteReportJson(b, general);
  WriteIntervalCsv(c, fixed);
  WriteIntervalCsv(d, general);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(c.str(), d.str());
  EXPECT_EQ(fixed.figures.gaps.size(), 1u);
}

}  // namespace
}  // namespace trevolo::report
