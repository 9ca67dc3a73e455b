#include "ReportWriters.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "Answer.h"
#include "Stamp.h"

namespace trevolo::report {

namespace {

constexpr double kMsPerHour = 3600000.0;

std::string Csv(const std::optional<double>& v, int decimals) {
  return v && std::isfinite(*v) ? fmt::format("{:.{}f}", *v, decimals) : "";
}
std::string Csv(const std::optional<Spread>& s, int decimals) {
  return s ? Csv(std::optional<double>(s->mean), decimals) : "";
}

std::string Text(const std::optional<double>& v, int decimals, const char* unit) {
  return v && std::isfinite(*v) ? fmt::format("{:.{}f}{}", *v, decimals, unit) : "n/a";
}

// The summary lists the first few of each kind of event; the JSON and the page hold them all.
constexpr std::size_t kListed = 10;

template <typename Event, typename Line>
void List(std::ostream& out, const std::vector<Event>& events, Line line) {
  for (std::size_t k = 0; k < events.size() && k < kListed; ++k) out << "  " << line(events[k]) << "\n";
  if (events.size() > kListed) out << fmt::format("  ... and {} more\n", events.size() - kListed);
}

std::string Span(Millis from, Millis to) {
  return fmt::format("{} to {} ({:.2f} h)", IsoText(from), IsoText(to),
                     static_cast<double>(to - from) / kMsPerHour);
}

void WriteEvents(std::ostream& out, const Figures& f) {
  out << fmt::format("Pauses:       {}\n", f.gaps.size());
  List(out, f.gaps, [](const Gap& g) { return Span(g.from, g.to); });
  out << fmt::format("Clock back:   {}\n", f.timeBack.size());
  List(out, f.timeBack, [](const TimeBack& b) {
    return fmt::format("at {}: by {:.3f} s", IsoText(b.at), b.seconds);
  });
  out << fmt::format("Drive off:    {}, {:.2f} hours\n", f.driveOff.size(), DriveOffHours(f));
  List(out, f.driveOff, [](const DriveOff& d) { return Span(d.from, d.to); });
}

std::string DeviationText(const Figures& f) {
  if (f.hours < kLeastRateHours && f.first) return "n/a (the record is too short for a rate)";
  std::string text = Text(f.deviationPercent, 2, " %");
  if (const auto interval = DeviationInterval(f)) {
    text += fmt::format(" (95 %: {:.2f} to {:.2f} %)", interval->first, interval->second);
    if (DeviationWithinUncertainty(f)) text += ", within the uncertainty";
  }
  return text;
}

// The ellipse's lines of the summary: the rate and deviation without it beside the raw ones.
void EllipseSummary(std::ostream& out, const Figures& f) {
  const Ellipse& e = f.ellipse;
  std::string slope = "n/a";
  if (e.slope) {
    slope =
        fmt::format("{:.4g} (95 %: {:.4g} to {:.4g})", e.slope->value, e.slope->low, e.slope->high);
  }
  if (e.theorySlope) slope += fmt::format("; theory {:.4g}", *e.theorySlope);
  if (e.slopeRatio) slope += fmt::format(", ratio {:.3f}", *e.slopeRatio);
  out << "Ellipse:      " << slope << " deg/h per mm2 of amplitude x short axis\n";
  std::string corrected = Text(e.meanAiryDegPerHour, 4, " deg/h");
  corrected = "ellipse's share " + corrected + ", without it ";
  if (e.correctedRate) {
    corrected += fmt::format("{:.4f} deg/h (95 %: {:.4f} to {:.4f})", e.correctedRate->value,
                             e.correctedRate->low, e.correctedRate->high);
  } else {
    corrected += "n/a";
  }
  if (f.latitudeDeg) corrected += "; deviation " + Text(e.correctedDeviationPercent, 2, " %");
  out << "Corrected:    " << corrected << "\n";
}

}  // namespace

void WriteIntervalCsv(std::ostream& out, const StationReport& report) {
  out << "start,end,lines,rate_deg_per_hour,direction_deg,ellipse_mm,a_center,a_rim_1,a_rim_2,"
         "t_pass_center,drive_pulse_width,amplitude_mm,airy_deg_per_hour,"
         "corrected_rate_deg_per_hour\n";
  for (const IntervalRow& r : report.rows) {
    out << fmt::format("{},{},{},{},{},{},{},{},{},{},{}", IsoText(r.start), IsoText(r.end),
                       r.lines, Csv(r.rateDegPerHour, 4), Csv(r.directionDeg, 2),
                       Csv(r.ellipseMm, 3), Csv(r.aCenter, 3), Csv(r.aRim1, 3),
                       Csv(r.aRim2, 3), Csv(r.tPassCenter, 1), Csv(r.drivePulseWidth, 2));
    out << fmt::format(",{},{},{}\n", Csv(r.amplitudeMm, 3), Csv(r.airyDegPerHour, 4),
                       Csv(r.correctedRateDegPerHour, 4));
  }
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
  std::string rate = Text(f.rateDegPerHour, 4, " deg/h");
  if (f.rateCi95Low && f.rateCi95High) {
    rate += fmt::format(" (95 %: {:.4f} to {:.4f})", *f.rateCi95Low, *f.rateCi95High);
  }
  out << "Mean rate:    " << rate << ", whole record\n";
  if (f.latitudeDeg) {
    out << fmt::format("Expected:     {} at latitude {:.4f}; deviation {}\n",
                       Text(f.expectedDegPerHour, 4, " deg/h"), *f.latitudeDeg,
                       DeviationText(f));
  }
  EllipseSummary(out, f);
  out << "Half period:  " << Text(f.halfPeriodHours, 2, " h") << "\n";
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
  const auto mean = [](const std::optional<Spread>& s) {
    return s ? std::optional<double>(s->mean) : std::nullopt;
  };
  out << fmt::format("Interval:     {} to {}, {} lines, rate {}, direction {}, amplitude {}, "
                     "ellipse {}",
                     IsoText(row.start), IsoText(row.end), row.lines,
                     Text(row.rateDegPerHour, 4, " deg/h"), Text(row.directionDeg, 1, " deg"),
                     Text(mean(row.amplitudeMm), 1, " mm"), Text(mean(row.ellipseMm), 1, " mm"));
  if (row.correctedRateDegPerHour) {
    out << ", corrected " << Text(row.correctedRateDegPerHour, 4, " deg/h");
  }
  out << "\n";
}

}  // namespace trevolo::report
