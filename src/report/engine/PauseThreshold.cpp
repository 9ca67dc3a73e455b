/*
 * Derives the pause threshold from the intervals between the early lines, equal stamps counting as
 * intervals of 0.
 */
#include "PauseThreshold.h"

#include <algorithm>

namespace trevolo::report {

namespace {

constexpr std::size_t kLeastSample = 16;

}  // namespace

PauseThreshold EarlySample::Threshold() const {
  PauseThreshold threshold;
  std::vector<Millis> sample;
  for (std::size_t k = 1; k < lines_.size(); ++k) {
    const Millis dt = lines_[k].first - lines_[k - 1].first;
    if (dt >= 0) sample.push_back(dt);
  }
  if (sample.size() >= kLeastSample) {
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    threshold.lineSpacingMs = *middle;
    // A median of 10 s gives 200 s; at 3 s or less the default 60 s stands.
    threshold.pauseMs = std::max<Millis>(threshold.pauseMs, 20 * *middle);
  }
  return threshold;
}

}  // namespace trevolo::report
