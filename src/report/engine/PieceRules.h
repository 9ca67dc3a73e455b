#pragma once
// What the interval rows and the fit blocks both take of the longest piece of one stretch
// inside them: how long it must be to give a rate, and its direction.
#include <cmath>

#include "LineFit.h"
#include "StationReport.h"

namespace trevolo::report {

// A rate needs ten minutes of one stretch, less the lines' spacing at either side (the first
// line of an interval may come up to a spacing after its start, the last up to a spacing
// before its end).
inline constexpr Millis kLeastRateMs = 600000;

// A piece's two line fits (LineFit.h) as their sums on one time axis, `dt` seconds from the
// piece's first line: the angle's, `du` from that line's, and that of P (amplitude × short
// axis) integrated over the piece, a line's AreaStep (Stretches.h) at a time. The slope of
// the latter is P weighted over the piece as the rate weighs the moments of it, which a
// plain mean is not where the ellipse changes within the piece. Only the sums the slopes and
// the mean angle need: this runs on every line, for the rows and the blocks alike.
struct PieceFits {
  double n = 0, st = 0, stt = 0, su = 0, stu = 0, sa = 0, sta = 0;
  double areaP = 0;
  void Add(double dt, double du, double areaStep) {
    areaP += areaStep;
    n += 1;
    st += dt;
    stt += dt * dt;
    su += du;
    stu += dt * du;
    sa += areaP;
    sta += dt * areaP;
  }
  LineFit Angle() const { return {n, st, su, stt, stu, 0}; }
  LineFit AreaP() const { return {n, st, sa, stt, sta, 0}; }
};

// The plane's direction in [0, 180).
inline double PlaneDirection(double u) {
  double d = std::fmod(u, 180.0);
  if (d < 0) d += 180.0;
  return d >= 180.0 ? 0.0 : d;
}

}  // namespace trevolo::report
