/*
 * Fits the rate as a constant plus a cosine and a sine of twice the swing's direction: one pass
 * sums the normal equations, Cramer's rule solves them, and the coefficients become a mean rate, a
 * relative amplitude and a phase.
 */
#include "Azimuth.h"

#include <array>
#include <cmath>

namespace trevolo::report {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

double Determinant(const Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

std::optional<Azimuth> FitAzimuth(const std::vector<IntervalRow>& rows) {
  Matrix normal{};
  std::array<double, 3> right{};
  int count = 0;
  for (const IntervalRow& row : rows) {
    if (!row.rate_deg_per_hour || !row.direction_deg) continue;
    // Doubling makes directions 180° apart count as one, since 10° and 190° give the same cosine
    // and sine.
    const double twice = 2 * *row.direction_deg * M_PI / 180.0;
    const std::array<double, 3> x = {1.0, std::cos(twice), std::sin(twice)};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) normal[i][j] += x[i] * x[j];
      right[i] += x[i] * *row.rate_deg_per_hour;
    }
    ++count;
  }
  if (count < 3) return std::nullopt;
  // Cramer's rule; a determinant near zero against the scale of the sums means the
  // directions do not separate the three terms.
  const double det = Determinant(normal);
  // The determinant grows with the cube of the row count, so the limit does too. The negated test
  // also turns away NaN.
  if (!(std::fabs(det) > 1e-9 * count * count * count)) return std::nullopt;
  std::array<double, 3> c{};
  for (std::size_t k = 0; k < 3; ++k) {
    Matrix m = normal;
    for (std::size_t i = 0; i < 3; ++i) m[i][k] = right[i];
    c[k] = Determinant(m) / det;
  }
  if (c[0] == 0 || !std::isfinite(c[0])) return std::nullopt;
  Azimuth a;
  a.r0_deg_per_hour = c[0];
  a.relative_amplitude = std::hypot(c[1], c[2]) / std::fabs(c[0]);
  double phase = std::atan2(c[2] / c[0], c[1] / c[0]) * 90.0 / M_PI;  // half the angle
  if (phase < 0) phase += 180.0;
  // A tiny negative phase plus 180 can round to 180 itself; folding it to 0 keeps the range at 0
  // up to but not including 180.
  a.phase_deg = phase >= 180.0 ? 0.0 : phase;
  if (!std::isfinite(a.relative_amplitude) || !std::isfinite(a.phase_deg)) return std::nullopt;
  return a;
}

}  // namespace trevolo::report
