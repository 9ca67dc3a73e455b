#pragma once
// The stretches of a recording: runs of data lines without a pause or a clock set back
// between them. Within one the angle is unwrapped line by line; its ends are read over
// whole degrees of turning, and what all of them turned over the time they cover is the
// record's mean rate.
//
// A stretch keeps the lines of its first and of its last half hour (a few thousand at
// most) to read its ends from; they go when it ends.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "RoundHalfAway.h"
#include "StationReport.h"

namespace trevolo::report {

// What a line adds to P (amplitude × short axis) integrated over the time (mm² s): the
// trapezium from the line before, `ms` earlier. The stretch works it out once a line; a
// piece of it (IntervalRows.h, FitBlocks.h) takes it from there but on its own first line.
inline double AreaStep(double lastP, double p, Millis ms) {
  return (lastP + p) / 2 * static_cast<double>(ms) / 1000.0;
}

// How a line came to the stretches.
enum class StretchStep {
  kOn,              // within the stretch going on
  kFirst,           // the record's first line
  kAfterPause,      // the first of a new stretch after a pause
  kAfterClockBack,  // the first of a new stretch after a stamp earlier than the last one
};

// What the stretches done turned, over how long, and how sure that is.
struct StretchTotals {
  double turned = 0;          // degrees, signed
  double turnedAbs = 0;       // the sizes of the stretches' turnings, summed
  double turnedVariance = 0;  // of `turned`, from the ends' readings
  double seconds = 0;
  double pArea = 0;  // amplitude × short axis integrated over the time (mm² s)
};

class Stretches {
 public:
  // The first lines are kept over the half hour an end's rate is read from (Stretches.cpp).
  static constexpr double kHeadSeconds = 1800;

  // Pauses are longer than `pauseMs`; set before the first line is taken.
  void SetPause(Millis pauseMs) { pauseMs_ = pauseMs; }

  // A data line at `t` with the angle `raw` as written and P (amplitude × short axis).
  // Inline with the line's unwrapping, for this runs on every line; a new stretch is not.
  StretchStep Take(Millis t, double raw, double p) {
    if (!on_ || t < lastT_ || t - lastT_ > pauseMs_) return Anew(t, raw, p);
    Continue(t, raw, p);
    lastT_ = t;
    lastP_ = p;
    return StretchStep::kOn;
  }
  // Ends the stretch going on (at the record's end), adding it to the totals.
  void End();

  double Angle() const { return u_; }  // the unwrapped angle of the last line
  // The last line's AreaStep, where it went on a stretch (StretchStep::kOn).
  double LastAreaStep() const { return areaStep_; }
  const StretchTotals& Totals() const { return totals_; }
  const std::vector<Span>& Gaps() const { return gaps_; }
  const std::vector<TimeBack>& TimeBacks() const { return timeBack_; }

 private:
  StretchStep Anew(Millis t, double raw, double p);
  void Start(Millis t, double raw);
  void Continue(Millis t, double raw, double p) {
    // Consecutive readings of one plane differ by far less than 90 degrees; the nearest
    // equivalent of the new reading is where the plane went.
    const double delta = raw - lastRaw_;
    u_ += delta - 180.0 * RoundHalfAway(delta / 180.0);
    lastRaw_ = raw;
    areaStep_ = AreaStep(lastP_, p, t - lastT_);
    pArea_ += areaStep_;
    const double s = static_cast<double>(t - start_) / 1000.0;
    if (s <= kHeadSeconds && head_.size() < kEndLines) head_.emplace_back(s, u_ - startU_);
    endRing_[static_cast<std::size_t>(endCount_++) % kEndLines] = {s, u_};
  }

  Millis pauseMs_ = 60000;
  bool on_ = false;
  bool any_ = false;
  Millis start_ = 0, lastT_ = 0;
  double lastRaw_ = 0, u_ = 0;  // last reading as written, and the unwrapped angle
  double startU_ = 0;           // the unwrapped angle of the stretch's first line
  // (seconds since the stretch began, unwrapped angle) of its first and its last lines.
  static constexpr std::size_t kEndLines = 4096;
  std::vector<std::pair<double, double>> head_;
  std::vector<std::pair<double, double>> endRing_ =
      std::vector<std::pair<double, double>>(kEndLines);
  int64_t endCount_ = 0;
  // Amplitude × short axis integrated over the time of the stretch going on (mm² s), and of
  // the last line.
  double pArea_ = 0, lastP_ = 0, areaStep_ = 0;
  StretchTotals totals_;
  std::vector<Span> gaps_;
  std::vector<TimeBack> timeBack_;
};

}  // namespace trevolo::report
