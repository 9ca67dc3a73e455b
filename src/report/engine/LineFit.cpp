/*
 * Turns the sums a LineFit holds into a slope, a fitted value and that value's variance, all
 * worked about the mean of t, where the errors of level and slope are independent.
 */
#include "LineFit.h"

#include <algorithm>

namespace trevolo::report {

std::optional<double> LineFit::Slope() const {
  if (n < 2) return std::nullopt;
  const double sxx = stt - st * st / n;
  // Moments all at one t have no spread to divide by; the negated test turns away NaN too.
  if (!(sxx > 0)) return std::nullopt;
  return (stu - st * su / n) / sxx;
}

double LineFit::ValueAt(double t) const {
  if (n == 0) return 0;
  const auto slope = Slope();
  const double mean = su / n;
  return slope ? mean + *slope * (t - st / n) : mean;
}

double LineFit::VarianceAt(double t) const {
  if (n == 0) return kRoundingVariance;
  const double sxx = stt - st * st / n;
  double s2 = kRoundingVariance;
  if (n > 2 && sxx > 0) {
    const double sxy = stu - st * su / n;
    const double syy = suu - su * su / n;
    s2 = std::max(s2, (syy - sxy * sxy / sxx) / (n - 2));
  }
  const double dt = t - st / n;
  return sxx > 0 ? s2 * (1 / n + dt * dt / sxx) : s2 / n;
}

}  // namespace trevolo::report
