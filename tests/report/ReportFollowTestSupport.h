#pragma once
// Common ground of the tests of the report's --follow from the outside: the report running in a
// folder, the logs the test writes piece by piece, and the plain run to compare with.
//
// Nothing here waits for a fixed time: every step waits for a condition (the JSON's line
// count, a message on standard error) with a generous limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo::testing {

using Words = std::vector<std::string>;

// Waits until `condition` holds, looking every 20 ms; false after `seconds`.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The report running in `folder`, its standard output and error into files.
class RunningReport {
 public:
  RunningReport(const Words& args, const TempDir& folder)
      : pid_(testing::SpawnCommand(REPORT_COMMAND, args, folder, streams_ / "out",
                                   streams_ / "err")) {
    EXPECT_GT(pid_, 0);
  }
  ~RunningReport() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string Out() const { return FileText(streams_ / "out"); }
  std::string Errors() const { return FileText(streams_ / "err"); }
  // Sends `signal` (none: 0) and waits for the end; status -1 when the command did not exit
  // by itself within a minute.
  CommandRun Stop(int signal) {
    if (signal != 0) ::kill(pid_, signal);
    CommandRun run;
    int wstatus = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &wstatus, WNOHANG) == pid_; });
    if (!ended) return run;
    pid_ = -1;
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = Out();
    run.err = Errors();
    return run;
  }

 private:
  TempDir streams_;
  pid_t pid_ = -1;
};

// The number after `"lines": ` in a JSON output, or -1 while there is none.
inline long JsonLines(const std::string& path) {
  const std::string json = FileText(path);
  const std::size_t at = json.find("\"lines\": ");
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + 9, nullptr, 10);
}

// The lines of a generated pendulum log, each with its line end.
inline std::vector<std::string> PendulumLines(const TempDir& dir, const std::string& options) {
  std::vector<std::string> logs;
  testing::WritePendulum(dir, options, logs);
  std::istringstream in(FileText(logs.front()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  std::filesystem::remove(logs.front());
  return lines;
}

// The data lines (marker lines left out) among the first `count` of `lines`.
inline long DataLines(const std::vector<std::string>& lines, std::size_t count) {
  long n = 0;
  for (std::size_t k = 0; k < count && k < lines.size(); ++k) n += lines[k].size() < 22 || lines[k][21] != '*';
  return n;
}

inline std::string Join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t k = from; k < to && k < lines.size(); ++k) text += lines[k];
  return text;
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The metrics only a followed run writes (its alarms, when a line last came, its catch-up):
// `text` without their HELP, TYPE and sample lines, and whether it held each of them.
inline std::string MetricsLessFollowedOnes(const std::string& text, bool* heldAll = nullptr) {
  const char* const followedOnly[] = {"trevolo_alarm_active",
                                      "trevolo_last_line_received_timestamp_seconds",
                                      "trevolo_catching_up"};
  std::istringstream in(text);
  std::string kept;
  std::size_t held[3] = {};
  for (std::string line; std::getline(in, line);) {
    bool drop = false;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::string name = followedOnly[k];
      for (const std::string& start : {"# HELP " + name + " ", "# TYPE " + name + " ", name + "{"}) {
        if (line.rfind(start, 0) == 0) {
          drop = true;
          held[k] += start == name + "{";
        }
      }
    }
    if (!drop) kept += line + "\n";
  }
  if (heldAll) *heldAll = held[0] > 0 && held[1] == 1 && held[2] == 1;
  return kept;
}

// The count of closed intervals a followed run read before it caught up with its logs (its
// line "Caught up:    N closed intervals read", or "Ended: ..." where it never did), or -1.
inline long CaughtUpIntervals(const std::string& out) {
  for (const char* line : {"Caught up:    ", "Ended:        "}) {
    const std::size_t at = out.find(line);
    if (at != std::string::npos) return std::strtol(out.c_str() + at + 14, nullptr, 10);
  }
  return -1;
}

const Words kOutputs{"--csv", "r.csv", "--json", "r.json", "--metrics", "r.prom", "--html", "r.html"};

// A page less the two things that may differ between runs of the same logs: the period it
// reloads itself with, and the minute it was made.
inline std::string PageLessPeriodAndTime(std::string page) {
  const std::string period = "const reloadSeconds = ";
  const std::size_t at = page.find(period);
  if (at != std::string::npos) page.erase(at + period.size(), page.find(';', at) - at - period.size());
  const std::size_t made = page.find("<p class=\"made\">");
  const std::size_t on = page.find(" on ", made), utc = page.find(" UTC", made);
  if (made != std::string::npos && on < utc) page.erase(on, utc - on);
  return page;
}
// The station is named in both runs alike: each folder's name would otherwise be its own.
const Words kFigures{"--latitude", "47.38", "--length", "10", "--station", "hall"};

// A plain run of `logs` (name, bytes) in a folder of its own, with the same options.
inline CommandRun PlainRun(const TempDir& folder, const std::vector<std::pair<std::string, std::string>>& logs) {
  Words args = kFigures;
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  for (const auto& [name, bytes] : logs) {
    folder.Write(name, bytes);
    args.push_back(name);
  }
  return testing::RunCommand(REPORT_COMMAND, args, folder);
}

}  // namespace trevolo::testing
