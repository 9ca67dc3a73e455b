#pragma once
// Drive outages found line by line: runs of lines of one stretch without drive pulses
// (drive pulse width 0). A run shorter than the least outage is a missed pulse or two, not
// an outage. The run ends where the drive is seen again, at a pause or a clock set back,
// and at the end of the record.
#include <optional>
#include <vector>

#include "StationReport.h"

namespace trevolo::report {

class DriveOutages {
 public:
  // `least`: the shortest run that counts as an outage.
  explicit DriveOutages(Millis least) : least_(least) {}

  // One data line at `t`; `newStretch` where a pause or a clock set back lies before it.
  void Take(Millis t, bool driven, bool newStretch) {
    // Across a pause or a clock jump nothing says what the drive did.
    if (newStretch && from_) Close(last_);
    if (driven && from_) Close(t);
    if (!driven && !from_) from_ = t;
    last_ = t;
  }
  // The outages so far, the one going on included.
  std::vector<Span> Found() const;
  // The first line of the run without drive pulses going on, however short it still is;
  // none where the last line had drive pulses.
  std::optional<Millis> OffSince() const { return from_; }

 private:
  void Close(Millis to);

  Millis least_;
  std::optional<Millis> from_;  // the outage going on: its first line
  Millis last_ = 0;             // the last line taken
  std::vector<Span> found_;
};

}  // namespace trevolo::report
