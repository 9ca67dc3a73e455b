#pragma once
// A pendulum of known truth whose plane also turns by its ellipse (Airy's precession) and
// through a fourfold direction term; no closed form, so the plane is integrated (RK4 in
// steps of at most five seconds, in which the plane turns by a few thousandths of a degree).
//
//   dθ/dt = r0 (1 + a cos 2(θ − θ0) + a4 cos 4(θ − θ4)) + k · A · S
//
// A the amplitude and S the signed whole short axis, both in mm: each a slow wave of its own
// period (independent of the direction), or S tied to the direction (S = s cos 2(θ − φ):
// an ellipse that opens at the same directions every turn).
#include <cmath>

namespace loggen {

struct Wave {
  bool given = false;
  double mean = 0, swing = 0, periodHours = 1;
  double At(double ms) const {
    return mean + swing * std::sin(2 * M_PI * ms / (periodHours * 3600000.0));
  }
};

struct EllipseOptions {
  double a4 = 0, theta4 = 0;  // the fourfold term: relative amplitude, phase in degrees
  double airy = 0;            // k, degrees per hour per mm² of amplitude × whole short axis
  Wave amplitude;             // mm; when not given the station's usual 95 mm
  Wave shortAxis;             // mm, signed
  double axisNoise = 0;       // the short axis's reading noise (mm, one sigma) before rounding
  bool tied = false;          // the short axis tied to the direction instead
  double tiedSwing = 0, tiedPhase = 0;
  bool Any() const { return a4 != 0 || airy != 0 || amplitude.given || shortAxis.given || tied; }
};

class EllipsePlane {
 public:
  EllipsePlane(double r0, double a, double theta0, double startAngle, const EllipseOptions& e)
      : r0_(r0), a_(a), theta0_(theta0 * M_PI / 180), e_(e), theta_(startAngle) {}

  // The angle in degrees `ms` after the start; time only goes on.
  double At(double ms) {
    while (ms > t_) {
      const double h = std::fmin(5000.0, ms - t_);
      Step(h);
    }
    return theta_;
  }
  // Degrees the plane has turned by its ellipse alone, up to the last At, and amplitude ×
  // whole short axis integrated over the time so far (mm² ms).
  double AiryTurned() const { return airy_; }
  double PArea() const { return area_; }
  double Amplitude(double ms) const { return e_.amplitude.given ? e_.amplitude.At(ms) : 95.0; }
  // The whole short axis at the last At.
  double ShortAxis() const { return ShortAxis(t_, theta_); }

 private:
  double ShortAxis(double ms, double theta) const {
    if (e_.tied) return e_.tiedSwing * std::cos(2 * (theta - e_.tiedPhase) * M_PI / 180);
    return e_.shortAxis.given ? e_.shortAxis.At(ms) : 0.0;
  }
  // Degrees per ms: of the whole plane, and of the ellipse alone.
  double Direction(double theta) const {
    const double x = theta * M_PI / 180;
    return r0_ / 3600000.0 *
           (1 + a_ * std::cos(2 * (x - theta0_)) +
            e_.a4 * std::cos(4 * (x - e_.theta4 * M_PI / 180)));
  }
  double Airy(double ms, double theta) const {
    return e_.airy / 3600000.0 * Amplitude(ms) * ShortAxis(ms, theta);
  }
  void Step(double h) {
    auto f = [&](double t, double th, double& airy) {
      airy = Airy(t, th);
      return Direction(th) + airy;
    };
    double q1, q2, q3, q4;
    const double k1 = f(t_, theta_, q1);
    const double k2 = f(t_ + h / 2, theta_ + h / 2 * k1, q2);
    const double k3 = f(t_ + h / 2, theta_ + h / 2 * k2, q3);
    const double k4 = f(t_ + h, theta_ + h * k3, q4);
    const auto p = [&](double t, double th) { return Amplitude(t) * ShortAxis(t, th); };
    area_ += h / 6 *
             (p(t_, theta_) + 2 * p(t_ + h / 2, theta_ + h / 2 * k1) +
              2 * p(t_ + h / 2, theta_ + h / 2 * k2) + p(t_ + h, theta_ + h * k3));
    theta_ += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
    airy_ += h / 6 * (q1 + 2 * q2 + 2 * q3 + q4);
    t_ += h;
  }

  double r0_, a_, theta0_;
  EllipseOptions e_;
  double theta_, t_ = 0, airy_ = 0, area_ = 0;
};

}  // namespace loggen
