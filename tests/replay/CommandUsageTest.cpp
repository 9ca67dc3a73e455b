// The built command from the outside, asked how to use it: usage and its status, help and
// the manual page for every option and rule, and the version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Conversions.h"
#include "GraphPicture.h"
#include "RecordingHost.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::DataLine;
using testing::RunReplayCommand;
using testing::TempDir;

using Words = std::vector<std::string>;

// ---- usage, help, version ----

struct UsageCase {
  const char* name;
  // The words after the command's name, one element per argument, so "" stands for an empty
  // argument and {} for a call without any.
  Words args;
  // Must follow the "trevolo2212-replay: " prefix directly. Only the start is compared, so the
  // command may add text after it.
  const char* message;
};

const UsageCase kUsageCases[] = {
    {"NoLog", {}, "missing log file operand"},
    {"UnknownOption", {"--bogus", "a.log"}, "unrecognized option '--bogus'"},
    {"ValueMissing", {"a.log", "-c"}, "option requires an argument -- 'c'"},
    {"BadTraceList", {"--hide", "0", "a.log"}, "invalid trace list '0'"},
    {"BothOutputsToStandardOutput",
     {"--csv", "-", "--png", "-", "a.log"},
     "--csv and --png cannot both write to standard output"},
    // An empty name is a slip of the shell or the script, never a file.
    {"EmptyCsvName", {"--csv=", "a.log"}, "empty file name for --csv"},
    {"EmptyPngName", {"--png", "", "a.log"}, "empty file name for --png"},
    {"EmptyParameterFileName", {"-p", "", "a.log"}, "empty file name for --parameters"},
    {"EmptyLogName", {"a.log", ""}, "empty log file name"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase; without it a parameter would be printed as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, ShortUsageAndStatusTwo) {
  TempDir dir;
  // The log exists in every case, so a refusal comes from the words given and not from a file that
  // can't be found.
  dir.Write("a.log", DataLine(6, "1,2,3,4,5,6,7,8,9,10,11") + "\n");
  const CommandResult r = RunReplayCommand(GetParam().args, dir.path());
  EXPECT_EQ(r.status, 2);
  // Usage text belongs on standard error alone: with "--csv -" standard output carries the rows.
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the very start, so 0 means "begins with" and a message
  // found further on still fails.
  EXPECT_EQ(r.err.rfind(std::string("trevolo2212-replay: ") + GetParam().message, 0), 0u) << r.err;
  // The leading newline demands that the usage starts a line of its own, below the message.
  EXPECT_NE(r.err.find("\nUsage: trevolo2212-replay "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try 'trevolo2212-replay --help'"), std::string::npos) << r.err;
}

// The row's name becomes the end of the test's name, as in
// Command/UsageTest.ShortUsageAndStatusTwo/NoLog, so names must be unique and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Command, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, HelpDescribesEveryOption) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: trevolo2212-replay [OPTION]... LOG...\n", 0), 0u);
  // A hand-kept list: a new option is checked only once its text is added here. The spelling must
  // match the help exactly, but the order is free.
  for (const char* option :
       {"-c, --compression N", "-p, --parameters FILE", "--width N|all", "--narrow", "--hide LIST",
        "--csv FILE", "--png FILE", "-h, --help", "--version", "Exit status"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

// Words run together, so that a phrase is found across the line breaks of either text.
std::string Flowing(const std::string& text) {
  // Each run of spaces and newlines becomes one space, and a run at the start vanishes: "\n a \n
  // b" gives "a b". A run at the end leaves one space.
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    // Looking at the last character written is enough to know that a run has already been copied.
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

struct DocumentedRule {
  const char* name;
  // Must be written with single spaces and no line break, since only the texts searched go through
  // Flowing, not the phrase.
  const char* phrase;  // in --help and in the manual page alike
};

// clang-format off
const DocumentedRule kDocumentedRules[] = {
  {"CompressionKeepsTheLow32Bits", "The low 32 bits of the value are kept as a signed number"},
  {"CompressionWrapExample", "4294967301 gives 5"},
  {"CompressionOverlongText", "a text of more than 255 characters, gives 0"},
  {"CompressionNegative", "whose averages are that line's values divided by"},
  {"ParameterFileOfAnyKind", "any file that can be read but a folder"},
  {"ParameterFileShort", "missing offsets are 0"},
  {"OutputThatIsAnInput", "is refused with exit status 2 before anything is read or written"},
  {"OutputsReplacedOnSuccess", "renamed over it only when the run succeeded"},
  {"PictureInEveryEnvironment", "drawn offscreen: it needs no display"},
  {"WidthAllLimit", "more than 100000 blocks is an error (exit status 1) that suggests a compression that fits, and nothing is written then"},
  {"WidthAllHoldsRows", "writes the rows only once the number of blocks is known"},
  {"FollowThenStopIsThePlainReplay", "following and stopping gives the rows and the picture of a plain replay of the same bytes"},
  {"FollowNewerLogsByteOrder", "its name sorts after the followed one (byte order, as date-stamped names do)"},
  {"FollowFlushRule", "whenever the reader has caught up with the writer, before it waits"},
};
// clang-format on

void PrintTo(const DocumentedRule& c, std::ostream* os) {
  *os << c.name;
}

class DocumentedRuleTest : public ::testing::TestWithParam<DocumentedRule> {};

TEST_P(DocumentedRuleTest, InTheHelpAndTheManualPage) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--help"}, dir.path());
  // Stops here on failure, since a phrase missing from a failed run's output would say nothing
  // about the help.
  ASSERT_EQ(r.status, 0);
  const std::string manual = testing::FileText(MANUAL_PAGE);
  ASSERT_FALSE(manual.empty());
  // Both texts are checked even if the first lacks the phrase, and the label tells which one does.
  EXPECT_NE(Flowing(r.out).find(GetParam().phrase), std::string::npos) << "--help";
  EXPECT_NE(Flowing(manual).find(GetParam().phrase), std::string::npos) << "manual page";
}

INSTANTIATE_TEST_SUITE_P(Command, DocumentedRuleTest, ::testing::ValuesIn(kDocumentedRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, VersionIsTheWindowTitlesVersion) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--version"}, dir.path());
  EXPECT_EQ(r.status, 0);
  // Compared whole, newline included, so a change of the version text has to be made here too.
  EXPECT_EQ(r.out, "Trevolo_2212: 2023-01-10\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace trevolo
