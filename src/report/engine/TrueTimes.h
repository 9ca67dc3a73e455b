#pragma once
// The station's stamps are its local wall-clock time; the analysis works in true time
// (milliseconds since 1970-01-01 00:00 UTC), so that the hour lived twice at the end of
// summer time is read in order and the hour skipped in spring is no pause.
//
// A zone lookup per line would cost more than the rest of the line: the readings the clock
// shows once under one offset (months, mostly) are kept, and a line within them is one
// comparison and a subtraction.
#include <limits>
#include <utility>

#include "StationReport.h"
#include "StationZone.h"

namespace trevolo::report {

class TrueTimes {
 public:
  explicit TrueTimes(StationZone zone) : zone_(std::move(zone)) {}

  // The true time of the reading `local`. In the hour lived twice, the reading nearer the
  // line before is taken: after the clock went back an hour, the second; after a clock set
  // back by seconds inside that hour, the first (the line is then a clock set back). In the
  // hour skipped (a clock not yet put forward), the reading under the offset before.
  Millis Of(Millis local) {
    last_ = local >= onceFrom_ && local < onceTo_ ? local - offset_ : Slow(local);
    return last_;
  }

 private:
  Millis Slow(Millis local);

  StationZone zone_;
  Millis onceFrom_ = 0, onceTo_ = 0, offset_ = 0;
  Millis last_ = std::numeric_limits<Millis>::min();
};

// The interval of `intervalMs` that holds the true time `t`, aligned to the local clock: it
// starts where the clock shows a multiple of the interval since 1970-01-01 00:00, or where a
// change of offset carries the clock over one. So an hour's rows start on the local hour and
// a day's at local midnight; the hour lived twice is two rows, the day of a change 23 or 25
// hours.
Span LocalInterval(const StationZone& zone, Millis t, Millis intervalMs);

}  // namespace trevolo::report
