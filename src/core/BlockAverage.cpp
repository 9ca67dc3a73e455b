#include "BlockAverage.h"

#include "Formats.h"

namespace trevolo {

void CloseBlock(BlockState& b) {
  b.NAverage = 0;
  // The divisor is the compression itself, also when a block carried over from a run
  // with another compression. A compression of 0 gives infinities and not-a-number,
  // which flow on: floating point never traps here.
  const double divisor = static_cast<double>(b.Compression);
  b.AvTPassCenter /= divisor;
  b.AvAPeakCenter /= divisor;
  b.AvTPassRim_1 /= divisor;
  b.AvAPeakRim_1 /= divisor;
  b.AvTPassRim_2 /= divisor;
  b.AvAPeakRim_2 /= divisor;
  b.AvEllipseShortAxis_mm /= divisor;
  b.AvPrecessionAngle_Degrees /= divisor;
  b.AvDrivePulseWidth /= divisor;

  b.PrecessionSpeed = b.AvPrecessionAngle_Degrees - b.PrevAvPrecessionAngle_Degrees;
  b.PrevAvPrecessionAngle_Degrees = b.AvPrecessionAngle_Degrees;
  // Both products and their sum in extended precision, rounded to double once.
  const long double smoothed = 0.7L * static_cast<long double>(b.AvPrecessionSpeed) +
                               AvFactor * static_cast<long double>(b.PrecessionSpeed);
  b.AvPrecessionSpeed = static_cast<double>(smoothed);
}

void StartNextBlock(BlockState& b) {
  b.AvTPassCenter = 0;
  b.AvAPeakCenter = 0;
  b.AvTPassRim_1 = 0;
  b.AvAPeakRim_1 = 0;
  b.AvTPassRim_2 = 0;
  b.AvAPeakRim_2 = 0;
  b.AvEllipseShortAxis_mm = 0;
  b.AvPrecessionAngle_Degrees = 0;
  b.AvDrivePulseWidth = 0;
}

std::array<std::string, 11> NumeralTexts(const LogState& state) {
  const BlockState& b = state.block;
  return {
      FormatInt(state.line.Hour, 2),
      FormatFixed(b.AvTPassCenter, 6, 2),
      FormatFixed(b.AvAPeakCenter, 3, 2),
      FormatFixed(b.AvTPassRim_1, 6, 2),
      FormatFixed(b.AvAPeakRim_1, 3, 2),
      FormatFixed(b.AvTPassRim_2, 6, 2),
      FormatFixed(b.AvAPeakRim_2, 3, 2),
      FormatFixed(b.AvEllipseShortAxis_mm, 6, 2),
      FormatFixed(b.AvPrecessionAngle_Degrees, 5, 1),
      FormatFixed(b.PrecessionSpeed, 5, 1),
      FormatFixed(b.AvDrivePulseWidth, 5, 1),
  };
}

}  // namespace trevolo
