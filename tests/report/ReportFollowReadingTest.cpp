// --follow from the outside: the report follows logs that the test writes piece by piece,
// keeps its outputs whole and current, tells each closed interval, and once stopped leaves
// exactly what a plain run of the same logs writes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ReportFollowTestSupport.h"
#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CaughtUpIntervals;
using testing::MetricsLessFollowedOnes;
using testing::CommandRun;
using testing::Count;
using testing::DataLines;
using testing::FileText;
using testing::Join;
using testing::JsonLines;
using testing::PageLessPeriodAndTime;
using testing::PendulumLines;
using testing::PlainRun;
using testing::RunningReport;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;
using testing::kFigures;
using testing::kOutputs;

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
  for (const char* output : {"r.csv", "r.json"}) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
  // The metrics but for the three only a followed run has, and a plain run leaves out.
  bool heldAll = false;
  EXPECT_EQ(MetricsLessFollowedOnes(FileText(dir / "r.prom"), &heldAll), FileText(plainDir / "r.prom"));
  EXPECT_TRUE(heldAll) << FileText(dir / "r.prom");
  EXPECT_NE(FileText(dir / "r.prom").find("\ntrevolo_catching_up{station=\"hall\"} 0\n"), std::string::npos);
  EXPECT_EQ(MetricsLessFollowedOnes(FileText(plainDir / "r.prom")), FileText(plainDir / "r.prom"));
  const std::string page = FileText(dir / "r.html");
  EXPECT_NE(page.find("const reloadSeconds = 1;"), std::string::npos);
  EXPECT_NE(FileText(plainDir / "r.html").find("const reloadSeconds = 0;"), std::string::npos);
  EXPECT_TRUE(PageLessPeriodAndTime(page) == PageLessPeriodAndTime(FileText(plainDir / "r.html")))
      << "the pages differ in more than their period and the time they were made";
  // Standard output: the count of the intervals caught up with, each later closed interval
  // as it closed, then the plain run's summary.
  ASSERT_GT(followed.out.size(), plain.out.size());
  std::string told = followed.out.substr(0, followed.out.size() - plain.out.size());
  EXPECT_EQ(followed.out.substr(told.size()), plain.out);
  ASSERT_EQ(told.rfind("Caught up:    ", 0), 0u) << told;
  const long caughtUp = CaughtUpIntervals(told);
  told.erase(0, told.find('\n') + 1);
  std::istringstream csv(FileText(dir / "r.csv"));
  std::string row;
  std::getline(csv, row);  // the header
  std::vector<std::string> starts;
  while (std::getline(csv, row)) starts.push_back(row.substr(0, row.find(',')));
  ASSERT_EQ(starts.size(), 6u);
  std::istringstream toldLines(told);
  ASSERT_GE(caughtUp, 0);
  std::size_t k = static_cast<std::size_t>(caughtUp);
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

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const Turn& c, std::ostream* out) {
  *out << c.name;
}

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
  EXPECT_EQ(FileText(dir / "r.csv"), FileText(plainDir / "r.csv"));
  EXPECT_EQ(MetricsLessFollowedOnes(FileText(dir / "r.prom")), FileText(plainDir / "r.prom"));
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

// ---- a new version of the log renamed over it ----

struct Version {
  const char* name;
  // The lines (of the generated ones) in each file renamed over a.log after the first.
  std::vector<std::pair<std::size_t, std::size_t>> versions;
  const char* message;  // on standard error, once for each version
  bool copies;          // each version begins with the one before
};

void PrintTo(const Version& c, std::ostream* out) {
  *out << c.name;
}

const Version kVersions[] = {
    // A sync tool's copies: read on where the reading was, as one log.
    {"Copies",
     {{0, 4000}, {0, 5000}, {0, 6000}},
     "a.log: replaced by a copy that begins with what was read; it is read on from there\n",
     true},
    // Another log under the name: read from its start.
    {"AnotherLog",
     {{3000, 6000}},
     "a.log: a new file under this name; it is followed from its start\n",
     false},
};

