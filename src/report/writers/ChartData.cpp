#include "ChartData.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "Answer.h"
#include "EllipseChart.h"
#include "FigureText.h"
#include "ReportPage.h"
#include "ThinnedPoints.h"

namespace trevolo::report {

namespace {

// A station that pauses after every line would otherwise shade (and write) a rectangle
// per line; the longest ones are the ones an operator looks for.
constexpr std::size_t kMaxShadedPauses = 1000;
constexpr std::size_t kMaxTimeBackMarks = 1000;

// Neighbouring interval rows drawn as one point, at the middle of the time they hold.
struct Bucket {
  std::size_t begin = 0;
  std::size_t end = 0;
  Millis x = 0;
};

std::vector<Bucket> TimeBuckets(const IntervalRowList& rows, std::size_t maxPoints) {
  const std::size_t n = rows.size();
  const std::size_t k = std::max<std::size_t>(1, (n + maxPoints - 1) / maxPoints);
  std::vector<Bucket> buckets;
  buckets.reserve(n / k + 1);
  for (std::size_t b = 0; b < n; b += k) {
    const std::size_t e = std::min(n, b + k);
    std::size_t first = b;
    std::size_t last = e - 1;
    while (first < e && rows[first].lines == 0) ++first;
    while (last > first && rows[last].lines == 0) --last;
    if (first == e) {  // nothing read in these intervals: the point stays empty
      first = b;
      last = e - 1;
    }
    const Millis from = rows[first].start;
    buckets.push_back({b, e, from + (rows[last].end - from) / 2});
  }
  return buckets;
}

// The mean of the bucket's means, each weighted by its lines, with the least of its least
// and the greatest of its greatest values: the spike of one line stays in the page.
std::optional<Spread> MergeSpreads(const IntervalRowList& rows, const Bucket& bucket,
                                   Quantity quantity) {
  double sum = 0, weight = 0;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t i = bucket.begin; i < bucket.end; ++i) {
    const MaybeSpread& s = rows[i].SpreadOf(quantity);
    if (!s || !std::isfinite(s->mean)) continue;
    const double w = static_cast<double>(std::max<int64_t>(rows[i].lines, 1));
    sum += s->mean * w;
    weight += w;
    low = std::fmin(low, std::isfinite(s->min) ? s->min : s->mean);
    high = std::fmax(high, std::isfinite(s->max) ? s->max : s->mean);
  }
  if (weight == 0) return std::nullopt;
  const double mean = sum / weight;
  return Spread{mean, std::fmin(low, mean), std::fmax(high, mean)};
}

// The mean of one rate of the rows (as measured, or without the ellipse), with its least and
// greatest value.
std::optional<Spread> MergeRates(const IntervalRowList& rows, const Bucket& bucket,
                                 MaybeNumber IntervalRow::*rate) {
  double sum = 0, low = 0, high = 0;
  int count = 0;
  for (std::size_t i = bucket.begin; i < bucket.end; ++i) {
    const std::optional<double>& r = rows[i].*rate;
    if (!Known(r)) continue;
    low = count == 0 ? *r : std::min(low, *r);
    high = count == 0 ? *r : std::max(high, *r);
    sum += *r;
    ++count;
  }
  if (count == 0) return std::nullopt;
  return Spread{sum / count, low, high};
}

// dygraphs' custom bars: [least, mean, greatest].
void AppendBar(std::string& out, const std::optional<Spread>& s) {
  if (!s) {
    out += ",null";
    return;
  }
  fmt::format_to(std::back_inserter(out), ",[{},{},{}]", JsonNumber(s->min), JsonNumber(s->mean),
                 JsonNumber(s->max));
}

void AppendLevel(std::string& out, const std::optional<double>& v) {
  if (!v) {
    out += ",null";
    return;
  }
  const std::string n = JsonNumber(*v);
  fmt::format_to(std::back_inserter(out), ",[{0},{0},{0}]", n);
}

// The spans the page shades (pauses, drive outages): all of them, or the longest when there
// are too many.
std::vector<Span> ShownSpans(const std::vector<Span>& spans) {
  std::vector<Span> shown = spans;
  if (shown.size() > kMaxShadedPauses) {
    std::nth_element(shown.begin(), shown.begin() + kMaxShadedPauses, shown.end(),
                     [](const Span& a, const Span& b) { return a.to - a.from > b.to - b.from; });
    shown.resize(kMaxShadedPauses);
  }
  std::sort(shown.begin(), shown.end(),
            [](const Span& a, const Span& b) { return a.from < b.from; });
  return shown;
}

// One time chart: a row per bucket, and an empty row in the middle of every pause so that
// no line is drawn across a time nothing was seen. `cells` writes the values after the time;
// it gets no bucket for a pause's row.
template <typename Cells>
void AppendTimeSeries(std::string& out, const char* name, const std::vector<Bucket>& buckets,
                      const std::vector<Span>& gaps, const StationZone& zone, Cells cells) {
  std::vector<std::pair<Millis, std::string>> lines;
  lines.reserve(buckets.size() + gaps.size());
  for (const Bucket& b : buckets) {
    std::string cell;
    cells(&b, b.x, cell);
    lines.emplace_back(zone.LocalAt(b.x), std::move(cell));
  }
  for (const Span& g : gaps) {
    const Millis x = g.from + (g.to - g.from) / 2;
    std::string cell;
    cells(nullptr, x, cell);
    lines.emplace_back(zone.LocalAt(x), std::move(cell));
  }
  // The charts show the station's clock, as its stamps do. dygraphs wants its rows in the
  // clock's order; a clock set back, or the hour lived twice, leaves them out of it.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  fmt::format_to(std::back_inserter(out), "\"{}\":[", name);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fmt::format_to(std::back_inserter(out), "{}[{}{}]", i ? "," : "", lines[i].first,
                   lines[i].second);
  }
  out += "],\n";
}

