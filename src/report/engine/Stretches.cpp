#include "Stretches.h"

#include <algorithm>
#include <cmath>

#include "LineFit.h"

namespace trevolo::report {

namespace {

// An end of a stretch is read from the lines of about its first (last) ten minutes, at
// least kEndSeconds: the reading noise and the rounding to whole degrees of single lines
// average out, and ten minutes are short against the hours over which the rate changes
// with the direction. Whole degrees are no random error where the plane turns by a degree
// or two in that time: their mean leans by up to a tenth of a degree, depending on where
// the steps from one degree to the next fall. Over a span in which the plane turns by a
// whole number of degrees it does not lean at all, whatever the noise, so an end is read
// over such a span; the rate that sizes it is a line fit over the end's half hour.
constexpr double kEndSeconds = 600;
constexpr double kLocalRateSeconds = Stretches::kHeadSeconds;

struct EndReading {
  double value = 0;
  double variance = 0;
};

// The unwrapped angle at a stretch's end, relative to that of its first (last) line, and
// its variance. `points` are (seconds from that line, angle relative to it) of the lines
// nearest to it, in any order; `span` is the stretch's duration.
EndReading ReadEnd(const std::vector<std::pair<double, double>>& points, double span) {
  const double local = std::min(kLocalRateSeconds, span / 2);
  LineFit rateFit;
  double reach = 0;
  for (const auto& [d, v] : points) {
    reach = std::max(reach, d);
    if (d <= local) rateFit.Add(d, v);
  }
  const std::optional<double> rate = rateFit.Slope();
  if (rate && *rate != 0 && std::isfinite(*rate)) {
    const double turn = std::fabs(*rate);
    const double window = std::ceil(turn * kEndSeconds) / turn;
    if (window <= local && window <= reach) {
      double n = 0, sumD = 0, sumV = 0;
      for (const auto& [d, v] : points) {
        if (d > window) continue;
        n += 1;
        sumD += d;
        sumV += v;
      }
      const double meanD = sumD / n;
      // The residual spread of the rate's fit holds that of the reading and rounding. The
      // rate's own error moves the end by the window's middle's distance from it, and it
      // is not independent of the window's mean: the same lines went into both.
      const double fitMiddle = rateFit.st / rateFit.n;
      const double spread = rateFit.VarianceAt(fitMiddle) * rateFit.n;
      const double sxx = rateFit.stt - rateFit.st * rateFit.st / rateFit.n;
      const double variance =
          spread * (1 / n + meanD * meanD / sxx + 2 * meanD * (fitMiddle - meanD) / sxx);
      return {sumV / n - *rate * meanD, variance};
    }
  }
  // Too short a stretch, or a plane too slow to turn by a degree in the half hour: a line
  // over the end's ten minutes.
  LineFit fit;
  for (const auto& [d, v] : points) {
    if (d <= kEndSeconds) fit.Add(d, v);
  }
  return {fit.ValueAt(0), fit.VarianceAt(0)};
}

}  // namespace

StretchStep Stretches::Anew(Millis t, double raw, double p) {
  StretchStep step = StretchStep::kFirst;
  if (!on_) {
    Start(t, raw);
  } else if (t < lastT_) {
    step = StretchStep::kAfterClockBack;
    timeBack_.push_back({t, static_cast<double>(lastT_ - t) / 1000.0});
    End();
    Start(t, raw);
  } else {  // a pause: Take comes here for nothing else
    step = StretchStep::kAfterPause;
    gaps_.push_back({lastT_, t});
    End();
    Start(t, raw);
  }
  lastT_ = t;
  lastP_ = p;
  return step;
}

void Stretches::Start(Millis t, double raw) {
  // After a pause the plane turned on unseen, maybe by more than 90 degrees: the turned
  // angle never crosses a pause. For the drawn angle only, the new stretch starts at the
  // equivalent of its reading nearest to where the mean rate so far brings the plane.
  double predicted = raw;
  if (any_) {
    const double rate = totals_.seconds > 0 ? totals_.turned / totals_.seconds : 0.0;
    predicted = u_ + rate * static_cast<double>(t - lastT_) / 1000.0;
  }
  on_ = true;
  start_ = t;
  lastRaw_ = raw;
  u_ = raw + 180.0 * std::round((predicted - raw) / 180.0);
  startU_ = u_;
  any_ = true;
  head_.clear();
  head_.emplace_back(0.0, 0.0);
  pArea_ = 0;
  endCount_ = 0;
  endRing_[static_cast<std::size_t>(endCount_++)] = {0.0, u_};
}

void Stretches::End() {
  if (!on_) return;
  const double duration = static_cast<double>(lastT_ - start_) / 1000.0;
  if (duration > 0) {
    std::vector<std::pair<double, double>> tail;
    const int64_t count = std::min<int64_t>(endCount_, kEndLines);
    tail.reserve(static_cast<std::size_t>(count));
    for (int64_t k = endCount_ - 1; k >= endCount_ - count; --k) {
      const auto& [s, u] = endRing_[static_cast<std::size_t>(k) % kEndLines];
      tail.emplace_back(duration - s, u - u_);  // from the stretch's last line
    }
    const EndReading start = ReadEnd(head_, duration), end = ReadEnd(tail, duration);
    // Taken from the first and last angle, so that a still plane turns by exactly 0.
    const double turned = (u_ - startU_) + end.value - start.value;
    totals_.turned += turned;
    totals_.turnedAbs += std::fabs(turned);
    totals_.seconds += duration;
    totals_.pArea += pArea_;
    totals_.turnedVariance += end.variance + start.variance;
  }
  on_ = false;
}

}  // namespace trevolo::report
