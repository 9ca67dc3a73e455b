// The steps a command takes around its own work, on a small command of the test's own: its
// run is reached only with a command line that parsed, passed the common checks and names
// no output that is an input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CommandSkeleton.h"
#include "TestFiles.h"

namespace trevolo {
namespace {

// A file name left unset means that output was not asked for; ToyOutputs relies on that to tell it
// from a name that was given.
struct ToyOptions {
  std::optional<std::string> csvFile, jsonFile;
  std::vector<std::string> logs;
  bool help = false;
  bool version = false;
};

// The rows store straight into `options`, so that object has to live as long as the table is used
// for parsing.
OptionTable ToyTable(ToyOptions& options) {
  return OptionTable("toy", "LOG...",
                     {{"csv", 0, "FILE", StoreFileName(options.csvFile), "rows"},
                      {"json", 0, "FILE", StoreFileName(options.jsonFile), "figures"},
                      {"help", 'h', "", SetFlag(options.help), "help"},
                      {"version", 0, "", SetFlag(options.version), "version"}});
}

// Lists only the outputs that were named, and passes "-" on as it stands, so that the common
// checks can see which of them go to standard output.
std::vector<CommandOutput> ToyOutputs(const ToyOptions& options) {
  std::vector<CommandOutput> outputs;
  if (options.csvFile) outputs.push_back({OutputKind::kCsv, *options.csvFile});
  if (options.jsonFile) outputs.push_back({OutputKind::kJson, *options.jsonFile});
  return outputs;
}

std::string ToyHelp() {
  return "toy help\n";
}

// `status` and `ran` are checked apart: a refusal must give 2 and also leave the run uncalled.
struct SkeletonCase {
  const char* what;
  std::vector<std::string> args;  // "DIR/" stands for the test's folder
  bool summary;                   // the toy writes a summary on standard output
  int status;
  bool ran;
};

TEST(CommandSkeleton, OnlyACommandLineThatPassesEveryCommonStepReachesTheRun) {
  // The help case names the log as its own CSV output, which gives 2 in the case without --help;
  // its 0 shows that help is answered before that check. DIR/x is never written here, so two
  // outputs must be found equal without a file being there.
  const SkeletonCase cases[] = {
      {"a log", {"DIR/a.log"}, false, 7, true},
      {"no log", {"--csv", "DIR/r.csv"}, false, 2, false},
      {"an empty log name", {"DIR/a.log", ""}, false, 2, false},
      {"two outputs on standard output",
       {"--csv", "-", "--json", "-", "DIR/a.log"},
       false,
       2,
       false},
      {"one output on standard output", {"--json", "-", "DIR/a.log"}, false, 7, true},
      {"an output where the summary goes", {"--json", "-", "DIR/a.log"}, true, 2, false},
      {"an output that is a log", {"--csv", "DIR/a.log", "DIR/a.log"}, false, 2, false},
      {"an output that is the other output",
       {"--csv", "DIR/x", "--json", "DIR/x", "DIR/a.log"},
       false,
       2,
       false},
      {"a usage error", {"--nope", "DIR/a.log"}, false, 2, false},
      {"help", {"--help", "--csv", "DIR/a.log", "DIR/a.log"}, false, 0, false},
  };
  testing::TempDir dir;
  dir.Write("a.log", "");
  for (const SkeletonCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The summary flag comes from the case: the same words, --json - DIR/a.log, reach the run
    // without a summary and are refused with one.
    const CommandDescription<ToyOptions> toy{.name = "toy",
                                             .optionTable = ToyTable,
                                             .helpText = ToyHelp,
                                             .outputs = ToyOutputs,
                                             .summaryOnStandardOutput = c.summary};
    std::vector<std::string> words{"toy"};
    for (const std::string& arg : c.args) {
      // Only a leading "DIR/" is replaced, so "DIR/a.log" becomes a.log inside the test's folder,
      // while "-", options and the empty name go through unchanged.
      words.push_back(arg.rfind("DIR/", 0) == 0 ? dir / arg.substr(4) : arg);
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, so they are taken only once that vector is
    // complete; a later push_back could move the strings.
    for (std::string& word : words) argv.push_back(word.data());
    bool ran = false;
    const int status = RunCommand<ToyOptions>(toy, static_cast<int>(argv.size()), argv.data(),
                                              [&](const ToyOptions&) {
                                                ran = true;
                                                // 7 differs from the 0 of help and the 2 of a
                                                // refusal, so finding it as the status shows that
                                                // the run's own result is handed back.
                                                return 7;
                                              });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ran, c.ran);
  }
}

// Outputs are told apart by kind; messages name them by their option.
TEST(CommandSkeleton, MessagesNameAnOutputByItsOption) {
  const std::vector<CommandOutput> both{{OutputKind::kCsv, "-"}, {OutputKind::kPng, "-"}};
  EXPECT_EQ(CommonChecks({"a.log"}, both, false),
            "--csv and --png cannot both write to standard output");
  EXPECT_EQ(CommonChecks({"a.log"}, {{OutputKind::kMetrics, "-"}}, true),
            "--metrics cannot write to standard output: the summary goes there");
  // Both outputs still claim standard output here, yet the missing log is what gets reported: that
  // check comes first.
  EXPECT_EQ(CommonChecks({}, both, false), "missing log file operand");
  // The two names are spelled differently, so comparing them as plain text would not find this
  // clash.
  EXPECT_EQ(SameFileRefusal({"a.log"}, {}, {{OutputKind::kHtml, "./a.log"}}, false),
            "--html './a.log' is the same file as the log 'a.log'");
}

}  // namespace
}  // namespace trevolo
