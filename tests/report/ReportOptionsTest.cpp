// The report's --every: a decimal number of seconds from 1 to 3600, spelled as the replay's
// --every is, and refused in the same words.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ReportOptions.h"

namespace trevolo {
namespace {

// One way to spell the interval and what parsing must give for it. PrintTo shows the name in
// gtest's failure messages, and the suite's generator makes the test's suffix from it, so names
// must be unique and hold no blanks or signs.
struct EveryCase {
  const char* name;
  const char* value;
  std::optional<double> seconds;  // none: refused
};

void PrintTo(const EveryCase& c, std::ostream* out) {
  *out << c.name;
}

class ReportEvery : public ::testing::TestWithParam<EveryCase> {};

TEST_P(ReportEvery, TakesDecimalSecondsFromOneToAnHour) {
  const EveryCase& c = GetParam();
  // The value is an argument of its own, so an empty one or "-2" reaches the parser just as
  // written.
  const ParsedReportOptions parsed = ParseReportOptions({"--follow", "--every", c.value, "a.log"});
  if (c.seconds) {
    ASSERT_EQ(parsed.error, "");
    // Exact comparison holds because 1.5, 5, 10 and the other expected values have exact binary
    // forms.
    EXPECT_EQ(parsed.options.everySeconds, *c.seconds);
    EXPECT_TRUE(parsed.options.everyGiven);
  } else {
    // The whole message is compared, with the value quoted as typed: " 2" keeps its blank, and the
    // empty value gives ''.
    EXPECT_EQ(parsed.error, "invalid interval '" + std::string(c.value) +
                                "' for --every (seconds from 1 to 3600, such as 60 or 1.5)");
  }
}

// Both bounds are accepted themselves, with a refused neighbour beyond each: 0.5 under 1, and
// 3600.001 over 3600.
INSTANTIATE_TEST_SUITE_P(
    Report, ReportEvery,
    ::testing::Values(EveryCase{"Least", "1", 1.0}, EveryCase{"Most", "3600", 3600.0},
                      EveryCase{"Decimal", "1.5", 1.5}, EveryCase{"WithExponent", "1e1", 10.0},
                      EveryCase{"PointFirst", ".5e1", 5.0}, EveryCase{"TrailingZeros", "60.000", 60.0},
                      EveryCase{"BelowTheLeast", "0.5", std::nullopt},
                      EveryCase{"JustAboveTheMost", "3600.001", std::nullopt},
                      EveryCase{"Zero", "0", std::nullopt},
                      EveryCase{"Negative", "-2", std::nullopt},
                      EveryCase{"LeadingBlank", " 2", std::nullopt},
                      EveryCase{"Plus", "+2", std::nullopt},
                      EveryCase{"Comma", "1,5", std::nullopt},
                      EveryCase{"Unit", "2s", std::nullopt},
                      EveryCase{"Hex", "0x10", std::nullopt},
                      EveryCase{"Infinite", "inf", std::nullopt},
                      EveryCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportEvery, DefaultsToAMinute) {
  const ParsedReportOptions parsed = ParseReportOptions({"--follow", "a.log"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.everySeconds, 60.0);
  // This flag tells the default of 60 from a 60 that was typed.
  EXPECT_FALSE(parsed.options.everyGiven);
}

}  // namespace
}  // namespace trevolo
