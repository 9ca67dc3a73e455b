// --follow from the outside: the report follows logs that the test writes piece by piece,
// keeps its outputs whole and current, tells each closed interval, and once stopped leaves
// exactly what a plain run of the same logs writes.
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

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using Words = std::vector<std::string>;

// Waits until `condition` holds, looking every 20 ms; false after `seconds`.
bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void Append(const std::string& path, const std::string& bytes) {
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
long JsonLines(const std::string& path) {
  const std::string json = FileText(path);
  const std::size_t at = json.find("\"lines\": ");
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + 9, nullptr, 10);
}

// The lines of a generated pendulum log, each with its line end.
std::vector<std::string> PendulumLines(const TempDir& dir, const std::string& options) {
  std::vector<std::string> logs;
  testing::WritePendulum(dir, options, logs);
  std::istringstream in(FileText(logs.front()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  std::filesystem::remove(logs.front());
  return lines;
}

// The data lines (marker lines left out) among the first `count` of `lines`.
long DataLines(const std::vector<std::string>& lines, std::size_t count) {
  long n = 0;
  for (std::size_t k = 0; k < count && k < lines.size(); ++k) n += lines[k].size() < 22 || lines[k][21] != '*';
  return n;
}

std::string Join(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t k = from; k < to && k < lines.size(); ++k) text += lines[k];
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

const Words kOutputs{"--csv", "r.csv", "--json", "r.json", "--metrics", "r.prom", "--html", "r.html"};

// A page less the two things that may differ between runs of the same logs: the period it
// reloads itself with, and the minute it was made.
std::string PageLessPeriodAndTime(std::string page) {
  const std::string period = "const reloadSeconds = ";
  const std::size_t at = page.find(period);
  if (at != std::string::npos) page.erase(at + period.size(), page.find(';', at) - at - period.size());
  const std::size_t made = page.find("<p class=\"made\">");
  const std::size_t on = page.find(" on ", made), utc = page.find(" UTC", made);
  if (made != std::string::npos && on < utc) page.erase(on, utc - on);
  return page;
}
const Words kFigures{"--latitude", "47.38", "--length", "10"};

// A plain run of `logs` (name, bytes) in a folder of its own, with the same options.
CommandRun PlainRun(const TempDir& folder, const std::vector<std::pair<std::string, std::string>>& logs) {
  Words args = kFigures;
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  for (const auto& [name, bytes] : logs) {
    folder.Write(name, bytes);
    args.push_back(name);
  }
  return testing::RunCommand(REPORT_COMMAND, args, folder);
}

// ---- grown and rotated, then stopped: the plain run's outputs ----

class FollowedThenStopped : public ::testing::TestWithParam<int> {};

TEST_P(FollowedThenStopped, LeavesWhatAPlainRunWrites) {
  TempDir dir;
  // Six hours at 1.4 s a line, with the ellipse: six intervals of an hour.
  const std::vector<std::string> lines = PendulumLines(
      dir, "--hours 6 --rate 11.18 --noise 0.3 --airy 0.000383 --amplitude 100:20:5.3 "
           "--short-axis 4:10:3.1");
  const std::size_t n = lines.size();
  const std::size_t cuts[] = {n * 2 / 10, n * 5 / 10, n * 7 / 10, n};
  dir.Write("a.log", Join(lines, 0, cuts[0]));
  Words args{"--follow", "--every", "1"};
  args.insert(args.end(), kFigures.begin(), kFigures.end());
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  args.push_back("a.log");
  RunningReport report(args, dir);
  const auto seen = [&](std::size_t count) {
    const long data = DataLines(lines, count);
    EXPECT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == data; }))
        << "the JSON shows " << JsonLines(dir / "r.json") << " lines of " << data << "\n"
        << report.Errors();
  };
  seen(cuts[0]);
  Append(dir / "a.log", Join(lines, cuts[0], cuts[1]));  // the log grows
  seen(cuts[1]);
  dir.Write("b.log", Join(lines, cuts[1], cuts[2]));  // and the station starts a newer one
  seen(cuts[2]);
  Append(dir / "b.log", Join(lines, cuts[2], cuts[3]));
  seen(cuts[3]);
  const CommandRun followed = report.Stop(GetParam());
  ASSERT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(followed.err, "");

  TempDir plainDir;
  const CommandRun plain =
      PlainRun(plainDir, {{"a.log", Join(lines, 0, cuts[1])}, {"b.log", Join(lines, cuts[1], n)}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* output : {"r.csv", "r.json", "r.prom"}) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
  const std::string page = FileText(dir / "r.html");
  EXPECT_NE(page.find("const reloadSeconds = 1;"), std::string::npos);
  EXPECT_NE(FileText(plainDir / "r.html").find("const reloadSeconds = 0;"), std::string::npos);
  EXPECT_TRUE(PageLessPeriodAndTime(page) == PageLessPeriodAndTime(FileText(plainDir / "r.html")))
      << "the pages differ in more than their period and the time they were made";
  // Standard output: each closed interval as it closed, then the plain run's summary.
  const std::string told = followed.out.substr(0, followed.out.size() - plain.out.size());
  EXPECT_EQ(followed.out.substr(told.size()), plain.out);
  std::istringstream csv(FileText(dir / "r.csv"));
  std::string row;
  std::getline(csv, row);  // the header
  std::vector<std::string> starts;
  while (std::getline(csv, row)) starts.push_back(row.substr(0, row.find(',')));
  ASSERT_EQ(starts.size(), 6u);
  std::istringstream toldLines(told);
  std::size_t k = 0;
  for (std::string line; std::getline(toldLines, line); ++k) {
    ASSERT_LT(k + 1, starts.size()) << "the open interval was told: " << line;
    EXPECT_EQ(line.rfind("Interval:     " + starts[k] + " to ", 0), 0u) << line;
    EXPECT_NE(line.find("rate "), std::string::npos) << line;
    EXPECT_NE(line.find("corrected "), std::string::npos) << line;
  }
  EXPECT_EQ(k, starts.size() - 1) << told;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "a fresh file was left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(ReportFollow, FollowedThenStopped,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                           return std::string(info.param == SIGTERM  ? "Term"
                                              : info.param == SIGINT ? "Int"
                                                                     : "HangUp");
                         });

