// The figures for Prometheus: every sample under its own HELP and TYPE, values that read back
// as the report's figures, unknown figures left out, and which interval is the last closed one.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "EllipseFit.h"
#include "ReportMetrics.h"
#include "Version.h"
#include "SyntheticReport.h"

namespace trevolo::report {
namespace {

struct Sample {
  std::string help, type;
  double value = 0;
};

// A metric's name: "trevolo_" and then lower-case letters, digits and underscores.
bool IsName(std::string_view name) {
  return name.starts_with("trevolo_") && name.size() > 8 &&
         name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

// `line` as `prefix` NAME REST with a name and a rest that is not empty and starts with no
// blank; nothing where it is not.
std::optional<std::pair<std::string, std::string>> Split(std::string_view line,
                                                         std::string_view prefix) {
  if (!line.starts_with(prefix)) return std::nullopt;
  line.remove_prefix(prefix.size());
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 >= line.size() || line[blank + 1] == ' ') {
    return std::nullopt;
  }
  const std::string_view name = line.substr(0, blank);
  if (!IsName(name)) return std::nullopt;
  return std::pair{std::string(name), std::string(line.substr(blank + 1))};
}

// A sample's value as the writer writes it: a plain decimal number, perhaps with an exponent.
bool IsValue(const std::string& text) {
  return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                           (text[0] == '-' && text.size() > 1 &&
                            std::isdigit(static_cast<unsigned char>(text[1])))) &&
         text.find_first_not_of("0123456789.e+-") == std::string::npos;
}

// A sample's line NAME{station="STATION"} VALUE, or NAME{station="STATION",LABEL="TEXT"}
// VALUE, as NAME (with ,LABEL="TEXT" after it where there is one) and VALUE, as Split gives
// them; nothing where its first label is not that one, or where another follows.
std::optional<std::pair<std::string, std::string>> SampleOf(std::string_view line,
                                                            std::string_view station) {
  const std::string labels = "{station=\"" + std::string(station) + "\"";
  const std::size_t brace = line.find('{');
  if (brace == std::string_view::npos || line.substr(brace, labels.size()) != labels) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(brace + labels.size());
  std::string extra;
  if (rest.starts_with(",")) {
    const std::size_t is = rest.find("=\""), end = rest.find("\"}");
    if (is == std::string_view::npos || end == std::string_view::npos || end < is + 2 ||
        rest.substr(is + 2, end - is - 2).find('"') != std::string_view::npos ||
        rest.substr(1, is - 1).find_first_not_of("abcdefghijklmnopqrstuvwxyz_") !=
            std::string_view::npos) {
      return std::nullopt;
    }
    extra = std::string(rest.substr(0, end + 1));
    rest.remove_prefix(end + 1);
  }
  if (!rest.starts_with("}")) return std::nullopt;
  auto sample = Split(std::string(line.substr(0, brace)).append(rest.substr(1)), "");
  if (sample) sample->first += extra;
  return sample;
}

// The samples by name (NAME,LABEL="TEXT" for one with a label more). Fails the test on any
// line that is not the HELP, TYPE, samples sequence this writer promises, each sample
// labelled with `station` first, so a value is only ever read from a well-formed block.
std::map<std::string, Sample> Samples(const std::string& text, std::string_view station) {
  std::map<std::string, Sample> samples;
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t k = 0; k < lines.size();) {
    const auto h = Split(lines[k], "# HELP ");
    const auto t = k + 1 < lines.size() ? Split(lines[k + 1], "# TYPE ") : std::nullopt;
    const bool head = h && t && h->first == t->first &&
                      (t->second == "counter" || t->second == "gauge");
    EXPECT_TRUE(head) << lines[k];
    k += 2;
    if (!head) continue;
    const std::size_t first = k;
    for (; k < lines.size() && !lines[k].starts_with("# "); ++k) {
      const auto s = SampleOf(lines[k], station);
      const bool ok = s && IsValue(s->second) && s->first.starts_with(h->first) &&
                      (s->first.size() == h->first.size() || s->first[h->first.size()] == ',');
      EXPECT_TRUE(ok) << h->first << ": " << lines[k];
      if (!ok) continue;
      const std::string& name = s->first;
      EXPECT_TRUE(samples.find(name) == samples.end()) << "twice: " << name;
      EXPECT_EQ(t->second == "counter", name.ends_with("_total")) << name;
      samples[name] = {h->second, t->second, std::stod(s->second)};
    }
    EXPECT_GT(k, first) << "no sample of " << h->first;
  }
  return samples;
}

