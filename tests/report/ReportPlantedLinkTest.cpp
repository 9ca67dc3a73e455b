// The report's outputs in a folder that anyone may write, as /tmp: a link planted there by
// another user is refused before anything is read, and one planted while a run follows
// fails that rewrite; the links the kernel would follow still lead where they point.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReportFollowTestSupport.h"
#include "RunCommand.h"
#include "SharedFolderTestSupport.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::kOtherUser;
using testing::SharedFolder;
using testing::TempDir;
using testing::Words;

struct ReportLinkCase {
  const char* name;
  const char* option;  // the output through the link "shared/out"
  const char* target;  // where the link leads, in the test's folder
  testing::LinkStage stage;
  bool refused;
};

// clang-format off
const ReportLinkCase kCases[] = {
  // The issue's own run: root's file, mode 0600, would receive the JSON.
  {"AnotherUsersLinkForTheJson", "--json", "victim.txt", {01777, kOtherUser}, true},
  {"AnotherUsersLinkThatLeadsNowhereYet", "--metrics", "made.prom", {01777, kOtherUser}, true},
  {"TheCallersOwnLink", "--json", "victim.txt", {01777, 0}, false},
  {"ALinkOfTheFoldersOwner", "--csv", "victim.txt", {01777, kOtherUser, true}, false},
  {"AnotherUsersLinkInAFolderThatIsNotSticky", "--json", "victim.txt", {0777, kOtherUser}, false},
};
// clang-format on

void PrintTo(const ReportLinkCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportPlantedLinkTest : public ::testing::TestWithParam<ReportLinkCase> {};

TEST_P(ReportPlantedLinkTest, IsRefusedBeforeReadingOnlyWhereAnyoneCouldHavePlantedIt) {
  const ReportLinkCase& c = GetParam();
  TempDir dir;
  SharedFolder folder;
  if (auto why = testing::StageSharedLink(dir, c.stage, dir / c.target, folder)) {
    GTEST_SKIP() << *why;
  }
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 2 --rate 11 --noise 1", logs);
  std::filesystem::remove(dir / "truth.txt");

  const testing::CommandRun r =
      testing::RunCommand(REPORT_COMMAND, {c.option, "shared/out", logs.front()}, dir);
  const std::string victim = testing::FileText(folder.victim);
  if (c.refused) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, testing::RefusedLinkMessage("trevolo2212-report", c.option));
    EXPECT_EQ(r.out, "") << "the summary comes from reading the log";
    EXPECT_EQ(victim, testing::kPrecious);
    EXPECT_FALSE(std::filesystem::exists(dir / "made.prom"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.shared),
                            std::filesystem::directory_iterator()),
              1)
        << "a fresh file was left beside the link";
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(victim, testing::kPrecious);
    if (c.option == std::string("--csv")) {
      EXPECT_NE(victim.find(','), std::string::npos) << victim;
    } else {
      EXPECT_EQ(victim.substr(0, 1), "{") << victim;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ReportOutputs, ReportPlantedLinkTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The followed run's outputs are rewritten as the log grows. An output that another user
// replaced by a link meanwhile (once the folder's cleaner had removed it) is a rewrite that
// fails: it is said, the output alarm is on, the link and the file it leads to stay as they
// are, and the run, stopped while the output still fails, ends with status 1.
TEST(ReportPlantedLinkWhileFollowing, IsAFailedRewriteAndTheLinkedFileStaysAlone) {
  TempDir dir;
  const SharedFolder folder = testing::MakeSharedFolder(dir);
  const std::vector<std::string> lines =
      testing::PendulumLines(dir, "--hours 3 --rate 11 --noise 1");
  const std::size_t half = lines.size() / 2;
  dir.Write("a.log", testing::Join(lines, 0, half));
  Words args{"--follow", "--every", "1", "--json", "shared/r.json"};
  args.insert(args.end(), testing::kFigures.begin(), testing::kFigures.end());
  args.push_back("a.log");
  testing::RunningReport report(args, dir);
  const std::string json = folder.shared + "/r.json";
  ASSERT_TRUE(testing::WaitFor([&] {
    return testing::JsonLines(json) == testing::DataLines(lines, half);
  })) << report.Errors();

  std::filesystem::remove(json);
  if (auto why = testing::PlantLink(folder.victim, json, kOtherUser)) GTEST_SKIP() << *why;
  testing::Append(dir / "a.log", testing::Join(lines, half, lines.size()));
  EXPECT_TRUE(testing::WaitFor([&] {
    const std::string errors = report.Errors();
    return errors.find("shared/r.json: permission denied\n") != std::string::npos &&
           errors.find("alarm output: shared/r.json cannot be written") != std::string::npos;
  })) << report.Errors();
  const testing::CommandRun run = report.Stop(SIGTERM);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(testing::FileText(folder.victim), testing::kPrecious);
  EXPECT_TRUE(std::filesystem::is_symlink(json));
}

}  // namespace
}  // namespace trevolo
