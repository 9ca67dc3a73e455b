#include "EllipseFit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "Foucault.h"

namespace trevolo::report {

namespace {

// One block that can take part: its rate, direction (radians) and P scaled to unit spread.
struct Point {
  double rate = 0, theta = 0, z = 0;
};

// The columns of the points: 1, then the four direction terms when wanted, then z when wanted.
// Into `x`, of a row per point and a column per term.
void FillColumns(const std::vector<Point>& points, bool direction, bool ellipse,
                 Eigen::MatrixXd& x) {
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const Point& p = points[static_cast<std::size_t>(i)];
    Eigen::Index n = 0;
    x(i, n++) = 1.0;
    if (direction) {
      x(i, n++) = std::cos(2 * p.theta);
      x(i, n++) = std::sin(2 * p.theta);
      x(i, n++) = std::cos(4 * p.theta);
      x(i, n++) = std::sin(4 * p.theta);
    }
    if (ellipse) x(i, n) = p.z;
  }
}

Eigen::MatrixXd Columns(const std::vector<Point>& points, bool direction, bool ellipse) {
  const Eigen::Index terms = 1 + (direction ? 4 : 0) + (ellipse ? 1 : 0);
  Eigen::MatrixXd x(static_cast<Eigen::Index>(points.size()), terms);
  FillColumns(points, direction, ellipse, x);
  return x;
}

struct Solution {
  Eigen::VectorXd beta;
  Eigen::VectorXd variance;  // of each term per unit of the residuals' variance
  double rss = 0;
  Eigen::Index terms = 0;
};

// Least squares of `y` (the rate, or z itself) over the points, by a QR decomposition with
// column pivoting of the columns scaled to unit length; nothing where it cannot tell the
// terms apart (kLeastIndependentColumn).
std::optional<Solution> Solve(const std::vector<Point>& points, bool direction, bool ellipse,
                              bool ofZ) {
  Eigen::MatrixXd x = Columns(points, direction, ellipse);
  Solution s;
  s.terms = x.cols();
  const Eigen::VectorXd length = x.colwise().norm().transpose();
  if (x.rows() <= s.terms || !(length.array() > 0).all()) return std::nullopt;
  x.array().rowwise() /= length.transpose().array();
  Eigen::VectorXd y(x.rows());
  for (Eigen::Index i = 0; i < y.size(); ++i) {
    const Point& p = points[static_cast<std::size_t>(i)];
    y(i) = ofZ ? p.z : p.rate;
  }
  Eigen::VectorXd scaled;
  {
    // Decomposed in place: a copy of the columns would be as large again (ten years of
    // hourly blocks are four megabytes of them).
    Eigen::ColPivHouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(x);
    // Pivots are counted against the largest, which is 1 for columns of unit length.
    qr.setThreshold(kLeastIndependentColumn);
    if (qr.rank() < s.terms) return std::nullopt;
    scaled = qr.solve(y);
    // (XᵀX)⁻¹ of the scaled columns is P R⁻¹ R⁻ᵀ Pᵀ: its diagonal is the squared length of
    // R⁻¹'s rows, taken back to the terms' own order and units.
    const Eigen::MatrixXd rInverse = qr.matrixR()
                                         .topLeftCorner(s.terms, s.terms)
                                         .triangularView<Eigen::Upper>()
                                         .solve(Eigen::MatrixXd::Identity(s.terms, s.terms));
    const Eigen::VectorXd pivoted = rInverse.rowwise().squaredNorm();
    s.variance = (qr.colsPermutation() * pivoted).cwiseQuotient(length.cwiseAbs2());
  }
  s.beta = scaled.cwiseQuotient(length);
  // The decomposition took the columns' place: they are made again for the residuals.
  FillColumns(points, direction, ellipse, x);
  x.array().rowwise() /= length.transpose().array();
  s.rss = (y - x * scaled).squaredNorm();
  if (!s.beta.allFinite() || !std::isfinite(s.rss)) return std::nullopt;
  return s;
}

// The share of z's variance the direction terms (or, without them, its mean) leave.
double IndependentShare(const std::vector<Point>& points, bool direction) {
  const auto ofDirection = Solve(points, direction, false, true);
  if (!ofDirection) return 0;
  // z has unit spread: its total sum of squares about the mean is the number of points.
  return ofDirection->rss / static_cast<double>(points.size());
}

// P as the fit sees it: its mean and spread, the share of its variance independent of the
// direction, and the rms of what the rounding of the axes may leave in each point's P.
struct PScale {
  double mean = 0, spread = 0, share = 0, roundingRms = 0;
};

// k's half interval. The whole-mm rounding of a steady axis is no independent noise: on a
// staircase the rounding error u = P_logged − P_true goes with P itself, and leans the fitted
// slope by −k·cov(u, P)/var(P), which is at most |k|·rms(u)/sd(P) in size (Cauchy-Schwarz),
// sd(P) of the part of P independent of the direction. That bound is added to the fit's own
// 1.96 standard errors in quadrature.
double SlopeHalf(double k, double standardError, const PScale& p) {
  const double independentSpread = p.spread * std::sqrt(p.share);
  const double lean = independentSpread > 0 ? std::fabs(k) * p.roundingRms / independentSpread : 0;
  return std::hypot(1.96 * standardError, lean);
}

JointFit FromSolution(const Solution& s, bool direction, bool ellipse, const PScale& p,
                      std::size_t count) {
  const double meanP = p.mean, spreadP = p.spread;
  JointFit fit;
  fit.direction = direction;
  fit.meanP = meanP;
  Eigen::Index n = 0;
  fit.c[0] = s.beta(n++);
  if (direction) {
    for (std::size_t i = 1; i < 5; ++i) fit.c[i] = s.beta(n++);
  }
  if (ellipse) {
    const double k = s.beta(n) / spreadP;
    const double variance =
        s.rss / static_cast<double>(count - static_cast<std::size_t>(s.terms)) * s.variance(n);
    const double half = SlopeHalf(k, std::sqrt(variance) / spreadP, p);
    if (std::isfinite(k) && std::isfinite(half)) {
      fit.k = k;
      fit.kHalf95 = half;
      fit.c[0] -= k * meanP;  // the rate without the ellipse: at P = 0
    }
  }
  return fit;
}

}  // namespace

