// The ellipse's own precession against pendulums of a known truth: the fitted slope within
// 10 % of the k written, the corrected rate within 0.3 % of the true rate without the
// ellipse, the fourfold term (a within 0.02, phase within 10°); an ellipse that cannot be
// told apart from the direction is not fitted, and the theory stands in with --length.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "EllipseFit.h"
#include "ReportJson.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;
using testing::Truth;

// Airy's slope at 10 m, °/h per mm² of amplitude × whole short axis.
const double kTen = TheorySlope(10);

struct EllipseCase {
  const char* name;
  std::string options;
  std::optional<double> length;
  bool fitted;  // k is fitted (else the theory's, with a length, or none)
  std::optional<double> a, theta0;
  std::optional<double> a4, theta4;
};

void PrintTo(const EllipseCase& c, std::ostream* out) {
  *out << c.name << ": " << c.options;
}

double Apart(double x, double y, double period) {
  const double d = std::fmod(std::fabs(x - y), period);
  return std::min(d, period - d);
}

class EllipseAgainstTruth : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseAgainstTruth, TakesOutWhatTheEllipseTurned) {
  const EllipseCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> logs;
  const Truth truth = testing::WritePendulum(dir, c.options, logs);
  ReportSettings settings;
  settings.latitude = 48.0;
  settings.lengthMetres = c.length;
  const StationReport report = AnalyseLogs(logs, settings);
  const Figures& f = report.figures;
  const Ellipse& e = f.ellipse;
  ASSERT_TRUE(f.rate.has_value());
  std::printf("[ %s ] raw rate %.5f is %+.3f %% off the corrected truth %.5f\n", c.name,
              f.rate->value, (f.rate->value / truth.correctedRate - 1) * 100,
              truth.correctedRate);

  EXPECT_EQ(e.slope.has_value(), c.fitted);
  if (c.fitted && e.slope) {
    std::printf("[ %s ] slope %.4g (95 %%: %.4g to %.4g), written %.4g: %+.2f %%\n", c.name,
                e.slope->value, e.slope->ci95.value().low, e.slope->ci95.value().high, truth.k,
                (e.slope->value / truth.k - 1) * 100);
    EXPECT_NEAR(e.slope->value, truth.k, 0.1 * std::fabs(truth.k));
    EXPECT_LT(e.slope->ci95.value().low, e.slope->value);
    EXPECT_GT(e.slope->ci95.value().high, e.slope->value);
  }
  const bool anyK = c.fitted || c.length;
  EXPECT_EQ(e.correctedRate.has_value(), anyK);
  EXPECT_EQ(e.meanAiryDegPerHour.has_value(), anyK);
  EXPECT_EQ(e.theorySlope.has_value(), c.length.has_value());
  EXPECT_EQ(e.slopeRatio.has_value(), c.fitted && c.length);
  if (c.length && e.theorySlope) {
    EXPECT_DOUBLE_EQ(*e.theorySlope, TheorySlope(*c.length));
  }
  if (e.correctedRate) {
    const double off = (e.correctedRate->value / truth.correctedRate - 1) * 100;
    std::printf("[ %s ] corrected %.5f (95 %%: %.5f to %.5f), truth %.5f: %+.4f %%\n", c.name,
                e.correctedRate->value, e.correctedRate->ci95.value().low, e.correctedRate->ci95.value().high,
                truth.correctedRate, off);
    EXPECT_LE(std::fabs(off), 0.3);
    EXPECT_LE(e.correctedRate->ci95.value().low, truth.correctedRate);
    EXPECT_GE(e.correctedRate->ci95.value().high, truth.correctedRate);
    ASSERT_TRUE(e.correctedDeviationPercent.has_value());
  } else {
    EXPECT_FALSE(e.correctedDeviationPercent.has_value());
  }
  if (c.a) {
    ASSERT_TRUE(f.azimuth.has_value());
    std::printf("[ %s ] a %.4f (written %.4f), theta0 %.2f (written %.2f)\n", c.name,
                f.azimuth->relativeAmplitude, *c.a, f.azimuth->phaseDeg, *c.theta0);
    EXPECT_NEAR(f.azimuth->relativeAmplitude, *c.a, 0.02);
    EXPECT_LE(Apart(f.azimuth->phaseDeg, *c.theta0, 180), 10.0);
  }
  if (c.a4) {
    ASSERT_TRUE(f.azimuth.has_value());
    const Fourfold& four = f.azimuth->fourfold;
    std::printf("[ %s ] fourfold %.4f (written %.4f), phase %.2f (written %.2f)\n", c.name,
                four.relativeAmplitude, *c.a4, four.phaseDeg, *c.theta4);
    EXPECT_NEAR(four.relativeAmplitude, *c.a4, 0.02);
    EXPECT_LE(Apart(four.phaseDeg, *c.theta4, 90), 10.0);
    EXPECT_GE(four.phaseDeg, 0.0);
    EXPECT_LT(four.phaseDeg, 90.0);
  }
  std::ostringstream json;
  WriteReportJson(json, report);
  EXPECT_EQ(json.str().find("nan"), std::string::npos) << json.str();
}

