#pragma once
// The rate of the last 24 hours of the station's clock, as the deviation alarm judges it and
// the metrics show it: the rate of the closed intervals whose start lies within 24 hours
// before the newest one's end, each interval's rate weighted by its data lines (the time it
// covers, for a station that writes at its swing period), so the day's rate is the angle
// turned over the time turned. It is known only once intervals with a rate cover
// kLeastDeviationHours of the day.
//
// Where the ellipse's share is known with confidence (ShareKnown, EllipseFit.h) and every
// interval of the day has its rate without it, the day's rate is the corrected one;
// otherwise it is the rate as measured. Either way the figure says which it is.
//
// One rule for both: the alarm takes the rows as they close, the metrics take the closed
// rows of the report in the same order, so the figure shown is the one judged.
#include <deque>
#include <optional>

#include "StationReport.h"

namespace trevolo::report {

// Intervals with a rate must cover this much of the 24 hours before the day's rate is known:
// a shorter stretch is too short to average out a rate that depends on the swing's direction.
inline constexpr double kLeastDeviationHours = 12.0;

// The day's rate, signed as the log's angle runs.
struct DayFigure {
  double rate = 0;
  bool corrected = false;  // the ellipse's share taken out
};

class DayRate {
 public:
  // The next closed interval, in the order the station wrote them; `shareKnown`: as the
  // report stood when it closed.
  void Take(const IntervalRow& row, bool shareKnown);
  std::optional<DayFigure> Rate() const;

 private:
  struct DayRow {
    Millis start = 0, end = 0;
    double rate = 0;
    std::optional<double> corrected;
    double weight = 0;
  };
  std::deque<DayRow> day_;
};

// The closed rows of a report: all but the last, which is still being filled (or, at the end
// of a run, the one a followed run would not have closed yet).
IntervalRowRange ClosedRows(const StationReport& report);

// The day's rate after the report's closed rows, taken in order.
std::optional<DayFigure> LastDayRate(const StationReport& report);

// The deviation of a rate's size from Foucault's `expected` (above 0), in percent.
double DeviationPercent(double rate, double expected);

}  // namespace trevolo::report