double JointFit::DirectionPart(double theta) const {
  if (!direction) return 0;
  const double x = theta * M_PI / 180.0;
  return c[1] * std::cos(2 * x) + c[2] * std::sin(2 * x) + c[3] * std::cos(4 * x) +
         c[4] * std::sin(4 * x);
}

std::optional<JointFit> FitJoint(ChunkedList<FitPoint> blocks, bool direction) {
  std::vector<Point> points;
  points.reserve(blocks.size());
  double sumP = 0, sumRate = 0, sumRounding = 0;
  for (const FitPoint& b : blocks) {
    points.push_back({b.rateDegPerHour, b.directionDeg * M_PI / 180.0, b.pMm2});
    sumP += b.pMm2;
    sumRate += b.rateDegPerHour;
    sumRounding += b.roundingVariance;
  }
  blocks.clear();
  if (points.empty()) return std::nullopt;
  const double count = static_cast<double>(points.size());
  const double meanP = sumP / count;
  double squares = 0;
  for (const Point& p : points) squares += (p.z - meanP) * (p.z - meanP);
  const double spreadP = std::sqrt(squares / count);
  // P in units of its own spread about its mean, so that amplitudes of any size (or a hostile
  // 2^63) stay as small as the direction terms in the fit, and what Independent leaves of z
  // is a share of P's variance.
  // A spread of a millionth of P's size is the rounding of the sums P is taken from, not a
  // change of the ellipse.
  const bool varies = spreadP > 1e-6 * std::fabs(meanP) && std::isfinite(spreadP);
  for (Point& p : points) p.z = varies ? (p.z - meanP) / spreadP : 0.0;

  // A term the rows cannot tell apart is left out: k first, then the direction terms.
  PScale scale{meanP, spreadP, 0, std::sqrt(sumRounding / count)};
  const double share = varies ? IndependentShare(points, direction) : 0;
  const double shareAlone = varies ? IndependentShare(points, false) : 0;
  const bool ellipse = share >= kLeastIndependentShare;
  const std::pair<bool, bool> tries[] = {{direction, ellipse},
                                         {direction, false},
                                         {false, shareAlone >= kLeastIndependentShare},
                                         {false, false}};
  for (const auto& [withDirection, withEllipse] : tries) {
    const auto s = Solve(points, withDirection, withEllipse, false);
    if (!s) continue;
    scale.share = withDirection ? share : shareAlone;
    JointFit fit = FromSolution(*s, withDirection, withEllipse, scale, points.size());
    fit.meanRate = sumRate / count;
    return fit;
  }
  return std::nullopt;
}