TEST(Metrics, EveryFigureOfAFullReportReadsBack) {
  const StationReport r = testing::SyntheticReport({});
  const std::string text = MetricsText(r);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto samples = Samples(text, r.station);
  const Figures& f = r.figures;
  const IntervalRow* last = LastClosedInterval(r);
  ASSERT_NE(last, nullptr);
  // The day's rate is the one the deviation alarm judges, fed the closed intervals.
  AlarmSettings settings;
  settings.maxDeviationPercent = 100;
  Alarms alarms(settings, f.expectedDegPerHour);
  for (std::size_t k = 0; k + 1 < r.rows.size(); ++k) {
    alarms.IntervalClosed(r.rows[k], ShareKnown(f.ellipse));
  }
  const std::optional<DayFigure> day = alarms.DayRate();
  ASSERT_TRUE(day.has_value());
  // Every closed row of the synthetic report carries the ellipse's share.
  EXPECT_TRUE(day->corrected);
  const std::map<std::string, double> expected{
      {"trevolo_data_lines_total", static_cast<double>(f.lines)},
      {"trevolo_pauses_total", static_cast<double>(f.gaps.size())},
      {"trevolo_clock_jumps_back_total", static_cast<double>(f.timeBack.size())},
      {"trevolo_rate_degrees_per_hour", f.rate->value},
      {"trevolo_rate_low95_degrees_per_hour", f.rate->ci95->low},
      {"trevolo_rate_high95_degrees_per_hour", f.rate->ci95->high},
      {"trevolo_expected_rate_degrees_per_hour", *f.expectedDegPerHour},
      {"trevolo_rate_deviation_ratio", *f.deviationPercent * 0.01},
      {"trevolo_drive_outages_total", static_cast<double>(f.driveOff.size())},
      {"trevolo_corrected_rate_degrees_per_hour", f.ellipse.correctedRate->value},
      {"trevolo_corrected_rate_low95_degrees_per_hour", f.ellipse.correctedRate->ci95->low},
      {"trevolo_corrected_rate_high95_degrees_per_hour", f.ellipse.correctedRate->ci95->high},
      {"trevolo_day_rate_degrees_per_hour", day->rate},
      {"trevolo_day_rate_corrected", 1},
      {"trevolo_day_rate_deviation_ratio", (std::fabs(day->rate) / *f.expectedDegPerHour - 1)},
      {"trevolo_build_info,version=\"" + std::string(VersionString) + "\"", 1},
      {"trevolo_ellipse_slope_ratio", *f.ellipse.slopeRatio},
      {"trevolo_corrected_rate_deviation_ratio", *f.ellipse.correctedDeviationPercent * 0.01},
      {"trevolo_corrected_rate_deviation_low95_ratio", f.ellipse.correctedDeviationCi95->low * 0.01},
      {"trevolo_corrected_rate_deviation_high95_ratio",
       f.ellipse.correctedDeviationCi95->high * 0.01},
      {"trevolo_ellipse_slope_low95_ratio", f.ellipse.slopeRatioCi95->low},
      {"trevolo_ellipse_slope_high95_ratio", f.ellipse.slopeRatioCi95->high},
      {"trevolo_last_interval_end_timestamp_seconds", static_cast<double>(last->end) / 1000},
      {"trevolo_last_interval_rate_degrees_per_hour", *last->rateDegPerHour},
      {"trevolo_last_interval_direction_degrees", *last->directionDeg},
      {"trevolo_last_interval_ellipse_short_axis_metres", last->SpreadOf(Quantity::kEllipse)->mean * 1e-3},
      {"trevolo_last_interval_ellipse_share_degrees_per_hour", *last->airyDegPerHour},
      {"trevolo_last_interval_drive_pulse_width_code", last->SpreadOf(Quantity::kDrivePulseWidth)->mean},
      {"trevolo_last_line_timestamp_seconds", static_cast<double>(*f.last) / 1000},
  };
  for (const auto& [name, value] : expected) {
    const auto found = samples.find(name);
    ASSERT_NE(found, samples.end()) << name << " missing from\n" << text;
    if (name.starts_with("trevolo_day_rate_deviation")) {
      EXPECT_NEAR(found->second.value, value, 1e-15) << name;
      continue;
    }
    EXPECT_EQ(found->second.value, value) << name;  // the shortest text reads back exactly
  }
  // The synthetic report has no amplitude in mm; every other sample is one of the above, and a plain run has none of a followed run's.
  EXPECT_EQ(samples.size(), expected.size()) << text;
}