// ---- what the follower does for the report as for the replay ----

struct Turn {
  const char* name;
  // After the first part is seen: what happens to a.log, and the message on standard error
  // to wait for before the second part is written ("" for none).
  std::function<void(const TempDir&)> change;
  const char* message;
  // Where the second part goes.
  const char* second;
};

class FollowerForTheReport : public ::testing::TestWithParam<Turn> {};

TEST_P(FollowerForTheReport, ReadsWhatThePlainRunOfBothPartsReads) {
  const Turn& turn = GetParam();
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18 --noise 0.3");
  const std::size_t half = lines.size() / 2;
  dir.Write("a.log", Join(lines, 0, half));
  Words args{"--follow", "--every", "1"};
  args.insert(args.end(), kFigures.begin(), kFigures.end());
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  args.push_back("a.log");
  RunningReport report(args, dir);
  ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, half); }))
      << report.Errors();
  turn.change(dir);
  if (*turn.message) {
    ASSERT_TRUE(WaitFor([&] { return report.Errors().find(turn.message) != std::string::npos; }))
        << report.Errors();
  }
  Append(dir / turn.second, Join(lines, half, lines.size()));
  const long all = DataLines(lines, lines.size());
  ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == all; }))
      << JsonLines(dir / "r.json") << " of " << all << "\n" << report.Errors();
  const CommandRun followed = report.Stop(SIGTERM);
  ASSERT_EQ(followed.status, 0) << followed.err;

  TempDir plainDir;
  const CommandRun plain =
      PlainRun(plainDir, {{"1.log", Join(lines, 0, half)}, {"2.log", Join(lines, half, lines.size())}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The rows and the figures; the JSON names the logs as each run knew them.
  for (const char* output : {"r.csv", "r.prom"}) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
}

const Turn kTurns[] = {
    {"RenamedAwayAndMadeAgain",
     [](const TempDir& dir) {
       std::filesystem::rename(dir / "a.log", dir / "a.log.1");
       dir.Write("a.log", "");
     },
     "", "a.log"},
    {"CopiedAndTruncated",
     [](const TempDir& dir) { std::filesystem::resize_file(dir / "a.log", 0); },
     "the log got shorter", "a.log"},
    {"Removed", [](const TempDir& dir) { std::filesystem::remove(dir / "a.log"); },
     "the log was removed", "b.log"},
};

INSTANTIATE_TEST_SUITE_P(ReportFollow, FollowerForTheReport, ::testing::ValuesIn(kTurns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportFollow, ANamedPipeIsReadToItsWritersEnd) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 2 --rate 11.18");
  ASSERT_EQ(::mkfifo((dir / "a.log").c_str(), 0600), 0);
  Words args{"--follow"};
  args.insert(args.end(), kFigures.begin(), kFigures.end());
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  args.push_back("a.log");
  RunningReport report(args, dir);
  {
    // The writer comes late, writes the whole log and goes: the run ends by itself.
    std::ofstream(dir / "a.log", std::ios::binary) << Join(lines, 0, lines.size());
  }
  const CommandRun followed = report.Stop(0);
  ASSERT_EQ(followed.status, 0) << followed.err;
  TempDir plainDir;
  const CommandRun plain = PlainRun(plainDir, {{"a.log", Join(lines, 0, lines.size())}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* output : {"r.csv", "r.json", "r.prom"}) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
  // Every interval but the last one closed, and is told, however fast the pipe was read.
  const std::size_t rows = Count(FileText(dir / "r.csv"), "\n") - 1;
  EXPECT_EQ(Count(followed.out, "Interval:     "), rows - 1) << followed.out;
  EXPECT_EQ(followed.out.substr(followed.out.size() - plain.out.size()), plain.out);
}

// ---- the alarms of a station left alone ----


TEST(ReportFollow, AlarmsBeginAndEndWithTheirCommand) {
  TempDir dir;
  // The amplitude's mean is 110.5 mm in the first hour, 118.5 mm in the second.
  const std::vector<std::string> lines =
      PendulumLines(dir, "--hours 3 --rate 11.18 --amplitude 100:20:5.3");
  const std::size_t first = 3000;  // past the first hour: it closes while caught up with
  dir.Write("a.log", Join(lines, 0, first));
  const Words args{"--follow", "--every", "1", "--latitude", "48", "--json", "r.json",
                   "--silence", "0.02", "--min-amplitude", "115", "--on-alarm",
                   "printf '%s|%s|%s\\n' \"$TREVOLO_ALARM\" \"$TREVOLO_MESSAGE\" \"$TREVOLO_LOG\" "
                   ">>alarms.txt; exit 3",
                   "a.log"};
  RunningReport report(args, dir);
  const auto said = [&](const std::string& what) {
    EXPECT_TRUE(WaitFor([&] { return report.Errors().find(what) != std::string::npos; }))
        << "waited for \"" << what << "\"; standard error:\n" << report.Errors();
  };
  said("trevolo2212-report: alarm amplitude: mean amplitude 110.5 mm");
  // 1.2 s without a data line, by the machine's clock.
  said("trevolo2212-report: alarm silence: no data line for");
  Append(dir / "a.log", Join(lines, first, 6000));
  said("trevolo2212-report: resumed silence:");
  said("trevolo2212-report: resumed amplitude: mean amplitude 118.5 mm");
  ASSERT_TRUE(WaitFor([&] { return Count(FileText(dir / "alarms.txt"), "\n") == 4; }))
      << FileText(dir / "alarms.txt");
  said("alarm command (TREVOLO_ALARM=resumed) failed with exit status 3");
  const CommandRun followed = report.Stop(SIGTERM);
  ASSERT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(Count(followed.err, "failed with exit status 3"), 4u) << followed.err;

  // The command heard each line as standard error says it, with the alarm and the log.
  std::istringstream heard(FileText(dir / "alarms.txt"));
  std::vector<std::string> kinds;
  for (std::string line; std::getline(heard, line);) {
    const std::size_t bar = line.find('|'), last = line.rfind('|');
    kinds.push_back(line.substr(0, bar));
    EXPECT_EQ(line.substr(last + 1), "a.log");
    EXPECT_NE(followed.err.find(line.substr(bar + 1, last - bar - 1) + "\n"), std::string::npos)
        << line;
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (Words{"amplitude", "resumed", "resumed", "silence"}));
  // The alarms change nothing in what the outputs hold.
  TempDir plainDir;
  plainDir.Write("a.log", Join(lines, 0, 6000));
  const CommandRun plain =
      testing::RunCommand(REPORT_COMMAND, {"--latitude", "48", "--json", "r.json", "a.log"}, plainDir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(FileText(dir / "r.json"), FileText(plainDir / "r.json"));
}

// An alarm command that hangs holds up nothing: the outputs keep up with the log meanwhile.
TEST(ReportFollow, AHangingAlarmCommandHoldsUpNothing) {
  TempDir dir;
  const std::vector<std::string> lines =
      PendulumLines(dir, "--hours 3 --rate 11.18 --amplitude 100:20:5.3");
  dir.Write("a.log", Join(lines, 0, 3000));
  RunningReport report({"--follow", "--every", "1", "--json", "r.json", "--min-amplitude", "115",
                        "--on-alarm",
                        "if [ \"$TREVOLO_ALARM\" = amplitude ]; then echo $$ >hung.pid; exec sleep 100; fi",
                        "a.log"},
                       dir);
  long hung = 0;
  ASSERT_TRUE(WaitFor([&] { return (hung = std::atol(FileText(dir / "hung.pid").c_str())) > 0; }))
      << report.Errors();
  Append(dir / "a.log", Join(lines, 3000, lines.size()));
  EXPECT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, lines.size()); }))
      << JsonLines(dir / "r.json") << "\n" << report.Errors();
  EXPECT_EQ(::kill(static_cast<pid_t>(hung), 0), 0) << "the command no longer runs";
  // Ended here rather than after its 30 s; the report says how it ended.
  ::kill(static_cast<pid_t>(hung), SIGKILL);
  const CommandRun run = report.Stop(SIGTERM);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("(TREVOLO_ALARM=amplitude) was killed by signal 9"), std::string::npos)
      << run.err;
}

