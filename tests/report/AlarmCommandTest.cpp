// The alarm command: started without waiting for it, with its three variables, in a group
// of its own with default signals, /dev/null as input and no descriptor of ours; failures
// and commands past their limit reported in one line; no child left behind, not even a
// zombie. Each case runs with the commands watched through pidfds and without them.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "AlarmCommand.h"
#include "TestFiles.h"

namespace trevolo::report {
namespace {

using testing::FileText;
using testing::TempDir;
using Clock = AlarmCommands::Clock;
using Words = std::vector<std::string>;

// What the follower does: wait on the descriptors until the deadline, then Service.
void ServeUntilDone(AlarmCommands& commands) {
  while (commands.Running() > 0) {
    std::vector<pollfd> fds;
    for (int fd : commands.Descriptors()) fds.push_back({fd, POLLIN, 0});
    int timeout = -1;
    if (const auto at = commands.Deadline()) {
      timeout = static_cast<int>(std::max<int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now()).count()));
    }
    ASSERT_FALSE(fds.empty() && timeout < 0) << "nothing would ever wake the wait";
    ASSERT_GE(::poll(fds.data(), fds.size(), timeout), 0);
    commands.Service(Clock::now());
  }
}

// No child of ours is left, not even one ended and not reaped.
void ExpectNoChildLeft() {
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

struct CommandCase {
  const char* name;
  std::string command;  // "{dir}" stands for the test's folder
  Words said;           // lines on standard error
  std::string alarm = "silence";
  std::string out;  // what the command wrote to {dir}/out
};

void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

std::string Filled(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class AlarmCommandRun : public ::testing::TestWithParam<std::tuple<CommandCase, bool>> {};

TEST_P(AlarmCommandRun, EndsAsItShouldAndLeavesNothing) {
  const auto& [c, pidfds] = GetParam();
  TempDir dir;
  // Orphans of the command come to this process instead of init, so the test sees them.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Words said;
  AlarmCommandLimits limits;
  limits.limit = std::chrono::seconds(1);
  limits.grace = std::chrono::milliseconds(200);
  limits.pidfds = pidfds;
  AlarmCommands commands(Filled(c.command, dir.path()), limits,
                         [&](const std::string& line) { said.push_back(line); });
  commands.Start(c.alarm.c_str(), "trevolo2212-report: alarm silence: no data line", "a.log",
                 Clock::now());
  // Started, not waited for: even `sleep 100` is still running here.
  EXPECT_EQ(commands.Running(), 1u);
  EXPECT_EQ(commands.Descriptors().size(), pidfds ? 1u : 0u);
  ServeUntilDone(commands);
  EXPECT_EQ(said, c.said);
  EXPECT_EQ(FileText(dir / "out"), c.out);
  // What the command left in its group came to us as the subreaper: it was ended too (a
  // `sleep 100` not ended would be seen here ending by itself, a hundred seconds later).
  for (int status = 0; ::waitpid(-1, &status, 0) > 0;) {
    EXPECT_TRUE(WIFSIGNALED(status)) << "a leftover ended by itself, status " << status;
  }
  ExpectNoChildLeft();
  EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    AlarmCommand, AlarmCommandRun,
    ::testing::Combine(
        ::testing::Values(
            CommandCase{"Succeeds",
                        "printf '%s|%s|%s' \"$TREVOLO_ALARM\" \"$TREVOLO_MESSAGE\" "
                        "\"$TREVOLO_LOG\" > {dir}/out",
                        {},
                        "silence",
                        "silence|trevolo2212-report: alarm silence: no data line|a.log"},
            CommandCase{"ExitsWith3",
                        "exit 3",
                        {"alarm command (TREVOLO_ALARM=amplitude) failed with exit status 3"},
                        "amplitude",
                        ""},
            CommandCase{"NotFound",
                        "no-such-command-of-trevolo 2>/dev/null",
                        {"alarm command (TREVOLO_ALARM=resumed) failed with exit status 127"},
                        "resumed",
                        ""},
            CommandCase{"KilledBySignal",
                        "kill -9 $$",
                        {"alarm command (TREVOLO_ALARM=silence) was killed by signal 9 "
                         "(SIGKILL)"},
                        "silence",
                        ""},
            // The shell waits for its `sleep`: the whole group is ended.
            CommandCase{"Hangs",
                        "sleep 100; true",
                        {"alarm command (TREVOLO_ALARM=silence) still running after 1 s: "
                         "ended"},
                        "silence",
                        ""},
            // SIGTERM ignored by the shell and its `sleep`: SIGKILL after the grace.
            CommandCase{"IgnoresTerm",
                        "trap '' TERM; sleep 100; true",
                        {"alarm command (TREVOLO_ALARM=silence) still running after 1 s: "
                         "ended"},
                        "silence",
                        ""},
            // Ended, leaving a job of its own in its group: that is ended with it.
            CommandCase{"LeavesAChildBehind", "sleep 100 & exit 0", {}, "silence", ""}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "" : "WithoutPidfd");
    });

// What the command finds in its process: our four variables over the inherited
// environment, its own group, default signals, /dev/null as input, no other descriptor.
TEST(AlarmCommand, RunsInAProcessOfItsOwn) {
  TempDir dir;
  // Set up what the command must not inherit; put back at the end.
  ASSERT_EQ(::setenv("TREVOLO_ALARM", "stale", 1), 0);
  ASSERT_EQ(::setenv("TREVOLO_STATION", "stale", 1), 0);
  ASSERT_EQ(::setenv("TREVOLO_TEST_INHERITED", "kept", 1), 0);
  struct sigaction ignore {};
  struct sigaction oldPipe {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &oldPipe), 0);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask), 0);
  const int open = ::open("/dev/null", O_RDONLY);  // without close-on-exec, on purpose
  ASSERT_GE(open, 3);

  Words said;
  AlarmCommands commands("env | grep '^TREVOLO_' | sort > " + (dir / "env") +
                             "; cut -d ' ' -f 5 /proc/$$/stat > " + (dir / "group") +
                             "; echo $$ > " + (dir / "pid") +
                             "; grep -E '^Sig(Ign|Blk)' /proc/self/status > " + (dir / "signals") +
                             "; readlink /proc/$$/fd/0 > " + (dir / "input") +
                             "; exec ls /proc/self/fd > " + (dir / "fds"),
                         {}, [&](const std::string& line) { said.push_back(line); }, "hall");
  commands.Start("deviation", "trevolo2212-report: alarm deviation: rate 'x' \"y\" $z",
                 "/var/log/station b.log", Clock::now());
  ServeUntilDone(commands);

  ::close(open);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  ::unsetenv("TREVOLO_ALARM");
  ::unsetenv("TREVOLO_STATION");
  ::unsetenv("TREVOLO_TEST_INHERITED");

  EXPECT_EQ(said, Words{});
  EXPECT_EQ(FileText(dir / "env"),
            "TREVOLO_ALARM=deviation\n"
            "TREVOLO_LOG=/var/log/station b.log\n"
            "TREVOLO_MESSAGE=trevolo2212-report: alarm deviation: rate 'x' \"y\" $z\n"
            "TREVOLO_STATION=hall\n"
            "TREVOLO_TEST_INHERITED=kept\n");
  EXPECT_EQ(FileText(dir / "group"), FileText(dir / "pid"));
  EXPECT_NE(FileText(dir / "group"), std::to_string(::getpgrp()) + "\n");
  // Signals 32 and 33 are glibc's own (its threads' cancelling and set*id): posix_spawn
  // leaves them ignored, and no program can set them; glibc puts back its handlers for them
  // in every program it starts.
  const std::string signals = FileText(dir / "signals");
  ASSERT_EQ(signals.size(), 50u) << signals;
  EXPECT_EQ(signals.substr(0, 24), "SigBlk:\t0000000000000000") << signals;
  EXPECT_EQ(std::stoull(signals.substr(33, 16), nullptr, 16) & ~0x180000000ULL, 0u) << signals;
  EXPECT_EQ(FileText(dir / "input"), "/dev/null\n");
  // 0, 1, 2 and the one `ls` reads the folder through, the lowest free one.
  EXPECT_EQ(FileText(dir / "fds"), "0\n1\n2\n3\n");
  ExpectNoChildLeft();
}

