#include "ReportWriters.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "Answer.h"
#include "FigureText.h"
#include "Stamp.h"

namespace trevolo::report {

namespace {

// The shortest text that reads back as the same double; null where there is none.
std::string Json(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? fmt::format("{}", *v) : "null";
}
std::string Json(double v) {
  return Json(std::optional<double>(v));
}
std::string Json(const std::optional<Millis>& t) {
  return t ? fmt::format("\"{}\"", IsoText(*t)) : "null";
}

std::string Csv(const std::optional<double>& v, int decimals) {
  return v && std::isfinite(*v) ? fmt::format("{:.{}f}", *v, decimals) : "";
}
std::string Csv(const std::optional<Spread>& s, int decimals) {
  return s ? Csv(std::optional<double>(s->mean), decimals) : "";
}

// The summary's forms of a rate and of a percentage.
constexpr FigureForm kRate{.digits = 4, .unit = " deg/h"};
constexpr FigureForm kPercent{.digits = 2, .unit = " %", .unitAfterInterval = true};

// A list of spans of time (pauses, drive outages): from, to and hours of each.
void JsonSpans(std::ostream& out, const char* key, const std::vector<Span>& spans) {
  out << fmt::format("  \"{}\": [", key);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const Span& s = spans[k];
    out << fmt::format("{}\n    {{\"from\": {}, \"to\": {}, \"hours\": {}}}", k ? "," : "",
                       Json(std::optional<Millis>(s.from)), Json(std::optional<Millis>(s.to)),
                       Json(s.Hours()));
  }
  out << (spans.empty() ? "],\n" : "\n  ],\n");
}

// The summary lists the first few of each kind of event; the JSON and the page hold them all.
constexpr std::size_t kListed = 10;

template <typename Event, typename Line>
void List(std::ostream& out, const std::vector<Event>& events, Line line) {
  for (std::size_t k = 0; k < events.size() && k < kListed; ++k) out << "  " << line(events[k]) << "\n";
  if (events.size() > kListed) out << fmt::format("  ... and {} more\n", events.size() - kListed);
}

std::string SpanText(const Span& s) {
  return fmt::format("{} to {} ({:.2f} h)", IsoText(s.from), IsoText(s.to), s.Hours());
}

void WriteEvents(std::ostream& out, const Figures& f) {
  out << fmt::format("Pauses:       {}\n", f.gaps.size());
  List(out, f.gaps, SpanText);
  out << fmt::format("Clock back:   {}\n", f.timeBack.size());
  List(out, f.timeBack, [](const TimeBack& b) {
    return fmt::format("at {}: by {:.3f} s", IsoText(b.at), b.seconds);
  });
  out << fmt::format("Drive off:    {}, {:.2f} hours\n", f.driveOff.size(), TotalHours(f.driveOff));
  List(out, f.driveOff, SpanText);
}

// {"value": v, "ci95": [low, high]} (the interval null where there is none); or null.
std::string Json(const std::optional<Estimate>& e) {
  if (!e) return "null";
  const std::string ci =
      e->ci95 ? fmt::format("[{}, {}]", Json(e->ci95->low), Json(e->ci95->high)) : "null";
  return fmt::format("{{\"value\": {}, \"ci95\": {}}}", Json(e->value), ci);
}

std::string EllipseJson(const Ellipse& e) {
  return fmt::format(
      "{{\n    \"slope_deg_per_hour_per_mm2\": {},\n"
      "    \"theory_slope_deg_per_hour_per_mm2\": {},\n    \"slope_ratio\": {},\n"
      "    \"mean_airy_deg_per_hour\": {},\n    \"corrected_rate_deg_per_hour\": {},\n"
      "    \"corrected_deviation_percent\": {}\n  }}",
      Json(e.slope), Json(e.theorySlope), Json(e.slopeRatio), Json(e.meanAiryDegPerHour),
      Json(e.correctedRate), Json(e.correctedDeviationPercent));
}

// The ellipse's lines of the summary: the rate and deviation without it beside the raw ones.
void EllipseSummary(std::ostream& out, const Figures& f) {
  const Ellipse& e = f.ellipse;
  std::string slope = FigureText(e.slope, {.digits = 4, .presentation = 'g'});
  if (e.theorySlope) slope += fmt::format("; theory {:.4g}", *e.theorySlope);
  if (e.slopeRatio) slope += fmt::format(", ratio {:.3f}", *e.slopeRatio);
  out << "Ellipse:      " << slope << " deg/h per mm2 of amplitude x short axis\n";
  std::string corrected = "ellipse's share " + FigureText(e.meanAiryDegPerHour, kRate) +
                          ", without it " + FigureText(e.correctedRate, kRate);
  if (f.latitudeDeg) corrected += "; deviation " + FigureText(e.correctedDeviationPercent, kPercent);
  out << "Corrected:    " << corrected << "\n";
}

}  // namespace

