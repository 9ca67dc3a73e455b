// The replay's fresh files (NAME.tmp-XXXXXX) live only while their output is written: the
// picture's not while the logs are read; and the ones a killed run left are removed by the
// next start, followed or plain, but nothing that only looks like one.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FolderWatch.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

namespace fs = std::filesystem;

using testing::CommandResult;
using testing::CountFreshFiles;
using testing::FileText;
using testing::FolderWatch;
using testing::FreshFileCounts;
using testing::GeneratedLog;
using testing::NamesIn;
using testing::RunReplayCommand;
using testing::TempDir;

// What a run killed by SIGKILL left beside rows.csv and graph.png, and names that only look
// like that. Returns the look-alikes.
std::set<std::string> PlantLeftovers(const TempDir& dir) {
  dir.Write("rows.csv.tmp-Ab3dE9", "");
  dir.Write("graph.png.tmp-Q1w2E3", "");
  dir.Write("graph.png.tmp-Short", "");
  dir.Write("graph.png.tmp-Other1", "");
  EXPECT_EQ(::chown((dir / "graph.png.tmp-Other1").c_str(), 65534, 65534), 0)
      << "the test runs as root, to hand a file over";
  fs::create_directory(dir / "rows.csv.tmp-Folder");
  fs::create_symlink("a.log", dir / "rows.csv.tmp-Link01");
  return {"graph.png.tmp-Short", "graph.png.tmp-Other1", "rows.csv.tmp-Folder",
          "rows.csv.tmp-Link01"};
}

TEST(ReplayLitter, APlainRunMakesThePicturesFreshFileOnlyAtTheEnd) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 83, 5));
  const std::set<std::string> lookAlikes = PlantLeftovers(dir);
  FolderWatch watch(dir.path(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN |
                                    IN_ACCESS | IN_CLOSE_NOWRITE);
  const CommandResult run =
      RunReplayCommand({"-c", "3", "--csv", "rows.csv", "--png", "graph.png", "a.log"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  watch.Drain();
  ASSERT_FALSE(watch.overflowed());
  FreshFileCounts counts = CountFreshFiles(watch.events(), "a.log");
  ASSERT_GT(counts.watchedEvents, 0) << "the log's reading was not seen";
  EXPECT_EQ(counts.mostWhileWatched["graph.png"], 0);
  EXPECT_EQ(counts.mostAtOnce["graph.png"], 1);
  EXPECT_EQ(counts.mostAtOnce["rows.csv"], 1);
  std::set<std::string> expected = lookAlikes;
  expected.insert({"a.log", "rows.csv", "graph.png"});
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(FileText(dir / "graph.png").rfind("\x89PNG", 0), 0u);
}

TEST(ReplayLitter, AFollowedRunRemovesWhatAKilledRunLeft) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(200, 84, 5));
  const std::set<std::string> lookAlikes = PlantLeftovers(dir);
  testing::RunningCommand command(
      {"-c", "7", "--follow", "--csv", "rows.csv", "--png", "graph.png", "a.log"}, dir.path());
  ASSERT_TRUE(testing::WaitFor([&] {
    return FileText(dir / "graph.png").rfind("\x89PNG", 0) == 0;
  })) << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  std::set<std::string> expected = lookAlikes;
  expected.insert({"a.log", "rows.csv", "graph.png"});
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

}  // namespace
}  // namespace trevolo