// An end names the alarm that ended in TREVOLO_RESUMED; a begin has none, not even one the
// run inherited.
TEST(AlarmCommand, AnEndNamesTheAlarmThatEnded) {
  TempDir dir;
  ASSERT_EQ(::setenv("TREVOLO_RESUMED", "stale", 1), 0);
  AlarmCommands commands("{ env | grep -E '^TREVOLO_(ALARM|RESUMED)=' | sort; echo; } >> " +
                         (dir / "env"));
  commands.Start("amplitude", "line", "a.log", Clock::now());
  ServeUntilDone(commands);
  commands.Start("resumed", "line", "a.log", Clock::now(), "amplitude");
  ServeUntilDone(commands);
  ::unsetenv("TREVOLO_RESUMED");
  EXPECT_EQ(FileText(dir / "env"),
            "TREVOLO_ALARM=amplitude\n\n"
            "TREVOLO_ALARM=resumed\nTREVOLO_RESUMED=amplitude\n\n");
  ExpectNoChildLeft();
}

TEST(AlarmCommand, ShellThatCannotBeStartedIsReportedNotFatal) {
  TempDir dir;
  Words said;
  AlarmCommandLimits limits;
  limits.shell = dir / "no-shell-here";
  AlarmCommands commands("true", limits, [&](const std::string& line) { said.push_back(line); });
  commands.Start("silence", "line", "a.log", Clock::now());
  EXPECT_EQ(commands.Running(), 0u);
  EXPECT_FALSE(commands.Deadline().has_value());
  EXPECT_EQ(said, Words{"cannot start the alarm command (TREVOLO_ALARM=silence): No such file "
                        "or directory"});
  ExpectNoChildLeft();
}

