#pragma once
// std::round, to the bit, without the library call it is on every line of the angle's
// unwrapping: halves away from zero, the sign of a zero kept, infinities and NaN as given.
// Truncating to a whole number and taking it back is exact below 2^52, and so is the
// difference to it.
#include <cmath>
#include <cstdint>

namespace trevolo::report {

inline double RoundHalfAway(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::round(x);
  double whole = static_cast<double>(static_cast<int64_t>(x));
  const double rest = x - whole;
  if (rest >= 0.5) whole += 1;
  if (rest <= -0.5) whole -= 1;
  return std::copysign(whole, x);
}

}  // namespace trevolo::report
