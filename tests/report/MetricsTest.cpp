// The figures for Prometheus: every sample under its own HELP and TYPE, values that read back
// as the report's figures, unknown figures left out, and which interval is the last closed one.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "ReportMetrics.h"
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

// A sample's line NAME{station="STATION"} VALUE as NAME and VALUE, as Split gives them;
// nothing where its label is not that one.
std::optional<std::pair<std::string, std::string>> SampleOf(std::string_view line,
                                                            std::string_view station) {
  const std::string labels = "{station=\"" + std::string(station) + "\"}";
  const std::size_t brace = line.find('{');
  if (brace == std::string_view::npos || line.substr(brace, labels.size()) != labels) {
    return std::nullopt;
  }
  return Split(std::string(line.substr(0, brace)).append(line.substr(brace + labels.size())), "");
}

// The samples by name. Fails the test on any line that is not the HELP, TYPE, sample
// sequence this writer promises, each sample labelled with `station` alone, so a value is
// only ever read from a well-formed block.
std::map<std::string, Sample> Samples(const std::string& text, std::string_view station) {
  std::map<std::string, Sample> samples;
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size() % 3, 0u) << text;
  for (std::size_t k = 0; k + 2 < lines.size(); k += 3) {
    const auto h = Split(lines[k], "# HELP ");
    const auto t = Split(lines[k + 1], "# TYPE ");
    const auto s = SampleOf(lines[k + 2], station);
    const bool ok = h && t && s && (t->second == "counter" || t->second == "gauge") &&
                    IsValue(s->second);
    EXPECT_TRUE(ok) << lines[k] << "\n" << lines[k + 1] << "\n" << lines[k + 2];
    if (!ok) continue;
    const std::string& name = s->first;
    EXPECT_EQ(h->first, t->first);
    EXPECT_EQ(h->first, name);
    EXPECT_TRUE(samples.find(name) == samples.end()) << "twice: " << name;
    EXPECT_EQ(t->second == "counter", name.ends_with("_total")) << name;
    samples[name] = {h->second, t->second, std::stod(s->second)};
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
  const std::map<std::string, double> expected{
      {"trevolo_data_lines_total", static_cast<double>(f.lines)},
      {"trevolo_pauses_total", static_cast<double>(f.gaps.size())},
      {"trevolo_clock_jumps_back_total", static_cast<double>(f.timeBack.size())},
      {"trevolo_rate_degrees_per_hour", f.rate->value},
      {"trevolo_rate_low95_degrees_per_hour", f.rate->ci95->low},
      {"trevolo_rate_high95_degrees_per_hour", f.rate->ci95->high},
      {"trevolo_expected_rate_degrees_per_hour", *f.expectedDegPerHour},
      {"trevolo_rate_deviation_ratio", *f.deviationPercent * 0.01},
      {"trevolo_corrected_rate_degrees_per_hour", f.ellipse.correctedRate->value},
      {"trevolo_ellipse_slope_ratio", *f.ellipse.slopeRatio},
      {"trevolo_ellipse_slope_ratio_low95", f.ellipse.slopeRatioCi95->low},
      {"trevolo_ellipse_slope_ratio_high95", f.ellipse.slopeRatioCi95->high},
      {"trevolo_last_interval_end_timestamp_seconds", static_cast<double>(last->end) / 1000},
      {"trevolo_last_interval_rate_degrees_per_hour", *last->rateDegPerHour},
      {"trevolo_last_interval_direction_degrees", *last->directionDeg},
      {"trevolo_last_interval_ellipse_short_axis_metres", last->SpreadOf(Quantity::kEllipse)->mean * 1e-3},
      {"trevolo_last_interval_ellipse_share_degrees_per_hour", *last->airyDegPerHour},
      {"trevolo_last_interval_drive_pulse_width", last->SpreadOf(Quantity::kDrivePulseWidth)->mean},
      {"trevolo_last_line_timestamp_seconds", static_cast<double>(*f.last) / 1000},
  };
  for (const auto& [name, value] : expected) {
    const auto found = samples.find(name);
    ASSERT_NE(found, samples.end()) << name << " missing from\n" << text;
    EXPECT_EQ(found->second.value, value) << name;  // the shortest text reads back exactly
  }
  // The synthetic report has no amplitude in mm; every other sample is one of the above.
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
                    },
                    {"trevolo_expected_rate_degrees_per_hour", "trevolo_rate_deviation_ratio"},
                    17},
        UnknownCase{"NoRateAnywhere",
                    [](StationReport& r) {
                      Figures& f = r.figures;
                      f.rate.reset();
                      f.deviationPercent.reset();
                      f.ellipse.correctedRate.reset();
                      for (IntervalRow& row : r.rows) row.rateDegPerHour.reset();
                    },
                    {"trevolo_rate_degrees_per_hour", "trevolo_rate_low95_degrees_per_hour",
                     "trevolo_rate_deviation_ratio", "trevolo_corrected_rate_degrees_per_hour",
                     "trevolo_last_interval_rate_degrees_per_hour"},
                    13},
        UnknownCase{"ANonFiniteFigure",
                    [](StationReport& r) {
                      r.figures.rate->ci95->high = std::numeric_limits<double>::infinity();
                    },
                    {"trevolo_rate_high95_degrees_per_hour"},
                    18},
        UnknownCase{"NothingRead",
                    [](StationReport& r) { r = StationReport{}; },
                    {"trevolo_rate_degrees_per_hour", "trevolo_last_line_timestamp_seconds",
                     "trevolo_last_interval_end_timestamp_seconds"},
                    3}),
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
    EXPECT_EQ(samples.size(), 19u) << text;
  }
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
