// The built command where a file fails it: the message names the file and the status is one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "Conversions.h"
#include "GraphPicture.h"
#include "RecordingHost.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::CsvCells;
using testing::GeneratedLog;
using testing::RunReplayCommand;
using testing::TempDir;

using Words = std::vector<std::string>;

// ---- failures ----

struct FailureCase {
  const char* name;
  Words args;
  const char* parametersHere;      // Parameters.txt in the working folder, if not null
  bool outputToFullDisk;           // standard output on /dev/full
  const char* err;                 // all of standard error
  std::set<std::string> replayed;  // the logs whose rows reach standard output
};

// clang-format off
const FailureCase kFailures[] = {
  // name, words, Parameters.txt here, output on a full disk, standard error, logs replayed
  {"MissingLogIsSkipped", {"a.log", "missing.log", "b.log"}, nullptr, false,
   "trevolo2212-replay: missing.log: no such file or directory\n", {"a.log", "b.log"}},
  {"FolderAsLog", {"folder", "b.log"}, nullptr, false,
   "trevolo2212-replay: folder: is a directory\n", {"b.log"}},
  // A line end would forge a line of the message, an escape byte steer the terminal.
  {"ControlCharactersInALogName", {"a.log", "new\nline.log", "\x1b[2J.log", "b.log"}, nullptr,
   false,
   "trevolo2212-replay: 'new'$'\\n''line.log': no such file or directory\n"
   "trevolo2212-replay: ''$'\\033''[2J.log': no such file or directory\n", {"a.log", "b.log"}},
  {"NamedParameterFileMissing", {"-p", "none.txt", "a.log"}, nullptr, false,
   "trevolo2212-replay: none.txt: no such file or directory\n", {}},
  {"NamedParameterFileIsAFolder", {"-p", "folder", "a.log"}, nullptr, false,
   "trevolo2212-replay: folder: is a directory\n", {}},
  {"NamedParameterFileUnreadable", {"--parameters=letters.txt", "a.log"}, nullptr, false,
   "trevolo2212-replay: letters.txt: Invalid input\n", {}},
  // Any file that can be read counts; an empty one holds no scales.
  {"NamedParameterFileIsEmptyDevice", {"-p", "/dev/null", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/null: Invalid input\n", {}},
  // A loop of links, which the window's words name no cause for, is said as any failure is.
  {"LogInALoopOfSymbolicLinks", {"loop.log", "b.log"}, nullptr, false,
   "trevolo2212-replay: loop.log: too many levels of symbolic links\n", {"b.log"}},
  {"ParameterFileInALoopOfSymbolicLinks", {"-p", "loop.log", "a.log"}, nullptr, false,
   "trevolo2212-replay: loop.log: too many levels of symbolic links\n", {}},
  {"ParameterFileHereUnreadable", {"a.log"}, "1\n2\nthree\n", false,
   "trevolo2212-replay: Parameters.txt: Invalid input\n", {}},
  {"ParameterFileHereEmpty", {"a.log"}, "", false,
   "trevolo2212-replay: Parameters.txt: Invalid input\n", {}},
  {"CsvInAMissingFolder", {"--csv", "no/such/rows.csv", "a.log"}, nullptr, false,
   "trevolo2212-replay: no/such/rows.csv: no such file or directory\n", {}},
  {"CsvOnAFullDisk", {"--csv", "/dev/full", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/full: no space left on device\n", {}},
  {"PngOnAFullDisk", {"--png", "/dev/full", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/full: no space left on device\n", {}},
  {"RowsOnAFullDisk", {"a.log"}, nullptr, true,
   "trevolo2212-replay: standard output: no space left on device\n", {}},
  {"HelpOnAFullDisk", {"--help"}, nullptr, true,
   "trevolo2212-replay: standard output: no space left on device\n", {}},
};
// clang-format on

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, NamesTheFileAndEndsWithStatusOne) {
  const FailureCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 41, 8));
  dir.Write("b.log", GeneratedLog(500, 42, 9));
  dir.Write("letters.txt", "scale\n");
  std::filesystem::create_directory(dir.path() + "/folder");
  std::filesystem::create_symlink("loop.log", dir.path() + "/loop.log");
  if (c.parametersHere) dir.Write("Parameters.txt", c.parametersHere);

  const CommandResult r =
      RunReplayCommand(c.args, dir.path(), QProcessEnvironment::systemEnvironment(), {},
                       c.outputToFullDisk ? "/dev/full" : "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  std::set<std::string> replayed;
  const auto rows = CsvCells(r.out);
  for (std::size_t i = 1; i < rows.size(); ++i) replayed.insert(rows[i].at(0));
  EXPECT_EQ(replayed, c.replayed);
  if (c.replayed.empty()) {
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Command, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