// A station 3 % fast over 14 hours: off Foucault's rate by more than 2 %, not by more than 5 %.
TEST(ReportFollow, TheDeviationAlarmJudgesTheLastDaysRate) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 14 --rate 11.513 --noise 0.3");
  dir.Write("a.log", Join(lines, 0, lines.size()));
  for (const char* limit : {"2", "5"}) {
    RunningReport report({"--follow", "--latitude", "48", "--json", "r.json", "--max-deviation",
                          limit, "a.log"},
                         dir);
    ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, lines.size()); }));
    const CommandRun run = report.Stop(SIGTERM);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("trevolo2212-report: alarm deviation: ") == 0, std::string(limit) == "2")
        << "--max-deviation " << limit << ": " << run.err;
    std::filesystem::remove(dir / "r.json");
  }
}

// Standard input is read to its end, never waited at: the intervals it closed are told
// when the run ends, before the summary.
TEST(ReportFollow, StandardInputIsReadToItsEndAndItsIntervalsTold) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("in.log", Join(lines, 0, lines.size()));
  const CommandRun followed = testing::RunCommand(
      REPORT_COMMAND, {"--follow", "--latitude", "47.38", "--csv", "r.csv", "-"}, dir, dir / "in.log");
  ASSERT_EQ(followed.status, 0) << followed.err;
  const std::size_t rows = Count(FileText(dir / "r.csv"), "\n") - 1;
  ASSERT_EQ(rows, 3u);
  EXPECT_EQ(Count(followed.out, "Interval:     "), rows - 1) << followed.out;
  const CommandRun plain =
      testing::RunCommand(REPORT_COMMAND, {"--latitude", "47.38", "-"}, dir, dir / "in.log");
  EXPECT_EQ(followed.out.substr(followed.out.size() - plain.out.size()), plain.out);
}

// The options of following, refused where they make no sense.
TEST(ReportFollow, EveryWithoutFollowOrOutOfBoundsIsAUsageError) {
  TempDir dir;
  dir.Write("a.log", "");
  for (const Words& args : {Words{"--every", "5", "a.log"}, Words{"--follow", "--every", "0", "a.log"},
                            Words{"--follow", "--every", "3601", "a.log"},
                            Words{"--follow", "--every", "0.5", "a.log"}}) {
    const CommandRun run = testing::RunCommand(REPORT_COMMAND, args, dir);
    EXPECT_EQ(run.status, 2) << args[1] << ": " << run.err;
    EXPECT_NE(run.err.find("--every"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace trevolo
