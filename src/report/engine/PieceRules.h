#pragma once
// What the interval rows and the fit blocks both take of the longest piece of one stretch
// inside them: how long it must be to give a rate, and its direction.
#include <cmath>

#include "StationReport.h"

namespace trevolo::report {

// A rate needs ten minutes of one stretch, less the lines' spacing at either side (the first
// line of an interval may come up to a spacing after its start, the last up to a spacing
// before its end).
inline constexpr Millis kLeastRateMs = 600000;

// The plane's direction in [0, 180).
inline double PlaneDirection(double u) {
  double d = std::fmod(u, 180.0);
  if (d < 0) d += 180.0;
  return d >= 180.0 ? 0.0 : d;
}

}  // namespace trevolo::report
