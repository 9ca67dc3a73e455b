#pragma once
// What the station report finds in a recording, as plain data: the figures of the summary
// and of the JSON, the interval rows of the CSV, and everything the page draws. The
// analysis fills it (one pass over the lines, memory bounded by the number of intervals);
// the writers only read it.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstddef>
#include <string>
#include <vector>

#include "ChunkedList.h"
#include "Maybe.h"
#include "Quantities.h"
#include "StationZone.h"

namespace trevolo::report {

// A moment in true time: milliseconds since 1970-01-01 00:00:00 UTC. The station writes its
// local wall-clock time without a zone; the analysis reads it in the station's zone
// (TrueTimes.h), and the writers show it as that clock again (IsoText.h).
using Millis = int64_t;

// A span of time: a pause (from the last data line before it to the first one after it) or
// a drive outage (lines of one stretch without drive pulses, drive pulse width 0, from the
// first such line to the line where the drive is seen again, or the outage's last line where
// its stretch or the record ends first).
struct Span {
  Millis from = 0;
  Millis to = 0;
  double Hours() const { return static_cast<double>(to - from) / 3'600'000.0; }
};

// The hours of all of them.
inline double TotalHours(const std::vector<Span>& spans) {
  double hours = 0;
  for (const Span& s : spans) hours += s.Hours();
  return hours;
}

// A stamp earlier than the one before it (a clock set by hand, summer time): where, and by
// how many seconds the clock went back.
struct TimeBack {
  Millis at = 0;
  double seconds = 0;
};

// Mean, least and greatest value of one quantity over the lines of an interval; the page
// draws the mean and keeps the extremes so that a spike stays visible when it thins.
struct Spread {
  double mean = 0;
  double min = 0;
  double max = 0;
};

// A Spread is missing where its mean is (Maybe.h).
template <>
struct MissingOf<Spread> {
  static Spread Missing() { return {MissingOf<double>::Missing(), 0, 0}; }
  static bool Is(const Spread& s) { return IsMissingBits(s.mean); }
  static Spread Storable(const Spread& s) { return {StorableNumber(s.mean), s.min, s.max}; }
};
using MaybeSpread = Maybe<Spread>;

// One row of the CSV: an interval of --interval minutes, aligned to the station's local clock
// (LocalInterval in TrueTimes.h: on the day of a change of offset it is shorter or longer).
// The report keeps one per interval of the whole record, so each is kept as small as its
// figures allow: every value that may be missing in the size of the value alone (Maybe.h).
struct IntervalRow {
  Millis start = 0;  // [start, end)
  Millis end = 0;
  int64_t lines = 0;        // data lines with a readable stamp in it
  Maybe<Millis> meanAt;     // the mean stamp of those lines (page only)
  // Empty where the interval holds less than 10 minutes of one stretch.
  MaybeNumber rateDegPerHour;
  // The mean direction of the plane over the interval, in [0, 180).
  MaybeNumber directionDeg;
  // The unwrapped angle is unwrapped within each stretch; a later stretch is placed at the
  // plane equivalent to (same modulo 180) its own reading that lies nearest to where the
  // mean rate would have brought the plane over the pause.
  // The spread of each quantity (Quantities.h) over the interval's lines; empty without a
  // line. The angle's (page only) is of the unwrapped angle.
  std::array<MaybeSpread, kQuantityCount> spreads;
  MaybeSpread& SpreadOf(Quantity q) { return spreads[static_cast<std::size_t>(q)]; }
  const MaybeSpread& SpreadOf(Quantity q) const { return spreads[static_cast<std::size_t>(q)]; }
  std::optional<double> MeanOf(Quantity q) const {
    const MaybeSpread& s = SpreadOf(q);
    return s ? std::optional<double>(s->mean) : std::nullopt;
  }
  // The mean of amplitude × short axis (mm², signed as the short axis) over the part the
  // rate is taken from; what the ellipse turned in the interval by the k used (k·P), and the
  // rate without it; the rate less its fitted direction terms (page only).
  MaybeNumber pMm2;
  MaybeNumber airyDegPerHour;
  MaybeNumber correctedRateDegPerHour;
  MaybeNumber rateLessDirection;
};

// The rows of a whole record, in the order the station wrote them.
using IntervalRowList = ChunkedList<IntervalRow>;
// Some of them, such as the closed ones (DayRate.h). A plain pair of our own: std::ranges'
// subrange over these iterators does not build with every compiler the project is built by.
struct IntervalRowRange {
  IntervalRowList::const_iterator first, last;
  IntervalRowList::const_iterator begin() const { return first; }
  IntervalRowList::const_iterator end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
  bool empty() const { return first == last; }
};

// The 4θ wobble: a relative amplitude and its phase in [0, 90).
struct Fourfold {
  double relativeAmplitude = 0;
  double phaseDeg = 0;
};

// r(θ) = r0 (1 + a cos 2(θ − θ0)), fitted to the interval rates against their direction
// (with the fourfold term and the ellipse, EllipseFit.h).
struct Azimuth {
  double r0DegPerHour = 0;
  double relativeAmplitude = 0;  // a
  double phaseDeg = 0;           // θ0, in [0, 180)
  Fourfold fourfold;
  // Fitted together with the ellipse's term: r0 is then the rate at P = 0, without the
  // ellipse's share, while the interval rates it was fitted to carry theirs.
  bool withoutEllipse = false;
};

// A 95 % interval, low <= high.
struct Interval {
  double low = 0;
  double high = 0;
};

// A figure with its 95 % interval, where one could be had.
struct Estimate {
  double value = 0;
  std::optional<Interval> ci95;
};

inline std::optional<double> ValueOf(const std::optional<Estimate>& e) {
  return e ? std::optional<double>(e->value) : std::nullopt;
}

// Which slope takes the ellipse's share out of the rate.
enum class SlopeUsed {
  kNone,    // neither fitted nor known from a length: nothing is taken out
  kAiry,    // Airy's, from the length, the fitted one agreeing with it (or none fitted)
  kFitted,  // the fitted one: no length given, or it contradicts Airy's with confidence
};

// What the ellipse turns by itself (Airy's precession), in degrees per hour per mm² of
// amplitude × whole short axis, and the rate without it. All empty when no slope, fitted or
// from the length, could be had.
struct Ellipse {
  std::optional<Estimate> slope;            // fitted
  std::optional<double> theorySlope;        // Airy's for the given length
  std::optional<Interval> theorySlopeCi95;  // from the length's own error
  std::optional<double> slopeRatio;         // fitted / Airy's
  std::optional<Interval> slopeRatioCi95;
  // The ratio's interval excludes 1: the fitted slope says the logs are not what Airy's
  // law of the given length expects (a half axis, a short axis signed the other way).
  bool contradicts = false;
  SlopeUsed used = SlopeUsed::kNone;
  std::optional<double> meanAiryDegPerHour;  // k·P̄, P̄ over the time of the stretches
  std::optional<Estimate> correctedRate;
  std::optional<double> correctedDeviationPercent;
  std::optional<Interval> correctedDeviationCi95;
  // The page's lines of rate less direction terms against P: through `lineAt` at P = 0 with
  // the fitted slope; the theory's through the rows' mean.
  std::optional<double> lineAt;
  std::optional<double> theoryLineAt;
};

// The headline figures. An optional that is empty is null in the JSON and "n/a" in the
// summary; no figure is ever NaN or infinite.
struct Figures {
  int64_t lines = 0;  // data lines, counted as the window counts them
  int64_t unreadableStamps = 0;
  std::optional<Millis> first;  // first and last data line with a readable stamp
  std::optional<Millis> last;
  double hours = 0;  // time covered by stretches
  std::vector<Span> gaps;
  std::vector<TimeBack> timeBack;
  std::vector<Span> driveOff;
  int64_t intervals = 0;  // rows of the CSV

  std::optional<Estimate> rate;  // degrees per hour, signed as the log's angle runs

  std::optional<double> latitudeDeg;  // as given with --latitude
  std::optional<double> expectedDegPerHour;
  std::optional<double> deviationPercent;

  std::optional<double> halfPeriodHours;
  std::optional<Azimuth> azimuth;
  Ellipse ellipse;
};

// A figure is kept only where it is a number: no figure is ever NaN or infinite.
inline std::optional<double> Finite(double v) {
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

struct StationReport {
  std::string station;            // its name, as the writers label every output with it
  std::vector<std::string> logs;  // as named on the command line
  StationZone zone;               // the stamps were read in
  Figures figures;
  IntervalRowList rows;
};

}  // namespace trevolo::report
