// What the operator reads first: the summary and the JSON of generated pendulums, and of
// reports made by hand where a figure's uncertainty decides the words. The answer comes in
// the first line; a still plane has no half period; a deviation inside the rate's interval
// is said to be; a record under an hour has no rate to judge; pauses, clock jumps and drive
// outages are listed with their times.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DriveOutages.h"
#include "IsoText.h"
#include "ReportJson.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;
using testing::Truth;

std::string SummaryOf(const StationReport& report) {
  std::ostringstream out;
  WriteSummary(out, report);
  return out.str();
}

std::string JsonOf(const StationReport& report) {
  std::ostringstream out;
  WriteReportJson(out, report);
  return out.str();
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

struct LogCase {
  const char* name;
  const char* options;  // of the log generator's pendulum mode
  std::optional<double> latitude;
  std::vector<std::string> answerHas;  // in the summary's first line
  std::vector<std::string> summaryHas;
  std::vector<std::string> summaryLacks;
  std::vector<std::string> jsonHas;
};

void PrintTo(const LogCase& c, std::ostream* out) {
  *out << c.name << ": " << c.options;
}

class OperatorView : public ::testing::TestWithParam<LogCase> {};

TEST_P(OperatorView, SaysWhatTheLogShows) {
  const LogCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, c.options, logs);
  ReportSettings settings;
  settings.latitude = c.latitude;
  const StationReport report = AnalyseLogs(logs, settings);
  const std::string summary = SummaryOf(report);
  const std::string json = JsonOf(report);
  for (const std::string& text : c.answerHas) {
    EXPECT_NE(FirstLine(summary).find(text), std::string::npos) << text << " in\n" << summary;
  }
  for (const std::string& text : c.summaryHas) {
    EXPECT_NE(summary.find(text), std::string::npos) << text << " in\n" << summary;
  }
  for (const std::string& text : c.summaryLacks) {
    EXPECT_EQ(summary.find(text), std::string::npos) << text << " in\n" << summary;
  }
  for (const std::string& text : c.jsonHas) {
    EXPECT_NE(json.find(text), std::string::npos) << text << " in\n" << json;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, OperatorView,
    ::testing::Values(
        // A half period of 132817785 h was shown for a plane that did not turn.
        LogCase{"StillPlaneWithNoise",
                "--hours 6 --rate 0 --noise 1 --seed 11",
                48.0,
                {"did not turn measurably"},
                {"Half period:  n/a"},
                {},
                {"\"half_period_hours\": null"}},
        // Two lines 1.4 s apart gave "deviation -100 %, ci +-2057".
        LogCase{"TwoLines",
                "--hours 0.0008 --seed 12",
                48.0,
                {"too short for a rate"},
                {},
                {"-100", "deviation -"},
                {"\"deviation_percent\": null", "\"half_period_hours\": null"}},
        LogCase{"Slower",
                "--hours 24 --rate 10 --noise 1 --seed 13",
                48.0,
                {"plane turned ", "% slower than Foucault's law gives at 48.00 deg (95 %: ",
                 "over 24.0 hours in 1 stretch"},
                {},
                {},
                {}},
        // Two hours without drive pulses showed only in the CSV and a chart.
        LogCase{"DriveOff",
                "--hours 8 --rate 11.18 --noise 1 --drive-off 3:2 --seed 14",
                48.0,
                {"; the drive was off for 2.0 hours"},
                {"Drive off:    1, 2.00 hours\n  2023-01-11T11:00:0"},
                {},
                {"\"drive_off\": [\n    {\n      \"from\": \"2023-01-11T11:00:0"}},
        // Pauses and clock jumps with their times, the first ten then a count.
        LogCase{"TwelvePauses",
                "--hours 30 --rate 11.18 --noise 1 --pause 1:0.1 --pause 3:0.1 --pause 5:0.1 "
                "--pause 7:0.1 --pause 9:0.1 --pause 11:0.1 --pause 13:0.1 --pause 15:0.1 "
                "--pause 17:0.1 --pause 19:0.1 --pause 21:0.1 --pause 23:0.1 --back 25:600 "
                "--seed 15",
                std::nullopt,
                {"in 14 stretches", "no latitude"},
                {"Pauses:       12\n  2023-01-11T08:59:5", "  ... and 2 more\n",
                 "Clock back:   1\n  at 2023-01-12T"},
                {},
                {"\"drive_off\": []"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pauses listed are those found, each with the times of its two lines.
TEST(OperatorView, ListsEachPauseWithItsTimes) {
  TempDir dir;
  std::vector<std::string> logs;
  const Truth truth =
      testing::WritePendulum(dir, "--hours 12 --rate 11.18 --pause 2:1 --pause 6:0.5", logs);
  const std::string summary = SummaryOf(AnalyseLogs(logs, {}));
  ASSERT_EQ(truth.gaps.size(), 2u);
  for (const auto& [from, to] : truth.gaps) {
    const std::string line = "  " + IsoText(from) + " to " + IsoText(to);
    EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
  }
}

// Drive outages line by line: (minute, driven, new stretch) in, (from, to) minutes out.
struct OutageCase {
  const char* name;
  std::vector<std::tuple<int, bool, bool>> lines;
  std::vector<std::pair<int, int>> found;
};

TEST(DriveOutages, FromTheFirstUndrivenLineToTheDriveSeenAgain) {
  constexpr Millis kMinute = 60000;
  const OutageCase cases[] = {
      {"a missed pulse or two is none", {{0, true, true}, {1, false, false}, {9, false, false},
                                         {10, true, false}},
       {}},
      {"ten minutes are one", {{0, true, true}, {1, false, false}, {11, true, false}}, {{1, 11}}},
      {"a pause ends it at its last line",
       {{0, false, true}, {20, false, false}, {90, false, true}, {95, true, false}},
       {{0, 20}}},
      {"the end of the record ends it", {{0, true, true}, {5, false, false}, {30, false, false}},
       {{5, 30}}},
      {"two", {{0, false, true}, {15, true, false}, {20, false, false}, {40, true, false}},
       {{0, 15}, {20, 40}}},
  };
  for (const OutageCase& c : cases) {
    DriveOutages outages(10 * kMinute);
    for (const auto& [minute, driven, newStretch] : c.lines) {
      outages.Take(minute * kMinute, driven, newStretch);
    }
    std::vector<std::pair<int, int>> found;
    for (const Span& d : outages.Found()) {
      found.emplace_back(static_cast<int>(d.from / kMinute), static_cast<int>(d.to / kMinute));
    }
    EXPECT_EQ(found, c.found) << c.name;
  }
}

// Reports made by hand: the words that the rate's 95 % interval decides.
struct FigureCase {
  const char* name;
  double rate, low, high;  // °/h
  double hours;
  std::vector<std::string> answerHas;
  std::vector<std::string> summaryHas;
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const FigureCase& c, std::ostream* out) {
  *out << c.name;
}

class Judgement : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Judgement, FollowsTheInterval) {
  const FigureCase& c = GetParam();
  StationReport r;
  Figures& f = r.figures;
  f.lines = 100000;
  f.first = 1673424000000;
  f.last = *f.first + static_cast<Millis>(c.hours * 3600000);
  f.hours = c.hours;
  f.rate = Estimate{c.rate, Interval{c.low, c.high}};
  f.latitudeDeg = 48;
  f.expectedDegPerHour = 15.0411 * std::sin(48 * M_PI / 180);
  f.deviationPercent = (std::fabs(c.rate) - *f.expectedDegPerHour) / *f.expectedDegPerHour * 100;
  f.halfPeriodHours = 180 / std::fabs(c.rate);
  const std::string summary = SummaryOf(r);
  for (const std::string& text : c.answerHas) {
    EXPECT_NE(FirstLine(summary).find(text), std::string::npos) << text << " in\n" << summary;
  }
  for (const std::string& text : c.summaryHas) {
    EXPECT_NE(summary.find(text), std::string::npos) << text << " in\n" << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, Judgement,
    ::testing::Values(
        // 227 lines: "deviation -6.04 %" while 7.31 to 13.70 °/h held the expected 11.18.
        FigureCase{"WideInterval", 10.5029, 7.31, 13.70, 5.0,
                   {"within the uncertainty"},
                   {"deviation -6.04 % (95 %: -34.60 to 22.57 %), within the uncertainty"}},
        FigureCase{"Faster", 11.40, 11.35, 11.45, 48.0,
                   {"1.99 % faster than Foucault's law gives at 48.00 deg (95 %: 1.54 to 2.44 %)"},
                   {"deviation 1.99 % (95 %: 1.54 to 2.44 %)\n"}},
        FigureCase{"Backwards", -11.00, -11.05, -10.95, 48.0,
                   {"1.59 % slower than Foucault's law"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
