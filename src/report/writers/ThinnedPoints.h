#pragma once
// The points a chart draws from the interval rows, at most about `maxPoints`: where the rows
// give more, each of maxPoints / 2 bins keeps its least and its greatest rate. The rows are
// walked twice, counting first, rather than all their points gathered before thinning: ten
// years of hourly rows would be megabytes of points for a chart of a thousand.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "StationReport.h"

namespace trevolo::report {

// `take(row)` gives a row's point (an optional with a `rate`), `binOf(point, bins)` its bin.
template <class Take, class BinOf>
auto ThinnedPoints(const IntervalRowList& rows, std::size_t maxPoints, Take take, BinOf binOf) {
  using Point = typename decltype(take(rows.front()))::value_type;
  std::vector<Point> points;
  const auto count = std::count_if(rows.begin(), rows.end(),
                                   [&](const IntervalRow& r) { return take(r).has_value(); });
  if (static_cast<std::size_t>(count) <= maxPoints) {
    points.reserve(static_cast<std::size_t>(count));
    for (const IntervalRow& r : rows) {
      if (const std::optional<Point> p = take(r)) points.push_back(*p);
    }
    return points;
  }
  const std::size_t bins = std::max<std::size_t>(1, maxPoints / 2);
  std::vector<std::optional<Point>> least(bins), greatest(bins);
  for (const IntervalRow& r : rows) {
    const std::optional<Point> p = take(r);
    if (!p) continue;
    const std::size_t bin = binOf(*p, bins);
    if (!least[bin] || p->rate < least[bin]->rate) least[bin] = p;
    if (!greatest[bin] || p->rate > greatest[bin]->rate) greatest[bin] = p;
  }
  for (std::size_t bin = 0; bin < bins; ++bin) {
    if (least[bin]) points.push_back(*least[bin]);
    if (greatest[bin] && greatest[bin]->rate != least[bin]->rate) points.push_back(*greatest[bin]);
  }
  return points;
}

}  // namespace trevolo::report
