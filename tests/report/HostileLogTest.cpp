// Logs that give the report nothing to measure, or that fight it: never a crash, never NaN
// or infinity in an output (null, an empty field or "n/a" instead), and the line count of
// the window's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ReportJson.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"
#include "TestFiles.h"
#include "WindowReading.h"

namespace trevolo::report {
namespace {

using testing::TempDir;

// A data line of the station at `stamp` with the angle `angle`.
std::string Line(const std::string& stamp, int angle) {
  return stamp + "  257,1402000,0,180,350500,140,1051500,140,95,12," + std::to_string(angle) + "\n";
}

// `count` lines from 08:00:00 on 11.01.23, `stepMs` apart, all at `angle`.
std::string Lines(int count, int64_t stepMs, int angle) {
  std::string text;
  for (int64_t n = 0, t = 8 * 3600000; n < count; ++n, t += stepMs) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "11.01.23 %02d:%02d:%02d.%03d", int(t / 3600000 % 24),
                  int(t / 60000 % 60), int(t / 1000 % 60), int(t % 1000));
    text += Line(stamp, angle);
  }
  return text;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct HostileCase {
  const char* name;
  std::string log;
  int64_t lines;
  int64_t unreadable;
  std::size_t gaps;
  std::size_t timeBack;
  std::optional<double> rate;  // nothing: the rate must be null
  int64_t intervals;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, NoCrashNoNaN) {
  const HostileCase& c = GetParam();
  TempDir dir;
  ReportSettings settings;
  settings.latitude = 48.0;
  const StationReport report = AnalyseLogs({dir.Write("hostile.log", c.log)}, settings);
  const Figures& f = report.figures;
  EXPECT_EQ(f.lines, c.lines);
  EXPECT_EQ(f.unreadableStamps, c.unreadable);
  EXPECT_EQ(f.gaps.size(), c.gaps);
  EXPECT_EQ(f.timeBack.size(), c.timeBack);
  EXPECT_EQ(f.intervals, c.intervals);
  EXPECT_EQ(f.rate.has_value(), c.rate.has_value());
  if (c.rate && f.rate) {
    EXPECT_NEAR(f.rate->value, *c.rate, 1e-9);
  }
  if (!f.rate || f.rate->value == 0) {
    EXPECT_FALSE(f.halfPeriodHours.has_value());
  }
  EXPECT_FALSE(f.azimuth.has_value());

  std::ostringstream json, csv, summary;
  WriteReportJson(json, report);
  WriteIntervalCsv(csv, report);
  WriteSummary(summary, report);
  for (const std::string& text : {json.str(), csv.str(), summary.str()}) {
    EXPECT_EQ(Lower(text).find("nan"), std::string::npos) << text;
    EXPECT_EQ(Lower(text).find("inf"), std::string::npos) << text;
  }
  if (!c.rate) {
    EXPECT_EQ(nlohmann::json::parse(json.str())["rate_deg_per_hour"],
              nlohmann::json::parse(R"({"value": null, "ci95": null})"))
        << json.str();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, Hostile,
    ::testing::Values(
        HostileCase{"Empty", "", 0, 0, 0, 0, std::nullopt, 0},
        HostileCase{"MarkersOnly",
                    "11.01.23 08:00:00.000* start\n11.01.23 08:00:01.000* drive 0100\n", 0, 0, 0, 0,
                    std::nullopt, 0},
        HostileCase{"OneLine", Line("11.01.23 08:00:00.000", 42), 1, 0, 0, 0, std::nullopt, 1},
        // Stamps that are no stamps, a short line, and the blank line at the end are data
        // lines for the reader and count, but have no time.
        HostileCase{"UnreadableStamps",
                    Line("11.01.23 08:00:00.000", 42) + Line("yesterday, at eight  ", 42) +
                        Line("32.01.23 08:00:00.000", 42) + "x\n" +
                        Line("11.01.23 08:00:01.400", 42) + "\n",
                    6, 4, 0, 0, 0.0, 1},
        HostileCase{"TimeGoesBack",
                    Lines(10, 1400, 42) + Line("11.01.23 07:59:00.000", 41) +
                        Line("11.01.23 07:59:01.400", 41),
                    12, 0, 0, 1, 0.0, 2},
        HostileCase{"RateZero", Lines(5000, 1400, 42), 5000, 0, 0, 0, 0.0, 2},
        // Too few lines to tell the station's line interval: every 61 s is a pause.
        HostileCase{"EveryLineAPause", Lines(10, 61000, 42), 10, 0, 9, 0, std::nullopt, 1},
        // Enough to tell that this station writes every two minutes: no pause at all.
        HostileCase{"SlowStation", Lines(40, 120000, 42), 40, 0, 0, 0, 0.0, 2},
        HostileCase{"SameStampOnly", Lines(5, 0, 42), 5, 0, 0, 0, std::nullopt, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hostile, RateZeroIsExactlyZeroWithItsDeviation) {
  TempDir dir;
  ReportSettings settings;
  settings.latitude = 48.0;
  const Figures f = AnalyseLogs({dir.Write("still.log", Lines(5000, 1400, 42))}, settings).figures;
  ASSERT_TRUE(f.rate && f.deviationPercent && f.rate->ci95);
  EXPECT_EQ(f.rate->value, 0.0);
  EXPECT_DOUBLE_EQ(*f.deviationPercent, -100.0);
  EXPECT_LT(f.rate->ci95->low, 0.0);  // whole degrees hide a slow turn
}

TEST(Hostile, TheEquatorExpectsNoTurnAndGivesNoDeviation) {
  TempDir dir;
  ReportSettings settings;
  settings.latitude = 0.0;
  const Figures f = AnalyseLogs({dir.Write("a.log", Lines(100, 1400, 42))}, settings).figures;
  EXPECT_EQ(f.expectedDegPerHour, 0.0);
  EXPECT_FALSE(f.deviationPercent.has_value());
}

// Two days of a plane turning at 11.2°/h, a line every 10 s, with the amplitude and short
// axis fields as given: `fields(n)` for line n.
std::string TurningLines(const std::function<std::string(int)>& fields) {
  std::string text;
  for (int n = 0; n < 2 * 8640; ++n) {
    const int64_t t = int64_t{n} * 10000;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.01.23 %02d:%02d:%02d.000", int(11 + t / 86400000),
                  int(t / 3600000 % 24), int(t / 60000 % 60), int(t / 1000 % 60));
    const int angle = static_cast<int>(std::lround(40 + 11.2 * t / 3600000.0)) % 360;
    text += std::string(stamp) + "  257,1402000,0,180,350500,140,1051500,140," + fields(n) + "," +
            std::to_string(angle) + "\n";
  }
  return text;
}

// Amplitudes and short axes of nothing, of the ends of the numbers a field can hold, or
// missing: the ellipse's figures stay finite or null, with and without a length.
TEST(Hostile, EllipseFieldsGiveNoNaN) {
  const std::string big = "9223372036854775807", least = "-9223372036854775808";
  const std::vector<std::pair<const char*, std::function<std::string(int)>>> cases = {
      {"zero", [](int) { return std::string("0,0"); }},
      {"largest", [&](int) { return big + "," + big; }},
      {"least", [&](int) { return least + "," + big; }},
      {"beyond", [](int) { return std::string("9223372036854775808,-9223372036854775809"); }},
      {"missing", [](int) { return std::string(","); }},
      {"alternating", [&](int n) { return n / 360 % 2 ? big + "," + least : std::string("95,3"); }},
      {"growing", [&](int n) { return std::to_string(n) + "," + (n % 7 ? big : least); }},
  };
  for (const auto& [name, fields] : cases) {
    for (const std::optional<double> length :
         {std::optional<double>(), std::optional<double>(10)}) {
      SCOPED_TRACE(std::string(name) + (length ? " with a length" : ""));
      TempDir dir;
      ReportSettings settings;
      settings.latitude = 48.0;
      settings.lengthMetres = length;
      const StationReport report =
          AnalyseLogs({dir.Write("e.log", TurningLines(fields))}, settings);
      ASSERT_TRUE(report.figures.rate.has_value());
      EXPECT_NEAR(report.figures.rate->value, 11.2, 0.05);
      EXPECT_EQ(report.figures.ellipse.theorySlope.has_value(), length.has_value());
      std::ostringstream json, csv, summary;
      WriteReportJson(json, report);
      WriteIntervalCsv(csv, report);
      WriteSummary(summary, report);
      for (const std::string& text : {json.str(), csv.str(), summary.str()}) {
        EXPECT_EQ(Lower(text).find("nan"), std::string::npos) << text.substr(0, 3000);
        EXPECT_EQ(Lower(text).find("inf"), std::string::npos) << text.substr(0, 3000);
      }
    }
  }
}

// A pause is longer than 60 s, or than 20 median line intervals when that is longer.
TEST(PauseThreshold, FollowsTheStationsLineInterval) {
  struct Case {
    int64_t stepMs, holeMs;
    bool pause;
  };
  for (const Case c : {Case{1400, 60000, false}, Case{1400, 60001, true}, Case{5000, 99000, false},
                       Case{5000, 101000, true}}) {
    TempDir dir;
    // The hole comes after the early lines that tell the station's line interval.
    const int64_t at = 8 * 3600000 + 299 * c.stepMs + c.holeMs;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "11.01.23 %02d:%02d:%02d.%03d", int(at / 3600000 % 24),
                  int(at / 60000 % 60), int(at / 1000 % 60), int(at % 1000));
    const std::string log = Lines(300, c.stepMs, 42) + Line(stamp, 42);
    const Figures f = AnalyseLogs({dir.Write("a.log", log)}, {}).figures;
    EXPECT_EQ(f.gaps.size(), c.pause ? 1u : 0u) << c.stepMs << " " << c.holeMs;
  }
}

// Counts the data lines as the window's reader hands them over.
class CountingHost : public WindowClient {
 public:
  void ShowLine(std::string_view, uint16_t) override { ++lines; }
  void BlockClosed() override {}
  void ShowNumerals(const std::array<std::string, 11>&) override {}
  void ShowTotalLines(const std::string&) override {}
  void UncheckForceEnd() override {}
  void ProcessEvents() override {}
  bool CloseRequested() override { return false; }
  int64_t lines = 0;
};

TEST(LineCount, IsTheWindowReadersCount) {
  TempDir dir;
  // Line ends of every kind, marker lines, a line beyond 255 characters, a marker line last
  // (no data line after it) and then a second log ending in a blank line.
  const std::string first = Line("11.01.23 08:00:00.000", 40) + "11.01.23 08:00:01.000* m\r\n" +
                            "11.01.23 08:00:01.400  257,1,2,3\r" + std::string(300, '7') + "\r\n" +
                            Lines(3, 1400, 41) + "11.01.23 08:00:09.000* last\n";
  const std::string second = Lines(4, 1400, 43) + "\n";
  const std::vector<std::string> logs = {dir.Write("a.log", first), dir.Write("b.log", second)};
  CountingHost host;
  LogState state;
  for (const std::string& log : logs) ReadLogFile(log, state, host);
  EXPECT_EQ(host.lines, 11);
  EXPECT_EQ(AnalyseLogs(logs, {}).figures.lines, host.lines);
}

TEST(UnreadableLog, IsReportedAndTheOthersAreRead) {
  TempDir dir;
  const std::string good = dir.Write("good.log", Lines(10, 1400, 40));
  const std::string missing = dir / "missing.log";
  std::vector<IoError> errors;
  const StationReport report = AnalyseLogs({missing, good}, {}, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file(), missing);
  EXPECT_EQ(report.figures.lines, 10);
  EXPECT_EQ(report.logs.size(), 2u);
  EXPECT_THROW(AnalyseLogs({good, missing}, {}), IoError);
}

}  // namespace
}  // namespace trevolo::report
