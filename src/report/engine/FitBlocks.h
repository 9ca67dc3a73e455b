#pragma once
// The points the direction and ellipse fit is made of (EllipseFit.h): blocks of a fixed
// hour of true time, whatever --interval the CSV's rows have, so that the fitted slope and
// the corrected rate are the analysis's own and not a display choice. Each block keeps, like
// an interval row, the longest piece of one stretch inside it: its rate, direction and P,
// and how far the logged P may be from the true one by the whole-mm rounding of the axes.
//
// Why an hour: a block's rate comes from its own lines, and whole-degree angles leave it an
// error that falls as the block's length to the power 1.5, so that the fitted slope's error
// falls about as the length; but a block averages the ellipse over its length, and an
// ellipse that changes over two hours keeps 64 % of its swing in hourly means (a sine
// averaged over half its period), against 90 % in half hours and none over two hours.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ChunkedList.h"
#include "PieceRules.h"
#include "StationReport.h"
#include "Stretches.h"

namespace trevolo::report {

inline constexpr Millis kFitBlockMs = 60 * 60000;

struct FitPoint {
  double rateDegPerHour = 0;
  double directionDeg = 0;
  double pMm2 = 0;
  // The variance (mm⁴) the rounding of the axes to whole mm may leave in pMm2: A²/12 for a
  // short axis read steadily (its readings over the piece within one mm: a step of the
  // staircase, the mean of which is anywhere in the step), S²/12 for a steady amplitude;
  // 0 for a reading whose noise spreads it over more, whose rounding averages out.
  double roundingVariance = 0;
};

// What the rounding of steady readings may leave in P̄ over the whole record.
struct RoundingOfP {
  double variance = 0;  // the mean of the blocks' roundingVariance
  int levels = 0;       // distinct whole-mm short axes read steadily
};

// Only the block going on keeps its sums: a block ends as its point, so that ten years of
// blocks are ten years of points.
class FitBlocks {
 public:
  // A rate needs ten minutes of one stretch, less `lineSpacingMs` at either side. Set before
  // the first line is taken.
  void SetLineSpacing(Millis lineSpacingMs) { lineSpacingMs_ = lineSpacingMs; }
  // A data line at true time `t`, unwrapped `angle`, amplitude and short axis as logged, and
  // P's AreaStep (Stretches.h).
  void Take(Millis t, double angle, double amplitude, double shortAxis, double areaStep,
            StretchStep step);
  void EndPiece();
  // Ends the block going on (at the record's end).
  void EndBlock();

  RoundingOfP Rounding() const;
  // The blocks ended that have a rate: they leave this (at the record's end).
  ChunkedList<FitPoint> TakePoints() { return std::move(points_); }

 private:
  // The part of one stretch in the block going on, kept as the sums of its line fits
  // (PieceFits, as the interval rows keep theirs) and the ranges of its readings.
  struct Piece {
    bool open = false;
    Millis start = 0, end = 0;
    double u0 = 0;
    PieceFits fits;
    double sMin = 0, sMax = 0, aMin = 0, aMax = 0;
  };
  struct Block {
    Millis bestMs = -1;
    Piece best;
  };
  std::optional<FitPoint> PointOf(const Block& b) const;

  Millis lineSpacingMs_ = 0;
  ChunkedList<FitPoint> points_;
  // What Rounding() gives, summed over the points in their order.
  double roundingSum_ = 0;
  std::set<double> levels_;
  Block block_;  // the block going on
  Millis blockStart_ = 0;
  bool any_ = false;
  Piece piece_;
};

}  // namespace trevolo::report
