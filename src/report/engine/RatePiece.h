#pragma once
// The part of one stretch inside an interval or a fit block: its angle fitted by a line (the
// rate) and P (amplitude × short axis) integrated over it and fitted as the angle is, so that
// P is weighted over the piece as the rate weighs its moments, which a plain mean is not
// where the ellipse changes within the piece.
#include <cmath>
#include <optional>

#include "LineFit.h"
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

struct RatePiece {
  bool open = false;
  Millis start = 0, end = 0;
  double u0 = 0;
  LineFit fit;
  double sumP = 0, areaP = 0, lastP = 0;
  LineFit fitP;

  // A line at `t` of the unwrapped `angle` and P `p`; the first opens the piece.
  void Add(Millis t, double angle, double p) {
    if (!open) *this = {true, t, t, angle, {}, 0, 0, p, {}};
    const double sinceStart = static_cast<double>(t - start) / 1000.0;
    areaP += (lastP + p) / 2 * static_cast<double>(t - end) / 1000.0;
    lastP = p;
    sumP += p;
    end = t;
    fit.Add(sinceStart, angle - u0);
    fitP.Add(sinceStart, areaP);
  }
  Millis Length() const { return end - start; }
  double MeanAngle() const { return u0 + fit.su / fit.n; }
  double MeanP() const { return fitP.Slope().value_or(sumP / fit.n); }
};

}  // namespace trevolo::report
