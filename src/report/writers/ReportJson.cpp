#include "ReportJson.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Stamp.h"

namespace trevolo::report {

namespace {

// Ordered: a reader who opens the file meets the figures in the order the summary tells them.
using Json = nlohmann::ordered_json;

constexpr double kMsPerHour = 3600000.0;

Json Number(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? Json(*v) : Json(nullptr);
}

Json Stamp(const std::optional<Millis>& t) {
  return t ? Json(IsoText(*t)) : Json(nullptr);
}

// {"value": v, "ci95": [low, high]}, or null.
Json Interval(const std::optional<Estimate>& e) {
  if (!e) return nullptr;
  return {{"value", Number(e->value)}, {"ci95", {Number(e->low), Number(e->high)}}};
}

// Spans of time (pauses, drive outages): from, to and hours of each.
template <typename Span>
Json Spans(const std::vector<Span>& spans) {
  Json list = Json::array();
  for (const Span& s : spans) {
    list.push_back({{"from", Stamp(s.from)},
                    {"to", Stamp(s.to)},
                    {"hours", Number(static_cast<double>(s.to - s.from) / kMsPerHour)}});
  }
  return list;
}

Json TimesBack(const std::vector<TimeBack>& backs) {
  Json list = Json::array();
  for (const TimeBack& b : backs)
    list.push_back({{"at", Stamp(b.at)}, {"seconds", Number(b.seconds)}});
  return list;
}

Json Rate(const Figures& f) {
  const bool ci = f.rateCi95Low && f.rateCi95High;
  return {{"value", Number(f.rateDegPerHour)},
          {"ci95", ci ? Json{Number(f.rateCi95Low), Number(f.rateCi95High)} : Json(nullptr)}};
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

Json EllipseJson(const Ellipse& e) {
  return {{"slope_deg_per_hour_per_mm2", Interval(e.slope)},
          {"theory_slope_deg_per_hour_per_mm2", Number(e.theorySlope)},
          {"slope_ratio", Number(e.slopeRatio)},
          {"mean_airy_deg_per_hour", Number(e.meanAiryDegPerHour)},
          {"corrected_rate_deg_per_hour", Interval(e.correctedRate)},
          {"corrected_deviation_percent", Number(e.correctedDeviationPercent)}};
}

}  // namespace

void WriteReportJson(std::ostream& out, const StationReport& report) {
  const Figures& f = report.figures;
  const Json json = {{"lines", f.lines},
                     {"unreadable_stamps", f.unreadableStamps},
                     {"first", Stamp(f.first)},
                     {"last", Stamp(f.last)},
                     {"hours", Number(f.hours)},
                     {"gaps", Spans(f.gaps)},
                     {"time_back", TimesBack(f.timeBack)},
                     {"drive_off", Spans(f.driveOff)},
                     {"intervals", f.intervals},
                     {"rate_deg_per_hour", Rate(f)},
                     {"expected_deg_per_hour", Number(f.expectedDegPerHour)},
                     {"deviation_percent", Number(f.deviationPercent)},
                     {"half_period_hours", Number(f.halfPeriodHours)},
                     {"azimuth", AzimuthJson(f.azimuth)},
                     {"ellipse", EllipseJson(f.ellipse)}};
  // Every string is a stamp of our own making, all ASCII; should one ever not be UTF-8, it is
  // written with U+FFFD in its place rather than ending the report.
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace trevolo::report
