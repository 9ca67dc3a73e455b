#include "IntervalRows.h"

#include <cmath>
#include <utility>

#include "PieceRules.h"
#include "TrueTimes.h"

namespace trevolo::report {

void IntervalRows::SpreadSum::Add(double v, bool first) {
  sum += v;
  if (first || v < min) min = v;
  if (first || v > max) max = v;
}

void IntervalRows::AddToPiece(Millis t, double angle, double p) {
  if (!piece_.open) piece_ = {true, t, t, angle, {}, 0, 0, p, {}};
  const double sinceStart = static_cast<double>(t - piece_.start) / 1000.0;
  piece_.areaP += (piece_.lastP + p) / 2 * static_cast<double>(t - piece_.end) / 1000.0;
  piece_.lastP = p;
  piece_.sumP += p;
  piece_.end = t;
  piece_.fit.Add(sinceStart, angle - piece_.u0);
  piece_.fitP.Add(sinceStart, piece_.areaP);
}

bool IntervalRows::Take(Millis t, const LineValues& v, double angle, double p, StretchStep step) {
  closed_ = false;
  // A piece is of one stretch. The hour the clock went back into is a second one: its rows
  // are its own.
  if (step != StretchStep::kOn) EndPiece();
  if (step == StretchStep::kAfterClockBack) Enter(t);
  if (row_ < 0 || t < rowStart_ || t >= rowEnd_) Enter(t);
  AddToPiece(t, angle, p);

  Row& row = Current();
  const bool first = row.lines++ == 0;
  row.sumT += static_cast<double>(t - rowStart_);
  // Unrolled over the table at compile time, so that each take is inlined: a call through
  // the table per quantity would cost as much as the rest of the line.
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (row.spreads[K].Add(kQuantities[K].take(v, angle), first), ...);
  }
  (std::make_index_sequence<kQuantityCount>{});
  return closed_;
}

void IntervalRows::Enter(Millis t) {
  EndPiece();
  if (row_ >= 0) closed_ = true;
  // Aligned to the local clock: multiples of the interval since 1970-01-01 00:00, so any
  // interval that divides a day starts at midnight and at whole hours.
  const Span span = LocalInterval(zone_, t, intervalMs_);
  rowStart_ = span.from;
  rowEnd_ = span.to;
  Row& row = rows_.emplace_back();
  row.start = span.from;
  row.end = span.to;
  row_ = static_cast<std::ptrdiff_t>(rows_.size()) - 1;
}

void IntervalRows::EndPiece() {
  if (!piece_.open) return;
  piece_.open = false;
  const Millis length = piece_.end - piece_.start;
  if (row_ >= 0 && length > Current().bestMs) {
    Row& row = Current();
    row.bestMs = length;
    row.bestSlope = piece_.fit.Slope();
    row.bestMeanU = piece_.u0 + piece_.fit.su / piece_.fit.n;
    row.bestMeanP = piece_.fitP.Slope().value_or(piece_.sumP / piece_.fit.n);
  }
}

std::vector<IntervalRow> IntervalRows::Result(Millis lineSpacingMs) const {
  std::vector<IntervalRow> result;
  result.reserve(rows_.size());
  for (const Row& row : rows_) {
    IntervalRow& r = result.emplace_back();
    r.start = row.start;
    r.end = row.end;
    r.lines = row.lines;
    if (row.bestMs >= kLeastRateMs - 2 * lineSpacingMs && row.bestSlope) {
      r.rateDegPerHour = Finite(*row.bestSlope * 3600);
    }
    if (row.bestMs >= 0) r.directionDeg = PlaneDirection(row.bestMeanU);
    if (row.bestMs >= 0) r.pMm2 = Finite(row.bestMeanP);
    if (row.lines > 0) {
      r.meanAt = row.start + std::llround(row.sumT / static_cast<double>(row.lines));
    }
    for (std::size_t k = 0; k < kQuantityCount; ++k) r.spreads[k] = row.spreads[k].Of(row.lines);
  }
  return result;
}

}  // namespace trevolo::report
