// The report against pendulums of a known truth: the mean rate within 0.25 % of the true
// angle turned over the time, the direction dependence (a within 0.02, θ0 within 10°),
// every pause and clock set back found as written.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;
using testing::Truth;

struct TruthCase {
  const char* name;
  std::string options;  // "{dir}" stands for the test's folder
  std::optional<double> latitude;
  std::optional<double> a;  // the direction dependence written, when checked
  double theta0 = 0;
};

void PrintTo(const TruthCase& c, std::ostream* out) {
  *out << c.name << ": " << c.options;
}

class AgainstTruth : public ::testing::TestWithParam<TruthCase> {};

double AngleApart180(double x, double y) {
  const double d = std::fmod(std::fabs(x - y), 180.0);
  return std::min(d, 180.0 - d);
}

TEST_P(AgainstTruth, FindsWhatWasWritten) {
  const TruthCase& c = GetParam();
  TempDir dir;
  std::string options = c.options;
  if (const auto at = options.find("{dir}"); at != std::string::npos) {
    options.replace(at, 5, dir.path());
  }
  std::vector<std::string> logs;
  const Truth truth = testing::WritePendulum(dir, options, logs);
  ASSERT_FALSE(logs.empty());
  ReportSettings settings;
  settings.latitude = c.latitude;
  const StationReport report = AnalyseLogs(logs, settings);
  const Figures& f = report.figures;

  EXPECT_EQ(f.lines, truth.lines);
  EXPECT_EQ(f.unreadableStamps, 0);
  EXPECT_NEAR(f.hours, truth.hours, 1e-6);
  ASSERT_TRUE(f.rate.has_value());
  const double off = (f.rate->value - truth.rate) / std::fabs(truth.rate) * 100;
  std::printf("[ %s ] rate %.5f, truth %.5f: %+.4f %%, ci95 [%.5f, %.5f]\n", c.name,
              f.rate->value, truth.rate, off, f.rate->ci95 ? f.rate->ci95->low : NAN,
              f.rate->ci95 ? f.rate->ci95->high : NAN);
  EXPECT_LE(std::fabs(off), 0.25);
  ASSERT_TRUE(f.rate->ci95);
  EXPECT_LT(f.rate->ci95->low, f.rate->value);
  EXPECT_GT(f.rate->ci95->high, f.rate->value);
  // A 95 % interval misses now and then; with these seeds it holds the truth every time.
  EXPECT_LE(f.rate->ci95->low, truth.rate);
  EXPECT_GE(f.rate->ci95->high, truth.rate);

  ASSERT_EQ(f.gaps.size(), truth.gaps.size());
  for (std::size_t k = 0; k < f.gaps.size(); ++k) {
    EXPECT_EQ(f.gaps[k].from, truth.gaps[k].first) << "pause " << k;
    EXPECT_EQ(f.gaps[k].to, truth.gaps[k].second) << "pause " << k;
  }
  ASSERT_EQ(f.timeBack.size(), truth.backs.size());
  for (std::size_t k = 0; k < f.timeBack.size(); ++k) {
    EXPECT_EQ(f.timeBack[k].at, truth.backs[k].first);
    EXPECT_NEAR(f.timeBack[k].seconds, truth.backs[k].second, 1e-9);
  }

  if (c.latitude) {
    const double expected = 15.0411 * std::fabs(std::sin(*c.latitude * M_PI / 180));
    ASSERT_TRUE(f.deviationPercent.has_value());
    const double trueDeviation = (std::fabs(truth.rate) - expected) / expected * 100;
    EXPECT_NEAR(*f.deviationPercent, trueDeviation, 0.25);
    EXPECT_NEAR(*f.expectedDegPerHour, expected, 1e-12);
  }
  if (c.a) {
    ASSERT_TRUE(f.azimuth.has_value());
    std::printf("[ %s ] a %.4f (written %.4f), theta0 %.2f (written %.2f)\n", c.name,
                f.azimuth->relativeAmplitude, *c.a, f.azimuth->phaseDeg, c.theta0);
    EXPECT_NEAR(f.azimuth->relativeAmplitude, *c.a, 0.02);
    if (*c.a >= 0.03) {  // below that the phase is hardly defined
      EXPECT_LE(AngleApart180(f.azimuth->phaseDeg, c.theta0), 10.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pendulums, AgainstTruth,
    ::testing::Values(
        // A week at 48° N, whole degrees with a reading noise of one degree.
        TruthCase{"Steady", "--hours 168 --rate 11.18 --noise 1 --seed 3", 48.0, 0.0},
        TruthCase{"Anisotropic", "--hours 96 --rate 11.18 --a 0.1 --theta0 30 --noise 1 --seed 4",
                  std::nullopt, 0.1, 30},
        // Pauses of an hour, a quarter of an hour and ten hours (about 110° unseen).
        TruthCase{"Pauses",
                  "--hours 84 --rate 11.18 --a 0.05 --theta0 150 --noise 1 --pause 5:1 "
                  "--pause 20:0.25 --pause 30:10 --seed 5",
                  48.0, 0.05, 150},
        // Turning the other way, written as 0-179.
        TruthCase{"OtherWayHalfCircle",
                  "--hours 72 --rate -11.18 --a 0.08 --theta0 100 --noise 0.7 --half --seed 6",
                  std::nullopt, 0.08, 100},
        // Sydney: the plane turns counterclockwise.
        TruthCase{"Southern", "--hours 72 --rate -8.3 --noise 1 --seed 7", -33.87, 0.0},
        // A file per day: the midnight between two logs is no pause.
        TruthCase{"FilePerDay",
                  "--hours 72 --start 2023-03-01T06:00:00 --per-day {dir} --rate 9 --a 0.1 "
                  "--theta0 45 --noise 1 --seed 8",
                  std::nullopt, 0.1, 45},
        // The clock set back by an hour (summer time ends) and, later, by five minutes.
        TruthCase{"ClockBack",
                  "--hours 48 --rate 11.18 --noise 1 --back 20:3600 --back 30:300 --seed 9",
                  std::nullopt, std::nullopt},
        // Whole degrees only, a slow plane with a strong direction dependence.
        TruthCase{"RoundingOnly", "--hours 60 --rate 4 --a 0.2 --theta0 60 --seed 10", std::nullopt,
                  0.2, 60}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
