#pragma once
// The eight quantities of a data line whose spread every interval keeps: one record each,
// in the order of the CSV's columns, which every place that lists them goes by (the rows as
// they fill, their results, the CSV, the page's charts, the metrics).
#include <array>
#include <cstddef>
#include <string_view>

#include "LogState.h"

namespace trevolo::report {

enum class Quantity : std::size_t {
  kAngle,  // the unwrapped angle, degrees
  kEllipse,
  kACenter,
  kARim1,
  kARim2,
  kTPassCenter,
  kDrivePulseWidth,
  kAmplitude,
};
inline constexpr std::size_t kQuantityCount = 8;

struct QuantityRecord {
  Quantity quantity;
  // Its name, which is also its column in the CSV (empty where the CSV has none).
  std::string_view column;
  int decimals;  // of its interval mean in the CSV
  // Its value on a line is a whole byte (a peak, the drive pulse width): its least and
  // greatest over an interval are kept as such.
  bool wholeByte;
  // Its value on a line; the angle is the stretch's unwrapped one, not the line's reading.
  double (*take)(const LineValues& line, double unwrappedAngle);
};

inline constexpr std::array<QuantityRecord, kQuantityCount> kQuantities{{
    {Quantity::kAngle, "", 2, false, [](const LineValues&, double u) { return u; }},
    {Quantity::kEllipse, "ellipse_mm", 3, false,
     [](const LineValues& v, double) { return v.EllipseShortAxis_mm; }},
    {Quantity::kACenter, "a_center", 3, true,
     [](const LineValues& v, double) { return double(v.APeakCenter); }},
    {Quantity::kARim1, "a_rim_1", 3, true,
     [](const LineValues& v, double) { return double(v.APeakRim_1); }},
    {Quantity::kARim2, "a_rim_2", 3, true,
     [](const LineValues& v, double) { return double(v.APeakRim_2); }},
    {Quantity::kTPassCenter, "t_pass_center", 1, false,
     [](const LineValues& v, double) { return v.TPassCenter; }},
    {Quantity::kDrivePulseWidth, "drive_pulse_width", 2, true,
     [](const LineValues& v, double) { return double(v.DrivePulseWidth); }},
    {Quantity::kAmplitude, "amplitude_mm", 3, false,
     [](const LineValues& v, double) { return v.AmplitudeFromRim_mm; }},
}};

constexpr bool InTableOrder() {
  for (std::size_t k = 0; k < kQuantityCount; ++k) {
    if (static_cast<std::size_t>(kQuantities[k].quantity) != k) return false;
  }
  return true;
}
static_assert(InTableOrder(), "a quantity's record stands at its own number");

// How many quantities before `q` are whole bytes, or are not: where a closed row keeps q's
// extremes (IntervalRows.h).
constexpr std::size_t ExtremesSlot(std::size_t q) {
  std::size_t slot = 0;
  for (std::size_t k = 0; k < q; ++k) slot += kQuantities[k].wholeByte == kQuantities[q].wholeByte;
  return slot;
}
constexpr std::size_t kByteQuantityCount = [] {
  std::size_t n = 0;
  for (const QuantityRecord& r : kQuantities) n += r.wholeByte;
  return n;
}();

}  // namespace trevolo::report
