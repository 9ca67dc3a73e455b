// The report's fresh files (NAME.tmp-XXXXXX) live only while their output is written: not
// while the logs are read, not between a followed run's rewrites, one per output at most;
// and the ones a killed run left are removed by the next start, but nothing that only
// looks like one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FolderWatch.h"
#include "ReportFollowTestSupport.h"
#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

namespace fs = std::filesystem;

using testing::Append;
using testing::CommandRun;
using testing::CountFreshFiles;
using testing::DataLines;
using testing::FolderWatch;
using testing::FreshFileCounts;
using testing::FreshFileOwner;
using testing::Join;
using testing::JsonLines;
using testing::NamesIn;
using testing::PendulumLines;
using testing::RunningReport;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

const std::vector<std::string> kOutputNames{"r.csv", "r.json", "r.html", "r.prom"};
const Words kOutputsInOut{"--csv",  "out/r.csv",  "--json",    "out/r.json",
                          "--html", "out/r.html", "--metrics", "out/r.prom"};

std::string FreshFilesIn(const std::string& folder) {
  std::string fresh;
  for (const std::string& name : NamesIn(folder)) {
    if (!FreshFileOwner(name).empty()) fresh += name + " ";
  }
  return fresh.empty() ? "none" : fresh;
}

TEST(ReportLitter, AFollowedRunHoldsAFreshFileOnlyWhileItWrites) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, 1000));
  fs::create_directory(dir / "out");
  FolderWatch watch(dir / "out");
  Words args{"--follow", "--every", "1"};
  args.insert(args.end(), kOutputsInOut.begin(), kOutputsInOut.end());
  args.push_back("a.log");
  RunningReport report(args, dir);
  const auto jsonHas = [&](std::size_t count) {
    return WaitFor([&] {
      watch.Drain();
      return JsonLines(dir / "out/r.json") == DataLines(lines, count);
    });
  };
  ASSERT_TRUE(jsonHas(1000)) << report.Errors();
  // Many lines, a piece at a time: a rewrite for each piece at least.
  for (std::size_t at = 1000; at < lines.size(); at += 500) {
    Append(dir / "a.log", Join(lines, at, at + 500));
    ASSERT_TRUE(jsonHas(std::min(at + 500, lines.size()))) << at << ": " << report.Errors();
  }
  // Between rewrites the folder holds the outputs alone: no fresh file waits for the next.
  EXPECT_TRUE(WaitFor([&] { return FreshFilesIn(dir / "out") == "none"; }, 20))
      << "between rewrites: " << FreshFilesIn(dir / "out");
  watch.Drain();
  EXPECT_FALSE(watch.overflowed());
  FreshFileCounts counts = CountFreshFiles(watch.events());
  for (const std::string& output : kOutputNames) {
    EXPECT_GE(counts.made[output], 10) << output;
    EXPECT_EQ(counts.mostAtOnce[output], 1) << output;
  }
  const CommandRun stopped = report.Stop(SIGTERM);
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(FreshFilesIn(dir / "out"), "none");
}

TEST(ReportLitter, APlainRunMakesItsFreshFilesOnlyOnceTheLogIsRead) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, lines.size()));
  FolderWatch watch(dir.path(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN |
                                    IN_ACCESS | IN_CLOSE_NOWRITE);
  const CommandRun run = testing::RunCommand(
      REPORT_COMMAND,
      {"--csv", "r.csv", "--json", "r.json", "--html", "r.html", "--metrics", "r.prom", "a.log"},
      dir);
  ASSERT_EQ(run.status, 0) << run.err;
  watch.Drain();
  ASSERT_FALSE(watch.overflowed());
  FreshFileCounts counts = CountFreshFiles(watch.events(), "a.log");
  ASSERT_GT(counts.watchedEvents, 0) << "the log's reading was not seen";
  for (const std::string& output : kOutputNames) {
    EXPECT_EQ(counts.mostWhileWatched[output], 0) << output << " while the log was read";
    EXPECT_EQ(counts.mostAtOnce[output], 1) << output;
  }
  EXPECT_EQ(FreshFilesIn(dir.path()), "none");
}

