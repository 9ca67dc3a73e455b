// --follow where what lies around the log fails it: a closed terminal, no inotify instance
// left, a named pipe, a missing folder; and what the user is told of each.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a message on standard error) with a generous limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "FollowTestSupport.h"
#include "SettingsTestSupport.h"
#include "TerminalRun.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandResult;
using testing::CsvRowsOf;
using testing::ExpectRows;
using testing::FileText;
using testing::GeneratedLog;
using testing::PlainRows;
using testing::Rows;
using testing::RowsIn;
using testing::RunReplayCommand;
using testing::RunningCommand;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// ---- a closed terminal ----

// A hang-up stops a followed run as SIGTERM does: the outputs are made whole.
TEST(FollowFaults, AHangUpIsAStop) {
  TempDir dir;
  const std::string log = GeneratedLog(300, 9, 8);
  dir.Write("a.log", log);
  RunningCommand command(
      {"-c", "5", "--follow", "--csv", "rows.csv", "--png", "graph.png", "a.log"}, dir.path());
  const Rows expected = PlainRows(dir, {{"a.log", log}}, {"-c", "5"});
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == expected.size(); }));
  const CommandResult r = command.Stop(SIGHUP);
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
  const CommandResult plain =
      RunReplayCommand({"-c", "5", "--png", "plain.png", "0/a.log"}, dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "graph.png") == FileText(dir / "plain/plain.png"))
      << "the final picture is missing or differs";
}

// ---- no inotify instance left ----

// The command `program` started with fork and exec (a forked test has no use for QProcess),
// its standard error into `errFile`.
pid_t StartPlainly(const std::string& program, const Words& args, const std::string& folder,
                   const std::string& errFile) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// The command as the user "nobody", who has used up all inotify instances: the log is
// looked at once a second instead, newer logs too, and the user is told so once.
TEST(FollowFaults, WithoutInotifyTheLogIsPolled) {
  TempDir dir;
  const std::string log = GeneratedLog(80, 5, 8);
  const std::string next = GeneratedLog(30, 6, 9);
  const std::size_t half = log.find('\n', log.size() / 2) + 1;
  dir.Write("a.log", log.substr(0, half));
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "a.log", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                     ~fs::perms::others_exec);
  const Words options{"-c", "5"};
  const Rows expected = PlainRows(dir, {{"a.log", log}, {"b.log", next}}, options);
  const std::size_t firstRows = PlainRows(dir, {{"a.log", log.substr(0, half)}}, options).size();
  TempDir streams;
  fs::permissions(streams.path(), fs::perms::all);
  // A copy of the command where "nobody" can reach it, wherever the build lies.
  TempDir bin;
  fs::permissions(bin.path(), fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  const std::string command = bin / "trevolo2212-replay";
  fs::copy_file(REPLAY_COMMAND, command);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    std::vector<int> instances;
    for (int fd; (fd = ::inotify_init1(IN_CLOEXEC)) >= 0;) instances.push_back(fd);
    if (errno != EMFILE) throw testing::CannotStage("inotify_init1 failed otherwise");
    const pid_t pid = StartPlainly(command, {"-c", "5", "--follow", "--csv", "rows.csv", "a.log"},
                                   dir.path(), streams / "err");
    auto rowsAre = [&](std::size_t n) {
      return WaitFor([&] { return RowsIn(dir / "rows.csv") == n; }, 10);
    };
    std::string report = rowsAre(firstRows) ? "first rows; " : "first rows missing; ";
    Append(dir / "a.log", log.substr(half));
    testing::WriteBytes(dir / "b.log", next);
    report += rowsAre(expected.size()) ? "all rows; " : "rows missing; ";
    ::kill(pid, SIGTERM);
    int status = -1;
    ::waitpid(pid, &status, 0);
    for (int fd : instances) ::close(fd);
    return report + "status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           "; " + FileText(streams / "err");
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(
      outcome.text,
      "first rows; all rows; status 0; trevolo2212-replay: a.log: no inotify instance "
      "left (Too many open files); the log and its folder are looked at once a second instead\n");
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

// ---- a named pipe ----

TEST(FollowFaults, ANamedPipeIsReadToItsWritersEnd) {
  TempDir dir;
  const std::string log = GeneratedLog(200, 7, 8);
  const std::string fifo = dir / "pipe.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunningCommand command({"-c", "5", "--follow", "--csv", "rows.csv", "pipe.log"}, dir.path());
  // The writer comes some time after the command started, and writes in two pieces.
  int fd = -1;
  ASSERT_TRUE(WaitFor([&] {
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
  })) << "the command never opened the pipe; "
      << command.Errors();
  const std::size_t half = log.size() / 2;
  ASSERT_EQ(::write(fd, log.data(), half), static_cast<ssize_t>(half));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::write(fd, log.data() + half, log.size() - half),
            static_cast<ssize_t>(log.size() - half));
  ::close(fd);
  const CommandResult r = command.Finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ExpectRows(CsvRowsOf(dir / "rows.csv"), PlainRows(dir, {{"pipe.log", log}}, {"-c", "5"}));
}

