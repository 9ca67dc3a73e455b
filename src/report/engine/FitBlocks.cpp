#include "FitBlocks.h"

#include <algorithm>
#include <cmath>

namespace trevolo::report {

void FitBlocks::Take(Millis t, double angle, double amplitude, double shortAxis, double areaStep,
                     StretchStep step) {
  if (step != StretchStep::kOn) EndPiece();
  // A clock set back may bring a line before its block: it opens a block of its own, as it
  // opens a stretch of its own.
  if (!any_ || step == StretchStep::kAfterClockBack || t < blockStart_ ||
      t >= blockStart_ + kFitBlockMs) {
    EndPiece();
    EndBlock();
    any_ = true;
    blockStart_ = t - ((t % kFitBlockMs) + kFitBlockMs) % kFitBlockMs;
  }
  Piece& p = piece_;
  if (!p.open) {
    p = {.open = true, .start = t, .end = t, .u0 = angle, .fits = {}, .sMin = shortAxis,
         .sMax = shortAxis, .aMin = amplitude, .aMax = amplitude};
    const double pNow = amplitude * shortAxis;
    areaStep = AreaStep(pNow, pNow, 0);
  }
  p.end = t;
  p.fits.Add(static_cast<double>(t - p.start) / 1000.0, angle - p.u0, areaStep);
  p.sMin = std::min(p.sMin, shortAxis);
  p.sMax = std::max(p.sMax, shortAxis);
  p.aMin = std::min(p.aMin, amplitude);
  p.aMax = std::max(p.aMax, amplitude);
}

void FitBlocks::EndPiece() {
  if (!piece_.open) return;
  piece_.open = false;
  if (any_ && piece_.end - piece_.start > block_.bestMs) {
    block_.bestMs = piece_.end - piece_.start;
    block_.best = piece_;
  }
}

void FitBlocks::EndBlock() {
  if (!any_) return;
  EndPiece();
  if (const std::optional<FitPoint> point = PointOf(block_)) {
    points_.push_back(*point);
    roundingSum_ += point->roundingVariance;
    if (block_.best.sMax - block_.best.sMin <= 1.0) {
      levels_.insert(std::round(block_.best.sMin));
      levels_.insert(std::round(block_.best.sMax));
    }
  }
  block_ = {};
  any_ = false;
}

std::optional<FitPoint> FitBlocks::PointOf(const Block& b) const {
  if (b.bestMs < kLeastRateMs - 2 * lineSpacingMs_) return std::nullopt;
  const Piece& piece = b.best;
  const PieceFits& p = piece.fits;
  // The slopes of the two line fits (LineFit.h): the rate, and P weighted over the piece.
  const double stt = p.stt - p.st * p.st / p.n;
  if (p.n < 2 || !(stt > 0)) return std::nullopt;
  FitPoint point;
  point.rateDegPerHour = (p.stu - p.st * p.su / p.n) / stt * 3600;
  point.directionDeg = PlaneDirection(piece.u0 + p.su / p.n);
  point.pMm2 = (p.sta - p.st * p.sa / p.n) / stt;
  // Steady readings stay within one mm, so the middle of their range stands for their mean.
  const double a = (piece.aMin + piece.aMax) / 2, s = (piece.sMin + piece.sMax) / 2;
  // Readings within one mm are a step of the staircase (or two); more spread is noise.
  if (piece.sMax - piece.sMin <= 1.0) point.roundingVariance += a * a / 12.0;
  if (piece.aMax - piece.aMin <= 1.0) point.roundingVariance += s * s / 12.0;
  for (double v : {point.rateDegPerHour, point.pMm2, point.roundingVariance}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return point;
}

RoundingOfP FitBlocks::Rounding() const {
  const std::size_t count = points_.size();
  return {count > 0 ? roundingSum_ / static_cast<double>(count) : 0.0,
          static_cast<int>(levels_.size())};
}

}  // namespace trevolo::report