// Figures that cannot be had go, HELP and TYPE with them; the counts always stay.
struct UnknownCase {
  const char* name;
  void (*change)(StationReport&);
  std::vector<const char*> absent;
  std::size_t samples;
};

void PrintTo(const UnknownCase& c, std::ostream* out) {
  *out << c.name;
}

class UnknownFigures : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownFigures, AreLeftOutWhole) {
  const UnknownCase& c = GetParam();
  StationReport r = testing::SyntheticReport({});
  c.change(r);
  const std::string text = MetricsText(r);
  for (const char* name : c.absent) {
    EXPECT_EQ(text.find(std::string(name) + "{"), std::string::npos) << name << "\n" << text;
  }
  EXPECT_EQ(text.find("NaN"), std::string::npos);
  EXPECT_EQ(text.find("Inf"), std::string::npos);
  EXPECT_EQ(Samples(text, r.station).size(), c.samples) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Report, UnknownFigures,
    ::testing::Values(
        UnknownCase{"NoLatitude",
                    [](StationReport& r) {
                      r.figures.expectedDegPerHour.reset();
                      r.figures.deviationPercent.reset();
                      r.figures.ellipse.correctedDeviationPercent.reset();
                      r.figures.ellipse.correctedDeviationCi95.reset();
                    },
                    {"trevolo_expected_rate_degrees_per_hour", "trevolo_rate_deviation_ratio",
                     "trevolo_day_rate_deviation_ratio", "trevolo_corrected_rate_deviation_ratio"},
                    23},
        UnknownCase{"NoRateAnywhere",
                    [](StationReport& r) {
                      Figures& f = r.figures;
                      f.rate.reset();
                      f.deviationPercent.reset();
                      f.ellipse.correctedRate.reset();
                      f.ellipse.correctedDeviationPercent.reset();
                      f.ellipse.correctedDeviationCi95.reset();
                      for (IntervalRow& row : r.rows) row.rateDegPerHour.reset();
                    },
                    {"trevolo_rate_degrees_per_hour", "trevolo_rate_low95_degrees_per_hour",
                     "trevolo_rate_deviation_ratio", "trevolo_corrected_rate_degrees_per_hour",
                     "trevolo_last_interval_rate_degrees_per_hour",
                     "trevolo_corrected_rate_low95_degrees_per_hour",
                     "trevolo_day_rate_degrees_per_hour", "trevolo_day_rate_corrected",
                     "trevolo_day_rate_deviation_ratio"},
                    15},
        UnknownCase{"ANonFiniteFigure",
                    [](StationReport& r) {
                      r.figures.rate->ci95->high = std::numeric_limits<double>::infinity();
                    },
                    {"trevolo_rate_high95_degrees_per_hour"},
                    28},
        UnknownCase{"NothingRead",
                    [](StationReport& r) { r = StationReport{}; },
                    {"trevolo_rate_degrees_per_hour", "trevolo_last_line_timestamp_seconds",
                     "trevolo_last_interval_end_timestamp_seconds", "trevolo_day_rate_degrees_per_hour"},
                    5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Metrics, NothingReadGivesTheCountsAtZero) {
  EXPECT_EQ(Samples(MetricsText(StationReport{}), "").at("trevolo_data_lines_total").value, 0);
}

// The station's name is the label of every sample, spelled as the format wants a label's
// value even where a name breaks the command's rule.
TEST(Metrics, EverySampleCarriesTheStationsLabel) {
  struct Case {
    std::string station, label;
  };
  for (const Case& c : {Case{"hall", "hall"}, Case{"tower.2_north-side", "tower.2_north-side"},
                        Case{"a\"b\\c\nd", "a\\\"b\\\\c\\nd"}}) {
    StationReport r = testing::SyntheticReport({});
    r.station = c.station;
    const std::string text = MetricsText(r);
    const auto samples = Samples(text, c.label);
    EXPECT_EQ(samples.size(), 29u) << text;
  }
}

// ---- what only a followed run knows ----

const char* const kFollowedOnly[] = {"trevolo_alarm_active", "trevolo_last_line_received_timestamp_seconds",
                                     "trevolo_catching_up"};

TEST(Metrics, AFollowedRunAddsItsAlarmsLastLineAndCatchUpAndAPlainRunNone) {
  const StationReport r = testing::SyntheticReport({});
  const FollowedHealth health{.alarms = {{AlarmKind::kSilence, true},
                                         {AlarmKind::kDrive, false},
                                         {AlarmKind::kOutput, false}},
                              .lastLineReceived = 1799000000.25,
                              .catchingUp = false};
  const std::string plain = MetricsText(r);
  const std::string followed = MetricsText(r, &health);
  for (const char* name : kFollowedOnly) {
    EXPECT_EQ(plain.find(std::string(name) + "{"), std::string::npos) << name << "\n" << plain;
  }
  // The plain text comes first, whole: the rest is the followed run's.
  ASSERT_EQ(followed.compare(0, plain.size(), plain), 0) << followed;
  const auto samples = Samples(followed.substr(plain.size()), r.station);
  const std::map<std::string, double> expected{
      {"trevolo_alarm_active,alarm=\"silence\"", 1},
      {"trevolo_alarm_active,alarm=\"drive\"", 0},
      {"trevolo_alarm_active,alarm=\"output\"", 0},
      {"trevolo_last_line_received_timestamp_seconds", 1799000000.25},
      {"trevolo_catching_up", 0},
  };
  EXPECT_EQ(samples.size(), expected.size()) << followed;
  for (const auto& [name, value] : expected) {
    const auto found = samples.find(name);
    ASSERT_NE(found, samples.end()) << name << " missing from\n" << followed;
    EXPECT_EQ(found->second.value, value) << name;
  }
}

// At the start: the build, the alarms as known and the catch-up, and no figure of the logs.
TEST(Metrics, AtTheStartNoFigureOfTheLogs) {
  const FollowedHealth health{
      .alarms = {{AlarmKind::kOutput, true}}, .lastLineReceived = std::nullopt, .catchingUp = true};
  const std::string text = StartMetricsText("hall", health);
  const auto samples = Samples(text, "hall");
  EXPECT_EQ(samples.size(), 3u) << text;
  EXPECT_EQ(samples.at("trevolo_catching_up").value, 1);
  EXPECT_EQ(samples.at("trevolo_alarm_active,alarm=\"output\"").value, 1);
  EXPECT_EQ(samples.count("trevolo_build_info,version=\"" + std::string(VersionString) + "\""), 1u);
  EXPECT_EQ(text.find("trevolo_data_lines_total"), std::string::npos) << text;
}

// ---- the last closed interval ----

IntervalRow Row(Millis start, int64_t lines) {
  IntervalRow row;
  row.start = start;
  row.end = start + 3'600'000;
  row.lines = lines;
  return row;
}

struct LastCase {
  const char* name;
  std::vector<IntervalRow> rows;
  std::optional<Millis> last;
  std::optional<Millis> closedStart;  // of the row expected, or none
};

void PrintTo(const LastCase& c, std::ostream* out) {
  *out << c.name;
}

class LastClosed : public ::testing::TestWithParam<LastCase> {};

TEST_P(LastClosed, IsTheLatestRowWithLinesEndedBeforeTheLastLine) {
  const LastCase& c = GetParam();
  StationReport r;
  r.rows = c.rows;
  r.figures.last = c.last;
  const IntervalRow* row = LastClosedInterval(r);
  if (!c.closedStart) {
    EXPECT_EQ(row, nullptr);
    return;
  }
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->start, *c.closedStart);
}

constexpr Millis kHour = 3'600'000;

INSTANTIATE_TEST_SUITE_P(
    Report, LastClosed,
    ::testing::Values(
        LastCase{"TheRowOfTheLastLineIsOpen", {Row(0, 5), Row(kHour, 5)}, kHour + 10, 0},
        LastCase{"ALineAtTheEndClosesIt", {Row(0, 5), Row(kHour, 5)}, 2 * kHour, kHour},
        LastCase{"OnlyTheOpenRow", {Row(0, 5)}, kHour - 1, std::nullopt},
        LastCase{"ARowWithoutLinesIsPassed",
                 {Row(0, 5), Row(kHour, 0), Row(3 * kHour, 5)},
                 3 * kHour + 1,
                 0},
        // The clock went back into an earlier hour: the rows after it are not closed.
        LastCase{"ClockBack", {Row(0, 5), Row(kHour, 5), Row(2 * kHour, 5)}, kHour + 5, 0},
        LastCase{"NoStamp", {Row(0, 5)}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
