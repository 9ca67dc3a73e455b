#pragma once
// A followed command started again and again while a newer log appears beside the followed
// one, a little later each time: the log made while the command starts must be taken
// whatever the delay, and one made two seconds before the start must not.
//
//   a.log followed; the command started; after the delay b.log (a newer log) is made
//   the command's output appears (it has listed the folder and read a.log); c.log is made
//   c.log shows in the output: b.log, the older of the two, was taken before it or never
//
// c.log makes the test end by itself in both cases: a start that missed b.log takes c.log
// (made after the listing), so a miss is counted, not waited out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RunCommand.h"
#include "TestFiles.h"

namespace trevolo::testing {

// `lines` data lines from `hour` o'clock on, 1.4 s apart, as the station writes them.
inline std::string LogAt(int hour, int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    const int ms = i * 1400;
    char line[80];
    std::snprintf(
        line, sizeof line,
        "11.01.23 %02d:%02d:%02d.%03d  %d,1401957,-10,190,351866,141,1050240,125,93,12,41\n", hour,
        ms / 60000, ms / 1000 % 60, ms % 1000, 250 + i % 10);
    log += line;
  }
  return log;
}

// A command to race: how it is started, and how its output tells which logs it read.
struct StartRace {
  std::string program;
  std::vector<std::string> options;  // before the followed log's name
  std::string output;                // appears once the logs named are read
  // Whether the output shows that `log` ("b.log", "c.log") was read.
  std::function<bool(const TempDir& dir, const std::string& log)> read;
  // The three logs: a.log long enough for the report's early sample, so that its intervals
  // close as the lines come; c.log's last line closes the hour before it.
  std::string a = LogAt(8, 300), b = LogAt(9, 30), c = LogAt(10, 10) + LogAt(11, 1);
};

// Polls `condition` every millisecond for 20 s at most.
inline bool Within20s(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One start in `dir` (a.log there already, and whatever else the test put there): b.log made
// `delay` after the command was started (none: not made), then c.log once the output is
// there. Whether the output showed b.log read by the time c.log showed; a failure is
// reported and counts as a miss.
inline bool FollowedB(const StartRace& race, const TempDir& dir,
                      std::optional<std::chrono::microseconds> delay) {
  std::vector<std::string> args = race.options;
  args.push_back("a.log");
  const TempDir streams;
  const pid_t pid = SpawnCommand(race.program, args, dir, streams / "out", streams / "err");
  EXPECT_GT(pid, 0);
  if (pid <= 0) return false;
  if (delay) {
    std::this_thread::sleep_for(*delay);
    dir.Write("b.log", race.b);
  }
  bool followed = false;
  if (!Within20s([&] { return std::filesystem::exists(dir / race.output); })) {
    ADD_FAILURE() << "no " << race.output << ": " << FileText(streams / "err");
  } else {
    dir.Write("c.log", race.c);
    if (!Within20s([&] { return race.read(dir, "c.log"); })) {
      ADD_FAILURE() << "c.log never read: " << FileText(streams / "err");
    } else {
      followed = race.read(dir, "b.log");
    }
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << FileText(streams / "err");
  return followed;
}

// `starts` starts, the delay swept from 0 to 50 ms; the delays are spread as the square of
// the start's rank, so that the first few milliseconds, where the command is still loading,
// get most starts. None may miss b.log; a failure names the delays of the ones that did.
inline void ExpectNoStartMisses(const StartRace& race, int starts) {
  std::string missed;
  int misses = 0;
  for (int i = 0; i < starts; ++i) {
    const double share = static_cast<double>(i) / (starts - 1);
    const auto delay = std::chrono::microseconds(static_cast<long>(50000 * share * share));
    const TempDir dir;
    dir.Write("a.log", race.a);
    if (FollowedB(race, dir, delay)) continue;
    ++misses;
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.2f", static_cast<double>(delay.count()) / 1000);
    missed += ms;
  }
  EXPECT_EQ(misses, 0) << misses << " of " << starts
                       << " starts missed b.log, at delays (ms):" << missed;
}

// `starts` starts in a folder where b.log was made two seconds before the first: the ones
// that took it. A file's times cannot be set back: b.log grows old by waiting, and the
// starts follow at once, so that a rule that trusted the times further back would show.
inline int StartsThatTookAnOldLog(const StartRace& race, int starts) {
  const TempDir dir;
  dir.Write("a.log", race.a);
  dir.Write("b.log", race.b);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int took = 0;
  for (int i = 0; i < starts; ++i) {
    std::filesystem::remove(dir / "c.log");
    std::filesystem::remove(dir / race.output);
    took += FollowedB(race, dir, std::nullopt);
  }
  return took;
}

}  // namespace trevolo::testing
