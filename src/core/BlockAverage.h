#pragma once
// The block step: every data line is added to the block sums; when a block holds
// Compression lines it is closed: averages, precession speed and its smoothed form, the
// graph sample (through the host), the numerals, and the sums start again.
#include <array>
#include <string>

#include "LogState.h"

namespace trevolo {

class ReaderHost;

// Weight of the newest speed in the smoothing, in extended precision.
inline constexpr long double AvFactor = 0.3L;

void BlockStep(LogState& state, ReaderHost& host);

// The numeral texts of a closed block, in trace order: hour, the eight averages, the
// unsmoothed speed, the drive pulse width.
std::array<std::string, 11> NumeralTexts(const LogState& state);

}  // namespace trevolo
