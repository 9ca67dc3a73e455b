// --every is one kind of value in both commands: a decimal number of seconds, each command
// with its own range (the replay above 0 and at most a day, the report from 1 to 3600). A
// spelling that lies within both ranges is taken by both or refused by both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ReplayOptions.h"
#include "ReportOptions.h"

namespace trevolo {
namespace {

struct Spelling {
  const char* text;
  std::optional<double> seconds;  // none: no number of seconds at all
};

// Every number here lies within both ranges.
const Spelling kSpellings[] = {
    {"2", 2},       {"1.5", 1.5},    {"1e1", 10},    {"1E1", 10},     {".5e1", 5},
    {"2.", 2},      {"3600", 3600},  {"60.000", 60}, {" 2", {}},      {"2 ", {}},
    {"+2", {}},     {"1,5", {}},     {"2s", {}},     {"0x10", {}},    {"inf", {}},
    {"nan", {}},    {"1e", {}},      {"", {}},       {"1.5.1", {}},   {"--2", {}},
};

TEST(EverySpelling, BothCommandsReadTheSameSpellings) {
  for (const Spelling& s : kSpellings) {
    const std::vector<std::string> args{"--follow", "--every", s.text, "a.log"};
    const ParsedOptions replay = ParseReplayOptions(args);
    const ParsedReportOptions report = ParseReportOptions(args);
    if (s.seconds) {
      EXPECT_EQ(replay.error, "") << s.text;
      EXPECT_EQ(report.error, "") << s.text;
      EXPECT_EQ(replay.options.everySeconds, *s.seconds) << s.text;
      EXPECT_EQ(report.options.everySeconds, *s.seconds) << s.text;
    } else {
      const std::string refused = "invalid interval '" + std::string(s.text) + "' for --every (";
      EXPECT_EQ(replay.error.rfind(refused, 0), 0u) << replay.error;
      EXPECT_EQ(report.error.rfind(refused, 0), 0u) << report.error;
    }
  }
}

// Out of one range but not the other: each command's own bounds, in its own words.
TEST(EverySpelling, EachCommandKeepsItsRange) {
  const auto replay = [](const char* v) {
    return ParseReplayOptions({"--follow", "--every", v, "a.log"}).error;
  };
  const auto report = [](const char* v) {
    return ParseReportOptions({"--follow", "--every", v, "a.log"}).error;
  };
  EXPECT_EQ(replay("0.5"), "");
  EXPECT_EQ(report("0.5"),
            "invalid interval '0.5' for --every (seconds from 1 to 3600, such as 60 or 1.5)");
  EXPECT_EQ(replay("86400"), "");
  EXPECT_EQ(report("3601"),
            "invalid interval '3601' for --every (seconds from 1 to 3600, such as 60 or 1.5)");
  EXPECT_EQ(replay("86401"), "invalid interval '86401' for --every (seconds above 0 and at "
                             "most 86400, such as 2 or 0.5)");
  EXPECT_EQ(replay("0"), "invalid interval '0' for --every (seconds above 0 and at most 86400, "
                         "such as 2 or 0.5)");
}

}  // namespace
}  // namespace trevolo
