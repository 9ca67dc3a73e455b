#pragma once
// The pause threshold: more than 60 s between two data lines, or 20 times the median line
// interval when that is longer. The median is that of an early sample: the intervals between
// the first 256 data lines with a readable stamp (intervals of a clock going back left out).
// Those lines wait until it is known (or the recording ends), so one threshold holds for the
// whole recording and no second pass is needed. A sample of fewer than 16 intervals tells
// too little: 60 s then.
#include <cstddef>
#include <utility>
#include <vector>

#include "LogState.h"
#include "StationReport.h"

namespace trevolo::report {

struct PauseThreshold {
  Millis pauseMs = 60000;
  Millis lineSpacingMs = 0;  // the median of the sample, 0 while not known
};

class EarlySample {
 public:
  static constexpr std::size_t kSampleLines = 256;
  EarlySample() { lines_.reserve(kSampleLines); }

  // Keeps a line until the threshold is known; true once the sample is full.
  bool Add(Millis t, const LineValues& v) {
    lines_.emplace_back(t, v);
    return lines_.size() == kSampleLines;
  }
  // The threshold the lines kept so far give.
  PauseThreshold Threshold() const;
  // The lines kept, in the order they came; the sample lets go of them.
  std::vector<std::pair<Millis, LineValues>> TakeLines() { return std::exchange(lines_, {}); }

 private:
  std::vector<std::pair<Millis, LineValues>> lines_;
};

}  // namespace trevolo::report
