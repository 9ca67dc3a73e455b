// What the command's outputs may never do to the user's files: replace an input, or leave
// a half-written or emptied file behind when a run fails or is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "RecordingHost.h"
#include "ReplayTestSupport.h"
#include "SettingsTestSupport.h"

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
    } else if (e.is_fifo()) {
      entries[name] = "named pipe";  // reading it would wait for a writer
    } else if (e.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = testing::FileText(e.path().string());
    }
  }
  return entries;
}

// "whole" when the file holds exactly `bytes`, else what became of it.
std::string Kept(const std::string& path, const std::string& bytes) {
  const std::optional<std::string> now = testing::ReadBytes(path);
  if (!now) return "gone";
  return *now == bytes ? "whole" : "changed to " + std::to_string(now->size()) + " bytes";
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

// ---- failed and interrupted runs ----

// The outputs of an earlier run that went well.
const char kEarlierRows[] = "File,Line,Hour\nearlier.log,100,6\n";
const char kEarlierPicture[] = "\x89PNG earlier picture";

struct FailedRunCase {
  const char* name;
  Words args;
  bool outputToFullDisk;  // standard output on /dev/full
  const char* err;        // all of standard error
};

// clang-format off
const FailedRunCase kFailedRuns[] = {
  {"PictureInAMissingFolder", {"--csv", "rows.csv", "--png", "no/such/graph.png", "a.log"}, false,
   "trevolo2212-replay: no/such/graph.png: no such file or directory\n"},
  {"PictureOnAFullDevice", {"--csv", "rows.csv", "--png", "/dev/full", "a.log"}, false,
   "trevolo2212-replay: /dev/full: no space left on device\n"},
  {"RowsOnAFullDevice", {"--csv", "/dev/full", "--png", "graph.png", "a.log"}, false,
   "trevolo2212-replay: /dev/full: no space left on device\n"},
  {"RowsOnAFullStandardOutput", {"--csv", "-", "--png", "graph.png", "a.log"}, true,
   "trevolo2212-replay: standard output: no space left on device\n"},
};
// clang-format on

void PrintTo(const FailedRunCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedRunTest : public ::testing::TestWithParam<FailedRunCase> {};

TEST_P(FailedRunTest, LeavesTheEarlierOutputsAsTheyWere) {
  const FailedRunCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(30000, 81, 5));  // rows beyond one write buffer
  dir.Write("rows.csv", kEarlierRows);
  dir.Write("graph.png", kEarlierPicture);
  const auto before = FolderSnapshot(dir.path());

  const CommandResult r =
      RunReplayCommand(c.args, dir.path(), QProcessEnvironment::systemEnvironment(), {},
                       c.outputToFullDisk ? "/dev/full" : "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  const auto after = FolderSnapshot(dir.path());
  EXPECT_EQ(Names(after), Names(before)) << "no fresh file may stay behind";
  EXPECT_EQ(Kept(dir.path() + "/rows.csv", kEarlierRows), "whole");
  EXPECT_EQ(Kept(dir.path() + "/graph.png", kEarlierPicture), "whole");
}

INSTANTIATE_TEST_SUITE_P(OutputSafety, FailedRunTest, ::testing::ValuesIn(kFailedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The command as a plain child: standard input and output on /dev/null, standard error
// into a pipe. Children of a test that ignores a signal (a job started in the background)
// inherit that; the command gets the dispositions a shell on a terminal gives it.
struct Child {
  pid_t pid = -1;
  int err = -1;  // read end of its standard error
};

Child StartCommand(const Words& args, const std::string& folder) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(REPLAY_COMMAND));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) std::signal(sig, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(REPLAY_COMMAND, argv.data());
    ::_exit(127);
  }
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(errPipe[0]);
    return {};
  }
  return {pid, errPipe[0]};
}

// Waits for the child; its wait status, and all it wrote to standard error in `err`.
int Finish(const Child& child, std::string& err) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(child.err, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    err.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(child.err);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A disk that fills up during the run: the earlier outputs stay whole and the fresh files
// go. Staged in a child, which may mount a small disk where no one else sees it.
TEST(OutputSafety, AFullDiskLeavesTheEarlierOutputsWhole) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(30000, 82, 5));
  std::filesystem::create_directory(dir.path() + "/out");
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    const std::string out = dir.path() + "/out";
    testing::MountSmallDisk(out, "256k");
    testing::WriteBytes(out + "/rows.csv", kEarlierRows);
    testing::WriteBytes(out + "/graph.png", kEarlierPicture);
    const int filler = testing::FillDisk(out);
    std::string err;
    const int status = Finish(
        StartCommand({"--csv", "out/rows.csv", "--png", "out/graph.png", "a.log"}, dir.path()),
        err);
    ::close(filler);
    return "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "; " + err +
           "rows " + Kept(out + "/rows.csv", kEarlierRows) + ", picture " +
           Kept(out + "/graph.png", kEarlierPicture) +
           "; folder: " + testing::Joined(testing::FolderEntries(out));
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "status 1; trevolo2212-replay: out/rows.csv: no space left on device\n"
            "rows whole, picture whole; folder: filler,graph.png,rows.csv");
}

