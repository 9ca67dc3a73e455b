// The one formatter of a figure: each writer's form of it, an unknown figure, and intervals
// that cannot be written.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "FigureText.h"

namespace trevolo::report {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr FigureForm kSummaryRate{.digits = 4, .unit = " deg/h"};
// sayNoInterval keeps the brackets when the interval is missing or its ends are not finite, so the
// reader sees "n/a" there instead of nothing.
constexpr FigureForm kPageRate{
    .digits = 4, .unit = " °/h", .interval = "95 % interval ", .sayNoInterval = true};
// The sign applies to the interval's ends as well as to the value, and the unit is written again
// after the upper end.
constexpr FigureForm kPageDeviation{.digits = 2,
                                    .sign = true,
                                    .unit = " %",
                                    .interval = "95 % interval ",
                                    .unitAfterInterval = true};
// With 'g' the digits are significant ones, not decimals: 0.00041234 becomes 0.0004123, and
// 0.00035 gets no padding zeros.
constexpr FigureForm kSlope{.digits = 4, .presentation = 'g'};

struct EstimateCase {
  const char* name;
  std::optional<Estimate> estimate;
  FigureForm form;
  const char* text;
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const EstimateCase& c, std::ostream* out) {
  *out << c.name;
}

class EstimateText : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateText, IsSpelledAsTheFormSays) {
  const EstimateCase& c = GetParam();
  EXPECT_EQ(FigureText(c.estimate, c.form), c.text);
}

// The names become part of the test names, so each must be unique and hold only letters, digits or
// underscores. An absent estimate and a NaN value both give a bare "n/a", without unit or
// brackets, even where the form has sayNoInterval.
INSTANTIATE_TEST_SUITE_P(
    Forms, EstimateText,
    ::testing::Values(EstimateCase{"SummaryRate", Estimate{-11.25, Interval{-11.5, -11}},
                                   kSummaryRate, "-11.2500 deg/h (95 %: -11.5000 to -11.0000)"},
                      EstimateCase{"PageRate", Estimate{11.25, Interval{11, 11.5}}, kPageRate,
                                   "11.2500 °/h (95 % interval 11.0000 to 11.5000)"},
                      EstimateCase{"PageRateWithoutInterval", Estimate{11.25, std::nullopt},
                                   kPageRate, "11.2500 °/h (95 % interval n/a)"},
                      EstimateCase{"SummaryRateWithoutInterval", Estimate{11.25, std::nullopt},
                                   kSummaryRate, "11.2500 deg/h"},
                      EstimateCase{"IntervalEndsNotNumbers", Estimate{11.25, Interval{-kInf, kNaN}},
                                   kPageRate, "11.2500 °/h (95 % interval n/a)"},
                      EstimateCase{"Slope", Estimate{0.00041234, Interval{0.00035, 0.00045}},
                                   kSlope, "0.0004123 (95 %: 0.00035 to 0.00045)"},
                      EstimateCase{"None", std::nullopt, kPageRate, "n/a"},
                      EstimateCase{"NotANumber", Estimate{kNaN, std::nullopt}, kPageRate, "n/a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each end takes its own sign: -0.25 keeps its minus and 3 gains a plus. Without an interval the
// brackets go, and an infinite value loses its unit too.
TEST(FigureText, DeviationCarriesItsSignAndUnitIntoTheInterval) {
  EXPECT_EQ(FigureText(std::optional<double>(1.5), kPageDeviation, Interval{-0.25, 3}),
            "+1.50 % (95 % interval -0.25 to +3.00 %)");
  EXPECT_EQ(FigureText(std::optional<double>(-1.5), kPageDeviation), "-1.50 %");
  EXPECT_EQ(FigureText(std::optional<double>(kInf), kPageDeviation), "n/a");
}

// The comparison is exact on purpose: an empty form must write enough digits for 1.0 / 3.0, and a
// readable exponent or its equivalent for 1e-300, to parse back to the identical double.
TEST(FigureText, ShortestNumberReadsBackTheSameDouble) {
  for (const double v : {0.1, 1.0 / 3.0, -11.1664, 1e-300, 123456789.0}) {
    EXPECT_EQ(std::stod(Number(v, {})), v) << Number(v, {});
  }
  EXPECT_EQ(FixedText(std::nullopt, 2, " h"), "n/a");
  EXPECT_EQ(FixedText(16.1, 2, " h"), "16.10 h");
}

}  // namespace
}  // namespace trevolo::report
