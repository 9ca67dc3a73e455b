// The angle's unwrapping rounds with RoundHalfAway instead of std::round; every output byte
// depends on the two being the same to the bit, the sign of a zero included, on the values
// where a hand-made rounding goes wrong: halves, the doubles next to them, the edge of
// 2^52 where a double stops having a fraction, infinities and NaN, and a sweep of random
// doubles over the magnitudes the unwrapping meets and beyond.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "RoundHalfAway.h"

namespace trevolo::report {
namespace {

void ExpectSameBits(double x) {
  const double want = std::round(x), got = RoundHalfAway(x);
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << x;
  } else {
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
        << std::hexfloat << x << ": " << got << " against " << want;
  }
}

TEST(RoundHalfAway, EqualsTheLibrarysRoundOnItsHardCases) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> cases = {0.0,      -0.0,     0.5,         -0.5,  1.5,    -1.5,  2.5,
                               -2.5,     0.25,     -0.25,       0.75,  -0.75,  1e-300, -1e-300,
                               0x1p52,   -0x1p52,  0x1p52 + 1,  0x1p53, 0x1p63, -0x1p63, 1e300,
                               -1e300,   inf,      -inf,        std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::denorm_min()};
  // The doubles on either side of every half and whole number up to a few turns, and of 2^52.
  for (double base = -8; base <= 8; base += 0.5) cases.push_back(base);
  for (double base : std::vector<double>(cases)) {
    if (!std::isfinite(base)) continue;
    cases.push_back(std::nextafter(base, inf));
    cases.push_back(std::nextafter(base, -inf));
  }
  for (double x : cases) ExpectSameBits(x);
}

TEST(RoundHalfAway, EqualsTheLibrarysRoundOnRandomDoubles) {
  std::mt19937_64 random(2212);
  std::uniform_real_distribution<double> turns(-4, 4);
  std::uniform_int_distribution<int> exponent(-60, 70);
  for (int k = 0; k < 200000; ++k) {
    ExpectSameBits(turns(random));
    ExpectSameBits(std::ldexp(turns(random), exponent(random)));
    ExpectSameBits(std::bit_cast<double>(random()));  // any bits at all
  }
}

}  // namespace
}  // namespace trevolo::report
