#include "AlarmCommand.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "AlarmText.h"
#include "CommandMessages.h"
#include "ReportOptions.h"

extern char** environ;

namespace trevolo::report {
namespace {

constexpr auto kLookEvery = std::chrono::seconds(1);

// The inherited environment without our names (a command started by another alarm command
// must not see its parent's values twice, nor a TREVOLO_RESUMED of an end at a begin), then
// ours.
std::vector<std::string> ChildEnvironment(const char* alarm, const char* resumed,
                                          const std::string& line, const std::string& log,
                                          const std::string& station) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("TREVOLO_ALARM=") || entry.starts_with("TREVOLO_MESSAGE=") ||
        entry.starts_with("TREVOLO_LOG=") || entry.starts_with("TREVOLO_STATION=") ||
        entry.starts_with("TREVOLO_RESUMED=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back(std::string("TREVOLO_ALARM=") + alarm);
  if (*resumed) env.push_back(std::string("TREVOLO_RESUMED=") + resumed);
  env.push_back("TREVOLO_MESSAGE=" + line);
  env.push_back("TREVOLO_LOG=" + log);
  env.push_back("TREVOLO_STATION=" + station);
  return env;
}

// posix_spawn rather than fork: it is safe where other threads run (--show has some), and
// it says in its return value whether the shell could be started.
int Spawn(const std::string& shell, const std::string& command, std::vector<std::string>& env,
          pid_t& pid) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawnattr_init(&attr); e != 0) return e;
  if (int e = posix_spawn_file_actions_init(&actions); e != 0) {
    posix_spawnattr_destroy(&attr);
    return e;
  }
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  // Also the signals we ignore (a broken pipe, say), which an exec would keep ignored.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Whatever another part of the program opened without close-on-exec stays ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string sh = "sh", dashC = "-c", text = command;
  char* argv[] = {sh.data(), dashC.data(), text.data(), nullptr};
  const int e = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return e;
}

std::string Seconds(std::chrono::milliseconds d) {
  return fmt::format("{} s", std::chrono::duration<double>(d).count());
}

}  // namespace

AlarmCommands::AlarmCommands(std::string command, AlarmCommandLimits limits, Say say,
                             std::string station)
    : command_(std::move(command)),
      station_(std::move(station)),
      limits_(limits),
      say_(std::move(say)) {
  if (!say_) say_ = [](const std::string& line) { trevolo::Report(kReportCommandName, line); };
}

AlarmCommands::~AlarmCommands() {
  for (const Child& child : children_) {
    if (child.pidfd >= 0) ::close(child.pidfd);
  }
}

void AlarmCommands::Start(const char* alarm, const std::string& line, const std::string& log,
                          Clock::time_point now, const char* resumed) {
  std::vector<std::string> env = ChildEnvironment(alarm, resumed, line, log, station_);
  Child child;
  child.alarm = alarm;
  if (const int e = Spawn(limits_.shell, command_, env, child.pid); e != 0) {
    say_(fmt::format("cannot start the alarm command (TREVOLO_ALARM={}): {}", alarm,
                     strerrordesc_np(e)));
    return;
  }
  // Its descriptor is always close-on-exec. Through syscall: glibc 2.36's <sys/pidfd.h>
  // declares pidfd_open without C linkage, so C++ cannot link to it.
  if (limits_.pidfds) child.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
  if (child.pidfd < 0 && nextLook_ <= now) nextLook_ = now + kLookEvery;
  child.due = now + limits_.limit;
  children_.push_back(std::move(child));
}

std::vector<int> AlarmCommands::Descriptors() const {
  std::vector<int> fds;
  for (const Child& child : children_) {
    if (child.pidfd >= 0) fds.push_back(child.pidfd);
  }
  return fds;
}

std::optional<AlarmCommands::Clock::time_point> AlarmCommands::Deadline() const {
  std::optional<Clock::time_point> earliest;
  for (const Child& child : children_) {
    std::optional<Clock::time_point> at;
    if (!child.killed) at = child.due;
    if (child.pidfd < 0) at = at ? std::min(*at, nextLook_) : nextLook_;
    if (at && (!earliest || *at < *earliest)) earliest = at;
  }
  return earliest;
}

// Whether the command ended, and is reaped and reported.
bool AlarmCommands::Reaped(Child& child) {
  siginfo_t info{};
  // A look without reaping: while the ended command is not reaped its process id, which is
  // also its group's, cannot be given to another process, so what it left behind in its
  // group can still be killed safely.
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // Reaped by someone else (a SIGCHLD set to be ignored): nothing left to watch.
    if (errno != ECHILD) return false;
    if (child.pidfd >= 0) ::close(child.pidfd);
    return true;
  }
  if (info.si_pid == 0) return false;
  // What the command left running in its group ends with it: a job put in the background
  // would otherwise escape the limit.
  ::kill(-child.pid, child.terminated ? SIGKILL : SIGTERM);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!child.terminated) Report(child, status);
  if (child.pidfd >= 0) ::close(child.pidfd);
  return true;
}

void AlarmCommands::Report(const Child& child, int status) const {
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    say_(fmt::format("alarm command (TREVOLO_ALARM={}) failed with exit status {}", child.alarm,
                     WEXITSTATUS(status)));
  } else if (WIFSIGNALED(status)) {
    const char* name = sigabbrev_np(WTERMSIG(status));
    say_(fmt::format("alarm command (TREVOLO_ALARM={}) was killed by signal {} (SIG{})",
                     child.alarm, WTERMSIG(status), name ? name : "?"));
  }
}

void AlarmCommands::Service(Clock::time_point now) {
  std::erase_if(children_, [&](Child& child) { return Reaped(child); });
  for (Child& child : children_) {
    if (child.killed || now < child.due) continue;
    if (!child.terminated) {
      say_(fmt::format("alarm command (TREVOLO_ALARM={}) still running after {}: ended",
                       child.alarm, Seconds(limits_.limit)));
      ::kill(-child.pid, SIGTERM);
      child.terminated = true;
      child.due = now + limits_.grace;
    } else {
      ::kill(-child.pid, SIGKILL);
      child.killed = true;
    }
  }
  if (now >= nextLook_) nextLook_ = now + kLookEvery;
}

void AlarmCommands::Finish() {
  while (!children_.empty()) {
    std::vector<pollfd> fds;
    for (int fd : Descriptors()) fds.push_back({fd, POLLIN, 0});
    int timeout = -1;
    if (const std::optional<Clock::time_point> at = Deadline()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now());
      timeout = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60000));
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
    Service(Clock::now());
  }
}

std::optional<std::chrono::system_clock::time_point> LastWritten(const std::string& log) {
  struct stat info {};
  if (log == "-" || ::stat(log.c_str(), &info) != 0) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

AlarmCommands::Clock::duration SinceLastWritten(const std::string& log) {
  const std::optional<std::chrono::system_clock::time_point> written = LastWritten(log);
  if (!written) return {};
  const auto age = std::chrono::system_clock::now() - *written;
  return age > age.zero() ? std::chrono::duration_cast<AlarmCommands::Clock::duration>(age)
                          : AlarmCommands::Clock::duration::zero();
}

void AnnounceAlarm(const AlarmEvent& event, const StationZone& zone, const std::string& log,
                   AlarmCommands* commands, AlarmCommands::Clock::time_point now) {
  const std::string message = AlarmMessage(event, zone);
  trevolo::Report(kReportCommandName, message);
  if (commands) {
    commands->Start(event.AlarmVariable(), std::string(kReportCommandName) + ": " + message, log,
                    now, event.ResumedVariable());
  }
}

}  // namespace trevolo::report