std::string Airy(double k) {
  return " --airy " + std::to_string(k);
}

INSTANTIATE_TEST_SUITE_P(
    Pendulums, EllipseAgainstTruth,
    ::testing::Values(
        // A 10 m pendulum whose ellipse opens and closes on periods of its own, the short axis
        // passing through zero; the ellipse turns it by a few percent.
        EllipseCase{"Independent",
                    "--hours 96 --rate 11.18 --a 0.05 --theta0 40 --noise 1 --seed 21" +
                        Airy(kTen) + " --amplitude 100:20:5.3 --short-axis 4:10:3.1",
                    10.0, true, 0.05, 40.0, std::nullopt, std::nullopt},
        // The same without the length: the slope is still fitted.
        EllipseCase{"IndependentWithoutLength",
                    "--hours 72 --rate -11.18 --noise 1 --seed 22" + Airy(2 * kTen) +
                        " --amplitude 90:25:7.7 --short-axis -3:9:2.3",
                    std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // A fourfold wobble beside the twofold term and the ellipse.
        EllipseCase{"Fourfold",
                    "--hours 96 --rate 11.18 --a 0.06 --theta0 120 --a4 0.05 --theta4 25 "
                    "--noise 1 --seed 23" +
                        Airy(kTen) + " --amplitude 100:20:5.3 --short-axis 4:10:3.1",
                    10.0, true, 0.06, 120.0, 0.05, 25.0},
        // An ellipse that never changes: nothing to fit, the theory's slope takes it out.
        EllipseCase{"ConstantWithLength",
                    "--hours 72 --rate 11.18 --noise 1 --seed 24" + Airy(kTen) +
                        " --amplitude 100:0:1 --short-axis 8:0:1",
                    10.0, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // ... and without the length nothing can be said of it.
        EllipseCase{"ConstantWithoutLength",
                    "--hours 72 --rate 11.18 --noise 1 --seed 24" + Airy(kTen) +
                        " --amplitude 100:0:1 --short-axis 8:0:1",
                    std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // An ellipse that opens at the same directions every turn: no k, and the direction
        // fit as good as for a pendulum without it.
        EllipseCase{"TiedToTheDirection",
                    "--hours 96 --rate 11.18 --a 0.08 --theta0 100 --noise 1 --seed 25 "
                    "--tied-axis 8:30",
                    std::nullopt, false, 0.08, 100.0, std::nullopt, std::nullopt},
        // ... also where that ellipse turns the plane: its share goes to the direction terms.
        EllipseCase{"TiedAndTurning",
                    "--hours 96 --rate 11.18 --noise 1 --seed 26 --tied-axis 8:30" + Airy(kTen),
                    std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
