#include "EllipseFit.h"

#include <Eigen/Dense>
#include <cmath>
#include <cstddef>
#include <utility>

namespace trevolo::report {

namespace {

// One interval that can take part: its rate, direction (radians) and P scaled to unit spread.
struct Point {
  double rate = 0, theta = 0, z = 0;
};

// The columns of the points: 1, then the four direction terms when wanted, then z when wanted.
Eigen::MatrixXd Columns(const std::vector<Point>& points, bool direction, bool ellipse) {
  const Eigen::Index terms = 1 + (direction ? 4 : 0) + (ellipse ? 1 : 0);
  Eigen::MatrixXd x(static_cast<Eigen::Index>(points.size()), terms);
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
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(x);
  // Pivots are counted against the largest, which is 1 for columns of unit length.
  qr.setThreshold(kLeastIndependentColumn);
  if (qr.rank() < s.terms) return std::nullopt;
  const Eigen::VectorXd scaled = qr.solve(y);
  s.beta = scaled.cwiseQuotient(length);
  s.rss = (y - x * scaled).squaredNorm();
  // (XᵀX)⁻¹ of the scaled columns is P R⁻¹ R⁻ᵀ Pᵀ: its diagonal is the squared length of
  // R⁻¹'s rows, taken back to the terms' own order and units.
  const Eigen::MatrixXd rInverse = qr.matrixR()
                                       .topLeftCorner(s.terms, s.terms)
                                       .triangularView<Eigen::Upper>()
                                       .solve(Eigen::MatrixXd::Identity(s.terms, s.terms));
  const Eigen::VectorXd pivoted = rInverse.rowwise().squaredNorm();
  s.variance = (qr.colsPermutation() * pivoted).cwiseQuotient(length.cwiseAbs2());
  if (!s.beta.allFinite() || !std::isfinite(s.rss)) return std::nullopt;
  return s;
}

// Whether z varies independently of the direction terms (or, without them, at all).
bool Independent(const std::vector<Point>& points, bool direction) {
  const auto ofDirection = Solve(points, direction, false, true);
  if (!ofDirection) return false;
  // z has unit spread: its total sum of squares about the mean is the number of points.
  return ofDirection->rss >= kLeastIndependentShare * static_cast<double>(points.size());
}

JointFit FromSolution(const Solution& s, bool direction, bool ellipse, double meanP, double spreadP,
                      std::size_t count) {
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
    const double half = 1.96 * std::sqrt(variance) / spreadP;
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

std::optional<JointFit> FitJoint(const std::vector<IntervalRow>& rows, bool direction) {
  std::vector<Point> points;
  double sumP = 0, sumRate = 0;
  for (const IntervalRow& row : rows) {
    if (!row.rateDegPerHour || !row.directionDeg || !row.pMm2) continue;
    points.push_back({*row.rateDegPerHour, *row.directionDeg * M_PI / 180.0, *row.pMm2});
    sumP += *row.pMm2;
    sumRate += *row.rateDegPerHour;
  }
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
  const bool ellipse = varies && Independent(points, direction);
  const std::pair<bool, bool> tries[] = {{direction, ellipse},
                                         {direction, false},
                                         {false, varies && Independent(points, false)},
                                         {false, false}};
  for (const auto& [withDirection, withEllipse] : tries) {
    const auto s = Solve(points, withDirection, withEllipse, false);
    if (!s) continue;
    JointFit fit = FromSolution(*s, withDirection, withEllipse, meanP, spreadP, points.size());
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

void SettleEllipse(Figures& f, const std::optional<JointFit>& fit, std::optional<double> meanP,
                   std::optional<double> metres) {
  Ellipse& e = f.ellipse;
  if (fit && fit->k) {
    e.slope = Estimate{*fit->k, Interval{*fit->k - fit->kHalf95, *fit->k + fit->kHalf95}};
  }
  if (metres && *metres > 0) e.theorySlope = Finite(TheorySlope(*metres));
  if (e.slope && e.theorySlope) e.slopeRatio = Finite(e.slope->value / *e.theorySlope);
  // The theory's slope has no uncertainty of its own here: its interval is the rate's.
  const double k = e.slope ? e.slope->value : e.theorySlope.value_or(0);
  const double kHalf = e.slope ? fit->kHalf95 : 0;
  if (!e.slope && !e.theorySlope) return;
  if (meanP) e.meanAiryDegPerHour = Finite(k * *meanP);
  if (f.rate && e.meanAiryDegPerHour) {
    const double value = f.rate->value - *e.meanAiryDegPerHour;
    const double rateHalf = f.rate->ci95 ? f.rate->ci95->high - f.rate->value : 0.0;
    const double half = std::hypot(rateHalf, kHalf * *meanP);
    if (std::isfinite(value) && std::isfinite(half)) {
      e.correctedRate = Estimate{value, Interval{value - half, value + half}};
    }
  }
  if (e.correctedRate && f.expectedDegPerHour && *f.expectedDegPerHour > 0) {
    const double expected = *f.expectedDegPerHour;
    e.correctedDeviationPercent =
        Finite((std::fabs(e.correctedRate->value) - expected) / expected * 100);
  }
  if (fit) {
    if (e.slope) e.lineAt = Finite(fit->c[0]);
    if (e.theorySlope) e.theoryLineAt = Finite(fit->meanRate - *e.theorySlope * fit->meanP);
  }
}

}  // namespace

void SettleDirectionAndEllipse(StationReport& report, bool direction, std::optional<double> meanP,
                               std::optional<double> metres) {
  Figures& f = report.figures;
  const std::optional<JointFit> fit = FitJoint(report.rows, direction);
  if (fit) f.azimuth = AzimuthOf(*fit);
  SettleEllipse(f, fit, meanP, metres);
  const Ellipse& e = f.ellipse;
  const std::optional<double> k = e.slope ? std::optional<double>(e.slope->value) : e.theorySlope;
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
