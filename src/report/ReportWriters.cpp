/*
 * Renders a station report as CSV rows, as JSON or as a text summary, straight to the given
 * stream. Small overloaded helpers decide how a missing figure looks: an empty field in CSV, null
 * in JSON, n/a in the summary. The writers share no state and leave the report unchanged, so they
 * can run in whatever order suits the caller.
 */
#include "ReportWriters.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "Stamp.h"

namespace trevolo::report {

namespace {

// Times are in milliseconds: a gap of 5400000 ms is written as 1.5 hours.
constexpr double kMsPerHour = 3600000.0;

// The shortest text that reads back as the same double; null where there is none.
std::string Json(const std::optional<double>& v) {
  // JSON has no form for NaN or infinity, so these become null like an absent value.
  return v && std::isfinite(*v) ? fmt::format("{}", *v) : "null";
}
std::string Json(double v) {
  // The explicit optional picks the overload above; a bare v would choose this function again and
  // never end.
  return Json(std::optional<double>(v));
}
// The quotes are added here, so a format string must leave its placeholder for a time unquoted.
std::string Json(const std::optional<Millis>& t) {
  return t ? fmt::format("\"{}\"", IsoText(*t)) : "null";
}

// The inner braces take the precision from the next argument: 11.25 with 4 decimals gives 11.2500.
// A missing or non-finite value gives an empty text, and since the commas come from the caller,
// the later columns do not shift.
std::string Csv(const std::optional<double>& v, int decimals) {
  return v && std::isfinite(*v) ? fmt::format("{:.{}f}", *v, decimals) : "";
}
// Only the mean of a spread goes into the CSV.
std::string Csv(const std::optional<Spread>& s, int decimals) {
  return s ? Csv(std::optional<double>(s->mean), decimals) : "";
}

// The unit brings its own leading blank and is added only to a real number, so a missing value
// reads plain "n/a".
std::string Text(const std::optional<double>& v, int decimals, const char* unit) {
  return v && std::isfinite(*v) ? fmt::format("{:.{}f}{}", *v, decimals, unit) : "n/a";
}

// {"value": v, "ci95": [low, high]}, or null.
std::string Json(const std::optional<Estimate>& e) {
  // Doubled braces are fmt's way to print a single one. A bound that is not finite becomes null
  // inside the array, which keeps its two entries.
  return e ? fmt::format("{{\"value\": {}, \"ci95\": [{}, {}]}}", Json(e->value), Json(e->low),
                         Json(e->high))
           : "null";
}

// The opening brace has no indent because the caller has already written the key before it; the
// inner lines and the closing brace are indented for a member of the top-level object. The
// arguments must stay in the order of the keys.
std::string EllipseJson(const Ellipse& e) {
  return fmt::format(
      "{{\n    \"slope_deg_per_hour_per_mm2\": {},\n"
      "    \"theory_slope_deg_per_hour_per_mm2\": {},\n    \"slope_ratio\": {},\n"
      "    \"mean_airy_deg_per_hour\": {},\n    \"corrected_rate_deg_per_hour\": {},\n"
      "    \"corrected_deviation_percent\": {}\n  }}",
      Json(e.slope), Json(e.theory_slope), Json(e.slope_ratio), Json(e.mean_airy_deg_per_hour),
      Json(e.corrected_rate), Json(e.corrected_deviation_percent));
}

// The ellipse's lines of the summary: the rate and deviation without it beside the raw ones.
void EllipseSummary(std::ostream& out, const Figures& f) {
  const Ellipse& e = f.ellipse;
  // Stays in place when only the theory is known, so the line then begins like "n/a; theory 0.5".
  std::string slope = "n/a";
  if (e.slope) {
    slope =
        fmt::format("{:.4g} (95 %: {:.4g} to {:.4g})", e.slope->value, e.slope->low, e.slope->high);
  }
  if (e.theory_slope) slope += fmt::format("; theory {:.4g}", *e.theory_slope);
  if (e.slope_ratio) slope += fmt::format(", ratio {:.3f}", *e.slope_ratio);
  out << "Ellipse:      " << slope << " deg/h per mm2 of amplitude x short axis\n";
  std::string corrected = Text(e.mean_airy_deg_per_hour, 4, " deg/h");
  corrected = "ellipse's share " + corrected + ", without it ";
  if (e.corrected_rate) {
    corrected += fmt::format("{:.4f} deg/h (95 %: {:.4f} to {:.4f})", e.corrected_rate->value,
                             e.corrected_rate->low, e.corrected_rate->high);
  } else {
    corrected += "n/a";
  }
  // Without a latitude the deviation is left out rather than shown as n/a, just as WriteSummary
  // leaves out its Expected line.
  if (f.latitude_deg) corrected += "; deviation " + Text(e.corrected_deviation_percent, 2, " %");
  out << "Corrected:    " << corrected << "\n";
}

}  // namespace

// The header names fourteen columns, and the two format calls below fill them in the same order,
// eleven and then three. A new column has to be added at the same place in both.
void WriteIntervalCsv(std::ostream& out, const StationReport& report) {
  out << "start,end,lines,rate_deg_per_hour,direction_deg,ellipse_mm,a_center,a_rim_1,a_rim_2,"
         "t_pass_center,drive_pulse_width,amplitude_mm,airy_deg_per_hour,"
         "corrected_rate_deg_per_hour\n";
  for (const IntervalRow& r : report.rows) {
    // Ends without a comma or a line break; the next call begins with the comma and ends the row.
    out << fmt::format("{},{},{},{},{},{},{},{},{},{},{}", IsoText(r.start), IsoText(r.end),
                       r.lines, Csv(r.rate_deg_per_hour, 4), Csv(r.direction_deg, 2),
                       Csv(r.ellipse_mm, 3), Csv(r.a_center, 3), Csv(r.a_rim_1, 3),
                       Csv(r.a_rim_2, 3), Csv(r.t_pass_center, 1), Csv(r.drive_pulse_width, 2));
    out << fmt::format(",{},{},{}\n", Csv(r.amplitude_mm, 3), Csv(r.airy_deg_per_hour, 4),
                       Csv(r.corrected_rate_deg_per_hour, 4));
  }
}

void WriteReportJson(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  out << "{\n";
  out << fmt::format("  \"lines\": {},\n  \"unreadable_stamps\": {},\n", f.lines,
                     f.unreadable_stamps);
  out << fmt::format("  \"first\": {},\n  \"last\": {},\n  \"hours\": {},\n", Json(f.first),
                     Json(f.last), Json(f.hours));
  out << "  \"gaps\": [";
  for (std::size_t k = 0; k < f.gaps.size(); ++k) {
    const Gap& g = f.gaps[k];
    // The comma goes before each entry but the first, since JSON allows none after the last.
    out << fmt::format("{}\n    {{\"from\": {}, \"to\": {}, \"hours\": {}}}", k ? "," : "",
                       Json(std::optional<Millis>(g.from)), Json(std::optional<Millis>(g.to)),
                       Json(static_cast<double>(g.to - g.from) / kMsPerHour));
  }
  // An empty list closes on the line it was opened on, as "[]"; otherwise the bracket gets a line
  // of its own.
  out << (f.gaps.empty() ? "],\n" : "\n  ],\n");
  out << "  \"time_back\": [";
  for (std::size_t k = 0; k < f.time_back.size(); ++k) {
    const TimeBack& b = f.time_back[k];
    out << fmt::format("{}\n    {{\"at\": {}, \"seconds\": {}}}", k ? "," : "",
                       Json(std::optional<Millis>(b.at)), Json(b.seconds));
  }
  out << (f.time_back.empty() ? "],\n" : "\n  ],\n");
  out << fmt::format("  \"intervals\": {},\n", f.intervals);
  // One bound alone makes no interval: unless both are there, ci95 is null as a whole.
  const bool ci = f.rate_ci95_low && f.rate_ci95_high;
  out << fmt::format(
      "  \"rate_deg_per_hour\": {{\"value\": {}, \"ci95\": {}}},\n", Json(f.rate_deg_per_hour),
      ci ? fmt::format("[{}, {}]", Json(f.rate_ci95_low), Json(f.rate_ci95_high)) : "null");
  out << fmt::format("  \"expected_deg_per_hour\": {},\n  \"deviation_percent\": {},\n",
                     Json(f.expected_deg_per_hour), Json(f.deviation_percent));
  out << fmt::format("  \"half_period_hours\": {},\n", Json(f.half_period_hours));
  if (f.azimuth) {
    const Fourfold& four = f.azimuth->fourfold;
    out << fmt::format(
        "  \"azimuth\": {{\"relative_amplitude\": {}, \"phase_deg\": {}, "
        "\"fourfold\": {{\"relative_amplitude\": {}, \"phase_deg\": {}}}}},\n",
        Json(f.azimuth->relative_amplitude), Json(f.azimuth->phase_deg),
        Json(four.relative_amplitude), Json(four.phase_deg));
  } else {
    out << "  \"azimuth\": null,\n";
  }
  // The last member, hence no comma after it; a member added below would need one here.
  out << "  \"ellipse\": " << EllipseJson(f.ellipse) << "\n";
  out << "}\n";
}

void WriteSummary(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  out << fmt::format("Lines:        {} ({} with unreadable time stamps)\n", f.lines,
                     f.unreadable_stamps);
  out << fmt::format("Recorded:     {} to {}, {:.2f} hours in stretches\n",
                     f.first ? IsoText(*f.first) : "n/a", f.last ? IsoText(*f.last) : "n/a",
                     f.hours);
  out << fmt::format("Pauses:       {}; time went back {} times\n", f.gaps.size(),
                     f.time_back.size());
  std::string rate = Text(f.rate_deg_per_hour, 4, " deg/h");
  // As in the JSON, the interval is shown only with both bounds.
  if (f.rate_ci95_low && f.rate_ci95_high) {
    rate += fmt::format(" (95 %: {:.4f} to {:.4f})", *f.rate_ci95_low, *f.rate_ci95_high);
  }
  out << "Mean rate:    " << rate << "\n";
  if (f.latitude_deg) {
    out << fmt::format("Expected:     {} at latitude {:.4f}; deviation {}\n",
                       Text(f.expected_deg_per_hour, 4, " deg/h"), *f.latitude_deg,
                       Text(f.deviation_percent, 2, " %"));
  }
  EllipseSummary(out, f);
  out << "Half period:  " << Text(f.half_period_hours, 2, " h") << "\n";
  if (f.azimuth) {
    out << fmt::format("Direction:    a = {:.4f}, theta0 = {:.1f} deg\n",
                       f.azimuth->relative_amplitude, f.azimuth->phase_deg);
  } else {
    out << "Direction:    n/a\n";
  }
  // Unlike the Direction line, which falls back to n/a, this one is dropped when there is no
  // azimuth fit.
  if (f.azimuth) {
    out << fmt::format("Fourfold:     a = {:.4f}, phase {:.1f} deg\n",
                       f.azimuth->fourfold.relative_amplitude, f.azimuth->fourfold.phase_deg);
  }
  out << fmt::format("Intervals:    {}\n", f.intervals);
}

}  // namespace trevolo::report
