#pragma once
// The pendulum mode's command line.
//
//   trevolo2212-loggen --hours H [--rate DEG_PER_H] [--a A] [--theta0 DEG]
//       [--start-angle DEG] [--noise DEG] [--period MS] [--pause AT_H:LENGTH_H]...
//       [--back AT_H:SECONDS]... [--half] [--start YYYY-MM-DDTHH:MM:SS] [--seed N]
//       [--drive-off AT_H:LENGTH_H]... [--per-day DIR] [--truth FILE]
//       [--a4 A4] [--theta4 DEG] [--airy K] [--amplitude MEAN:SWING:PERIOD_H]
//       [--short-axis MEAN:SWING:PERIOD_H] [--tied-axis SWING:PHASE_DEG] [--axis-noise MM]
//       [--timezone ZONE]
//
// --timezone: the station's clock keeps that zone's local time (summer time and all); --start
// is read in it. Without it the clock keeps UTC, whatever the environment's zone.
// --drive-off: the drive gives no pulses (drive pulse width 0) from AT_H for LENGTH_H
// hours, and the swing's amplitude at the centre sensor falls by a third.
// The last six make the plane turn also through a fourfold term and by its ellipse, k the
// degrees per hour per mm² of amplitude × whole short axis (EllipsePlane.h); amplitude and
// short axis are then written as they are, rounded to whole mm. --axis-noise: the short
// axis is read with a normal noise of that many mm (one sigma) before the rounding; without
// it (or 0) a steady axis is written as a staircase of whole mm.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EllipsePlane.h"
#include "StationZone.h"

namespace loggen {

struct PendulumOptions {
  double hours = 24;
  double rate = 11.18;  // r0, degrees per hour, signed as the written angle runs
  double a = 0;
  double theta0 = 0;
  double startAngle = 40;
  double noise = 0;
  long period = 1400;                               // ms between lines (plus a jitter of 0 to 6 ms)
  std::vector<std::pair<double, double>> pauses;    // at hour, length in hours
  std::vector<std::pair<double, double>> backs;     // at hour, seconds
  std::vector<std::pair<double, double>> driveOff;  // at hour, length in hours
  bool half = false;
  int64_t startMs = 1673424000000;  // 2023-01-11T08:00:00, as the examples
  std::optional<trevolo::StationZone> zone;
  unsigned seed = 1;
  std::string perDay;
  std::string truth;
  loggen::EllipseOptions ellipse;
};

// False for an option it does not know, a value it cannot read, an operand, a period that
// is not above 0, a direction dependence a not below 1 in size or a zone the system's
// tzdata does not hold (said on standard error). With a zone, `startMs` is a true time.
bool ParsePendulumOptions(int argc, char** argv, PendulumOptions& o);

}  // namespace loggen