struct StartCase {
  const char* name;
  bool follow;
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class LeftBehind : public ::testing::TestWithParam<StartCase> {};

// A run killed by SIGKILL while it wrote left a fresh file of each output behind; beside
// them lie names that only look like one. The next run, followed or plain, removes the
// four and leaves the rest as they were.
TEST_P(LeftBehind, TheFreshFilesOfItsOwnOutputsGoAndNothingElse) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 1 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, lines.size()));
  fs::create_directory(dir / "out");
  const std::vector<std::string> stale{"r.csv.tmp-Ab3dE9", "r.json.tmp-000000", "r.html.tmp-zzzzzz",
                                       "r.prom.tmp-Q1w2E3"};
  for (const std::string& name : stale) {
    dir.Write("out/" + name, "");
    ::chmod((dir / ("out/" + name)).c_str(), 0600);
  }
  dir.Write("out/r.csv.tmp-Other1", "");  // another user's
  ASSERT_EQ(::chown((dir / "out/r.csv.tmp-Other1").c_str(), 65534, 65534), 0)
      << "the test runs as root, to hand a file over";
  fs::create_directory(dir / "out/r.json.tmp-Folder");
  dir.Write("out/r.html.tmp-Short", "");
  dir.Write("out/r.prom.tmp-Longer7", "");
  fs::create_symlink("../a.log", dir / "out/r.csv.tmp-Link01");
  dir.Write("out/r.json.tmp-ab-cd1", "");
  dir.Write("out/s.csv.tmp-Ab3dE9", "");
  const std::set<std::string> lookAlikes{
      "r.csv.tmp-Other1", "r.json.tmp-Folder", "r.html.tmp-Short", "r.prom.tmp-Longer7",
      "r.csv.tmp-Link01", "r.json.tmp-ab-cd1", "s.csv.tmp-Ab3dE9"};

  Words args = kOutputsInOut;
  args.push_back("a.log");
  std::set<std::string> after;
  if (GetParam().follow) {
    args.insert(args.begin(), {"--follow", "--every", "1"});
    RunningReport report(args, dir);
    ASSERT_TRUE(WaitFor([&] {
      return JsonLines(dir / "out/r.json") == DataLines(lines, lines.size());
    })) << report.Errors();
    after = NamesIn(dir / "out");
    const CommandRun stopped = report.Stop(SIGTERM);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
  } else {
    const CommandRun run = testing::RunCommand(REPORT_COMMAND, args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    after = NamesIn(dir / "out");
  }
  // The outputs aside, and a rewrite's own fresh file that may be on its way.
  std::set<std::string> left;
  for (const std::string& name : after) {
    const bool output =
        std::find(kOutputNames.begin(), kOutputNames.end(), name) != kOutputNames.end();
    const bool ownStale = std::find(stale.begin(), stale.end(), name) != stale.end();
    if (!output && (ownStale || lookAlikes.count(name) || FreshFileOwner(name).empty())) {
      left.insert(name);
    }
  }
  EXPECT_EQ(left, lookAlikes);
  struct stat other {};
  ASSERT_EQ(::stat((dir / "out/r.csv.tmp-Other1").c_str(), &other), 0);
  EXPECT_EQ(other.st_uid, 65534u);
  EXPECT_TRUE(fs::is_directory(dir / "out/r.json.tmp-Folder"));
  EXPECT_TRUE(fs::is_symlink(dir / "out/r.csv.tmp-Link01"));
  EXPECT_EQ(testing::FileText(dir / "a.log"), Join(lines, 0, lines.size()));
}

INSTANTIATE_TEST_SUITE_P(ReportLitter, LeftBehind,
                         ::testing::Values(StartCase{"Followed", true}, StartCase{"Plain", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
