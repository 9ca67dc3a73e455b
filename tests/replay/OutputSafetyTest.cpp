// What the command's outputs may never do to the user's files: replace an input, or leave
// a half-written or emptied file behind when a run fails or is stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "RecordingHost.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::GeneratedLog;
using testing::RunReplayCommand;
using testing::TempDir;

using Words = std::vector<std::string>;

// Every entry of a folder tree: a file's bytes, a link's target, or "folder".
std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = testing::FileText(e.path().string());
    }
  }
  return entries;
}

std::string Names(const std::map<std::string, std::string>& entries) {
  std::string names;
  for (const auto& [name, bytes] : entries) names += name + " ";
  return names;
}

// ---- an output that is also an input ----

struct SameFileCase {
  const char* name;
  Words args;
  const char* err;                    // all of standard error
  bool rowsAppendedToTheLog = false;  // standard output opened for appending to day.log
};

// clang-format off
const SameFileCase kSameFiles[] = {
  {"CsvIsTheLog", {"-c", "10", "--csv", "day.log", "day.log"},
   "trevolo2212-replay: --csv 'day.log' is the same file as the log 'day.log'\n"},
  // The second run of "--csv summary.log *.log".
  {"EarlierRowsAmongTheLogs", {"--csv", "summary.log", "a.log", "day.log", "summary.log"},
   "trevolo2212-replay: --csv 'summary.log' is the same file as the log 'summary.log'\n"},
  {"PngIsTheLogSpelledOtherwise", {"--png", "./day.log", "day.log"},
   "trevolo2212-replay: --png './day.log' is the same file as the log 'day.log'\n"},
  {"ThroughASymbolicLink", {"--csv", "link.log", "day.log"},
   "trevolo2212-replay: --csv 'link.log' is the same file as the log 'day.log'\n"},
  {"ThroughAHardLink", {"--csv", "hard.log", "a.log", "day.log"},
   "trevolo2212-replay: --csv 'hard.log' is the same file as the log 'day.log'\n"},
  {"BothOutputsOneNewFile", {"--csv", "out.csv", "--png", "sub/../out.csv", "day.log"},
   "trevolo2212-replay: --png 'sub/../out.csv' is the same file as --csv 'out.csv'\n"},
  {"NewOutputIsANewLog", {"--csv", "new.log", "day.log", "new.log"},
   "trevolo2212-replay: --csv 'new.log' is the same file as the log 'new.log'\n"},
  {"CsvIsTheNamedParameterFile", {"-p", "P.txt", "--csv", "P.txt", "day.log"},
   "trevolo2212-replay: --csv 'P.txt' is the same file as the parameter file 'P.txt'\n"},
  {"CsvIsTheParameterFileHere", {"--csv", "Parameters.txt", "day.log"},
   "trevolo2212-replay: --csv 'Parameters.txt' is the same file as the parameter file "
   "'Parameters.txt'\n"},
  {"RowsAppendedToTheLog", {"day.log"},
   "trevolo2212-replay: standard output is the same file as the log 'day.log'\n", true},
  {"CsvToStandardOutputAppendedToTheLog", {"--csv", "-", "a.log", "day.log"},
   "trevolo2212-replay: standard output is the same file as the log 'day.log'\n", true},
};
// clang-format on

void PrintTo(const SameFileCase& c, std::ostream* os) {
  *os << c.name;
}

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, RefusedBeforeAnythingIsReadOrWritten) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  dir.Write("day.log", GeneratedLog(2000, 71, 6));
  dir.Write("a.log", GeneratedLog(300, 72, 7));
  dir.Write("summary.log", "File,Line,Hour\na.log,100,7\n");
  const std::string parameters = "0.5\n0.5\n0.5\n0.5\n0.5\n0.5\n0.5\n0.5\n0.5\n0.5\n";
  dir.Write("P.txt", parameters);
  dir.Write("Parameters.txt", parameters);
  std::filesystem::create_symlink("day.log", dir.path() + "/link.log");
  std::filesystem::create_hard_link(dir.path() + "/day.log", dir.path() + "/hard.log");
  std::filesystem::create_directory(dir.path() + "/sub");
  const auto before = FolderSnapshot(dir.path());

  const CommandResult r =
      RunReplayCommand(c.args, dir.path(), QProcessEnvironment::systemEnvironment(), {},
                       c.rowsAppendedToTheLog ? dir.path() + "/day.log" : "", QIODevice::Append);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
  const auto after = FolderSnapshot(dir.path());
  EXPECT_EQ(Names(after), Names(before));
  EXPECT_TRUE(after == before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(OutputSafety, SameFileTest, ::testing::ValuesIn(kSameFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
