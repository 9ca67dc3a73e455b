#include "EllipseChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "ChartData.h"
#include "FigureText.h"

namespace trevolo::report {

namespace {

struct EllipsePoint {
  double p = 0;
  double rate = 0;
};

// The intervals that have both; too many are thinned to the least and the greatest rate of
// each small range of P.
std::vector<EllipsePoint> EllipsePoints(const IntervalRowList& rows,
                                        std::size_t maxPoints) {
  std::vector<EllipsePoint> points;
  for (const IntervalRow& r : rows) {
    if (Known(r.pMm2) && Known(r.rateLessDirection)) {
      points.push_back({*r.pMm2, *r.rateLessDirection});
    }
  }
  if (points.size() <= maxPoints || points.empty()) return points;
  const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                            [](const auto& a, const auto& b) { return a.p < b.p; });
  const double from = lo->p, width = hi->p - lo->p;
  const std::size_t bins = std::max<std::size_t>(1, maxPoints / 2);
  std::vector<std::optional<EllipsePoint>> least(bins), greatest(bins);
  for (const EllipsePoint& q : points) {
    const double share = width > 0 ? (q.p - from) / width : 0.0;
    const auto bin =
        std::min(bins - 1, static_cast<std::size_t>(share * static_cast<double>(bins)));
    if (!least[bin] || q.rate < least[bin]->rate) least[bin] = q;
    if (!greatest[bin] || q.rate > greatest[bin]->rate) greatest[bin] = q;
  }
  points.clear();
  for (std::size_t bin = 0; bin < bins; ++bin) {
    if (least[bin]) points.push_back(*least[bin]);
    if (greatest[bin] && greatest[bin]->rate != least[bin]->rate) points.push_back(*greatest[bin]);
  }
  return points;
}

}  // namespace

void AppendEllipseSeries(std::string& out, const StationReport& report, std::size_t maxPoints) {
  const Ellipse& e = report.figures.ellipse;
  const bool fitted = e.slope && e.lineAt;
  const bool theory = e.theorySlope && e.theoryLineAt;
  std::vector<EllipsePoint> points = EllipsePoints(report.rows, maxPoints);
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.p < b.p; });
  auto lines = [&](double p) {
    std::string cells;
    if (fitted) cells += "," + JsonNumber(*e.lineAt + e.slope->value * p);
    if (theory) cells += "," + JsonNumber(*e.theoryLineAt + *e.theorySlope * p);
    return cells;
  };
  auto none = [&] { return std::string(fitted ? ",null" : "") + (theory ? ",null" : ""); };
  out += "\"ellipse\":[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The lines only at the ends, where they are drawn whole between.
    const bool end = i == 0 || i + 1 == points.size();
    fmt::format_to(std::back_inserter(out), "{}[{},{}{}]", i ? "," : "", JsonNumber(points[i].p),
                   JsonNumber(points[i].rate), end ? lines(points[i].p) : none());
  }
  fmt::format_to(std::back_inserter(out), "],\n\"ellipseLines\":[{},{}],\n", fitted, theory);
}

std::optional<AngleLine> AngleLineOf(const StationReport& report) {
  const Figures& f = report.figures;
  std::optional<double> slope;
  if (Known(f.expectedDegPerHour)) {
    const bool backwards = f.rate && f.rate->value < 0;
    slope = backwards ? -*f.expectedDegPerHour : *f.expectedDegPerHour;
  } else if (Known(ValueOf(f.rate))) {
    slope = f.rate->value;
  }
  if (!slope) return std::nullopt;
  for (const IntervalRow& r : report.rows) {
    const std::optional<Spread>& angle = r.SpreadOf(Quantity::kAngle);
    if (angle && r.meanAt && std::isfinite(angle->mean))
      return AngleLine{*r.meanAt, angle->mean, *slope};
  }
  return std::nullopt;
}

std::optional<Spread> AngleLessLine(const IntervalRowList& rows, std::size_t begin,
                                    std::size_t end, const AngleLine& line) {
  double sum = 0, weight = 0, low = 0, high = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const IntervalRow& r = rows[i];
    const std::optional<Spread>& angle = r.SpreadOf(Quantity::kAngle);
    if (!angle || !r.meanAt) continue;
    const double v = angle->mean - line.At(*r.meanAt);
    if (!std::isfinite(v)) continue;
    const double w = static_cast<double>(std::max<int64_t>(r.lines, 1));
    low = weight == 0 ? v : std::min(low, v);
    high = weight == 0 ? v : std::max(high, v);
    sum += v * w;
    weight += w;
  }
  if (weight == 0) return std::nullopt;
  return Spread{sum / weight, low, high};
}

}  // namespace trevolo::report
