#include "FitBlocks.h"

#include <algorithm>
#include <cmath>

namespace trevolo::report {

void FitBlocks::Take(Millis t, double angle, double amplitude, double shortAxis,
                     StretchStep step) {
  if (step != StretchStep::kOn) EndPiece();
  // A clock set back may bring a line before its block: it opens a block of its own, as it
  // opens a stretch of its own.
  if (!any_ || step == StretchStep::kAfterClockBack || t < blockStart_ ||
      t >= blockStart_ + kFitBlockMs) {
    EndPiece();
    any_ = true;
    blockStart_ = t - ((t % kFitBlockMs) + kFitBlockMs) % kFitBlockMs;
    blocks_.emplace_back();
  }
  Piece& p = piece_;
  if (!p.rate.open) p = {{}, shortAxis, shortAxis, amplitude, amplitude, 0, 0};
  p.rate.Add(t, angle, amplitude * shortAxis);
  p.sMin = std::min(p.sMin, shortAxis);
  p.sMax = std::max(p.sMax, shortAxis);
  p.aMin = std::min(p.aMin, amplitude);
  p.aMax = std::max(p.aMax, amplitude);
  p.sumA += amplitude;
  p.sumS += shortAxis;
}

void FitBlocks::EndPiece() {
  if (!piece_.rate.open) return;
  piece_.rate.open = false;
  if (!blocks_.empty() && piece_.rate.Length() > blocks_.back().bestMs) {
    blocks_.back().bestMs = piece_.rate.Length();
    blocks_.back().best = piece_;
  }
}

std::optional<FitPoint> FitBlocks::PointOf(const Block& b, Millis lineSpacingMs) const {
  if (b.bestMs < kLeastRateMs - 2 * lineSpacingMs) return std::nullopt;
  const Piece& p = b.best;
  const std::optional<double> slope = p.rate.fit.Slope();
  if (!slope) return std::nullopt;
  FitPoint point;
  point.rateDegPerHour = *slope * 3600;
  point.directionDeg = PlaneDirection(p.rate.MeanAngle());
  point.pMm2 = p.rate.MeanP();
  const double n = p.rate.fit.n;
  const double a = p.sumA / n, s = p.sumS / n;
  // Readings within one mm are a step of the staircase (or two); more spread is noise.
  if (p.sMax - p.sMin <= 1.0) point.roundingVariance += a * a / 12.0;
  if (p.aMax - p.aMin <= 1.0) point.roundingVariance += s * s / 12.0;
  for (double v : {point.rateDegPerHour, point.pMm2, point.roundingVariance}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return point;
}

std::vector<FitPoint> FitBlocks::Points(Millis lineSpacingMs) const {
  std::vector<FitPoint> points;
  points.reserve(blocks_.size());
  for (const Block& b : blocks_) {
    if (auto point = PointOf(b, lineSpacingMs)) points.push_back(*point);
  }
  return points;
}

RoundingOfP FitBlocks::Rounding(Millis lineSpacingMs) const {
  std::set<double> levels;
  double sum = 0;
  int count = 0;
  for (const Block& b : blocks_) {
    const auto point = PointOf(b, lineSpacingMs);
    if (!point) continue;
    sum += point->roundingVariance;
    ++count;
    if (b.best.sMax - b.best.sMin <= 1.0) {
      levels.insert(std::round(b.best.sMin));
      levels.insert(std::round(b.best.sMax));
    }
  }
  return {count > 0 ? sum / count : 0.0, static_cast<int>(levels.size())};
}

}  // namespace trevolo::report
