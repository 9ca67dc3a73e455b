// The mean rate's 95 % interval against pendulums of a known truth, at every reading noise
// down to none: whole degrees are not a random error when the plane turns by a degree or
// two while a stretch's end is read, so the ends must be read in a way that rounding
// cannot lean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;
using testing::Truth;

struct NoiseCase {
  const char* name;
  const char* noise;  // degrees, as the log generator takes it
  int seeds;          // logs per start angle, each with its own noise
};

void PrintTo(const NoiseCase& c, std::ostream* out) {
  *out << c.name;
}

class RateInterval : public ::testing::TestWithParam<NoiseCase> {};

// Six-hour logs at 48° N, the plane starting at angles that put the rounding's steps at
// every phase against the stretch's ends.
TEST_P(RateInterval, HoldsTheTruthAtEveryNoise) {
  const NoiseCase& c = GetParam();
  const double startAngles[] = {40, 40.1, 40.25, 40.4, 40.5, 40.65, 40.8, 40.95, 123.3, 271.7};
  int cases = 0, held = 0;
  double worst = 0;
  for (const double angle : startAngles) {
    for (int seed = 1; seed <= c.seeds; ++seed) {
      TempDir dir;
      std::vector<std::string> logs;
      char options[160];
      std::snprintf(options, sizeof options,
                    "--hours 6 --rate 11.18 --noise %s --start-angle %.2f --seed %d", c.noise,
                    angle, seed);
      const Truth truth = testing::WritePendulum(dir, options, logs);
      const Figures f = AnalyseLogs(logs, {}).figures;
      ASSERT_TRUE(f.rate && f.rate->ci95) << options;
      const double off = (f.rate->value - truth.rate) / truth.rate * 100;
      worst = std::max(worst, std::fabs(off));
      ++cases;
      if (f.rate->ci95->low <= truth.rate && truth.rate <= f.rate->ci95->high) ++held;
      if (c.seeds == 1) {
        // Without noise nothing is random: every log is near the truth.
        EXPECT_LE(std::fabs(off), 0.1) << options << ": " << off << " %";
      }
    }
  }
  std::printf("[ noise %s ] interval held the truth in %d of %d, worst error %.4f %%\n", c.noise,
              held, cases, worst);
  EXPECT_GE(held * 10, cases * 9) << held << " of " << cases;
}

INSTANTIATE_TEST_SUITE_P(Noise, RateInterval,
                         ::testing::Values(NoiseCase{"None", "0", 1}, NoiseCase{"Small", "0.3", 5},
                                           NoiseCase{"OneDegree", "1", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
