/*
 * Checks how a replay command line becomes options, by feeding word lists to ParseReplayOptions
 * and comparing the outcome with tables of expected results. Rows of accepted lines are compared
 * field by field once the error text is known to be empty; rows of refused lines are matched only
 * on a piece of the error text. Separate tests cover following a log, help and version, and where
 * the rows are written, which is worked out from the parsed options. The last tests compare the
 * parser's own option list and usage line with the texts shown to readers, so an option changed in
 * one place alone makes them fail.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "OptionListText.h"
#include "ReplayOptions.h"
#include "ReplayOutputs.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using Words = std::vector<std::string>;

// The rows of kAccepted fill this by position, so a field added or moved here has to be added or
// moved in each row too.
struct Accepted {
  const char* name;
  Words args;
  // Kept as text because the parser hands it on unread: "abc" and "-5" must both come through
  // unchanged.
  std::string compressionText;
  std::optional<std::string> parameterFile;
  const char* width;  // "all" or the points
  // Trace numbers, counted from 1 as on the command line; an empty list means that every trace
  // stays visible.
  std::vector<int> hidden;
  // Empty means the option was not given, which differs from "-", the name for standard output.
  std::optional<std::string> csv, png;
  Words logs;
};

// clang-format off
const Accepted kAccepted[] = {
  // name, words, compression text, parameter file, width, hidden, csv, png, logs
  {"LogsOnly", {"a.log", "b.log"}, "100", {}, "1800", {}, {}, {}, {"a.log", "b.log"}},
  {"ShortWithSeparateValues", {"-c", "5", "-p", "P.txt", "x.log"},
   "5", "P.txt", "1800", {}, {}, {}, {"x.log"}},
  {"ShortWithAttachedValues", {"-c7", "-pP.txt", "x.log"}, "7", "P.txt", "1800", {}, {}, {}, {"x.log"}},
  {"LongWithEquals", {"--compression=12", "--csv=o.csv", "--png=o.png", "x.log"},
   "12", {}, "1800", {}, "o.csv", "o.png", {"x.log"}},
  {"OptionsAfterAndBetweenLogs", {"a.log", "--narrow", "b.log", "--hide", "3,7", "--hide=11"},
   "100", {}, "1000", {3, 7, 11}, {}, {}, {"a.log", "b.log"}},
  {"UniqueAbbreviation", {"--comp", "3", "--nar", "a.log"}, "3", {}, "1000", {}, {}, {}, {"a.log"}},
  // The compression is taken as text: the window's integer rule decides later.
  {"CompressionIsNotJudgedHere", {"-c", "abc", "a.log"}, "abc", {}, "1800", {}, {}, {}, {"a.log"}},
  {"NegativeCompressionAsValue", {"-c", "-5", "a.log"}, "-5", {}, "1800", {}, {}, {}, {"a.log"}},
  {"DashIsALog", {"--csv", "-", "-"}, "100", {}, "1800", {}, "-", {}, {"-"}},
  {"DoubleDashEndsOptions", {"--", "-c", "--narrow"},
   "100", {}, "1800", {}, {}, {}, {"-c", "--narrow"}},
  {"LastOfARepeatedOptionWins", {"--csv", "a", "--csv", "b", "x"}, "100", {}, "1800", {}, "b", {}, {"x"}},
  {"WidthGiven", {"--width", "2500", "a.log"}, "100", {}, "2500", {}, {}, {}, {"a.log"}},
  {"WidthSmallest", {"--width=100", "a.log"}, "100", {}, "100", {}, {}, {}, {"a.log"}},
  {"WidthLargest", {"--width", "100000", "a.log"}, "100", {}, "100000", {}, {}, {}, {"a.log"}},
  {"WidthLeadingZeros", {"--width", "000300", "a.log"}, "100", {}, "300", {}, {}, {}, {"a.log"}},
  {"WidthAll", {"--width", "all", "a.log"}, "100", {}, "all", {}, {}, {}, {"a.log"}},
  {"WidthAbbreviated", {"--wid=all", "a.log"}, "100", {}, "all", {}, {}, {}, {"a.log"}},
  // --narrow is --width 1000, so the last of them wins.
  {"NarrowAfterWidthAll", {"--width", "all", "--narrow", "a.log"}, "100", {}, "1000", {}, {}, {}, {"a.log"}},
  {"WidthAfterNarrow", {"--narrow", "--width", "2000", "a.log"}, "100", {}, "2000", {}, {}, {}, {"a.log"}},
  {"WidthAfterWidthAll", {"--width=all", "--width=1800", "a.log"}, "100", {}, "1800", {}, {}, {}, {"a.log"}},
};
// clang-format on

void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.name;
}

class AcceptedTest : public ::testing::TestWithParam<Accepted> {};

// Each row states the whole outcome, defaults included, so an option that disturbs an unrelated
// field is noticed as well.
TEST_P(AcceptedTest, Parses) {
  const Accepted& c = GetParam();
  const ParsedOptions parsed = ParseReplayOptions(c.args);
  // Stops here on a refusal, since comparing the options after it would only bury the error text
  // under further failures.
  ASSERT_EQ(parsed.error, "");
  const ReplayOptions& options = parsed.options;
  EXPECT_EQ(options.compressionText, c.compressionText);
  EXPECT_EQ(options.parameterFile, c.parameterFile);
  // Made a std::string first, because == on two char pointers would compare addresses and not the
  // text.
  const bool all = std::string(c.width) == "all";
  EXPECT_EQ(options.widthAll, all);
  // The number is compared only when a width in points is expected; std::stoi would throw on
  // "all".
  if (!all) {
    EXPECT_EQ(options.width, std::stoi(c.width));
  }
  // Goes over every trace, not just the hidden ones, so hiding one too many fails too. With
  // "--hide 3,7" and "--hide=11" the traces 3, 7 and 11 must be off and the others on: repeated
  // --hide options add up, whereas a repeated --csv replaces the earlier one.
  for (int k = 1; k <= kTraceCount; ++k) {
    const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), k) != c.hidden.end();
    EXPECT_EQ(options.visible[k], !hidden) << "trace " << k;
  }
  EXPECT_EQ(options.csvFile, c.csv);
  EXPECT_EQ(options.pngFile, c.png);
  EXPECT_EQ(options.logs, c.logs);
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.version);
}

// The row's name becomes the end of the test's name, as in
// ReplayOptions/AcceptedTest.Parses/LogsOnly. GoogleTest therefore needs names that are unique
// within the table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ReplayOptions, AcceptedTest, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  Words args;
  // A piece of the expected message, not necessarily all of it.
  const char* error;
};

// Several rows sit just past a limit that kAccepted shows to be allowed: trace 12 against 11,
// width 100100 against 100000, and the ambiguous "--c", which begins both --compression and --csv,
// against "--comp". Move such a pair together when a limit changes.
const Refused kRefused[] = {
    {"NoLog", {}, "missing log file operand"},
    {"OptionsButNoLog", {"-c", "5", "--narrow"}, "missing log file operand"},
    {"UnknownLong", {"--bogus", "a.log"}, "unrecognized option '--bogus'"},
    {"UnknownShort", {"-x", "a.log"}, "invalid option -- 'x'"},
    {"AmbiguousAbbreviation", {"--c", "5", "a.log"}, "option '--c' is ambiguous"},
    {"ShortValueMissing", {"a.log", "-c"}, "option requires an argument -- 'c'"},
    {"LongValueMissing", {"a.log", "--png"}, "option '--png' requires an argument"},
    {"FlagWithValue", {"--narrow=yes", "a.log"}, "option '--narrow' doesn't allow an argument"},
    {"HideZero", {"--hide", "0", "a.log"}, "invalid trace list '0'"},
    {"HideTwelve", {"--hide", "12", "a.log"}, "invalid trace list '12'"},
    {"HideEmptyItem", {"--hide", "3,,7", "a.log"}, "invalid trace list '3,,7'"},
    {"HideBlank", {"--hide", "3, 7", "a.log"}, "invalid trace list '3, 7'"},
    {"HideNothing", {"--hide=", "a.log"}, "invalid trace list ''"},
    {"WidthNotAMultipleOf100", {"--width", "150", "a.log"}, "invalid width '150' for --width"},
    {"WidthZero", {"--width", "0", "a.log"}, "invalid width '0' for --width"},
    {"WidthAboveTheWidest", {"--width", "100100", "a.log"}, "invalid width '100100' for --width"},
    {"WidthFarTooLong",
     {"--width", "1000000000000", "a.log"},
     "invalid width '1000000000000' for --width"},
    {"WidthNoNumber", {"--width", "abc", "a.log"}, "invalid width 'abc' for --width"},
    {"WidthNegative", {"--width", "-100", "a.log"}, "invalid width '-100' for --width"},
    {"WidthWithPlus", {"--width", "+100", "a.log"}, "invalid width '+100' for --width"},
    {"WidthWithBlank", {"--width", " 100", "a.log"}, "invalid width ' 100' for --width"},
    {"WidthEmpty", {"--width=", "a.log"}, "invalid width '' for --width"},
    {"WidthAllInCapitals", {"--width", "ALL", "a.log"}, "invalid width 'ALL' for --width"},
    {"WidthValueMissing", {"a.log", "--width"}, "option '--width' requires an argument"},
    {"BothToStandardOutput",
     {"--csv", "-", "--png", "-", "a.log"},
     "cannot both write to standard output"},
    {"EveryWithoutFollow", {"--every", "2", "a.log"}, "--every needs --follow"},
    {"EveryHex", {"--follow", "--every", "0x10", "a.log"}, "invalid interval '0x10' for --every"},
    {"EveryInfinite", {"--follow", "--every", "inf", "a.log"}, "invalid interval 'inf'"},
    {"EveryPlus", {"--follow", "--every", "+2", "a.log"}, "invalid interval '+2'"},
    {"EveryOverADay", {"--follow", "--every", "86401", "a.log"}, "invalid interval '86401'"},
    {"EveryTrailingText", {"--follow", "--every", "2s", "a.log"}, "invalid interval '2s'"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Refused;
// without it a failure would show the row as raw bytes.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

class RefusedTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedTest, SaysWhy) {
  const ParsedOptions parsed = ParseReplayOptions(GetParam().args);
  // A line that is wrongly accepted fails here too, because its empty error text cannot contain
  // the expected piece.
  EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(ReplayOptions, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayOptions, FollowAndItsInterval) {
  struct Case {
    Words args;
    double every;
  };
  // The first case gives no interval and so pins the default of 2 seconds. The third puts --every
  // before --follow, so the rule that one needs the other cannot depend on their order. 86400 is
  // the largest interval taken, as 86401 is refused above.
  const Case cases[] = {
      {{"--follow", "a.log"}, 2},
      {{"--follow", "--every", "0.5", "a.log"}, 0.5},
      {{"a.log", "--every=.25", "--follow"}, 0.25},
      {{"--follow", "--every", "1e1", "a.log"}, 10},
      {{"--follow", "--every", "86400", "a.log"}, 86400},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = ParseReplayOptions(c.args);
    ASSERT_EQ(parsed.error, "") << c.args[2];
    EXPECT_TRUE(parsed.options.follow);
    // Exact comparison of doubles works because each of these values, 0.25 and 0.5 included, has
    // an exact binary form.
    EXPECT_EQ(parsed.options.everySeconds, c.every);
    // Also shows that the interval was consumed as the option's value and not taken for a log.
    EXPECT_EQ(parsed.options.logs, Words{"a.log"});
  }
  EXPECT_FALSE(ParseReplayOptions({"a.log"}).options.follow);
}

TEST(ReplayOptions, HelpAndVersionNeedNoLog) {
  // None of these lines names a log, which would otherwise be refused with "missing log file
  // operand"; the last one shows that another option before --help does not bring that error back.
  for (const Words& args : {Words{"--help"}, Words{"-h"}, Words{"-c", "3", "--help"}}) {
    const ParsedOptions parsed = ParseReplayOptions(args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
  }
  const ParsedOptions parsed = ParseReplayOptions({"--version"});
  EXPECT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.version);
}

TEST(ReplayOptions, RowsGoToStandardOutputWhenNoOutputIsNamed) {
  // The three cases in turn: no output named gives "-", a picture alone gives no rows at all, and
  // a named CSV file gets them.
  EXPECT_EQ(ReplayOutputs::CsvDestination(ParseReplayOptions({"a.log"}).options), "-");
  EXPECT_EQ(ReplayOutputs::CsvDestination(ParseReplayOptions({"--png", "g.png", "a.log"}).options),
            std::nullopt);
  EXPECT_EQ(ReplayOutputs::CsvDestination(ParseReplayOptions({"--csv", "r.csv", "a.log"}).options),
            "r.csv");
  // The window is the output asked for: nothing goes to standard output beside it.
  EXPECT_EQ(ReplayOutputs::CsvDestination(ParseReplayOptions({"--show", "a.log"}).options),
            std::nullopt);
  // An explicit "--csv -" outweighs the silence that --show brings by itself.
  EXPECT_EQ(
      ReplayOutputs::CsvDestination(ParseReplayOptions({"--show", "--csv", "-", "a.log"}).options),
      "-");
  EXPECT_TRUE(ParseReplayOptions({"a.log", "--show"}).options.show);
  EXPECT_FALSE(ParseReplayOptions({"a.log"}).options.show);
}

// The command's --version and the window's title start with the same text.

// ---- one option list ----
// The parser's table is the list of options; --help, the manual page and the command's guide
// (docs/replay.md) show it again to their readers, and each must show the same options, in
// the same order.

using testing::HelpOptionList;
using testing::ManualOptionList;

// Compares the two lists whole, so a missing, extra, reworded or misplaced option fails.
TEST(OptionList, HelpListsTheParsersOptions) {
  EXPECT_EQ(HelpOptionList(HelpText()), OptionSynopses());
}

TEST(OptionList, ManualPageListsTheParsersOptions) {
  EXPECT_EQ(ManualOptionList(testing::FileText(MANUAL_PAGE)), OptionSynopses());
}

TEST(OptionList, GuideShowsTheUsageLine) {
  const std::string usage = UsageText();
  // The second argument of substr is a length, so the 7 skipped characters are taken off the
  // position of the line end. For "Usage: x y\n" the line end is at 10, and 3 characters from
  // position 7 give "x y".
  const std::string synopsis = usage.substr(7, usage.find('\n') - 7);  // after "Usage: "
  // The line ends on both sides and the four blanks make this match a whole indented line, so a
  // guide that shows the synopsis with something added after it fails.
  EXPECT_NE(testing::FileText(REPLAY_GUIDE_FILE).find("\n    " + synopsis + "\n"),
            std::string::npos)
      << synopsis;
}

}  // namespace
}  // namespace trevolo
