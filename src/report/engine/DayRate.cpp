/*
 * Keeps a sliding window of closed intervals and averages their rates. Take first drops the rows
 * outside the 24 hours that end with the new row, then adds it; Rate sums what is left and changes
 * nothing. LastDayRate replays a report's closed rows through the same two steps.
 */
#include "DayRate.h"

#include "EllipseFit.h"

#include <cmath>
#include <vector>

namespace trevolo::report {
namespace {

constexpr Millis kDayMs = 24LL * 3600 * 1000;

}  // namespace

void DayRate::Take(const IntervalRow& row, bool shareKnown) {
  // The day ends with the newest interval; after the clock went back, the intervals
  // written before it that lie later than this one are no part of it.
  const Millis from = row.end - kDayMs;
  // The whole window is searched: after a clock set back, the rows to drop sit at its back, not
  // its front.
  std::erase_if(day_, [&](const DayRow& r) { return r.start < from || r.start >= row.end; });
  if (row.rateDegPerHour && row.lines > 0) {
    day_.push_back({row.start, row.end, *row.rateDegPerHour,
                    shareKnown ? row.correctedRateDegPerHour : std::nullopt,
                    static_cast<double>(row.lines)});
  }
}

std::optional<DayFigure> DayRate::Rate() const {
  double weighted = 0, correctedWeighted = 0, weights = 0;
  bool corrected = true;
  Millis covered = 0;
  for (const DayRow& r : day_) {
    weighted += r.rate * r.weight;
    if (r.corrected) correctedWeighted += *r.corrected * r.weight;
    // One row without a corrected rate turns the whole day back to the measured one.
    corrected = corrected && r.corrected.has_value();
    weights += r.weight;
    covered += r.end - r.start;
  }
  // Twelve one-hour rows are just enough; eleven give no rate.
  if (weights <= 0 || static_cast<double>(covered) < kLeastDeviationHours * 3600 * 1000) {
    return std::nullopt;
  }
  const double rate = (corrected ? correctedWeighted : weighted) / weights;
  if (!std::isfinite(rate)) return std::nullopt;
  return DayFigure{rate, corrected};
}

IntervalRowRange ClosedRows(const StationReport& report) {
  const IntervalRowList& rows = report.rows;
  return {rows.begin(), rows.empty() ? rows.end() : rows.end() - 1};
}

std::optional<DayFigure> LastDayRate(const StationReport& report) {
  const bool shareKnown = ShareKnown(report.figures.ellipse);
  DayRate day;
  for (const IntervalRow& row : ClosedRows(report)) day.Take(row, shareKnown);
  return day.Rate();
}

double DeviationPercent(double rate, double expected) {
  // A rate of -11 against 10 gives +10 percent.
  return (std::fabs(rate) - expected) / expected * 100;
}

}  // namespace trevolo::report
