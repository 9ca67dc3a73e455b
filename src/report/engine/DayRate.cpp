#include "DayRate.h"

#include <cmath>
#include <vector>

namespace trevolo::report {
namespace {

constexpr Millis kDayMs = 24LL * 3600 * 1000;

}  // namespace

void DayRate::Take(const IntervalRow& row) {
  // The day ends with the newest interval; after the clock went back, the intervals
  // written before it that lie later than this one are no part of it.
  const Millis from = row.end - kDayMs;
  std::erase_if(day_, [&](const DayRow& r) { return r.start < from || r.start >= row.end; });
  if (row.rateDegPerHour && row.lines > 0) {
    day_.push_back({row.start, row.end, *row.rateDegPerHour, static_cast<double>(row.lines)});
  }
}

std::optional<double> DayRate::Rate() const {
  double weighted = 0, weights = 0;
  Millis covered = 0;
  for (const DayRow& r : day_) {
    weighted += r.rate * r.weight;
    weights += r.weight;
    covered += r.end - r.start;
  }
  if (weights <= 0 || static_cast<double>(covered) < kLeastDeviationHours * 3600 * 1000) {
    return std::nullopt;
  }
  const double rate = weighted / weights;
  return std::isfinite(rate) ? std::optional<double>(rate) : std::nullopt;
}

IntervalRowRange ClosedRows(const StationReport& report) {
  const IntervalRowList& rows = report.rows;
  return {rows.begin(), rows.empty() ? rows.end() : rows.end() - 1};
}

std::optional<double> LastDayRate(const IntervalRowRange& closed) {
  DayRate day;
  for (const IntervalRow& row : closed) day.Take(row);
  return day.Rate();
}

double DeviationPercent(double rate, double expected) {
  return (std::fabs(rate) - expected) / expected * 100;
}

}  // namespace trevolo::report
