#include "TrueTimes.h"

#include <algorithm>
#include <cstdlib>

namespace trevolo::report {

namespace {

Millis Floor(Millis v, Millis step) {
  Millis down = v / step * step;
  return down > v ? down - step : down;
}

// Whether the change at `at` from `before` to `after` carries the clock over a multiple of
// the interval (or onto one): the readings it jumps over, ends included.
bool CrossesMultiple(Millis at, Millis before, Millis after, Millis intervalMs) {
  const Millis low = at + std::min(before, after);
  const Millis high = at + std::max(before, after);
  return Floor(high, intervalMs) >= low;
}

}  // namespace

Millis TrueTimes::Slow(Millis local) {
  const ZoneReading reading = zone_.Read(local);
  switch (reading.kind) {
    case ZoneReading::Kind::kOnce:
      onceFrom_ = reading.localFrom;
      onceTo_ = reading.localTo;
      offset_ = reading.offsetMs;
      return reading.first;
    case ZoneReading::Kind::kTwice:
      if (last_ == std::numeric_limits<Millis>::min()) return reading.first;
      return std::abs(reading.second - last_) < std::abs(reading.first - last_) ? reading.second
                                                                                : reading.first;
    case ZoneReading::Kind::kSkipped:
      break;
  }
  return reading.first;
}

Span LocalInterval(const StationZone& zone, Millis t, Millis intervalMs) {
  const ZoneStretch at = zone.StretchAt(t);
  const Millis multiple = Floor(t + at.offsetMs, intervalMs);
  // The start: the multiple under this offset, unless it lies before the offset began; then
  // the change is the start if it carried the clock over a multiple, else the multiple lies
  // under the offset before.
  ZoneStretch stretch = at;
  Millis from = multiple - stretch.offsetMs;
  while (from < stretch.begin) {
    const ZoneStretch before = zone.StretchAt(stretch.begin - 1);
    if (CrossesMultiple(stretch.begin, before.offsetMs, stretch.offsetMs, intervalMs)) {
      from = stretch.begin;
      break;
    }
    stretch = before;
    from = multiple - stretch.offsetMs;
  }
  stretch = at;
  Millis to = multiple + intervalMs - stretch.offsetMs;
  while (to > stretch.end) {
    const ZoneStretch after = zone.StretchAt(stretch.end);
    if (CrossesMultiple(stretch.end, stretch.offsetMs, after.offsetMs, intervalMs)) {
      to = stretch.end;
      break;
    }
    stretch = after;
    to = multiple + intervalMs - stretch.offsetMs;
  }
  return {from, to};
}

}  // namespace trevolo::report
