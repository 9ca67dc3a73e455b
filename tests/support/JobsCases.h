#pragma once
// Logs for the commands' --jobs: recordings of the log generator's pendulum cut into files
// at the places where a reading that runs ahead could lose what the lines before it left
// (a pause, the clock set back, the angle's wrap, midnight in an interval, a drive outage),
// with files that cannot be read, an empty one and many small ones among them. Each case
// is read at several --jobs and must give the same bytes at each.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "RunCommand.h"
#include "TestFiles.h"

namespace trevolo::testing {

struct JobsCase {
  const char* name;
  std::vector<std::string> loggen;  // the generator's options
  enum class Cut { PerDay, AtBreak, Pieces } cut;
  std::vector<std::string> reportOptions;
  // Put between the first and the second file: "empty" an empty file, "missing" a name of
  // no file, "folder" a folder, "mem" a regular file whose read fails (/proc/self/mem).
  std::vector<std::string> between = {};
  // What the single thread's summary must show, so that the case holds what it is about.
  std::string summaryShows = {};
};

inline void PrintTo(const JobsCase& c, std::ostream* out) { *out << c.name; }

inline const std::vector<JobsCase>& JobsCases() {
  using Cut = JobsCase::Cut;
  static const std::vector<JobsCase> cases = {
      {"PauseAtTheBorder", {"--hours", "30", "--pause", "12:0.5"}, Cut::AtBreak,
       {"--interval", "10"}, {}, "Pauses:       1"},
      {"ClockBackAtTheBorder", {"--hours", "30", "--back", "12:300"}, Cut::AtBreak,
       {"--interval", "10"}, {}, "Clock back:   1"},
      {"AngleWrapsAtTheBorder", {"--hours", "30", "--start-angle", "100"}, Cut::AtBreak,
       {"--interval", "60"}},
      {"IntervalOverMidnight", {"--hours", "60"}, Cut::PerDay, {"--interval", "25"}},
      {"DriveOutageOverTheBorder", {"--hours", "40", "--drive-off", "15.5:1"}, Cut::PerDay,
       {"--interval", "10"}, {}, "Drive off:    1"},
      {"UnreadableInTheMiddle", {"--hours", "40"}, Cut::PerDay, {"--interval", "10"},
       {"missing", "mem", "folder"}},
      {"EmptyFile", {"--hours", "40"}, Cut::PerDay, {"--interval", "10"}, {"empty"}},
      {"ManySmallFiles", {"--hours", "10", "--pause", "4:0.2"}, Cut::Pieces, {"--interval", "10"}},
  };
  return cases;
}

namespace jobs_detail {

// "11.01.23 08:00:00.000" as milliseconds, for the cuts.
inline long long StampMs(const std::string& line) {
  if (line.size() < 21) return 0;
  auto n = [&](std::size_t at, std::size_t len) { return std::stoi(line.substr(at, len)); };
  using namespace std::chrono;
  const sys_days day = year_month_day(year(2000 + n(6, 2)), month(static_cast<unsigned>(n(3, 2))),
                                      std::chrono::day(static_cast<unsigned>(n(0, 2))));
  return day.time_since_epoch().count() * 86400000LL + n(9, 2) * 3600000LL + n(12, 2) * 60000LL +
         n(15, 2) * 1000LL + n(18, 3);
}

inline int Angle(const std::string& line) { return std::stoi(line.substr(line.rfind(',') + 1)); }

// Where a new file begins before `line`: the stamps go back or jump by a minute or more,
// or the angle wraps.
inline bool BreakBefore(const std::string& before, const std::string& line) {
  const long long step = StampMs(line) - StampMs(before);
  const int turn = Angle(line) - Angle(before);
  return step < 0 || step >= 60000 || turn < -180 || turn > 180;
}

}  // namespace jobs_detail

// The case's logs in `dir`, by their names there, in reading order.
inline std::vector<std::string> MakeJobsLogs(const JobsCase& c, const TempDir& dir,
                                             const std::string& loggen) {
  std::vector<std::string> logs;
  std::string command = loggen;
  for (const std::string& word : c.loggen) command += " " + word;
  if (c.cut == JobsCase::Cut::PerDay) {
    ::mkdir((dir / "days").c_str(), 0755);
    if (std::system((command + " --per-day " + (dir / "days")).c_str()) != 0) return {};
    for (const char* day : {"2023-01-11", "2023-01-12", "2023-01-13", "2023-01-14"}) {
      const std::string name = std::string("days/") + day + ".log";
      if (std::ifstream(dir / name)) logs.push_back(name);
    }
  } else {
    if (std::system((command + " >" + (dir / "whole.log")).c_str()) != 0) return {};
    std::ifstream whole(dir / "whole.log");
    std::ostringstream part;
    std::string line, before;
    std::size_t inPart = 0;
    auto close = [&] {
      logs.push_back("part-" + std::to_string(logs.size() + 100) + ".log");
      dir.Write(logs.back(), part.str());
      part.str({});
      inPart = 0;
    };
    while (std::getline(whole, line)) {
      const bool cut = c.cut == JobsCase::Cut::Pieces ? inPart == 300
                                                      : !before.empty() &&
                                                            jobs_detail::BreakBefore(before, line);
      if (cut) close();
      part << line << '\n';
      ++inPart;
      before = line;
    }
    close();
  }
  std::vector<std::string> put;
  for (const std::string& kind : c.between) {
    if (kind == "empty") put.push_back(dir.Write("empty.log", ""));
    if (kind == "missing") put.push_back("missing.log");
    if (kind == "folder") {
      ::mkdir((dir / "folder.log").c_str(), 0755);
      put.push_back("folder.log");
    }
    if (kind == "mem") put.push_back("/proc/self/mem");
  }
  if (!logs.empty()) logs.insert(logs.begin() + 1, put.begin(), put.end());
  return logs;
}

// A number of jobs that is no whole number from 1 to 256 is wrong usage, before any log is
// looked at.
inline void ExpectJobsRefused(const std::string& command) {
  const TempDir dir;
  for (const char* value : {"0", "-1", "text", "2.5", "", "257"}) {
    SCOPED_TRACE(value);
    const CommandRun run = RunCommand(command, {std::string("--jobs=") + value, "no.log"}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("for --jobs"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no.log"), std::string::npos) << run.err;
  }
}

}  // namespace trevolo::testing
