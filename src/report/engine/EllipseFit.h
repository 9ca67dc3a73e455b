#pragma once
// The interval rates against the swing's direction and the ellipse together:
//
//   r = c0 + c1 cos 2θ + c2 sin 2θ + c3 cos 4θ + c4 sin 4θ + k·P
//
// θ the interval's direction, P its mean of amplitude × short axis (mm², signed as the
// short axis). The ellipse turns the plane by itself (Airy), and only where P varies
// independently of the direction can k be told apart from the direction terms.
#include <array>
#include <optional>
#include <vector>

#include "ChunkedList.h"
#include "FitBlocks.h"
#include "StationReport.h"

namespace trevolo::report {

// Below this share of P's variance left after fitting P to the direction terms, k is not
// fitted: its variance would then be more than ten times that of an unrelated P (the usual
// variance inflation limit), and what it took from the direction terms would be noise.
inline constexpr double kLeastIndependentShare = 0.1;

// The rank test of the fit. Its columns are scaled to unit length and decomposed by QR with
// column pivoting, which takes each column in turn the farthest from the span of those taken
// before; that distance is the pivot of R (the first is 1). The rows tell all the terms apart
// when every pivot is above this bound; otherwise the columns left lie within it of the span
// of those taken, and the fit is tried again with fewer terms. Terms that cannot be told
// apart (one direction only, or P a copy of the direction terms) fall out at the rounding of
// doubles, far below it; whether k, told apart, is worth fitting is the statistical test
// above. Squared, it is the bound the normal equations' pivots were once held to (1e-10 of
// their diagonal).
inline constexpr double kLeastIndependentColumn = 1e-5;

struct JointFit {
  bool direction = false;     // c1..c4 fitted
  std::array<double, 5> c{};  // c0 at P = 0
  std::optional<double> k;    // degrees per hour per mm²
  double kHalf95 = 0;         // half its 95 % interval
  double meanP = 0;           // of the rows fitted (the theory's line passes here)
  double meanRate = 0;        // ... and their mean rate
  // The direction terms' part of the rate at θ (degrees); 0 without them.
  double DirectionPart(double theta) const;
};

// `direction`: whether the plane turned far enough for the direction terms. Nothing when
// fewer blocks than the terms to fit. The blocks are let go once read, before the fit's
// own matrices are made: ten years of them are megabytes.
std::optional<JointFit> FitJoint(ChunkedList<FitPoint> blocks, bool direction);

// r0, a, θ0 and the fourfold term of a fit with direction terms; nothing without them or
// when r0 is 0.
std::optional<Azimuth> AzimuthOf(const JointFit& fit);

// Airy's slope for a pendulum of `metres`: 3/8 √(g/L) / L² rad/s per m² of the semi-axes,
// with A the amplitude and B half the whole short axis the station logs, in degrees per hour
// per mm² of amplitude × whole short axis.
double TheorySlope(double metres);

// What the ellipse's figures are settled from.
struct EllipseInputs {
  ChunkedList<FitPoint> points;  // the fit blocks (FitBlocks.h)
  RoundingOfP rounding;
  std::optional<double> meanP;   // P̄ over the time the stretches cover
  std::optional<double> metres;  // the length, when given, and its own error (one sigma)
  double lengthErrorMetres = 0;
};

// What each interval row's share of the ellipse follows from: the fit and the slope used.
struct RowShares {
  std::optional<JointFit> fit;
  std::optional<double> k;
};

// Fits the blocks (FitJoint) and settles what follows from it: the azimuth and the ellipse's
// figures; each row's share follows with SettleRowShares. With a length Airy's slope takes
// the share out and the fitted one is its check; a fitted slope that contradicts it with
// confidence is used instead. Without a length the fitted slope is used; without either, none.
RowShares SettleDirectionAndEllipse(Figures& f, bool direction, EllipseInputs in);

// The rows' count, and each row's share of the ellipse and its rate without it and without
// the direction terms.
void SettleRowShares(StationReport& report, const RowShares& shares);

// The slope that took the ellipse's share out, if any.
// Whether the ellipse's share is taken out with confidence: by Airy's slope for the given
// length, or by a fitted slope whose interval excludes 0. A fitted slope that may as well be
// 0 still corrects the headline, its wide interval with it, but no alarm judges by it.
bool ShareKnown(const Ellipse& e);

std::optional<double> UsedSlope(const Ellipse& e);

}  // namespace trevolo::report