// Following, a disk that fills while lines arrive: said once, the CSV ends with its last
// whole row meanwhile, and the following goes on; once there is room again the rows that
// waited go out, though no line came since, and the CSV ends as a plain run's.
TEST(OutputSafety, AFullDiskWhileFollowingIsSaidOnceAndTheRowsCatchUp) {
  TempDir dir;
  const std::string log = GeneratedLog(6000, 85, 5);
  const std::size_t first = log.find('\n', 2000) + 1;
  const std::size_t half = log.find('\n', log.size() / 2) + 1;
  dir.Write("a.log", log.substr(0, first));
  std::filesystem::create_directory(dir.path() + "/out");
  TempDir plainDir;
  plainDir.Write("a.log", log);
  ASSERT_EQ(RunReplayCommand({"-c", "10", "--csv", "plain.csv", "a.log"}, plainDir.path()).status, 0);
  const std::string plainCsv = testing::FileText(plainDir.path() + "/plain.csv");
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    const std::string out = dir.path() + "/out";
    testing::MountSmallDisk(out, "256k");
    const int filler = testing::FillDisk(out);
    // Room for some 8 KB of rows: fewer than the first half of the log closes.
    struct stat info {};
    if (::fstat(filler, &info) != 0 || ::ftruncate(filler, info.st_size - 8192) != 0) {
      throw testing::CannotStage("cannot make room on the small disk");
    }
    const Child child = StartCommand(
        {"-c", "10", "--follow", "--every", "1", "--csv", "out/rows.csv", "a.log"}, dir.path());
    ::fcntl(child.err, F_SETFL, O_NONBLOCK);
    testing::Append(dir.path() + "/a.log", log.substr(first, half - first));
    std::string seen;
    // Standard error goes into a pipe: what it said so far is read as it comes.
    std::string err;
    const auto saidSoFar = [&](const std::string& what) {
      return testing::WaitFor([&] {
        char buffer[4096];
        const ssize_t n = ::read(child.err, buffer, sizeof buffer);
        if (n > 0) err.append(buffer, static_cast<std::size_t>(n));
        return err.find(what) != std::string::npos;
      });
    };
    if (!saidSoFar("out/rows.csv: no space left on device\n")) seen += "never said; ";
    const std::string whileFull = testing::FileText(out + "/rows.csv");
    seen += !whileFull.empty() && whileFull.back() == '\n' ? "whole rows while full; "
                                                          : "torn row while full; ";
    ::close(filler);
    ::unlink((out + "/filler").c_str());
    if (!saidSoFar("out/rows.csv: written again\n")) seen += "never written again; ";
    testing::Append(dir.path() + "/a.log", log.substr(half));
    if (!testing::WaitFor([&] { return testing::FileText(out + "/rows.csv") == plainCsv; })) {
      seen += "the last rows never came; ";
    }
    ::kill(child.pid, SIGTERM);
    ::fcntl(child.err, F_SETFL, 0);
    const int status = Finish(child, err);
    return seen + "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           "; " + err +
           (testing::FileText(out + "/rows.csv") == plainCsv ? "rows as a plain run's"
                                                             : "rows differ from a plain run's");
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "whole rows while full; status 0; trevolo2212-replay: out/rows.csv: no space left on "
            "device\ntrevolo2212-replay: out/rows.csv: written again\nrows as a plain run's");
}

struct InterruptCase {
  const char* name;
  int signal;
};

// Every signal whose default ends the process, not only the usual ones.
const InterruptCase kInterrupts[] = {
    {"CtrlC", SIGINT},           {"Terminate", SIGTERM}, {"HangUp", SIGHUP},
    {"User1", SIGUSR1},          {"User2", SIGUSR2},     {"Alarm", SIGALRM},
    {"VirtualAlarm", SIGVTALRM}, {"Profiling", SIGPROF}, {"RealTime", SIGRTMIN + 3},
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
  *os << c.name;
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

// Stopped while it waits for more of a slow log (a named pipe the test feeds): the fresh
// files go with the command, the earlier outputs stay, and the command ends by the signal.
TEST_P(InterruptTest, RemovesTheFreshFilesAndKeepsTheEarlierOutputs) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 83, 5));
  dir.Write("rows.csv", kEarlierRows);
  dir.Write("graph.png", kEarlierPicture);
  const std::string slow = dir.path() + "/slow.log";
  ASSERT_EQ(::mkfifo(slow.c_str(), 0600), 0);
  // Held open for writing from the start, so the command's reads wait for lines.
  const int feed = ::open(slow.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const auto before = FolderSnapshot(dir.path());

  const Child child = StartCommand(
      {"-c", "3", "--csv", "rows.csv", "--png", "graph.png", "a.log", "slow.log"}, dir.path());
  ASSERT_GT(child.pid, 0);
  const std::string lines = GeneratedLog(20, 84, 9);
  ASSERT_EQ(::write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Once the lines are taken, the command is reading the slow log.
  int waiting = 1;
  for (int round = 0; round < 3000 && waiting > 0; ++round) {
    if (::ioctl(feed, FIONREAD, &waiting) != 0) break;
    if (waiting > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(waiting, 0) << "the command did not read the slow log";
  // The rows of a.log are past the first buffer, so the CSV's fresh file is being written;
  // the picture's is made only when the picture is, at the end.
  std::string fresh;
  for (const auto& [name, bytes] : FolderSnapshot(dir.path())) {
    if (!before.count(name)) fresh += name.substr(0, name.find(".tmp-")) + " ";
  }
  EXPECT_EQ(fresh, "rows.csv ") << "the CSV's fresh file alone while the run goes on";

  ::kill(child.pid, GetParam().signal);
  std::string err;
  const int status = Finish(child, err);
  ::close(feed);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal)
      << "wait status " << status << ", standard error: " << err;
  const auto after = FolderSnapshot(dir.path());
  EXPECT_EQ(Names(after), Names(before));
  EXPECT_EQ(Kept(dir.path() + "/rows.csv", kEarlierRows), "whole");
  EXPECT_EQ(Kept(dir.path() + "/graph.png", kEarlierPicture), "whole");
}

INSTANTIATE_TEST_SUITE_P(OutputSafety, InterruptTest, ::testing::ValuesIn(kInterrupts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
