/*
 * Turns a finished StationReport into text on a caller's stream: a CSV table of the interval rows,
 * a summary for reading, and a single line for one interval. All three only format figures
 * computed beforehand and keep no state between calls, so they can be called in any order. The
 * summary opens with the answer sentence, then goes through the event lists and the ellipse block
 * before the remaining figures. The CSV leaves a field empty where a figure is missing, while the
 * texts for readers leave most such figures to the shared FigureText and FixedText helpers.
 */
#include "ReportWriters.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "Answer.h"
#include "FigureText.h"
#include "IsoText.h"

namespace trevolo::report {

namespace {

// The precision is itself an argument, filling the inner braces: 1.5 with 4 decimals gives
// "1.5000". A value that fails Known gives an empty field, so the row keeps its number of columns.
std::string Csv(const std::optional<double>& v, int decimals) {
  return Known(v) ? fmt::format("{:.{}f}", *v, decimals) : "";
}
// Only the mean of the spread reaches the CSV. Wrapping it in an optional sends it through the
// overload above, so it passes the same Known test.
std::string Csv(const std::optional<Spread>& s, int decimals) {
  return s ? Csv(std::optional<double>(s->mean), decimals) : "";
}

// The summary's forms of a rate and of a percentage.
constexpr FigureForm kRate{.digits = 4, .unit = " deg/h"};
constexpr FigureForm kPercent{.digits = 2, .unit = " %", .unitAfterInterval = true};

// The summary lists the first few of each kind of event; the JSON and the page hold them all.
constexpr std::size_t kListed = 10;

template <typename Event, typename Line>
void List(std::ostream& out, const std::vector<Event>& events, Line line) {
  for (std::size_t k = 0; k < events.size() && k < kListed; ++k)
    out << "  " << line(events[k]) << "\n";
  // The remainder is counted, so a cut list is never taken for a whole one: 13 events give ten
  // lines and "... and 3 more".
  if (events.size() > kListed) out << fmt::format("  ... and {} more\n", events.size() - kListed);
}

void WriteEvents(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  const auto spanText = [&zone = report.zone](const Span& s) {
    return fmt::format("{} to {} ({:.2f} h)", LocalIsoText(zone, s.from), LocalIsoText(zone, s.to),
                       s.Hours());
  };
  // The count is written even when it is 0; List then adds nothing below it.
  out << fmt::format("Pauses:       {}\n", f.gaps.size());
  List(out, f.gaps, spanText);
  out << fmt::format("Clock back:   {}\n", f.timeBack.size());
  List(out, f.timeBack, [&zone = report.zone](const TimeBack& b) {
    return fmt::format("at {}: by {:.3f} s", LocalIsoText(zone, b.at), b.seconds);
  });
  out << fmt::format("Drive off:    {}, {:.2f} hours\n", f.driveOff.size(), TotalHours(f.driveOff));
  List(out, f.driveOff, spanText);
}

constexpr FigureForm kSlope{.digits = 4, .presentation = 'g'};

// What a contradicting slope ratio suggests, where it is near a known mistake of the logs.
std::string ContradictionHint(const Ellipse& e) {
  // Dereferenced without a test, so the caller must have the interval; EllipseSummary checks for
  // it before asking for a hint.
  const Interval& ci = *e.slopeRatioCi95;
  // Near means that the interval holds x, ends included, or that the ratio lies within a quarter
  // of x: strictly between 1.5 and 2.5 for 2, and between -1.25 and -0.75 for -1. The fabs on x
  // keeps the margin positive for -1.
  const auto near = [&](double x) {
    return (ci.low <= x && ci.high >= x) || std::fabs(*e.slopeRatio - x) < 0.25 * std::fabs(x);
  };
  // The first match wins, so an interval wide enough to hold both 2 and -1 asks only about the
  // half axis.
  if (near(2)) return " Does the station log the half axis?";
  if (near(-1)) return " Is the short axis signed the other way?";
  return "";
}

// The ellipse's lines of the summary: the slopes, the rate and deviation without the
// ellipse's share and which slope took it out, and the check of the fitted slope in words
// where it contradicts Airy's.
void EllipseSummary(std::ostream& out, const Figures& f) {
  const Ellipse& e = f.ellipse;
  std::string slope = e.slope ? "fitted " + FigureText(e.slope, kSlope)
                              : std::string(
                                    "not fitted (the ellipse does not vary enough apart "
                                    "from the swing's direction)");
  if (e.theorySlope) slope += "; Airy's " + FigureText(e.theorySlope, kSlope, e.theorySlopeCi95);
  if (e.slopeRatio) slope += ", ratio " + FigureText(e.slopeRatio, {.digits = 3}, e.slopeRatioCi95);
  // kSlope carries no unit, so the unit is written once here for both slopes; with neither slope
  // there is no number for it to follow.
  if (e.slope || e.theorySlope) slope += " deg/h per mm2 of amplitude x short axis";
  out << "Ellipse:      " << slope << "\n";
  std::string corrected;
  // There is no default branch: an enumerator added to SlopeUsed needs its own case, or the line
  // starts without saying which slope was used.
  switch (e.used) {
    case SlopeUsed::kAiry:
      corrected = "by Airy's slope: ";
      break;
    case SlopeUsed::kFitted:
      corrected = "by the fitted slope: ";
      break;
    case SlopeUsed::kNone:
      corrected = "not taken out (no slope fitted and no --length): ";
      break;
  }
  corrected += "ellipse's share " + FigureText(e.meanAiryDegPerHour, kRate) + ", without it " +
               FigureText(e.correctedRate, kRate);
  // The deviation is shown only with a latitude, the same condition WriteSummary puts on the
  // expected rate.
  if (f.latitudeDeg) {
    corrected += "; deviation " +
                 FigureText(e.correctedDeviationPercent, kPercent, e.correctedDeviationCi95);
  }
  out << "Corrected:    " << corrected << "\n";
  if (e.contradicts && e.slopeRatioCi95) {
    out << "Check:        the fitted slope contradicts Airy's for the given length (ratio "
        << FigureText(e.slopeRatio, {.digits = 3}, e.slopeRatioCi95)
        << "): the fitted slope is used." << ContradictionHint(e) << "\n";
  }
}

}  // namespace

void WriteIntervalCsv(std::ostream& out, const StationReport& report) {
  // The quantities' means stand between the row's rate and direction and what the ellipse
  // explains of its rate, in the order of their records.
  std::string header = "start,end,lines,rate_deg_per_hour,direction_deg";
  // This loop and the one that fills the rows must walk kQuantities in the same order and skip the
  // same records, those with an empty column name; otherwise values would slide under the wrong
  // headings.
  for (const QuantityRecord& q : kQuantities) {
    if (!q.column.empty()) header += fmt::format(",{}", q.column);
  }
  out << header << ",airy_deg_per_hour,corrected_rate_deg_per_hour\n";
  std::string line;
  for (const IntervalRow& r : report.rows) {
    line = fmt::format("{},{},{},{},{}", OffsetIsoText(report.zone, r.start),
                       OffsetIsoText(report.zone, r.end), r.lines, Csv(r.rateDegPerHour, 4),
                       Csv(r.directionDeg, 2));
    for (const QuantityRecord& q : kQuantities) {
      if (!q.column.empty()) line += "," + Csv(r.SpreadOf(q.quantity), q.decimals);
    }
    out << line
        << fmt::format(",{},{}\n", Csv(r.airyDegPerHour, 4), Csv(r.correctedRateDegPerHour, 4));
  }
}

void WriteSummary(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  // The station first: the summaries of several stations, mailed or shown side by side, are
  // told apart by their first words.
  out << "Station " << report.station << ": " << AnswerSentence(f, {" deg", " deg/h"}) << "\n\n";
  out << fmt::format("Lines:        {} ({} with unreadable time stamps)\n", f.lines,
                     f.unreadableStamps);
  out << fmt::format("Recorded:     {} to {}, {:.2f} hours in stretches\n",
                     f.first ? LocalIsoText(report.zone, *f.first) : "n/a",
                     f.last ? LocalIsoText(report.zone, *f.last) : "n/a", f.hours);
  WriteEvents(out, report);
  out << "Mean rate:    " << FigureText(f.rate, kRate) << ", whole record\n";
  // The latitude is dereferenced inside, and without one the whole line is dropped rather than
  // filled with "n/a".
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
  // A missing azimuth has already been reported as "n/a" on the Direction line, so this line is
  // simply left out.
  if (f.azimuth) {
    out << fmt::format("Fourfold:     a = {:.4f}, phase {:.1f} deg\n",
                       f.azimuth->fourfold.relativeAmplitude, f.azimuth->fourfold.phaseDeg);
  }
  out << fmt::format("Intervals:    {}\n", f.intervals);
}

void WriteIntervalLine(std::ostream& out, const IntervalRow& row, const StationZone& zone) {
  // The stamps take the same form as in the CSV, so a line can be matched to its row there.
  out << fmt::format(
      "Interval:     {} to {}, {} lines, rate {}, direction {}, amplitude {}, "
      "ellipse {}",
      OffsetIsoText(zone, row.start), OffsetIsoText(zone, row.end), row.lines,
      FigureText(row.rateDegPerHour, kRate), FixedText(row.directionDeg, 1, " deg"),
      FixedText(row.MeanOf(Quantity::kAmplitude), 1, " mm"),
      FixedText(row.MeanOf(Quantity::kEllipse), 1, " mm"));
  if (row.correctedRateDegPerHour) {
    out << ", corrected " << FigureText(row.correctedRateDegPerHour, kRate);
  }
  out << "\n";
}

}  // namespace trevolo::report
