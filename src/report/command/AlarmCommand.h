#pragma once
// The command of --on-alarm, run for each alarm's event without ever holding up the
// following: Start returns at once, and the follower's wait watches Descriptors() and
// Deadline() and calls Service when either comes.
//
// The command runs as `/bin/sh -c COMMAND` with TREVOLO_ALARM (silence, amplitude,
// deviation, drive, output or resumed), TREVOLO_RESUMED (at an end only: the alarm that ended),
// TREVOLO_MESSAGE (the line said on standard error), TREVOLO_LOG (the followed log, as
// named) and TREVOLO_STATION (the station's name) added to the environment it inherits.
// It runs in a process group of its own (a Ctrl-C meant for us does not cut its mail short,
// and ending it ends what it started), with every signal at its default and none blocked,
// standard input from /dev/null, and no descriptor of ours but standard output and
// standard error.
//
// A command still running after the limit (30 s) gets SIGTERM in its whole group, and
// SIGKILL a little later if the shell is still there; once the shell has ended, what it
// left in its group gets SIGTERM (SIGKILL where the command was ended for its time). A command that
// cannot be started, fails (exit status not 0), is killed by a signal or is ended for its time is
// reported on standard error in one line; none of that ends the run.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Alarms.h"

namespace trevolo::report {

struct AlarmCommandLimits {
  std::chrono::milliseconds limit{30000};  // then SIGTERM
  std::chrono::milliseconds grace{2000};   // after SIGTERM, SIGKILL
  // Whether each command is watched through its pidfd; without (a kernel before 5.3, or a
  // test of that path), Deadline() asks for a look every second.
  bool pidfds = true;
  // The shell; another path only in tests, to see a command that cannot be started.
  std::string shell = "/bin/sh";
};

class AlarmCommands {
 public:
  using Clock = std::chrono::steady_clock;
  // Writes one line, without its end, on standard error.
  using Say = std::function<void(const std::string&)>;

  // `say` defaults to "trevolo2212-report: LINE" on standard error; `station` is the
  // commands' TREVOLO_STATION.
  explicit AlarmCommands(std::string command, AlarmCommandLimits limits = {}, Say say = {},
                         std::string station = {});
  // Closes the descriptors; commands still running are left to finish (Finish waits).
  ~AlarmCommands();
  AlarmCommands(const AlarmCommands&) = delete;
  AlarmCommands& operator=(const AlarmCommands&) = delete;

  // Starts the command for one alarm's event; `line` becomes TREVOLO_MESSAGE, `resumed`
  // (where not empty) TREVOLO_RESUMED.
  void Start(const char* alarm, const std::string& line, const std::string& log,
             Clock::time_point now, const char* resumed = "");

  // Descriptors that become readable (POLLIN) when a command ends.
  std::vector<int> Descriptors() const;
  // The earliest moment Service has something to do without a descriptor waking it.
  std::optional<Clock::time_point> Deadline() const;
  // Reaps the commands that ended (reporting failures), ends those past their time.
  void Service(Clock::time_point now);
  std::size_t Running() const { return children_.size(); }

  // At the end of the run: waits until every command has ended, each within its limit
  // (those past it ended as always). Reads the machine's clock.
  void Finish();

 private:
  struct Child {
    pid_t pid = -1;
    int pidfd = -1;
    std::string alarm;
    Clock::time_point due;  // SIGTERM then; SIGKILL at `due` once `terminated`
    bool terminated = false;
    bool killed = false;
  };
  bool Reaped(Child& child);
  void Report(const Child& child, int status) const;

  std::string command_;
  std::string station_;
  AlarmCommandLimits limits_;
  Say say_;
  std::vector<Child> children_;
  Clock::time_point nextLook_{};  // for children without a pidfd
};

// When `log` was last written, by its modification time; none for "-" or a log that cannot
// be looked at.
std::optional<std::chrono::system_clock::time_point> LastWritten(const std::string& log);

// How long ago `log` was last written, by its modification time and the machine's clock:
// what Alarms::CaughtUp takes. Zero for "-", a log that cannot be looked at, or a time
// ahead of the clock.
AlarmCommands::Clock::duration SinceLastWritten(const std::string& log);

// Says `event` on standard error ("trevolo2212-report: alarm ...") and, where there is an
// alarm command, starts it for the event. Its times are the station's clock in `zone`.
void AnnounceAlarm(const AlarmEvent& event, const StationZone& zone, const std::string& log,
                   AlarmCommands* commands, AlarmCommands::Clock::time_point now);

}  // namespace trevolo::report
