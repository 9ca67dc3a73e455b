/*
 * Turns the report's interval rows into the series for two charts. AppendEllipseSeries writes its
 * JSON straight onto the caller's string: interval rates against P, with up to two straight lines.
 * For the angle chart, ChartDataJson calls AngleLineOf once for a reference line and then hands
 * that line to AngleLessLine for each bucket of rows. Rows that lack a value they need are passed
 * over, not counted as zero.
 */
#include "EllipseChart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "ChartData.h"
#include "FigureText.h"
#include "ThinnedPoints.h"

namespace trevolo::report {

namespace {

struct EllipsePoint {
  double p = 0;
  double rate = 0;
};

std::optional<EllipsePoint> EllipsePointOf(const IntervalRow& r) {
  if (!Known(r.pMm2) || !Known(r.rateLessDirection)) return std::nullopt;
  return EllipsePoint{*r.pMm2, *r.rateLessDirection};
}

// The intervals that have both; too many are thinned to the least and the greatest rate of
// each small range of P.
std::vector<EllipsePoint> EllipsePoints(const IntervalRowList& rows, std::size_t maxPoints) {
  // `any` marks the first point found; without it the starting zeros would count as values and
  // stretch the range of P down to 0.
  double low = 0, high = 0;
  bool any = false;
  for (const IntervalRow& r : rows) {
    if (const std::optional<EllipsePoint> q = EllipsePointOf(r)) {
      low = any ? std::min(low, q->p) : q->p;
      high = any ? std::max(high, q->p) : q->p;
      any = true;
    }
  }
  const double width = high - low;
  return ThinnedPoints(rows, maxPoints, EllipsePointOf, [&](const EllipsePoint& q, std::size_t bins) {
    // With one P for all points the width is 0, and the division would give NaN, which has no
    // valid cast to an index; such points share bin 0.
    const double share = width > 0 ? (q.p - low) / width : 0.0;
    // The greatest P has share 1 and would land one past the last bin. With P from 2 to 6 and 4
    // bins, P = 5 gives 0.75 and bin 3, and P = 6 gives 4, held to 3.
    return std::min(bins - 1, static_cast<std::size_t>(share * static_cast<double>(bins)));
  });
}

}  // namespace

void AppendEllipseSeries(std::string& out, const StationReport& report, std::size_t maxPoints) {
  const Ellipse& e = report.figures.ellipse;
  const bool fitted = e.slope && e.lineAt;
  const bool theory = e.theorySlope && e.theoryLineAt;
  std::vector<EllipsePoint> points = EllipsePoints(report.rows, maxPoints);
  // The loop below takes the first and last points for the ends of the P range, which holds only
  // once they are sorted.
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.p < b.p; });
  auto lines = [&](double p) {
    std::string cells;
    if (fitted) cells += "," + JsonNumber(*e.lineAt + e.slope->value * p);
    if (theory) cells += "," + JsonNumber(*e.theoryLineAt + *e.theorySlope * p);
    return cells;
  };
  // Keeps the rows equally long: a null for each line that is present, no cell for one that is
  // not.
  auto none = [&] { return std::string(fitted ? ",null" : "") + (theory ? ",null" : ""); };
  out += "\"ellipse\":[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The lines only at the ends, where they are drawn whole between.
    const bool end = i == 0 || i + 1 == points.size();
    fmt::format_to(std::back_inserter(out), "{}[{},{}{}]", i ? "," : "", JsonNumber(points[i].p),
                   JsonNumber(points[i].rate), end ? lines(points[i].p) : none());
  }
  // Tells the reader which columns exist: with [false,true] the third cell of a row is theory's
  // line, not the fitted one. fmt writes a bool as true or false, as JSON needs.
  fmt::format_to(std::back_inserter(out), "],\n\"ellipseLines\":[{},{}],\n", fitted, theory);
}

std::optional<AngleLine> AngleLineOf(const StationReport& report) {
  const Figures& f = report.figures;
  std::optional<double> slope;
  if (Known(f.expectedDegPerHour)) {
    // The same choice of sign as ChartDataJson makes for its expected rate; change both together.
    // Without a rate the expected one keeps its own sign.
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
    // Each weight is at least 1, so a weight of 0 can only mean that no value has been taken yet,
    // here and at the return. Deviations of 0.1 over 30 lines and 0.4 over 10 give a mean of
    // 0.175, from 0.1 to 0.4.
    low = weight == 0 ? v : std::min(low, v);
    high = weight == 0 ? v : std::max(high, v);
    sum += v * w;
    weight += w;
  }
  if (weight == 0) return std::nullopt;
  return Spread{sum / weight, low, high};
}

}  // namespace trevolo::report
