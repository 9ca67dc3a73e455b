// --metrics from the outside: the figures of a log of known truth, the same bytes from the
// same logs, and the file agreeing with the JSON of the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "IsoText.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using Words = std::vector<std::string>;

// The station the runs name.
constexpr char kStation[] = "crypt";

// The value of the sample `name` of the station (a line "name{station="crypt"} value"), or
// nothing.
std::optional<double> Metric(const std::string& text, const std::string& name) {
  const std::string sample = "\n" + name + "{station=\"" + kStation + "\"} ";
  const std::size_t at = text.find(sample);
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(text.c_str() + at + sample.size(), nullptr);
}

// The text after `"key": ` up to the next comma or newline.
std::string JsonText(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size() + 4;
  return json.substr(from, json.find_first_of(",\n}", from) - from);
}

class MetricsOfATruth : public ::testing::Test {
 protected:
  void SetUp() override {
    truth = testing::WritePendulum(
        dir,
        "--hours 30 --rate 11.18 --a 0.05 --theta0 30 --noise 1 --pause 10:2 --back 20:600 "
        "--airy 0.000383 --amplitude 100:20:5.3 --short-axis 4:10:3.1 --per-day " +
            dir.path(),
        logs);
  }
  CommandRun Report(const Words& options) {
    Words args = options;
    args.insert(args.end(), {"--station", kStation});
    args.insert(args.end(), logs.begin(), logs.end());
    return testing::RunCommand(REPORT_COMMAND, args, dir);
  }
  TempDir dir;
  Words logs;
  testing::Truth truth;
};

TEST_F(MetricsOfATruth, HoldTheTruthAndAgreeWithTheJson) {
  const CommandRun run =
      Report({"--latitude", "48", "--length", "10", "--metrics", "m.prom", "--json", "r.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string metrics = "\n" + FileText(dir / "m.prom");
  const std::string json = FileText(dir / "r.json");

  EXPECT_EQ(Metric(metrics, "trevolo_data_lines_total"), truth.lines);
  EXPECT_EQ(Metric(metrics, "trevolo_pauses_total"), truth.gaps.size());
  EXPECT_EQ(Metric(metrics, "trevolo_clock_jumps_back_total"), truth.backs.size());
  const std::optional<double> rate = Metric(metrics, "trevolo_rate_degrees_per_hour");
  ASSERT_TRUE(rate) << metrics;
  EXPECT_NEAR(*rate, truth.rate, 0.0025 * truth.rate);
  const std::optional<double> corrected =
      Metric(metrics, "trevolo_corrected_rate_degrees_per_hour");
  ASSERT_TRUE(corrected) << metrics;
  EXPECT_NEAR(*corrected, truth.correctedRate, 0.01 * truth.correctedRate);
  EXPECT_LT(Metric(metrics, "trevolo_rate_low95_degrees_per_hour").value_or(1e9), *rate);
  EXPECT_GT(Metric(metrics, "trevolo_rate_high95_degrees_per_hour").value_or(-1e9), *rate);

  // The same figures as the JSON's, to the last digit.
  EXPECT_EQ(*rate, std::strtod(JsonText(json, "value").c_str(), nullptr)) << json;
  EXPECT_EQ(Metric(metrics, "trevolo_expected_rate_degrees_per_hour"),
            std::strtod(JsonText(json, "expected_deg_per_hour").c_str(), nullptr));
  EXPECT_EQ(Metric(metrics, "trevolo_rate_deviation_ratio"),
            std::strtod(JsonText(json, "deviation_percent").c_str(), nullptr) * 0.01);
  const std::optional<double> lastLine = Metric(metrics, "trevolo_last_line_timestamp_seconds");
  ASSERT_TRUE(lastLine) << metrics;
  EXPECT_EQ("\"" + report::IsoText(std::llround(*lastLine * 1000)) + "\"", JsonText(json, "last"));

  // The last closed interval: whole hours, the one before the hour the last line is in.
  const std::optional<double> end = Metric(metrics, "trevolo_last_interval_end_timestamp_seconds");
  ASSERT_TRUE(end) << metrics;
  EXPECT_EQ(std::fmod(*end, 3600), 0);
  EXPECT_LE(*end, *lastLine);
  EXPECT_GT(*end + 3600, *lastLine);
  EXPECT_NEAR(Metric(metrics, "trevolo_last_interval_rate_degrees_per_hour").value_or(0),
              truth.rate, 0.1 * truth.rate);
  const double direction = Metric(metrics, "trevolo_last_interval_direction_degrees").value_or(-1);
  EXPECT_GE(direction, 0);
  EXPECT_LT(direction, 180);
  // The amplitude written swings about 100 mm by 20.
  EXPECT_NEAR(Metric(metrics, "trevolo_last_interval_amplitude_metres").value_or(0), 0.1, 0.021);
  EXPECT_TRUE(Metric(metrics, "trevolo_last_interval_ellipse_short_axis_metres")) << metrics;
  EXPECT_TRUE(Metric(metrics, "trevolo_last_interval_ellipse_share_degrees_per_hour")) << metrics;
  EXPECT_TRUE(Metric(metrics, "trevolo_last_interval_drive_pulse_width_code")) << metrics;
  // The day's rate turns as the truth does without the ellipse's share, which is known: the
  // last 24 hours hold no fault.
  EXPECT_EQ(Metric(metrics, "trevolo_day_rate_corrected"), 1.0) << metrics;
  EXPECT_NEAR(Metric(metrics, "trevolo_day_rate_degrees_per_hour").value_or(0),
              truth.correctedRate, 0.01 * truth.correctedRate)
      << metrics;
}

TEST_F(MetricsOfATruth, TheSameLogsGiveTheSameBytes) {
  ASSERT_EQ(Report({"--latitude", "48", "--metrics", "first.prom"}).status, 0);
  // Another run, with other outputs beside it, later: nothing of the moment gets in.
  const CommandRun again =
      Report({"--latitude", "48", "--csv", "r.csv", "--metrics", "second.prom"});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string first = FileText(dir / "first.prom");
  EXPECT_NE(first.find("trevolo_rate_degrees_per_hour{"), std::string::npos) << first;
  EXPECT_EQ(FileText(dir / "second.prom"), first);
}

}  // namespace
}  // namespace trevolo
