#include "ReportMetrics.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "DayRate.h"
#include "FigureText.h"
#include "Version.h"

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
  void Counter(std::string_view name, std::string_view help, int64_t value) {
    Head(name, help, "counter");
    text_ += fmt::format("{}{} {}\n", name, labels_, value);
  }
  void Gauge(std::string_view name, std::string_view help, const std::optional<double>& value) {
    if (!Known(value)) return;
    Head(name, help, "gauge");
    // The shortest text that reads back as the same double, as Go's ParseFloat reads it.
    text_ += fmt::format("{}{} {}\n", name, labels_, Number(*value, {}));
  }
  void Head(std::string_view name, std::string_view help, std::string_view type) {
    text_ += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
  }
  // One sample of the family whose head came last, with one label more than the station.
  void Labelled(const char* name, const char* label, std::string_view value, int sample) {
    text_ += fmt::format("{}{},{}=\"{}\"}} {}\n", name, labels_.substr(0, labels_.size() - 1),
                         label, LabelValue(value), sample);
  }
  std::string Take() { return std::move(text_); }

 private:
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
  out.Gauge("trevolo_last_interval_drive_pulse_width_code",
            "Mean drive pulse width code over the last closed interval, as the station's status "
            "bits give it (0 to 70 in steps of 10, no unit).",
            row.MeanOf(Quantity::kDrivePulseWidth));
}

void BuildInfo(Exposition& out) {
  out.Head("trevolo_build_info", "The report's version, as --version prints it.", "gauge");
  out.Labelled("trevolo_build_info", "version", VersionString, 1);
}

void HealthMetrics(Exposition& out, const FollowedHealth& health) {
  if (!health.alarms.empty()) {
    out.Head("trevolo_alarm_active",
             "1 while the report's alarm is on, 0 otherwise, for every alarm it watches.", "gauge");
    for (const auto& [kind, on] : health.alarms) {
      out.Labelled("trevolo_alarm_active", "alarm", AlarmName(kind), on ? 1 : 0);
    }
  }
  out.Gauge("trevolo_last_line_received_timestamp_seconds",
            "The machine's clock when the report last read a data line (until the first one "
            "after the catch-up, the log's last modification), Unix time in seconds.",
            health.lastLineReceived);
  out.Gauge("trevolo_catching_up",
            "1 until the report has caught up with the logs there when it started, then 0.",
            health.catchingUp ? 1.0 : 0.0);
}

// The rate of the last 24 hours of closed intervals, as the deviation alarm judges it, and
// which rate that is.
void DayMetrics(Exposition& out, const StationReport& report) {
  const std::optional<DayFigure> day = LastDayRate(report);
  const std::optional<double> rate = day ? std::optional<double>(day->rate) : std::nullopt;
  out.Gauge("trevolo_day_rate_degrees_per_hour",
            "Rate of the closed intervals of the last 24 hours, as the deviation alarm judges "
            "it, degrees per hour.",
            rate);
  out.Gauge("trevolo_day_rate_corrected",
            "1 when the 24 hours' rate is without the ellipse's share, 0 when it is the rate "
            "as measured.",
            day ? std::optional<double>(day->corrected ? 1.0 : 0.0) : std::nullopt);
  const std::optional<double>& expected = report.figures.expectedDegPerHour;
  out.Gauge("trevolo_day_rate_deviation_ratio",
            "Deviation of the 24 hours' rate's size from the expected rate, as a ratio.",
            rate && expected && *expected > 0
                ? std::optional<double>(DeviationPercent(*rate, *expected) / 100)
                : std::nullopt);
}

// A rate and its 95 % interval: BASE_degrees_per_hour, BASE_low95_degrees_per_hour and
// BASE_high95_degrees_per_hour; `whose` names it in the bounds' help ("the mean rate's").
// A figure and the bounds of its 95 % interval where it has them: BASE_UNIT,
// BASE_low95_UNIT and BASE_high95_UNIT, each `scale` times the report's figure; the unit
// in words closes the bounds' help.
struct Unit {
  std::string_view suffix, words;
};
constexpr Unit kDegreesPerHour{"degrees_per_hour", "degrees per hour"};
constexpr Unit kRatio{"ratio", "as a ratio"};