// At the end of the run Finish waits for what runs, and ends what hangs at its limit.
TEST(AlarmCommand, FinishWaitsForEveryCommand) {
  TempDir dir;
  Words said;
  AlarmCommandLimits limits;
  limits.limit = std::chrono::seconds(1);
  AlarmCommands commands("sleep 0.2; echo \"$TREVOLO_ALARM\" >> " + (dir / "done") +
                             "; [ \"$TREVOLO_ALARM\" != amplitude ] || sleep 100",
                         limits, [&](const std::string& line) { said.push_back(line); });
  for (const char* alarm : {"silence", "amplitude", "resumed"}) {
    commands.Start(alarm, "line", "a.log", Clock::now());
  }
  EXPECT_EQ(commands.Running(), 3u);
  commands.Finish();
  EXPECT_EQ(commands.Running(), 0u);
  EXPECT_EQ(said, Words{"alarm command (TREVOLO_ALARM=amplitude) still running after 1 s: ended"});
  const std::string done = FileText(dir / "done");
  for (const char* alarm : {"silence\n", "amplitude\n", "resumed\n"}) {
    EXPECT_NE(done.find(alarm), std::string::npos) << done;
  }
  ExpectNoChildLeft();
}

// With SIGCHLD ignored the kernel reaps the command itself; it is then gone, not watched for
// ever (before, it stayed "running" and its readable pidfd kept the wait spinning).
TEST(AlarmCommand, ReapedByTheKernelIsGone) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &old), 0);
  TempDir dir;
  Words said;
  AlarmCommands commands("echo $$ > " + (dir / "pid") + "; exit 3", {},
                         [&](const std::string& line) { said.push_back(line); });
  commands.Start("silence", "line", "a.log", Clock::now());
  // The pidfd wakes as the command exits, a moment before the kernel has reaped it; a
  // command reaped before its pidfd could be opened has none.
  if (!commands.Descriptors().empty()) {
    pollfd ended{commands.Descriptors()[0], POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, -1), 1);
  }
  for (const pid_t pid = std::stoi(FileText(dir / "pid")); ::kill(pid, 0) == 0;) ::sched_yield();
  commands.Service(Clock::now());
  ::sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(commands.Running(), 0u);
  EXPECT_EQ(said, Words{});  // its status went with it
}

// The line on standard error and the command's TREVOLO_MESSAGE are the same line.
TEST(AlarmCommand, AnnouncedOnStandardErrorAndToTheCommand) {
  TempDir dir;
  AlarmCommands commands("printf '%s|%s' \"$TREVOLO_ALARM\" \"$TREVOLO_MESSAGE\" > " +
                         (dir / "out"));
  const std::string errFile = dir / "err";
  const int saved = ::dup(STDERR_FILENO);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  ::dup2(err, STDERR_FILENO);
  ::close(err);
  const AlarmFinding amplitude{.start = 0, .end = 3'600'000, .value = 52, .limit = 40};
  const StationZone utc;
  AnnounceAlarm({AlarmKind::kAmplitude, false, amplitude}, utc, "a.log", &commands, Clock::now());
  AnnounceAlarm({AlarmKind::kSilence, true, {.silence = std::chrono::minutes(12)}}, utc, "a.log",
                nullptr, Clock::now());
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ServeUntilDone(commands);
  EXPECT_EQ(FileText(errFile),
            "trevolo2212-report: resumed amplitude: mean amplitude 52.0 mm in 1970-01-01 00:00 "
            "to 01:00, at or above 40 mm\n"
            "trevolo2212-report: alarm silence: no data line for 12.0 minutes\n");
  EXPECT_EQ(FileText(dir / "out"),
            "resumed|trevolo2212-report: resumed amplitude: mean amplitude 52.0 mm in 1970-01-01 "
            "00:00 to 01:00, at or above 40 mm");
  ExpectNoChildLeft();
}

TEST(AlarmCommand, SinceLastWrittenByTheLogsTime) {
  TempDir dir;
  const std::string log = dir.Write("a.log", "x\n");
  const timespec twoDaysAgo{::time(nullptr) - 2 * 86400, 0};
  const timespec times[2] = {twoDaysAgo, twoDaysAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
  const auto age = SinceLastWritten(log);
  // A day's margin: the test must not depend on how fast it runs.
  EXPECT_GE(age, std::chrono::hours(48));
  EXPECT_LT(age, std::chrono::hours(72));
  const timespec ahead[2] = {{::time(nullptr) + 86400, 0}, {::time(nullptr) + 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), ahead, 0), 0);
  EXPECT_EQ(SinceLastWritten(log), Clock::duration::zero());
  EXPECT_EQ(SinceLastWritten(dir / "missing.log"), Clock::duration::zero());
  EXPECT_EQ(SinceLastWritten("-"), Clock::duration::zero());
}

}  // namespace
}  // namespace trevolo::report
