#pragma once
// A least-squares line through (t, u) moments, kept as its sums: the rates of the stretches'
// ends and of the interval rows are its slopes.
#include <optional>

namespace trevolo::report {

// Rounding to whole degrees alone leaves this variance (a uniform error of +-0.5).
inline constexpr double kRoundingVariance = 1.0 / 12.0;

// Least-squares sums of a line u(t), with t in seconds from a reference moment.
struct LineFit {
  double n = 0, st = 0, su = 0, stt = 0, stu = 0, suu = 0;
  void Add(double t, double u) {
    n += 1;
    st += t;
    su += u;
    stt += t * t;
    stu += t * u;
    suu += u * u;
  }
  std::optional<double> Slope() const;  // per second; none for fewer than two moments
  // The fitted value at `t` and its variance (the residual variance, at least that of
  // rounding to whole degrees).
  double ValueAt(double t) const;
  double VarianceAt(double t) const;
};

}  // namespace trevolo::report
