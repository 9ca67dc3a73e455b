#include "EllipseFit.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace trevolo::report {

namespace {

constexpr std::size_t kMaxTerms = 6;
using Vector = std::array<double, kMaxTerms>;
using Matrix = std::array<Vector, kMaxTerms>;

// One interval that can take part: its rate, direction (radians) and P scaled to unit spread.
struct Point {
  double rate = 0, theta = 0, z = 0;
};

// The columns of one row: 1, then the four direction terms when wanted, then z when wanted.
std::size_t Columns(const Point& p, bool direction, bool ellipse, Vector& x) {
  std::size_t n = 0;
  x[n++] = 1.0;
  if (direction) {
    x[n++] = std::cos(2 * p.theta);
    x[n++] = std::sin(2 * p.theta);
    x[n++] = std::cos(4 * p.theta);
    x[n++] = std::sin(4 * p.theta);
  }
  if (ellipse) x[n++] = p.z;
  return n;
}

// Inverts the first n rows and columns of `m` in place (Gauss-Jordan, pivoting on the
// column's largest). False when a pivot is lost against the diagonal it came from: the
// columns do not tell the terms apart.
bool Invert(Matrix& m, std::size_t n) {
  Matrix inv{};
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1;
  Vector scale{};
  for (std::size_t i = 0; i < n; ++i) scale[i] = m[i][i];
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r) {
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    }
    if (!(std::fabs(m[pivot][col]) > 1e-10 * scale[col])) return false;
    std::swap(m[pivot], m[col]);
    std::swap(inv[pivot], inv[col]);
    const double d = m[col][col];
    for (std::size_t j = 0; j < n; ++j) {
      m[col][j] /= d;
      inv[col][j] /= d;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col || m[r][col] == 0) continue;
      const double f = m[r][col];
      for (std::size_t j = 0; j < n; ++j) {
        m[r][j] -= f * m[col][j];
        inv[r][j] -= f * inv[col][j];
      }
    }
  }
  m = inv;
  return true;
}

struct Solution {
  Vector beta{};
  Matrix inverse{};  // of the normal matrix
  double rss = 0;
  std::size_t terms = 0;
};

// Least squares of `y` (the rate, or z itself) over the points.
std::optional<Solution> Solve(const std::vector<Point>& points, bool direction, bool ellipse,
                              bool ofZ) {
  Solution s;
  Matrix normal{};
  Vector right{};
  Vector x{};
  for (const Point& p : points) {
    s.terms = Columns(p, direction, ellipse, x);
    const double y = ofZ ? p.z : p.rate;
    for (std::size_t i = 0; i < s.terms; ++i) {
      for (std::size_t j = 0; j < s.terms; ++j) normal[i][j] += x[i] * x[j];
      right[i] += x[i] * y;
    }
  }
  if (points.size() <= s.terms || !Invert(normal, s.terms)) return std::nullopt;
  s.inverse = normal;
  for (std::size_t i = 0; i < s.terms; ++i) {
    for (std::size_t j = 0; j < s.terms; ++j) s.beta[i] += normal[i][j] * right[j];
  }
  for (const Point& p : points) {
    Columns(p, direction, ellipse, x);
    double fitted = 0;
    for (std::size_t i = 0; i < s.terms; ++i) fitted += s.beta[i] * x[i];
    const double e = (ofZ ? p.z : p.rate) - fitted;
    s.rss += e * e;
  }
  for (double b : s.beta) {
    if (!std::isfinite(b)) return std::nullopt;
  }
  return std::isfinite(s.rss) ? std::optional<Solution>(s) : std::nullopt;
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
  std::size_t n = 0;
  fit.c[0] = s.beta[n++];
  if (direction) {
    for (std::size_t i = 1; i < 5; ++i) fit.c[i] = s.beta[n++];
  }
  if (ellipse) {
    const double k = s.beta[n] / spreadP;
    const double variance = s.rss / static_cast<double>(count - s.terms) * s.inverse[n][n];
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
  // 2^63) leave the normal matrix as well conditioned as the directions do.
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
      row.rateLessDirection =
          Finite(*row.rateDegPerHour - fit->DirectionPart(*row.directionDeg));
    }
    if (row.airyDegPerHour) {
      row.correctedRateDegPerHour = Finite(*row.rateDegPerHour - *row.airyDegPerHour);
    }
  }
}

}  // namespace trevolo::report
