#pragma once
// The block step, a client of the reader's lines: every data line is added to the block
// sums; when a block holds Compression lines it is closed: averages, precession speed and
// its smoothed form, then what the client does with a closed block (the graph sample, the
// numerals), and the sums start again. The window and the replay run it on the lines they
// are told; the report does not.
#include <array>
#include <concepts>
#include <string>

#include "LogState.h"

namespace trevolo {

// Weight of the newest speed in the smoothing, in extended precision.
inline constexpr long double AvFactor = 0.3L;

// A full block: the sums become averages, and both speeds are formed.
void CloseBlock(BlockState& b);

// Adds state.line to the block. True when that closed the block: its averages and both
// speeds are formed, for the client to use before StartNextBlock. Here, in the header,
// since it runs for every line.
inline bool AddToBlock(LogState& state) {
  const LineValues& v = state.line;
  BlockState& b = state.block;
  b.AvTPassCenter += v.TPassCenter;
  b.AvAPeakCenter += v.APeakCenter;
  b.AvTPassRim_1 += v.TPassRim_1;
  b.AvAPeakRim_1 += v.APeakRim_1;
  b.AvTPassRim_2 += v.TPassRim_2;
  b.AvAPeakRim_2 += v.APeakRim_2;
  b.AvEllipseShortAxis_mm += v.EllipseShortAxis_mm;
  b.AvPrecessionAngle_Degrees += v.PrecessionAngle_Degrees;
  b.AvDrivePulseWidth += v.DrivePulseWidth;
  ++b.NAverage;
  if (b.NAverage < b.Compression) return false;
  CloseBlock(b);
  return true;
}
// The sums of a closed block start again.
void StartNextBlock(BlockState& b);

// One block step; `closed` runs while a closed block's averages are formed.
template <std::invocable Closed>
void BlockStep(LogState& state, Closed&& closed) {
  if (!AddToBlock(state)) return;
  closed();
  StartNextBlock(state.block);
}

// The numeral texts of a closed block, in trace order: hour, the eight averages, the
// unsmoothed speed, the drive pulse width.
std::array<std::string, 11> NumeralTexts(const LogState& state);

}  // namespace trevolo