// One rate of the interval rows against time, with Foucault's rate as a level.
void AppendRateSeries(std::string& out, const char* name, MaybeNumber IntervalRow::*rate,
                      const std::vector<Bucket>& buckets, const std::vector<Span>& gaps,
                      const StationReport& report, const std::optional<double>& expected) {
  AppendTimeSeries(out, name, buckets, gaps, report.zone,
                   [&](const Bucket* b, Millis, std::string& c) {
                     AppendBar(c, b ? MergeRates(report.rows, *b, rate) : std::nullopt);
                     if (expected) AppendLevel(c, expected);
                   });
}

struct DirectionPoint {
  double direction;
  double rate;
};

// The interval rates against their direction; too many are thinned to the least and the
// greatest rate of each small range of directions.
std::vector<DirectionPoint> DirectionPoints(const IntervalRowList& rows, std::size_t maxPoints) {
  auto pointOf = [](const IntervalRow& r) -> std::optional<DirectionPoint> {
    if (!Known(r.rateDegPerHour) || !Known(r.directionDeg)) return std::nullopt;
    double d = std::fmod(*r.directionDeg, 180.0);
    if (d < 0) d += 180.0;
    return DirectionPoint{d, *r.rateDegPerHour};
  };
  return ThinnedPoints(rows, maxPoints, pointOf, [](const DirectionPoint& p, std::size_t bins) {
    return std::min(bins - 1, static_cast<std::size_t>(p.direction / 180.0 * bins));
  });
}

void AppendDirectionSeries(std::string& out, const StationReport& report, std::size_t maxPoints) {
  const std::optional<Azimuth>& az = report.figures.azimuth;
  auto fit = [&](double d) -> std::optional<double> {
    if (!az) return std::nullopt;
    return DirectionCurve(*az, d);
  };
  std::vector<std::pair<double, std::string>> lines;
  for (const DirectionPoint& p : DirectionPoints(report.rows, maxPoints)) {
    lines.emplace_back(p.direction,
                       fmt::format("{},{}", JsonNumber(p.rate), JsonNumber(fit(p.direction))));
  }
  // The fitted curve on a degree grid, so that it is drawn whole between the points.
  if (az) {
    for (int d = 0; d <= 180; ++d)
      lines.emplace_back(d, fmt::format("null,{}", JsonNumber(fit(d))));
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out += "\"direction\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fmt::format_to(std::back_inserter(out), "{}[{},{}]", i ? "," : "", JsonNumber(lines[i].first),
                   lines[i].second);
  }
  out += "]";
}

// "name":[[from,to],...] on the station's clock, and ",\n".
void AppendSpans(std::string& out, const char* name, const std::vector<Span>& spans,
                 const StationZone& zone) {
  fmt::format_to(std::back_inserter(out), "\"{}\":[", name);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    fmt::format_to(std::back_inserter(out), "{}[{},{}]", i ? "," : "", zone.LocalAt(spans[i].from),
                   zone.LocalAt(spans[i].to));
  }
  out += "],\n";
}

