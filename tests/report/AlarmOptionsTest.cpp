// The alarms' options: what each takes into the settings, what each refuses and how it
// says so, and --max-deviation without --latitude as wrong usage of the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ReportOptions.h"
#include "RunCommand.h"

namespace trevolo {
namespace {

using testing::TempDir;
using Words = std::vector<std::string>;

// Checks the alarm options at two levels: two tables of cases go straight to ParseReportOptions,
// and one test runs the report command itself. A row in either table holds just the options under
// test, and the test body appends the log and, where wanted, --follow before parsing. Accepted
// rows compare the parsed settings field by field; refused rows compare the whole error text. The
// last test measures the help text line by line.
struct TakenCase {
  const char* name;
  Words args;
  // An empty optional means the setting must stay unset, so a row also proves that its options
  // leave the other limits alone.
  std::optional<double> silence, amplitude, deviation;
  std::optional<std::string> command;
  // Rows fill the fields by position, so this one stays last with a default: rows that don't
  // concern the drive can leave it out.
  std::optional<double> driveOff = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TakenCase; without it a failure would print the struct as raw bytes.
void PrintTo(const TakenCase& c, std::ostream* out) {
  *out << c.name;
}

class AlarmOptionTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(AlarmOptionTaken, GoesIntoTheSettings) {
  const TakenCase& c = GetParam();
  Words args = c.args;
  // The alarm options are refused without --follow, so it is added to every row; "None" thus
  // parses just --follow a.log.
  args.insert(args.end(), {"--follow", "a.log"});
  const ParsedReportOptions parsed = ParseReportOptions(args);
  // Stops here on a refused row, as comparing its settings would only bury the message.
  ASSERT_EQ(parsed.error, "");
  const report::AlarmSettings& a = parsed.options.alarms;
  EXPECT_EQ(a.silenceMinutes, c.silence);
  EXPECT_EQ(a.minAmplitudeMm, c.amplitude);
  EXPECT_EQ(a.maxDeviationPercent, c.deviation);
  EXPECT_EQ(parsed.options.onAlarm, c.command);
  EXPECT_EQ(a.maxDriveOffMinutes, c.driveOff);
  // The optionals are tested for presence, not for their value. The command is left out on
  // purpose: in OnAlarmAlone onAlarm is set, yet Any() must be false, since no limit is watched.
  EXPECT_EQ(a.Any(), c.silence || c.amplitude || c.deviation || c.driveOff);
}

// Both spellings, "--name value" and "--name=value", are covered, and --latitude both after and
// before --max-deviation. The silence limit is inclusive: 525600 minutes, 365 x 24 x 60, is taken
// here, while 525601 is refused in the other table.
INSTANTIATE_TEST_SUITE_P(
    Report, AlarmOptionTaken,
    ::testing::Values(
        TakenCase{"None", {}, {}, {}, {}, {}},
        TakenCase{"SilenceWhole", {"--silence", "15"}, 15.0, {}, {}, {}},
        TakenCase{"SilenceDecimal", {"--silence=2.5"}, 2.5, {}, {}, {}},
        TakenCase{"SilenceAYear", {"--silence", "525600"}, 525600.0, {}, {}, {}},
        TakenCase{"MinAmplitude", {"--min-amplitude", "42.5"}, {}, 42.5, {}, {}},
        TakenCase{"MaxDeviation", {"--max-deviation", "2", "--latitude", "48"}, {}, {}, 2.0, {}},
        TakenCase{"LatitudeAfterMaxDeviation",
                  {"--latitude=-33.9", "--max-deviation=0.5"},
                  {},
                  {},
                  0.5,
                  {}},
        TakenCase{"MaxDriveOff", {"--max-drive-off", "30"}, {}, {}, {}, {}, 30.0},
        TakenCase{"MaxDriveOffDecimal", {"--max-drive-off=2.5"}, {}, {}, {}, {}, 2.5},
        TakenCase{"OnAlarmAlone",
                  {"--on-alarm", "mail -s \"$TREVOLO_ALARM\" op@example.org"},
                  {},
                  {},
                  {},
                  "mail -s \"$TREVOLO_ALARM\" op@example.org"},
        TakenCase{"All",
                  {"--silence", "10", "--min-amplitude", "50", "--max-deviation", "3", "--latitude",
                   "47.38", "--on-alarm", "logger -t pendulum"},
                  10.0,
                  50.0,
                  3.0,
                  "logger -t pendulum"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  Words args;
  // Compared in full, so a change of wording in the parser must be made here too.
  const char* message;
  // Rows that set it to false expect the "needs --follow" refusal.
  bool follow = true;  // the alarms watch a followed station only
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.name;
}

class AlarmOptionRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(AlarmOptionRefused, SaysWhy) {
  const RefusedCase& c = GetParam();
  Words args = c.args;
  // Goes in after the row's options, so the log remains the last argument.
  if (c.follow) args.push_back("--follow");
  args.push_back("a.log");
  EXPECT_EQ(ParseReportOptions(args).error, c.message);
}

// Each row carries one fault only: the bad deviations come with a valid --latitude, and so does
// DeviationWithoutFollow, or the missing latitude would be reported instead.
INSTANTIATE_TEST_SUITE_P(
    Report, AlarmOptionRefused,
    ::testing::Values(
        RefusedCase{"SilenceZero",
                    {"--silence", "0"},
                    "invalid silence '0' for --silence (a decimal number above 0 and at most "
                    "525600, such as 15 or 2.5)"},
        RefusedCase{"SilenceNegative",
                    {"--silence=-5"},
                    "invalid silence '-5' for --silence (a decimal number above 0 and at most "
                    "525600, such as 15 or 2.5)"},
        RefusedCase{"SilenceBeyondAYear",
                    {"--silence", "525601"},
                    "invalid silence '525601' for --silence (a decimal number above 0 and at "
                    "most 525600, such as 15 or 2.5)"},
        RefusedCase{"SilenceWithUnit",
                    {"--silence", "15m"},
                    "invalid silence '15m' for --silence (a decimal number above 0 and at most "
                    "525600, such as 15 or 2.5)"},
        RefusedCase{"SilenceWithExponent",
                    {"--silence", "1e3"},
                    "invalid silence '1e3' for --silence (a decimal number above 0 and at most "
                    "525600, such as 15 or 2.5)"},
        RefusedCase{"AmplitudeWithComma",
                    {"--min-amplitude", "42,5"},
                    "invalid amplitude '42,5' for --min-amplitude (a decimal number above 0, "
                    "such as 50)"},
        RefusedCase{"AmplitudeZero",
                    {"--min-amplitude", "0"},
                    "invalid amplitude '0' for --min-amplitude (a decimal number above 0, such "
                    "as 50)"},
        RefusedCase{"DeviationNotANumber",
                    {"--latitude", "48", "--max-deviation", "nan"},
                    "invalid deviation 'nan' for --max-deviation (a decimal number above 0, "
                    "such as 2 or 0.5)"},
        RefusedCase{"DeviationWithPercentSign",
                    {"--latitude", "48", "--max-deviation", "2%"},
                    "invalid deviation '2%' for --max-deviation (a decimal number above 0, such "
                    "as 2 or 0.5)"},
        RefusedCase{"DeviationWithoutLatitude",
                    {"--max-deviation", "2"},
                    "--max-deviation needs --latitude: Foucault's rate depends on it"},
        RefusedCase{"EmptyCommand", {"--on-alarm="}, "empty command for --on-alarm"},
        RefusedCase{"SilenceWithoutFollow", {"--silence", "15"}, "--silence needs --follow", false},
        RefusedCase{"AmplitudeWithoutFollow",
                    {"--min-amplitude", "50"},
                    "--min-amplitude needs --follow",
                    false},
        RefusedCase{"DeviationWithoutFollow",
                    {"--latitude", "48", "--max-deviation", "2"},
                    "--max-deviation needs --follow",
                    false},
        RefusedCase{"DriveOffZero",
                    {"--max-drive-off", "0"},
                    "invalid drive outage '0' for --max-drive-off (a decimal number above 0 and "
                    "at most 525600, such as 30 or 2.5)"},
        RefusedCase{"DriveOffWithUnit",
                    {"--max-drive-off", "30min"},
                    "invalid drive outage '30min' for --max-drive-off (a decimal number above 0 "
                    "and at most 525600, such as 30 or 2.5)"},
        RefusedCase{"DriveOffWithoutFollow",
                    {"--max-drive-off", "30"},
                    "--max-drive-off needs --follow",
                    false},
        RefusedCase{"OnAlarmWithoutFollow", {"--on-alarm", "true"}, "--on-alarm needs --follow", false},
        RefusedCase{"StateWithoutFollow", {"--state", "s.state"}, "--state needs --follow", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused before anything is read, as all wrong usage.
TEST(AlarmOptions, MaxDeviationWithoutLatitudeIsWrongUsage) {
  TempDir dir;
  // The log exists, though empty, so a missing file can't be what makes the command fail.
  dir.Write("a.log", "");
  // Both --latitude and --follow are missing here; the expected text pins that the latitude is
  // complained about first.
  const testing::CommandRun run =
      testing::RunCommand(REPORT_COMMAND, {"--max-deviation", "2", "a.log", "--csv", "r.csv"}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 matches only at the very start, so 0 means "begins with" and the rest of
  // the usage text is free to change.
  EXPECT_EQ(run.err.rfind("trevolo2212-report: --max-deviation needs --latitude: Foucault's rate "
                          "depends on it\nUsage: trevolo2212-report [--latitude DEG]",
                          0),
            0u)
      << run.err;
  // The refusal must come before the --csv output is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "r.csv"));
}

// The longest synopsis (--max-deviation PERCENT) sets the column of every description: each
// line of --help still fits a terminal of 80 columns.
TEST(AlarmOptions, HelpFitsEightyColumns) {
  std::istringstream help(ReportHelpText());
  int number = 0;
  for (std::string line; std::getline(help, line);) {
    ++number;
    // Characters, not bytes: a UTF-8 sequence counts once.
    const auto width = std::count_if(line.begin(), line.end(), [](char c) {
      // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they
      // are skipped. For the bytes C3 A9, C3 gives C0 and counts, A9 gives 80 and doesn't: width
      // 1.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    // Doesn't stop at the first failure, so one run lists every line that is too wide; exactly 80
    // still passes.
    EXPECT_LE(width, 80) << "line " << number << ": " << line;
  }
}

}  // namespace
}  // namespace trevolo
