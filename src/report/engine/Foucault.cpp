/*
 * Judges the record's mean rate against Foucault's law by its 95 % interval. Measured and expected
 * rates are compared by size, so the sense of turning plays no part. The checks on Figures pass
 * through HasInterval first: a missing or infinite end gives false or no interval.
 */
#include "Foucault.h"

#include <algorithm>
#include <cmath>

namespace trevolo::report {

namespace {

bool HasInterval(const Figures& f) {
  return f.rate && f.rate->ci95 && std::isfinite(f.rate->ci95->low) &&
         std::isfinite(f.rate->ci95->high);
}

}  // namespace

double FoucaultRate(double latitudeDeg) {
  constexpr double kSiderealDegPerHour = 15.0411;
  return kSiderealDegPerHour * std::fabs(std::sin(latitudeDeg * M_PI / 180.0));
}

bool RateHoldsZero(const Figures& f) {
  return HasInterval(f) && f.rate->ci95->low <= 0 && f.rate->ci95->high >= 0;
}

std::optional<Interval> DeviationInterval(const Figures& f) {
  if (!HasInterval(f) || !f.expectedDegPerHour) return std::nullopt;
  return DeviationIntervalOf(*f.rate->ci95, *f.expectedDegPerHour);
}

std::optional<Interval> DeviationIntervalOf(const Interval& rate, double expected) {
  const bool holdsZero = rate.low <= 0 && rate.high >= 0;
  // At the equator the expected rate is 0, and no percentage of it exists.
  if (holdsZero || !std::isfinite(expected) || !(expected > 0)) return std::nullopt;
  // Both ends have one sign here, so their sizes bound the size of the rate.
  const double x = (std::fabs(rate.low) - expected) / expected * 100;
  // For a negative rate the low end is the larger in size: -12 to -10 against 10 gives x = 20 and
  // y = 0, so the ends are put in order below.
  const double y = (std::fabs(rate.high) - expected) / expected * 100;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Interval{std::min(x, y), std::max(x, y)};
}

bool DeviationWithinUncertainty(const Figures& f) {
  const auto interval = DeviationInterval(f);
  return interval && interval->low <= 0 && interval->high >= 0;
}

}  // namespace trevolo::report
