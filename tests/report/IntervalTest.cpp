// The interval rows (aligned to the clock, a rate only over ten minutes of one stretch,
// less the lines' spacing at either side; rows of their own after a clock set back), the
// direction fit's need of half a turn, and a --time-format that names the station's own
// form reading as the station's form does.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ReportJson.h"
#include "ReportWriters.h"
#include "IsoText.h"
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
    EXPECT_EQ(row.rateDegPerHour.has_value(), rated[k]) << starts[k];
    if (row.rateDegPerHour) {
      // Fifteen minutes of lines with a reading noise of 1°: the slope's error is 0.55°/h.
      EXPECT_NEAR(*row.rateDegPerHour, 11, 2.0);
    }
    EXPECT_TRUE(row.directionDeg.has_value());
  }
}

// The station's data line at `ms` after 2023-01-11T08:00:00.
std::string LineAt(int64_t ms, int angle) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "11.01.23 %02d:%02d:%02d.%03d", int(ms / 3600000 % 24 + 8),
                int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
  return std::string(stamp) + "  257,1402000,0,180,350500,140,1051500,140,95,12," +
         std::to_string(angle) + "\n";
}

// Lines `stepMs` apart from `fromMs` to `toMs` (at most), the angle turning by a degree a
// minute.
std::string LinesFromTo(int64_t fromMs, int64_t toMs, int64_t stepMs) {
  std::string text;
  for (int64_t t = fromMs; t <= toMs; t += stepMs) {
    text += LineAt(t, static_cast<int>(40 + t / 60000) % 360);
  }
  return text;
}

// The shortest interval, ten minutes, has a rate wherever one stretch covers it: lines
// `stepMs` apart leave up to a spacing unseen at either side of it. The row 08:10 is
// covered from 08:10:00 plus `lateMs` on, after a pause.
TEST(Intervals, TheShortestIntervalHasRatesWhereAStretchCoversIt) {
  struct Case {
    int64_t stepMs, lateMs;
    bool rated;
  };
  for (const Case c : {Case{1400, 0, true}, Case{1400, 2199, true}, Case{1400, 2200, false},
                       Case{5000, 9999, true}, Case{5000, 10000, false}}) {
    TempDir dir;
    const std::string log =
        LinesFromTo(0, 480000, c.stepMs) + LinesFromTo(600000 + c.lateMs, 1799999, c.stepMs);
    ReportSettings settings;
    settings.intervalMinutes = 10;
    const StationReport report = AnalyseLogs({dir.Write("a.log", log)}, settings);
    ASSERT_EQ(report.figures.gaps.size(), 1u);
    ASSERT_EQ(report.rows.size(), 3u);
    EXPECT_EQ(IsoText(report.rows[1].start), "2023-01-11T08:10:00.000");
    EXPECT_EQ(report.rows[1].rateDegPerHour.has_value(), c.rated)
        << "lines " << c.stepMs << " ms apart, from " << c.lateMs << " ms late";
    if (report.rows[1].rateDegPerHour) {
      EXPECT_NEAR(*report.rows[1].rateDegPerHour, 60, 1);
    }
    EXPECT_TRUE(report.rows[2].rateDegPerHour.has_value());
  }
}

TEST(Intervals, TenMinutesOfTheLogGeneratorAllHaveRates) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 2 --rate 11 --noise 1", logs);
  ReportSettings settings;
  settings.intervalMinutes = 10;
  const StationReport report = AnalyseLogs(logs, settings);
  ASSERT_EQ(report.rows.size(), 12u);
  for (const IntervalRow& row : report.rows) {
    EXPECT_TRUE(row.rateDegPerHour.has_value()) << IsoText(row.start);
  }
}

// After the clock went back, the stretch that follows starts rows of its own, in the order
// the station wrote them; no row mixes two passes of the same hour.
TEST(Intervals, AClockSetBackStartsRowsOfItsOwn) {
  struct Case {
    const char* options;
    std::vector<const char*> starts;
  };
  const Case cases[] = {
      {"--hours 4 --back 2:3600", {"08:00", "09:00", "09:00", "10:00"}},
      {"--hours 3 --back 1.5:300", {"08:00", "09:00", "09:00", "10:00"}},
      {"--hours 3", {"08:00", "09:00", "10:00"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> logs;
    testing::WritePendulum(dir, std::string("--rate 11 --noise 1 ") + c.options, logs);
    const StationReport report = AnalyseLogs(logs, {});
    std::vector<std::string> starts;
    for (const IntervalRow& row : report.rows) {
      starts.push_back(IsoText(row.start).substr(11, 5));
      // An hour of lines 1.4 s apart is at most 2572 of them.
      EXPECT_LE(row.lines, 2572) << c.options << ", row " << starts.back();
    }
    EXPECT_EQ(starts, std::vector<std::string>(c.starts.begin(), c.starts.end())) << c.options;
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
