#include "ReportJson.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "FigureText.h"
#include "IsoText.h"

namespace trevolo::report {

namespace {

// Ordered: a reader who opens the file meets the figures in the order the summary tells them.
using Json = nlohmann::ordered_json;

Json Number(const std::optional<double>& v) {
  return Known(v) ? Json(*v) : Json(nullptr);
}

// The station's clock, as the logs' stamps say it.
Json Stamp(const StationZone& zone, const std::optional<Millis>& t) {
  return t ? Json(LocalIsoText(zone, *t)) : Json(nullptr);
}

// The true time, with the offset of the station's clock then.
Json OffsetStamp(const StationZone& zone, const std::optional<Millis>& t) {
  return t ? Json(OffsetIsoText(zone, *t)) : Json(nullptr);
}

// {"value": v, "ci95": [low, high]} (the interval null where there is none), or null.
Json IntervalJson(const std::optional<Interval>& ci) {
  return ci ? Json{Number(ci->low), Number(ci->high)} : Json(nullptr);
}

Json EstimateJson(const std::optional<Estimate>& e) {
  if (!e) return nullptr;
  return {{"value", Number(e->value)}, {"ci95", IntervalJson(e->ci95)}};
}

// Spans of time (pauses, drive outages): from, to and hours of each.
Json Spans(const StationZone& zone, const std::vector<Span>& spans) {
  Json list = Json::array();
  for (const Span& s : spans)
    list.push_back(
        {{"from", Stamp(zone, s.from)}, {"to", Stamp(zone, s.to)}, {"hours", Number(s.Hours())}});
  return list;
}

Json TimesBack(const StationZone& zone, const std::vector<TimeBack>& backs) {
  Json list = Json::array();
  for (const TimeBack& b : backs)
    list.push_back({{"at", Stamp(zone, b.at)}, {"seconds", Number(b.seconds)}});
  return list;
}

// Without a rate its value is null, not the whole figure.
Json Rate(const Figures& f) {
  return f.rate ? EstimateJson(f.rate) : Json{{"value", nullptr}, {"ci95", nullptr}};
}

Json AzimuthJson(const std::optional<Azimuth>& a) {
  if (!a) return nullptr;
  return {{"r0_deg_per_hour", Number(a->r0DegPerHour)},
          {"relative_amplitude", Number(a->relativeAmplitude)},
          {"phase_deg", Number(a->phaseDeg)},
          {"fourfold",
           {{"relative_amplitude", Number(a->fourfold.relativeAmplitude)},
            {"phase_deg", Number(a->fourfold.phaseDeg)}}}};
}

Json SlopeUsedJson(SlopeUsed used) {
  switch (used) {
    case SlopeUsed::kAiry:
      return "airy";
    case SlopeUsed::kFitted:
      return "fitted";
    case SlopeUsed::kNone:
      break;
  }
  return nullptr;
}

Json EllipseJson(const Ellipse& e) {
  return {{"slope_deg_per_hour_per_mm2", EstimateJson(e.slope)},
          {"theory_slope_deg_per_hour_per_mm2", Number(e.theorySlope)},
          {"theory_slope_ci95", IntervalJson(e.theorySlopeCi95)},
          {"slope_ratio", Number(e.slopeRatio)},
          {"slope_ratio_ci95", IntervalJson(e.slopeRatioCi95)},
          {"slope_contradicts_theory", e.contradicts},
          {"slope_used", SlopeUsedJson(e.used)},
          {"mean_airy_deg_per_hour", Number(e.meanAiryDegPerHour)},
          {"corrected_rate_deg_per_hour", EstimateJson(e.correctedRate)},
          {"corrected_deviation_percent", Number(e.correctedDeviationPercent)},
          {"corrected_deviation_ci95_percent", IntervalJson(e.correctedDeviationCi95)}};
}

}  // namespace

void WriteReportJson(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  const StationZone& zone = report.zone;
  const Json json = {{"station", report.station},
                     {"lines", f.lines},
                     {"unreadable_stamps", f.unreadableStamps},
                     {"timezone", zone.Name()},
                     {"first", Stamp(zone, f.first)},
                     {"last", Stamp(zone, f.last)},
                     {"first_with_offset", OffsetStamp(zone, f.first)},
                     {"last_with_offset", OffsetStamp(zone, f.last)},
                     {"hours", Number(f.hours)},
                     {"gaps", Spans(zone, f.gaps)},
                     {"time_back", TimesBack(zone, f.timeBack)},
                     {"drive_off", Spans(zone, f.driveOff)},
                     {"intervals", f.intervals},
                     {"rate_deg_per_hour", Rate(f)},
                     {"expected_deg_per_hour", Number(f.expectedDegPerHour)},
                     {"deviation_percent", Number(f.deviationPercent)},
                     {"half_period_hours", Number(f.halfPeriodHours)},
                     {"azimuth", AzimuthJson(f.azimuth)},
                     {"ellipse", EllipseJson(f.ellipse)}};
  // Every string is a stamp of our own making or the station's name, all ASCII; should one
  // ever not be UTF-8, it is written with U+FFFD in its place rather than ending the report.
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace trevolo::report
