#pragma once
// A station report as the analysis would give it for a pendulum of known behaviour, for the
// page's tests and its benchmark: a plane turning at 11.18 °/h with a direction dependence,
// reading noise, a ten-hour pause, a clock set back, a healthy drive.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "StationReport.h"

namespace trevolo::testing {

struct SyntheticOptions {
  int64_t rows = 72;  // intervals
  int64_t intervalMinutes = 60;
  bool latitude = true;                  // --latitude 48 given
  double sign = 1;                       // -1: the plane turns the other way
  report::Millis start = 1772323200000;  // 2026-03-01 00:00:00 on the station's clock
};

inline report::StationReport SyntheticReport(const SyntheticOptions& o) {
  using report::Spread;
  report::StationReport r;
  r.station = "hall";
  r.logs = {"station-2026-03-01.log", "station-2026-03-02.log"};
  const report::Millis step = o.intervalMinutes * 60'000;
  const double r0 = 11.18 / std::sqrt(1 - 0.05 * 0.05);  // a mean rate of 11.18 over turns
  const int64_t pauseFrom = o.rows / 3;                  // ten hours without a line
  const int64_t pauseRows = std::max<int64_t>(1, 600 / o.intervalMinutes);
  uint32_t noise = 12345;
  auto wobble = [&noise] {  // deterministic, in [-1, 1)
    noise = noise * 1664525u + 1013904223u;
    return static_cast<double>(noise >> 8) / (1u << 23) - 1.0;
  };
  double angle = 30;
  for (int64_t i = 0; i < o.rows; ++i) {
    report::IntervalRow row;
    row.start = o.start + i * step;
    row.end = row.start + step;
    const double theta = std::fmod(std::fmod(angle, 180.0) + 180.0, 180.0);
    const double rate =
        o.sign * r0 * (1 + 0.05 * std::cos(2 * (theta - 30) * std::numbers::pi / 180));
    const double before = angle;
    angle += rate * static_cast<double>(step) / 3'600'000.0;
    if (i >= pauseFrom && i < pauseFrom + pauseRows) {  // the plane turns on unseen
      r.rows.push_back(row);
      continue;
    }
    row.lines = step / 2900;  // a swing every 2.9 s
    row.rateDegPerHour = rate + 0.05 * wobble();
    row.directionDeg = theta;
    row.SpreadOf(report::Quantity::kAngle) =
        Spread{(before + angle) / 2, std::min(before, angle) - 0.5, std::max(before, angle) + 0.5};
    const double ellipse = 1.5 * std::cos(2 * (theta - 75) * std::numbers::pi / 180);
    row.SpreadOf(report::Quantity::kEllipse) = Spread{ellipse, ellipse - 0.2, ellipse + 0.2};
    row.SpreadOf(report::Quantity::kACenter) = Spread{120 + 2 * wobble(), 110, 130};
    row.SpreadOf(report::Quantity::kARim1) = Spread{80 + 2 * wobble(), 72, 88};
    row.SpreadOf(report::Quantity::kARim2) = Spread{78 + 2 * wobble(), 70, 86};
    row.SpreadOf(report::Quantity::kTPassCenter) = Spread{1450, 1440, 1460};
    row.SpreadOf(report::Quantity::kDrivePulseWidth) = Spread{35 + 3 * wobble(), 30, 40};
    row.meanAt = row.start + step / 2;
    // An ellipse that opens on a period of its own, and the share it turns.
    row.pMm2 = 1200 * std::sin(static_cast<double>(i) * 0.7) + 300;
    row.airyDegPerHour = 0.0004 * *row.pMm2;
    row.correctedRateDegPerHour = *row.rateDegPerHour - *row.airyDegPerHour;
    row.rateLessDirection = *row.rateDegPerHour - rate + o.sign * r0 + *row.airyDegPerHour;
    r.rows.push_back(row);
  }
  report::Figures& f = r.figures;
  f.lines = 0;
  for (const auto& row : r.rows) f.lines += row.lines;
  f.unreadableStamps = 3;
  f.first = o.start;
  f.last = o.start + o.rows * step - 2900;
  f.gaps.push_back({o.start + pauseFrom * step - 2900, o.start + (pauseFrom + pauseRows) * step});
  f.hours = static_cast<double>(o.rows - pauseRows) * static_cast<double>(o.intervalMinutes) / 60;
  f.timeBack.push_back({o.start + (2 * o.rows / 3) * step + step / 2, 3600});
  f.intervals = o.rows;
  f.rate = report::Estimate{o.sign * 11.18, report::Interval{o.sign * 11.18 - 0.02, o.sign * 11.18 + 0.02}};
  if (o.latitude) {
    f.latitudeDeg = 48;
    f.expectedDegPerHour = 15.0411 * std::sin(48 * std::numbers::pi / 180);
    f.deviationPercent = (11.18 - *f.expectedDegPerHour) / *f.expectedDegPerHour * 100;
  }
  f.halfPeriodHours = 180 / 11.18;
  f.azimuth = report::Azimuth{o.sign * r0, 0.05, 30, {0.01, 20}};
  f.ellipse.slope = report::Estimate{0.0004, report::Interval{0.00037, 0.00043}};
  f.ellipse.lineAt = o.sign * r0;
  f.ellipse.used = report::SlopeUsed::kFitted;
  if (o.latitude) {  // the station's length is known where its latitude is
    f.ellipse.used = report::SlopeUsed::kAiry;
    f.ellipse.theorySlope = 0.00038;
    f.ellipse.theoryLineAt = o.sign * r0 + 300 * (0.0004 - 0.00038);
    f.ellipse.slopeRatio = 0.0004 / 0.00038;
    f.ellipse.slopeRatioCi95 = report::Interval{0.00037 / 0.00038, 0.00043 / 0.00038};
  }
  f.ellipse.meanAiryDegPerHour = 0.12;
  f.ellipse.correctedRate =
      report::Estimate{o.sign * 11.18 - 0.12, report::Interval{o.sign * 11.18 - 0.15, o.sign * 11.18 - 0.09}};
  if (o.latitude) {
    const double expected = *f.expectedDegPerHour;
    const auto off = [&](double rate) { return (rate - expected) / expected * 100; };
    f.ellipse.correctedDeviationPercent = off(11.18 - 0.12);
    f.ellipse.correctedDeviationCi95 = report::Interval{off(11.18 - 0.15), off(11.18 - 0.09)};
  }
  return r;
}

}  // namespace trevolo::testing