class ReplacedByAVersion : public ::testing::TestWithParam<Version> {};

TEST_P(ReplacedByAVersion, ReadsWhatThePlainRunOfItsLogsReads) {
  const Version& c = GetParam();
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18 --noise 0.3");
  ASSERT_GE(lines.size(), 6000u);
  dir.Write("a.log", Join(lines, 0, 3000));
  Words args{"--follow", "--every", "1"};
  args.insert(args.end(), kFigures.begin(), kFigures.end());
  args.insert(args.end(), kOutputs.begin(), kOutputs.end());
  args.push_back("a.log");
  RunningReport report(args, dir);
  long seen = DataLines(lines, 3000);
  ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == seen; })) << report.Errors();
  for (const auto& [from, to] : c.versions) {
    dir.Write("a.log.part", Join(lines, from, to));
    std::filesystem::rename(dir / "a.log.part", dir / "a.log");
    // Each version is read to its end before the next one comes.
    seen = c.copies ? DataLines(lines, to) : seen + DataLines(lines, to) - DataLines(lines, from);
    ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == seen; }))
        << JsonLines(dir / "r.json") << " of " << seen << "\n"
        << report.Errors();
  }
  const CommandRun followed = report.Stop(SIGTERM);
  ASSERT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(Count(followed.err, c.message), c.versions.size()) << followed.err;

  TempDir plainDir;
  const CommandRun plain = c.copies ? PlainRun(plainDir, {{"a.log", Join(lines, 0, 6000)}})
                                    : PlainRun(plainDir, {{"1.log", Join(lines, 0, 3000)},
                                                          {"2.log", Join(lines, 3000, 6000)}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // The rows and the figures (lines, clock jumps back, hours); the JSON too where the plain
  // run names the same one log.
  std::vector<std::string> outputs{"r.csv"};
  if (c.copies) outputs.push_back("r.json");
  for (const std::string& output : outputs) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
  EXPECT_EQ(MetricsLessFollowedOnes(FileText(dir / "r.prom")), FileText(plainDir / "r.prom"));
}

INSTANTIATE_TEST_SUITE_P(ReportFollow, ReplacedByAVersion, ::testing::ValuesIn(kVersions),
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
  for (const char* output : {"r.csv", "r.json"}) {
    EXPECT_EQ(FileText(dir / output), FileText(plainDir / output)) << output;
  }
  EXPECT_EQ(MetricsLessFollowedOnes(FileText(dir / "r.prom")), FileText(plainDir / "r.prom"));
  // Every interval but the last one closed, and is told or counted as caught up with (in
  // one line), however fast the pipe was read.
  const std::size_t rows = Count(FileText(dir / "r.csv"), "\n") - 1;
  const long caughtUp = CaughtUpIntervals(followed.out);
  ASSERT_GE(caughtUp, 0) << followed.out;
  EXPECT_EQ(Count(followed.out, "Interval:     ") + static_cast<std::size_t>(caughtUp), rows - 1)
      << followed.out;
  EXPECT_EQ(followed.out.substr(followed.out.size() - plain.out.size()), plain.out);
}

// Standard input is read to its end, never waited at: the intervals it closed are counted in
// one line when the run ends, before the summary, as a catch-up never finished.
TEST(ReportFollow, StandardInputIsReadToItsEndAndItsIntervalsCounted) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("in.log", Join(lines, 0, lines.size()));
  const CommandRun followed = testing::RunCommand(
      REPORT_COMMAND, {"--follow", "--latitude", "47.38", "--csv", "r.csv", "-"}, dir, dir / "in.log");
  ASSERT_EQ(followed.status, 0) << followed.err;
  const std::size_t rows = Count(FileText(dir / "r.csv"), "\n") - 1;
  ASSERT_EQ(rows, 3u);
  EXPECT_EQ(Count(followed.out, "Interval:     "), 0u) << followed.out;
  EXPECT_EQ(followed.out.rfind("Ended:        2 closed intervals read, before catching up\n", 0), 0u)
      << followed.out;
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