void AppendMarks(std::string& out, const StationReport& report, const std::vector<Span>& gaps) {
  const StationZone& zone = report.zone;
  AppendSpans(out, "gaps", gaps, zone);
  AppendSpans(out, "driveOff", ShownSpans(report.figures.driveOff), zone);
  fmt::format_to(std::back_inserter(out), "\"gapsTotal\":{},\n\"timeBack\":[",
                 report.figures.gaps.size());
  const auto& back = report.figures.timeBack;
  for (std::size_t i = 0; i < back.size() && i < kMaxTimeBackMarks; ++i) {
    fmt::format_to(std::back_inserter(out), "{}{}", i ? "," : "", zone.LocalAt(back[i].at));
  }
  out += "],\n";
}

}  // namespace

double DirectionCurve(const Azimuth& az, double directionDeg) {
  const double radians = 2 * (directionDeg - az.phaseDeg) * std::numbers::pi / 180.0;
  return az.r0DegPerHour * (1 + az.relativeAmplitude * std::cos(radians));
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  // Seven digits hold an unwrapped angle of a year (~100000°) to a hundredth of a degree.
  return fmt::format("{:.7g}", value);
}

std::string JsonNumber(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}

std::string ChartDataJson(const StationReport& report, std::size_t maxPoints) {
  const Figures& f = report.figures;
  const IntervalRowList& rows = report.rows;
  const std::vector<Bucket> buckets = TimeBuckets(rows, std::max<std::size_t>(1, maxPoints));
  const std::vector<Span> gaps = ShownSpans(f.gaps);

  // Foucault's law, turned the way the plane was seen to turn.
  std::optional<double> expected;
  if (Known(f.expectedDegPerHour)) {
    const bool backwards = f.rate && f.rate->value < 0;
    expected = backwards ? -*f.expectedDegPerHour : *f.expectedDegPerHour;
  }
  // The angle is drawn less the line it should follow: a deviation of a percent shows.
  const std::optional<AngleLine> line = AngleLineOf(report);

  // The names of the logs go with the data, so that data taken out of the page says where
  // it came from.
  std::string out = "{\n\"logs\":[";
  for (std::size_t i = 0; i < report.logs.size(); ++i) {
    fmt::format_to(std::back_inserter(out), "{}{}", i ? "," : "", JsString(report.logs[i]));
  }
  out += "],\n";
  // The whole record's rates, as measured and without the ellipse, for their levels on the
  // rate charts; none where they say nothing.
  const bool longEnough = f.hours >= kLeastRateHours;
  fmt::format_to(std::back_inserter(out),
                 "\"expected\":{},\n\"meanRate\":{},\n\"meanCorrected\":{},\n\"hasFit\":{},\n",
                 JsonNumber(expected), longEnough ? JsonNumber(ValueOf(f.rate)) : "null",
                 longEnough ? JsonNumber(ValueOf(f.ellipse.correctedRate)) : "null",
                 f.azimuth ? "true" : "false");
  fmt::format_to(std::back_inserter(out), "\"angleLine\":{},\n",
                 !line      ? "null"
                 : expected ? "\"law\""
                            : "\"mean\"");
  AppendMarks(out, report, gaps);
  AppendTimeSeries(
      out, "angle", buckets, gaps, report.zone, [&](const Bucket* b, Millis, std::string& c) {
        AppendBar(c, b && line ? AngleLessLine(rows, b->begin, b->end, *line) : std::nullopt);
        if (line) AppendLevel(c, 0.0);
      });
  AppendRateSeries(out, "rate", &IntervalRow::rateDegPerHour, buckets, gaps, report, expected);
  // The same rates less the ellipse's share the report took out of each.
  AppendRateSeries(out, "corrected", &IntervalRow::correctedRateDegPerHour, buckets, gaps, report,
                   expected);
  AppendTimeSeries(
      out, "amplitude", buckets, gaps, report.zone, [&](const Bucket* b, Millis, std::string& c) {
        for (Quantity q :
             {Quantity::kEllipse, Quantity::kACenter, Quantity::kARim1, Quantity::kARim2}) {
          AppendBar(c, b ? MergeSpreads(rows, *b, q) : std::nullopt);
        }
      });
  AppendTimeSeries(
      out, "drive", buckets, gaps, report.zone, [&](const Bucket* b, Millis, std::string& c) {
        AppendBar(c, b ? MergeSpreads(rows, *b, Quantity::kDrivePulseWidth) : std::nullopt);
      });
  AppendEllipseSeries(out, report, maxPoints);
  AppendDirectionSeries(out, report, maxPoints);  // the last member
  out += "\n}";
  return out;
}

}  // namespace trevolo::report
