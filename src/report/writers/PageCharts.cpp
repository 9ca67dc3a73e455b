/*
 * Writes the HTML sections that hold the page's charts, each with an empty chart box, a legend box
 * and a note. The series themselves come from ChartData.cpp; here the report only decides the
 * wording. ChartSections tests which figures are known and picks notes to match, so that a note
 * speaks of a latitude, a slope or a curve according to what the record gave. A change to what a
 * chart draws therefore needs its note changed too.
 */
#include "PageCharts.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <string_view>

#include "ChartData.h"
#include "FigureText.h"

namespace trevolo::report {

namespace {

// The id is used twice, for the chart's box and, with "-legend", for its legend's box, so it must
// be unique on the page. Title and note go in as they are, without escaping: kTimeNote relies on
// that for its swatches, and plain text with "<" or "&" must be escaped by the caller.
void ChartSection(std::string& out, std::string_view id, std::string_view title,
                  std::string_view note) {
  fmt::format_to(std::back_inserter(out),
                 "<section>\n<h2>{1}</h2>\n<div class=\"chart\" id=\"{0}\"></div>\n"
                 "<div class=\"legend\" id=\"{0}-legend\"></div>\n<p class=\"note\">{2}</p>\n"
                 "</section>\n",
                 id, title, note);
}

// Shared by the charts that have a time axis. The direction and airy charts have none, hence no
// pauses to shade, and bring their own notes.
constexpr std::string_view kTimeNote =
    "Drag to zoom, double-click to see all. Each point is the mean over its intervals; the "
    "band reaches their least and greatest value. <span class=\"swatch pause\"></span> pause "
    "<span class=\"swatch drive\"></span> drive off "
    "<span class=\"swatch back\"></span> clock went back.";

// Two rates that differ and are both right.
constexpr std::string_view kWhichRate =
    "Each interval's rate is a line fit over the longest part of one stretch in it: the rate "
    "at that time, at the direction the plane then had. The dashed green line is the whole "
    "record's rate of the figures: the angle turned within the stretches, read at their ends, "
    "divided by the time they cover. Where the rate depends on the direction, the plane "
    "lingers where it turns slowly; a record that is not a whole number of half turns spent "
    "more of its time in some directions than in others, and its whole-record rate leans "
    "towards the rates of the directions it spent most time in.";

// `law` is whether the expected rate is known, the same test by which AngleLineOf chooses
// Foucault's slope over the mean rate's, so the note names the line that was subtracted.
std::string AngleNote(bool law) {
  return law ? "The unwrapped angle less the line Foucault's law draws from the first interval, "
               "turned the way the plane turned (the red zero line): a plane that turns too "
               "fast climbs, one too slow sinks."
             : "No latitude given (--latitude): the unwrapped angle less the line of the mean "
               "rate from the first interval (the red zero line).";
}

std::string AiryNote(const Ellipse& e) {
  std::string note =
      "Each point is one interval's rate less its fitted direction terms, against its mean "
      "amplitude × short axis. ";
  if (e.slope) note += "The red line is the fitted slope. ";
  if (e.theorySlope) note += "The dashed green line is Airy's slope for the given length. ";
  // Fitted and theoretical slopes are independent, so one, both or neither may be named; only with
  // neither does the note explain why.
  if (!e.slope && !e.theorySlope) {
    note +=
        "No slope: the ellipse did not vary independently of the direction, and no length "
        "(--length) was given. ";
  }
  return note + "Drag to zoom.";
}

// Which share the corrected rates are without, and what is drawn beside them.
std::string CorrectedNote(const Ellipse& e, bool law) {
  // Without a known share there is nothing to subtract, so the note explains the empty chart
  // instead of describing points.
  if (!Known(e.meanAiryDegPerHour)) {
    return "The ellipse's share is not known (no slope could be fitted and no --length was "
           "given): the rates are not drawn without it.";
  }
  return fmt::format(
      "Each point is one interval's rate less the ellipse's share in it, k·P with the slope k "
      "the figures name and the interval's mean amplitude × short axis P: the rate Foucault's "
      "law speaks of. The dashed green line is the whole record's rate without the ellipse; {}",
      law ? "the red line is Foucault's rate."
          : "no latitude given (--latitude), no Foucault's rate.");
}

// What the points and the curve carry. The points are the rates as measured. Fitted together
// with the ellipse's term, the curve is the rate at P = 0: the points then sit off it by the
// ellipse's share, which is said in figures, as measured between them on this page.
std::string DirectionNote(const StationReport& report) {
  // Three cases: no curve, a curve fitted together with the ellipse's term, and a curve fitted to
  // the rates alone. They must stay apart, since only in the second do the points sit off the
  // curve by the ellipse's share.
  const std::optional<Azimuth>& az = report.figures.azimuth;
  const bool law = Known(report.figures.expectedDegPerHour);
  std::string note =
      "Each point is one interval's rate as measured: the ellipse's share in it is not taken "
      "out. ";
  if (!az) {
    note += "The record covers less than one half turn: no curve is fitted. ";
  } else if (az->withoutEllipse) {
    double sum = 0;
    int count = 0;
    // Goes over all rows with both values, not the thinned points of the chart, so the average
    // does not depend on the thinning.
    for (const IntervalRow& r : report.rows) {
      if (!Known(r.rateDegPerHour) || !Known(r.directionDeg)) continue;
      // The same function draws the curve, so the offset matches what is seen. The direction need
      // not be folded into 0 to 180° first, as the cosine of twice the angle repeats every 180°.
      // Rates of 11.30 and 11.00 where the curve gives 11.10 and 10.90 average to +0.15.
      sum += *r.rateDegPerHour - DirectionCurve(*az, *r.directionDeg);
      ++count;
    }
    note +=
        "The purple line, r0 (1 + a cos 2(θ − θ0)), is fitted together with the ellipse's term "
        "and drawn without the ellipse's share (at P = 0)";
    // With no usable row the average would divide by zero; the sentence then just ends.
    note += count ? fmt::format(
                        ": the points sit {:+.2f} °/h from it on average, the share "
                        "the fit gave the ellipse. ",
                        sum / count)
                  : ". ";
  } else {
    note +=
        "The purple line, r0 (1 + a cos 2(θ − θ0)), is fitted to these points as they are: it "
        "carries the ellipse's share too (the ellipse did not vary apart from the direction). ";
  }
  if (law) note += "The red line is Foucault's rate. ";
  if (az) note += "Drag to zoom. ";
  // Every sentence above ends in a space, so this takes off exactly that one; a new last sentence
  // must end in a space too, or it loses its full stop.
  note.pop_back();
  return note;
}

}  // namespace

std::string ChartSections(const StationReport& report) {
  const Figures& f = report.figures;
  // ChartDataJson sets its expected level by this same test, so the notes promise a red line of
  // Foucault's rate just when the data holds one.
  const bool law = Known(f.expectedDegPerHour);
  std::string out;
  ChartSection(out, "chart-angle", "Angle less the line it should follow",
               fmt::format("{} {}", AngleNote(law), kTimeNote));
  ChartSection(out, "chart-rate", "Interval rates against time",
               fmt::format("{} {} {}", kWhichRate,
                           law ? "The red line is the expected rate."
                               : "No latitude given (--latitude): the expected rate is left out.",
                           kTimeNote));
  ChartSection(out, "chart-corrected", "Rates without the ellipse against time",
               fmt::format("{} {}", CorrectedNote(f.ellipse, law), kTimeNote));
  ChartSection(out, "chart-direction", "Rate against direction", DirectionNote(report));
  // The plot of rate against P is "chart-airy"; "chart-ellipse" below is the short axis against
  // time.
  ChartSection(out, "chart-airy", "What the ellipse explains", AiryNote(f.ellipse));
  ChartSection(out, "chart-ellipse", "Ellipse short axis", kTimeNote);
  ChartSection(out, "chart-amplitude", "Peak amplitudes at the sensors", kTimeNote);
  ChartSection(out, "chart-drive", "Drive pulse width", kTimeNote);
  return out;
}

}  // namespace trevolo::report
