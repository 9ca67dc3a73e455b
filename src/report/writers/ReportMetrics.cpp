#include "ReportMetrics.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "FigureText.h"

namespace trevolo::report {
namespace {

// Prometheus' base units where it names one (seconds, metres, a ratio for a percentage);
// degrees for angles, which it does not name, as the station writes them; rates per hour,
// the scale of Foucault's law and of every other output of the report.
constexpr double kMetresPerMm = 1e-3;

// A label's value as the exposition format spells it: a backslash, a quote and a line end
// escaped. A station's name holds none of them; a writer is not the place to rely on that.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Every sample carries the station's label, so that the files of several stations in one
// textfile folder give distinct series instead of colliding.
class Exposition {
 public:
  explicit Exposition(std::string_view station)
      : labels_(fmt::format("{{station=\"{}\"}}", LabelValue(station))) {}
  void Counter(const char* name, const char* help, int64_t value) {
    Head(name, help, "counter");
    text_ += fmt::format("{}{} {}\n", name, labels_, value);
  }
  void Gauge(const char* name, const char* help, const std::optional<double>& value) {
    if (!Known(value)) return;
    Head(name, help, "gauge");
    // The shortest text that reads back as the same double, as Go's ParseFloat reads it.
    text_ += fmt::format("{}{} {}\n", name, labels_, Number(*value, {}));
  }
  std::string Take() { return std::move(text_); }

 private:
  void Head(const char* name, const char* help, const char* type) {
    text_ += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
  }
  std::string labels_;
  std::string text_;
};

std::optional<double> Scaled(const std::optional<double>& v, double factor) {
  return v ? std::optional<double>(*v * factor) : std::nullopt;
}

std::optional<double> Seconds(const std::optional<Millis>& t) {
  return t ? std::optional<double>(static_cast<double>(*t) / 1000.0) : std::nullopt;
}

void LastIntervalMetrics(Exposition& out, const IntervalRow& row) {
  out.Gauge("trevolo_last_interval_end_timestamp_seconds",
            "End of the last closed interval, Unix time in seconds.", Seconds(row.end));
  out.Gauge("trevolo_last_interval_rate_degrees_per_hour",
            "Precession rate over the last closed interval, degrees per hour.", row.rateDegPerHour);
  out.Gauge("trevolo_last_interval_direction_degrees",
            "Mean direction of the swing plane over the last closed interval, 0 to 180 degrees.",
            row.directionDeg);
  out.Gauge("trevolo_last_interval_amplitude_metres",
            "Mean amplitude (field 9) over the last closed interval, metres.",
            Scaled(row.MeanOf(Quantity::kAmplitude), kMetresPerMm));
  out.Gauge("trevolo_last_interval_ellipse_short_axis_metres",
            "Mean whole short axis of the ellipse (field 10, signed) over the last closed "
            "interval, metres.",
            Scaled(row.MeanOf(Quantity::kEllipse), kMetresPerMm));
  out.Gauge("trevolo_last_interval_ellipse_share_degrees_per_hour",
            "Precession the ellipse made by itself (Airy) in the last closed interval, degrees "
            "per hour.",
            row.airyDegPerHour);
  out.Gauge("trevolo_last_interval_drive_pulse_width",
            "Mean drive pulse width over the last closed interval, as the status bits give it "
            "(0 to 70).",
            row.MeanOf(Quantity::kDrivePulseWidth));
}

}  // namespace

const IntervalRow* LastClosedInterval(const StationReport& report) {
  const std::optional<Millis>& last = report.figures.last;
  if (!last) return nullptr;
  const IntervalRow* found = nullptr;
  for (const IntervalRow& row : report.rows) {
    if (row.lines > 0 && row.end <= *last) found = &row;
  }
  return found;
}

std::string MetricsText(const StationReport& report) {
  const Figures& f = report.figures;
  Exposition out(report.station);
  out.Counter("trevolo_data_lines_total", "Data lines read from the logs.", f.lines);
  out.Counter("trevolo_pauses_total",
              "Pauses in the recording (more than 60 s without a line, "
              "or 20 median line intervals).",
              static_cast<int64_t>(f.gaps.size()));
  out.Counter("trevolo_clock_jumps_back_total",
              "Times a data line's stamp was earlier than the one before.",
              static_cast<int64_t>(f.timeBack.size()));
  out.Gauge("trevolo_rate_degrees_per_hour",
            "Mean precession rate over the stretches, signed as the logged angle runs, degrees "
            "per hour.",
            ValueOf(f.rate));
  const std::optional<Interval> ci = f.rate ? f.rate->ci95 : std::nullopt;
  out.Gauge("trevolo_rate_low95_degrees_per_hour",
            "Lower bound of the mean rate's 95 % interval, degrees per hour.",
            ci ? std::optional<double>(ci->low) : std::nullopt);
  out.Gauge("trevolo_rate_high95_degrees_per_hour",
            "Upper bound of the mean rate's 95 % interval, degrees per hour.",
            ci ? std::optional<double>(ci->high) : std::nullopt);
  out.Gauge("trevolo_expected_rate_degrees_per_hour",
            "Rate Foucault's law expects at the given latitude, degrees per hour.",
            f.expectedDegPerHour);
  out.Gauge("trevolo_rate_deviation_ratio",
            "Deviation of the mean rate's size from the expected rate, as a ratio (0.01 is 1 %).",
            Scaled(f.deviationPercent, 0.01));
  out.Gauge("trevolo_corrected_rate_degrees_per_hour",
            "Mean rate without the ellipse's share (Airy), degrees per hour.",
            ValueOf(f.ellipse.correctedRate));
  const Ellipse& e = f.ellipse;
  out.Gauge("trevolo_ellipse_slope_ratio",
            "Fitted slope of the ellipse's precession over Airy's for the given length.",
            e.slopeRatio);
  const std::optional<Interval>& ratio = e.slopeRatioCi95;
  out.Gauge("trevolo_ellipse_slope_ratio_low95", "Lower bound of the slope ratio's 95 % interval.",
            ratio ? std::optional<double>(ratio->low) : std::nullopt);
  out.Gauge("trevolo_ellipse_slope_ratio_high95", "Upper bound of the slope ratio's 95 % interval.",
            ratio ? std::optional<double>(ratio->high) : std::nullopt);
  if (const IntervalRow* row = LastClosedInterval(report)) LastIntervalMetrics(out, *row);
  out.Gauge("trevolo_last_line_timestamp_seconds",
            "Stamp of the last data line read, read in the station's zone, Unix time in "
            "seconds.",
            Seconds(f.last));
  return out.Take();
}

}  // namespace trevolo::report