void WriteIntervalCsv(std::ostream& out, const StationReport& report) {
  // The quantities' means stand between the row's rate and direction and what the ellipse
  // explains of its rate, in the order of their records.
  std::string header = "start,end,lines,rate_deg_per_hour,direction_deg";
  for (const QuantityRecord& q : kQuantities) {
    if (!q.column.empty()) header += fmt::format(",{}", q.column);
  }
  out << header << ",airy_deg_per_hour,corrected_rate_deg_per_hour\n";
  std::string line;
  for (const IntervalRow& r : report.rows) {
    line = fmt::format("{},{},{},{},{}", IsoText(r.start), IsoText(r.end), r.lines,
                       Csv(r.rateDegPerHour, 4), Csv(r.directionDeg, 2));
    for (const QuantityRecord& q : kQuantities) {
      if (!q.column.empty()) line += "," + Csv(r.SpreadOf(q.quantity), q.decimals);
    }
    out << line << fmt::format(",{},{}\n", Csv(r.airyDegPerHour, 4), Csv(r.correctedRateDegPerHour, 4));
  }
}

void WriteReportJson(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  out << "{\n";
  out << fmt::format("  \"lines\": {},\n  \"unreadable_stamps\": {},\n", f.lines,
                     f.unreadableStamps);
  out << fmt::format("  \"first\": {},\n  \"last\": {},\n  \"hours\": {},\n", Json(f.first),
                     Json(f.last), Json(f.hours));
  JsonSpans(out, "gaps", f.gaps);
  out << "  \"time_back\": [";
  for (std::size_t k = 0; k < f.timeBack.size(); ++k) {
    const TimeBack& b = f.timeBack[k];
    out << fmt::format("{}\n    {{\"at\": {}, \"seconds\": {}}}", k ? "," : "",
                       Json(std::optional<Millis>(b.at)), Json(b.seconds));
  }
  out << (f.timeBack.empty() ? "],\n" : "\n  ],\n");
  JsonSpans(out, "drive_off", f.driveOff);
  out << fmt::format("  \"intervals\": {},\n", f.intervals);
  // Without a rate its value is null, not the whole figure.
  out << "  \"rate_deg_per_hour\": "
      << (f.rate ? Json(f.rate) : "{\"value\": null, \"ci95\": null}") << ",\n";
  out << fmt::format("  \"expected_deg_per_hour\": {},\n  \"deviation_percent\": {},\n",
                     Json(f.expectedDegPerHour), Json(f.deviationPercent));
  out << fmt::format("  \"half_period_hours\": {},\n", Json(f.halfPeriodHours));
  if (f.azimuth) {
    const Fourfold& four = f.azimuth->fourfold;
    out << fmt::format(
        "  \"azimuth\": {{\"r0_deg_per_hour\": {}, \"relative_amplitude\": {}, \"phase_deg\": {}, "
        "\"fourfold\": {{\"relative_amplitude\": {}, \"phase_deg\": {}}}}},\n",
        Json(f.azimuth->r0DegPerHour), Json(f.azimuth->relativeAmplitude),
        Json(f.azimuth->phaseDeg), Json(four.relativeAmplitude), Json(four.phaseDeg));
  } else {
    out << "  \"azimuth\": null,\n";
  }
  out << "  \"ellipse\": " << EllipseJson(f.ellipse) << "\n";
  out << "}\n";
}

void WriteSummary(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  out << AnswerSentence(f, {" deg", " deg/h"}) << "\n\n";
  out << fmt::format("Lines:        {} ({} with unreadable time stamps)\n", f.lines,
                     f.unreadableStamps);
  out << fmt::format("Recorded:     {} to {}, {:.2f} hours in stretches\n",
                     f.first ? IsoText(*f.first) : "n/a", f.last ? IsoText(*f.last) : "n/a",
                     f.hours);
  WriteEvents(out, f);
  out << "Mean rate:    " << FigureText(f.rate, kRate) << ", whole record\n";
  if (f.latitudeDeg) {
    out << fmt::format("Expected:     {} at latitude {:.4f}; deviation {}\n",
                       FigureText(f.expectedDegPerHour, kRate), *f.latitudeDeg,
                       DeviationText(f, kPercent));
  }
  EllipseSummary(out, f);
  out << "Half period:  " << FixedText(f.halfPeriodHours, 2, " h") << "\n";
  if (f.azimuth) {
    out << fmt::format("Direction:    a = {:.4f}, theta0 = {:.1f} deg\n",
                       f.azimuth->relativeAmplitude, f.azimuth->phaseDeg);
  } else {
    out << "Direction:    n/a\n";
  }
  if (f.azimuth) {
    out << fmt::format("Fourfold:     a = {:.4f}, phase {:.1f} deg\n",
                       f.azimuth->fourfold.relativeAmplitude, f.azimuth->fourfold.phaseDeg);
  }
  out << fmt::format("Intervals:    {}\n", f.intervals);
}

void WriteIntervalLine(std::ostream& out, const IntervalRow& row) {
  out << fmt::format("Interval:     {} to {}, {} lines, rate {}, direction {}, amplitude {}, "
                     "ellipse {}",
                     IsoText(row.start), IsoText(row.end), row.lines,
                     FigureText(row.rateDegPerHour, kRate), FixedText(row.directionDeg, 1, " deg"),
                     FixedText(row.MeanOf(Quantity::kAmplitude), 1, " mm"),
                     FixedText(row.MeanOf(Quantity::kEllipse), 1, " mm"));
  if (row.correctedRateDegPerHour) {
    out << ", corrected " << FigureText(row.correctedRateDegPerHour, kRate);
  }
  out << "\n";
}

}  // namespace trevolo::report