std::optional<Azimuth> AzimuthOf(const JointFit& fit) {
  if (!fit.direction || fit.c[0] == 0 || !std::isfinite(fit.c[0])) return std::nullopt;
  Azimuth a;
  const double r0 = fit.c[0];
  a.r0DegPerHour = r0;
  a.relativeAmplitude = std::hypot(fit.c[1], fit.c[2]) / std::fabs(r0);
  // Half (a quarter of) the angle of the term's coefficients, taken relative to r0 so that
  // a plane turning the other way keeps the phase of its slow directions.
  double phase = std::atan2(fit.c[2] / r0, fit.c[1] / r0) * 90.0 / M_PI;
  if (phase < 0) phase += 180.0;
  a.phaseDeg = phase >= 180.0 ? 0.0 : phase;
  a.fourfold.relativeAmplitude = std::hypot(fit.c[3], fit.c[4]) / std::fabs(r0);
  double phase4 = std::atan2(fit.c[4] / r0, fit.c[3] / r0) * 45.0 / M_PI;
  if (phase4 < 0) phase4 += 90.0;
  a.fourfold.phaseDeg = phase4 >= 90.0 ? 0.0 : phase4;
  a.withoutEllipse = fit.k.has_value();
  for (double v :
       {a.relativeAmplitude, a.phaseDeg, a.fourfold.relativeAmplitude, a.fourfold.phaseDeg}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  return a;
}

double TheorySlope(double metres) {
  constexpr double g = 9.80665;
  const double radPerSecondPerM2 = 3.0 / 8.0 * std::sqrt(g / metres) / (metres * metres);
  return radPerSecondPerM2 * 1e-3 * 0.5e-3 * (180.0 / M_PI) * 3600.0;
}

namespace {

// The 95 % half width of `value` and the errors that add to it in quadrature.
Estimate WithHalf(double value, double half) {
  return Estimate{value, Interval{value - half, value + half}};
}

// Airy's slope and the check of the fitted one against it: the ratio's interval carries the
// fit's and the length's (k goes as L^-2.5, so 1 % in L is 2.5 % in k), and a ratio whose
// interval excludes 1 contradicts the theory.
void CompareWithAiry(Ellipse& e, const EllipseInputs& in) {
  if (!in.metres || !(*in.metres > 0)) return;
  e.theorySlope = Finite(TheorySlope(*in.metres));
  if (!e.theorySlope) return;
  const double relative = 1.96 * 2.5 * std::fabs(in.lengthErrorMetres) / *in.metres;
  // A length taken as exact gives Airy's slope no interval to show.
  const double theoryHalf = std::fabs(*e.theorySlope) * relative;
  if (theoryHalf > 0 && std::isfinite(theoryHalf)) {
    e.theorySlopeCi95 = WithHalf(*e.theorySlope, theoryHalf).ci95;
  }
  if (!e.slope || !e.slope->ci95) return;
  e.slopeRatio = Finite(e.slope->value / *e.theorySlope);
  if (!e.slopeRatio) return;
  const double fitHalf = (e.slope->ci95->high - e.slope->ci95->low) / 2 / std::fabs(*e.theorySlope);
  const double half = std::hypot(fitHalf, *e.slopeRatio * relative);
  if (!std::isfinite(half)) return;
  e.slopeRatioCi95 = WithHalf(*e.slopeRatio, half).ci95;
  e.contradicts = e.slopeRatioCi95->low > 1 || e.slopeRatioCi95->high < 1;
}

// The corrected rate: rate − k·P̄ with the slope used, its interval the rate's, k's times P̄,
// and k times what the rounding of steady readings may leave in P̄, in quadrature. Those
// roundings are one error per whole-mm level the steady reader sat on: their variance is the
// blocks' mean over the number of levels.
void Correct(Figures& f, double k, double kHalf, const EllipseInputs& in) {
  Ellipse& e = f.ellipse;
  if (!in.meanP) return;
  e.meanAiryDegPerHour = Finite(k * *in.meanP);
  if (!f.rate || !e.meanAiryDegPerHour) return;
  const double value = f.rate->value - *e.meanAiryDegPerHour;
  const double rateHalf = f.rate->ci95 ? (f.rate->ci95->high - f.rate->ci95->low) / 2 : 0.0;
  const double pSd = std::sqrt(in.rounding.variance / std::max(1, in.rounding.levels));
  const double half = std::hypot(rateHalf, std::hypot(kHalf * *in.meanP, 1.96 * k * pSd));
  if (!std::isfinite(value) || !std::isfinite(half)) return;
  e.correctedRate = WithHalf(value, half);
  if (!f.expectedDegPerHour || !(*f.expectedDegPerHour > 0)) return;
  const double expected = *f.expectedDegPerHour;
  e.correctedDeviationPercent = Finite((std::fabs(value) - expected) / expected * 100);
  if (e.correctedDeviationPercent) {
    e.correctedDeviationCi95 = DeviationIntervalOf(*e.correctedRate->ci95, expected);
  }
}

void SettleEllipse(Figures& f, const std::optional<JointFit>& fit, const EllipseInputs& in) {
  Ellipse& e = f.ellipse;
  if (fit && fit->k) e.slope = WithHalf(*fit->k, fit->kHalf95);
  CompareWithAiry(e, in);
  if (e.theorySlope && !e.contradicts) {
    e.used = SlopeUsed::kAiry;
    const double half = e.theorySlopeCi95 ? (e.theorySlopeCi95->high - *e.theorySlope) : 0.0;
    Correct(f, *e.theorySlope, half, in);
  } else if (e.slope) {
    e.used = SlopeUsed::kFitted;
    Correct(f, e.slope->value, fit->kHalf95, in);
  }
  if (fit) {
    if (e.slope) e.lineAt = Finite(fit->c[0]);
    if (e.theorySlope) e.theoryLineAt = Finite(fit->meanRate - *e.theorySlope * fit->meanP);
  }
}

}  // namespace

std::optional<double> UsedSlope(const Ellipse& e) {
  switch (e.used) {
    case SlopeUsed::kAiry:
      return e.theorySlope;
    case SlopeUsed::kFitted:
      return ValueOf(e.slope);
    case SlopeUsed::kNone:
      break;
  }
  return std::nullopt;
}

bool ShareKnown(const Ellipse& e) {
  switch (e.used) {
    case SlopeUsed::kAiry:
      return true;
    case SlopeUsed::kFitted:
      return e.slope && e.slope->ci95 && (e.slope->ci95->low > 0 || e.slope->ci95->high < 0);
    case SlopeUsed::kNone:
      break;
  }
  return false;
}

RowShares SettleDirectionAndEllipse(Figures& f, bool direction, EllipseInputs in) {
  RowShares shares;
  shares.fit = FitJoint(std::move(in.points), direction);
  if (shares.fit) f.azimuth = AzimuthOf(*shares.fit);
  SettleEllipse(f, shares.fit, in);
  shares.k = UsedSlope(f.ellipse);
  return shares;
}

void SettleRowShares(StationReport& report, const RowShares& shares) {
  report.figures.intervals = static_cast<int64_t>(report.rows.size());
  const std::optional<JointFit>& fit = shares.fit;
  const std::optional<double>& k = shares.k;
  for (IntervalRow& row : report.rows) {
    if (k && row.pMm2) row.airyDegPerHour = Finite(*k * *row.pMm2);
    if (!row.rateDegPerHour) continue;
    if (fit && row.directionDeg) {
      row.rateLessDirection = Finite(*row.rateDegPerHour - fit->DirectionPart(*row.directionDeg));
    }
    if (row.airyDegPerHour) {
      row.correctedRateDegPerHour = Finite(*row.rateDegPerHour - *row.airyDegPerHour);
    }
  }
}

}  // namespace trevolo::report