// A pipe whose writer wrote and then waits (`(cat day.log; sleep 3) | ... -`): what came is
// read, its rows written and its picture drawn while the command waits for more.
struct PipeCase {
  const char* name;
  bool standardInput;  // the pipe is standard input ("-"), else a named pipe
};

const PipeCase kPipes[] = {{"NamedPipe", false}, {"StandardInput", true}};

void PrintTo(const PipeCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowPipeWaitTest : public ::testing::TestWithParam<PipeCase> {};

TEST_P(FollowPipeWaitTest, RowsAndPictureAreUpToDateWhileTheWriterWaits) {
  const PipeCase& c = GetParam();
  TempDir dir;
  const std::string log = GeneratedLog(100, 7, 8);
  const std::string fifo = dir / "pipe.log";
  const int fd = testing::PipeWithWriter(fifo, log);
  ASSERT_GE(fd, 0);
  const std::string name = c.standardInput ? "-" : "pipe.log";
  const Rows expected = PlainRows(dir, {{name, log}}, {"-c", "10"});
  ASSERT_EQ(expected.size(), 10u);
  const CommandResult plain =
      RunReplayCommand({"-c", "10", "--png", "plain.png", "0/" + name}, dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  RunningCommand command({"-c", "10", "--follow", "--every", "1", "--csv", "rows.csv", "--png",
                          "graph.png", name},
                         dir.path(), QProcessEnvironment::systemEnvironment(),
                         c.standardInput ? fifo : "");
  const bool rowsCame = WaitFor([&] { return RowsIn(dir / "rows.csv") == expected.size(); }, 10);
  const std::size_t rowsInTheWait = RowsIn(dir / "rows.csv");
  const bool pictureCame = WaitFor(
      [&] { return FileText(dir / "graph.png") == FileText(dir / "plain/plain.png"); }, 10);
  ::close(fd);
  const CommandResult r = command.Finish();
  EXPECT_TRUE(rowsCame) << "rows during the wait: " << rowsInTheWait;
  EXPECT_TRUE(pictureCame) << "no picture, or another, during the wait";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowPipeWaitTest, ::testing::ValuesIn(kPipes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the user is told ----

TEST(FollowFaults, AMissingFolderIsReportedOnce) {
  TempDir dir;
  const CommandResult r =
      RunReplayCommand({"--follow", "--csv", "rows.csv", "no/such/a.log"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trevolo2212-replay: no/such/a.log: no such file or directory\n");
}

// The progress line counts the data lines of the followed log, not those of the logs
// before it, nor its marker lines.
TEST(FollowFaults, ProgressLineCountsTheFollowedLogsDataLines) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 12, 8));
  std::string followed = GeneratedLog(50, 13, 9);
  const std::string marker = followed.substr(0, 21) + "*  a marker line\n";
  followed = marker + followed + marker;
  dir.Write("b.log", followed);
  std::size_t dataLines = 0;
  for (std::size_t at = 0; at < followed.size(); at = followed.find('\n', at) + 1) {
    dataLines += followed.compare(at + 21, 1, "*") != 0;
  }
  ASSERT_GE(dataLines, 40u);
  const std::string expected = "\rfollowing b.log: " + std::to_string(dataLines) + " lines, ";

  testing::OnATerminal command(
      REPLAY_COMMAND, {"-c", "8", "--follow", "--csv", "rows.csv", "a.log", "b.log"}, dir.path());
  ASSERT_TRUE(command.Started());
  EXPECT_TRUE(command.AwaitShown(", waiting", 10)) << command.Output();
  EXPECT_NE(command.Output().find(expected), std::string::npos) << command.Output();
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Finish(20), 0) << command.Output();
}

}  // namespace
}  // namespace trevolo
