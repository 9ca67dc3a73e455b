// The replay's outputs in a folder that anyone may write, as /tmp: a link planted there by
// another user is refused before anything is read; the links the kernel would follow still
// lead the output where they point.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ReplayTestSupport.h"
#include "SettingsTestSupport.h"
#include "SharedFolderTestSupport.h"

namespace trevolo {
namespace {

using testing::kOtherUser;
using testing::SharedFolder;
using testing::TempDir;

struct ReplayLinkCase {
  const char* name;
  const char* option;  // the output through the link "shared/out" to the victim
  testing::LinkStage stage;
  bool refused;
};

// clang-format off
const ReplayLinkCase kCases[] = {
  {"AnotherUsersLinkForTheRows", "--csv", {01777, kOtherUser}, true},
  {"AnotherUsersLinkForThePicture", "--png", {01777, kOtherUser}, true},
  {"TheCallersOwnLink", "--csv", {01777, 0}, false},
  {"ALinkOfTheFoldersOwner", "--csv", {01777, kOtherUser, true}, false},
  {"AnotherUsersLinkInAFolderThatIsNotSticky", "--png", {0777, kOtherUser}, false},
};
// clang-format on

void PrintTo(const ReplayLinkCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplayPlantedLinkTest : public ::testing::TestWithParam<ReplayLinkCase> {};

TEST_P(ReplayPlantedLinkTest, IsRefusedBeforeReadingOnlyWhereAnyoneCouldHavePlantedIt) {
  const ReplayLinkCase& c = GetParam();
  TempDir dir;
  SharedFolder folder;
  if (auto why = testing::StageSharedLink(dir, c.stage, dir / "victim.txt", folder)) {
    GTEST_SKIP() << *why;
  }
  dir.Write("day.log", testing::GeneratedLog(600, 91, 6));

  const testing::CommandResult r =
      testing::RunReplayCommand({"-c", "10", c.option, "shared/out", "day.log"}, dir.path());
  const std::string victim = testing::FileText(folder.victim);
  if (c.refused) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, testing::RefusedLinkMessage("trevolo2212-replay", c.option));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(victim, testing::kPrecious);
    EXPECT_EQ(testing::Joined(testing::FolderEntries(dir.path())), "day.log,shared,victim.txt");
    EXPECT_EQ(testing::Joined(testing::FolderEntries(folder.shared)), "out");
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(victim.substr(0, 4), c.option == std::string("--csv") ? "File" : "\x89PNG");
  }
}

INSTANTIATE_TEST_SUITE_P(OutputSafety, ReplayPlantedLinkTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A followed run draws its picture afresh whenever the pace allows. A picture that was
// removed meanwhile (by the folder's cleaner) and replaced by another user's link is not
// drawn through that link: the rewrite fails.
TEST(ReplayPlantedLinkWhileFollowing, FailsThatRewriteAndLeavesTheLinkedFileAlone) {
  TempDir dir;
  const SharedFolder folder = testing::MakeSharedFolder(dir);
  const std::string log = testing::GeneratedLog(400, 92, 6);
  dir.Write("day.log", log.substr(0, log.size() / 2));
  const std::string picture = folder.shared + "/graph.png";
  testing::RunningCommand command(
      {"-c", "5", "--follow", "--every", "0.05", "--png", "shared/graph.png", "day.log"},
      dir.path());
  ASSERT_TRUE(testing::WaitFor([&] { return testing::FileText(picture).rfind("\x89PNG", 0) == 0; }))
      << command.Errors();

  std::filesystem::remove(picture);
  if (auto why = testing::PlantLink(folder.victim, picture, kOtherUser)) GTEST_SKIP() << *why;
  testing::Append(dir / "day.log", log.substr(log.size() / 2));
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        return command.Errors().find("shared/graph.png: ") != std::string::npos ||
               testing::FileText(folder.victim) != testing::kPrecious;
      },
      60))
      << command.Errors();
  const testing::CommandResult r = command.Stop(SIGTERM);
  const std::string victim = testing::FileText(folder.victim);
  EXPECT_TRUE(victim == testing::kPrecious)
      << "the linked file now holds " << victim.size() << " bytes, from " << victim.substr(0, 4);
  EXPECT_NE(r.err.find("shared/graph.png: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("denied"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(picture));
  EXPECT_EQ(testing::Joined(testing::FolderEntries(folder.shared)), "graph.png")
      << "a fresh file was left beside the victim or the link";
}

}  // namespace
}  // namespace trevolo
