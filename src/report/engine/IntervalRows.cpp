#include "IntervalRows.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "PieceRules.h"
#include "TrueTimes.h"

namespace trevolo::report {

// What the whole-byte quantities take from a line (Quantities.h).
static_assert(std::is_same_v<decltype(LineValues::APeakCenter), uint8_t> &&
              std::is_same_v<decltype(LineValues::APeakRim_1), uint8_t> &&
              std::is_same_v<decltype(LineValues::APeakRim_2), uint8_t> &&
              std::is_same_v<decltype(LineValues::DrivePulseWidth), uint8_t>);

void IntervalRows::AddToPiece(Millis t, double angle, double p, double areaStep) {
  Piece& q = piece_;
  if (!q.open) {
    q = {.open = true, .start = t, .end = t, .u0 = angle, .fits = {}};
    areaStep = AreaStep(p, p, 0);
  }
  q.sumP += p;
  q.end = t;
  q.fits.Add(static_cast<double>(t - q.start) / 1000.0, angle - q.u0, areaStep);
}

bool IntervalRows::Take(Millis t, const LineValues& v, double angle, double p, double areaStep,
                        StretchStep step) {
  closed_ = false;
  // A piece is of one stretch. The hour the clock went back into is a second one: its rows
  // are its own.
  if (step != StretchStep::kOn) EndPiece();
  if (step == StretchStep::kAfterClockBack) Enter(t);
  if (!open_ || t < rowStart_ || t >= rowEnd_) Enter(t);
  AddToPiece(t, angle, p, areaStep);

  Row& row = row_;
  const bool first = row.lines++ == 0;
  row.sumT += static_cast<double>(t - rowStart_);
  // Unrolled over the table at compile time, so that each take is inlined: a call through
  // the table per quantity would cost as much as the rest of the line. The row's first line
  // sets the extremes, the others move them: one test a line, not two a quantity.
  const auto add = [&]<bool kFirst, std::size_t K>() {
    constexpr std::size_t slot = ExtremesSlot(K);
    if constexpr (kQuantities[K].wholeByte) {
      const auto b = static_cast<uint8_t>(kQuantities[K].take(v, angle));
      ByteSum& s = row.bytes[slot];
      s.sum += b;
      if (kFirst || b < s.min) s.min = b;
      if (kFirst || b > s.max) s.max = b;
    } else {
      const double w = kQuantities[K].take(v, angle);
      SpreadSum& s = row.wide[slot];
      s.sum += w;
      if (kFirst || w < s.min) s.min = w;
      if (kFirst || w > s.max) s.max = w;
    }
  };
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    if (first) {
      (add.template operator()<true, K>(), ...);
    } else {
      (add.template operator()<false, K>(), ...);
    }
  }
  (std::make_index_sequence<kQuantityCount>{});
  return closed_;
}

void IntervalRows::Enter(Millis t) {
  EndPiece();
  if (open_) {
    CloseRow();
    closed_ = true;
  }
  // Aligned to the local clock: multiples of the interval since 1970-01-01 00:00, so any
  // interval that divides a day starts at midnight and at whole hours.
  const Span span = LocalInterval(zone_, t, intervalMs_);
  rowStart_ = span.from;
  rowEnd_ = span.to;
  row_ = {};
  open_ = true;
}

void IntervalRows::EndPiece() {
  if (!piece_.open) return;
  piece_.open = false;
  const Millis length = piece_.end - piece_.start;
  if (open_ && length > row_.bestMs) {
    row_.bestMs = length;
    const PieceFits& f = piece_.fits;
    row_.bestSlope = f.Angle().Slope();
    row_.bestMeanU = piece_.u0 + f.su / f.n;
    row_.bestMeanP = f.AreaP().Slope().value_or(piece_.sumP / f.n);
  }
}

void IntervalRows::CloseRow() {
  const Row& row = row_;
  ClosedRow& r = done_.emplace_back();
  r.start = rowStart_;
  r.end = rowEnd_;
  r.lines = row.lines;
  if (row.bestMs >= kLeastRateMs - 2 * lineSpacingMs_ && row.bestSlope) {
    r.rate = Finite(*row.bestSlope * 3600);
  }
  if (row.bestMs >= 0) r.direction = PlaneDirection(row.bestMeanU);
  if (row.bestMs >= 0) r.pMm2 = Finite(row.bestMeanP);
  if (row.lines > 0) {
    r.meanAt = rowStart_ + std::llround(row.sumT / static_cast<double>(row.lines));
  }
  const double lines = static_cast<double>(row.lines);
  for (std::size_t k = 0; k < kQuantityCount; ++k) {
    const std::size_t slot = ExtremesSlot(k);
    if (kQuantities[k].wholeByte) {
      const ByteSum& s = row.bytes[slot];
      r.means[k] = static_cast<double>(s.sum) / lines;
      r.byteExtremes[slot] = {s.min, s.max};
    } else {
      const SpreadSum& s = row.wide[slot];
      r.means[k] = s.sum / lines;
      r.wideExtremes[slot] = {s.min, s.max};
    }
  }
}

IntervalRowList IntervalRows::Expand(ClosedRows closed) {
  IntervalRowList rows;
  closed.Drain([&](const ClosedRow& c) {
    IntervalRow& r = rows.emplace_back();
    r.start = c.start;
    r.end = c.end;
    r.lines = c.lines;
    r.meanAt = c.meanAt;
    r.rateDegPerHour = c.rate;
    r.directionDeg = c.direction;
    r.pMm2 = c.pMm2;
    for (std::size_t k = 0; k < kQuantityCount; ++k) {
      const std::size_t slot = ExtremesSlot(k);
      if (kQuantities[k].wholeByte) {
        r.spreads[k] = Spread{c.means[k], double(c.byteExtremes[slot][0]),
                              double(c.byteExtremes[slot][1])};
      } else {
        r.spreads[k] = Spread{c.means[k], c.wideExtremes[slot][0], c.wideExtremes[slot][1]};
      }
    }
  });
  return rows;
}

IntervalRows::ClosedRows IntervalRows::Result() const {
  IntervalRows done = *this;
  return done.TakeResult();
}

IntervalRows::ClosedRows IntervalRows::TakeResult() {
  EndPiece();
  if (open_) CloseRow();
  open_ = false;
  return std::move(done_);
}

}  // namespace trevolo::report