void WithBounds(Exposition& out, std::string_view base, Unit unit, std::string_view help,
                std::string_view whose, const std::optional<double>& value,
                const std::optional<Interval>& ci, double scale = 1) {
  out.Gauge(fmt::format("{}_{}", base, unit.suffix), help, Scaled(value, scale));
  const auto bound = [&](double Interval::*end) {
    return ci ? std::optional<double>((*ci).*end * scale) : std::nullopt;
  };
  out.Gauge(fmt::format("{}_low95_{}", base, unit.suffix),
            fmt::format("Lower bound of {} 95 % interval, {}.", whose, unit.words),
            bound(&Interval::low));
  out.Gauge(fmt::format("{}_high95_{}", base, unit.suffix),
            fmt::format("Upper bound of {} 95 % interval, {}.", whose, unit.words),
            bound(&Interval::high));
}

void RateWithBounds(Exposition& out, std::string_view base, std::string_view help,
                    std::string_view whose, const std::optional<Estimate>& rate) {
  WithBounds(out, base, kDegreesPerHour, help, whose, ValueOf(rate),
             rate ? rate->ci95 : std::nullopt);
}

// The rate without the ellipse's share, its deviation, and the check of the slope that took
// the share out, each with its bounds.
void CorrectedMetrics(Exposition& out, const Ellipse& e) {
  RateWithBounds(out, "trevolo_corrected_rate",
                 "Mean rate without the ellipse's share (Airy), degrees per hour.",
                 "the corrected rate's", e.correctedRate);
  WithBounds(out, "trevolo_corrected_rate_deviation", kRatio,
             "Deviation of the corrected rate's size from the expected rate, as a ratio.",
             "the corrected deviation's", e.correctedDeviationPercent, e.correctedDeviationCi95,
             0.01);
  WithBounds(out, "trevolo_ellipse_slope", kRatio,
             "Fitted slope of the ellipse's precession over Airy's for the given length.",
             "the slope ratio's", e.slopeRatio, e.slopeRatioCi95);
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

std::string MetricsText(const StationReport& report, const FollowedHealth* health) {
  const Figures& f = report.figures;
  Exposition out(report.station);
  BuildInfo(out);
  out.Counter("trevolo_data_lines_total", "Data lines read from the logs.", f.lines);
  out.Counter("trevolo_pauses_total",
              "Pauses in the recording (more than 60 s without a line, "
              "or 20 median line intervals).",
              static_cast<int64_t>(f.gaps.size()));
  out.Counter("trevolo_clock_jumps_back_total",
              "Times a data line's stamp was earlier than the one before.",
              static_cast<int64_t>(f.timeBack.size()));
  out.Counter("trevolo_drive_outages_total",
              "Drive outages (lines of one stretch without drive pulses, 10 minutes or longer, "
              "the one going on included).",
              static_cast<int64_t>(f.driveOff.size()));
  RateWithBounds(out, "trevolo_rate",
                 "Mean precession rate over the stretches, signed as the logged angle runs, "
                 "degrees per hour.",
                 "the mean rate's", f.rate);
  out.Gauge("trevolo_expected_rate_degrees_per_hour",
            "Rate Foucault's law expects at the given latitude, degrees per hour.",
            f.expectedDegPerHour);
  out.Gauge("trevolo_rate_deviation_ratio",
            "Deviation of the mean rate's size from the expected rate, as a ratio (0.01 is 1 %).",
            Scaled(f.deviationPercent, 0.01));
  CorrectedMetrics(out, f.ellipse);
  DayMetrics(out, report);
  if (const IntervalRow* row = LastClosedInterval(report)) LastIntervalMetrics(out, *row);
  out.Gauge("trevolo_last_line_timestamp_seconds",
            "Stamp of the last data line read, read in the station's zone, Unix time in "
            "seconds.",
            Seconds(f.last));
  if (health) HealthMetrics(out, *health);
  return out.Take();
}

std::string StartMetricsText(const std::string& station, const FollowedHealth& health) {
  Exposition out(station);
  BuildInfo(out);
  HealthMetrics(out, health);
  return out.Take();
}

}  // namespace trevolo::report
