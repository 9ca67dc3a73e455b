// The fresh files a killed run left beside a file, removed by the next run; a fresh file
// that a live replacement is writing, and every name that only looks like one, stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "FileReplacement.h"
#include "FolderWatch.h"
#include "TestFiles.h"

namespace trevolo {
namespace {

namespace fs = std::filesystem;

using testing::NamesIn;
using testing::TempDir;

struct StaleCase {
  const char* name;
  const char* entry;  // beside out.csv
  std::function<void(const std::string& path)> make;
  bool removed;
};

void Empty(const std::string& path) {
  testing::WriteBytes(path, "");
}

const StaleCase kCases[] = {
    {"LeftByAKilledRun", "out.csv.tmp-Ab3dE9", Empty, true},
    {"WithBytes", "out.csv.tmp-zzzzz9",
     [](const std::string& p) { testing::WriteBytes(p, "a,b\n"); }, true},
    {"OfAnotherUser", "out.csv.tmp-Other1",
     [](const std::string& p) {
       Empty(p);
       ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << "the test runs as root";
     },
     false},
    {"AFolder", "out.csv.tmp-Folder", [](const std::string& p) { fs::create_directory(p); }, false},
    {"ALink", "out.csv.tmp-Link01", [](const std::string& p) { fs::create_symlink("kept", p); },
     false},
    {"AFifo", "out.csv.tmp-Fifo01", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false},
    {"FiveDrawn", "out.csv.tmp-Short", Empty, false},
    {"SevenDrawn", "out.csv.tmp-Longer7", Empty, false},
    {"NotALetter", "out.csv.tmp-ab-cd1", Empty, false},
    {"AnotherMark", "out.csv.tmp_Ab3dE9", Empty, false},
    {"AnotherOutput", "out.csvx.tmp-Ab3dE9", Empty, false},
    {"AShorterName", "ut.csv.tmp-Ab3dE9", Empty, false},
};

void PrintTo(const StaleCase& c, std::ostream* os) {
  *os << c.entry;
}

class StaleFreshFile : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleFreshFile, IsRemovedOnlyWhenItIsOneThatARunLeft) {
  TempDir dir;
  dir.Write("out.csv", "earlier");
  dir.Write("kept", "kept");
  GetParam().make(dir / GetParam().entry);
  RemoveStaleFreshFiles(dir / "out.csv");
  std::set<std::string> expected{"out.csv", "kept"};
  if (!GetParam().removed) expected.insert(GetParam().entry);
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(testing::FileText(dir / "out.csv"), "earlier");
  EXPECT_EQ(testing::FileText(dir / "kept"), "kept");
}

INSTANTIATE_TEST_SUITE_P(StaleFreshFiles, StaleFreshFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh file held by a live replacement (another run writing the same output) is not
// stale, whatever its name says; once that replacement is gone, its leftover would be.
TEST(StaleFreshFiles, OneThatALiveReplacementWritesStays) {
  TempDir dir;
  const std::set<std::string> none = NamesIn(dir.path());
  FileReplacement live(dir / "out.csv");
  live.Write("a,b\n");
  const std::set<std::string> writing = NamesIn(dir.path());
  ASSERT_EQ(writing.size(), none.size() + 1);
  RemoveStaleFreshFiles(dir / "out.csv");
  EXPECT_EQ(NamesIn(dir.path()), writing);
  live.Finish();
  live.Commit();
  EXPECT_EQ(testing::FileText(dir / "out.csv"), "a,b\n");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.csv"});

  // Locked by someone else, the way a replacement locks its own.
  dir.Write("out.csv.tmp-Held01", "");
  const int held = ::open((dir / "out.csv.tmp-Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RemoveStaleFreshFiles(dir / "out.csv");
  EXPECT_TRUE(fs::exists(dir / "out.csv.tmp-Held01"));
  ::close(held);
  RemoveStaleFreshFiles(dir / "out.csv");
  EXPECT_FALSE(fs::exists(dir / "out.csv.tmp-Held01"));
}

// A link stays a link, so its file's fresh files lie beside where it leads: that is where
// they are looked for, and nothing beside the link is taken for one.
TEST(StaleFreshFiles, AreLookedForBesideTheFileALinkLeadsTo) {
  TempDir dir;
  fs::create_directory(dir / "real");
  dir.Write("real/out.csv", "earlier");
  fs::create_symlink("real/out.csv", dir / "out.csv");
  dir.Write("real/out.csv.tmp-Ab3dE9", "");
  dir.Write("out.csv.tmp-Ab3dE9", "");
  RemoveStaleFreshFiles(dir / "out.csv");
  EXPECT_EQ(NamesIn(dir / "real"), std::set<std::string>{"out.csv"});
  EXPECT_TRUE(fs::exists(dir / "out.csv.tmp-Ab3dE9"));
  // A name with nothing there yet, in a folder not there at all: nothing to do.
  RemoveStaleFreshFiles(dir / "no/such/out.csv");
}

}  // namespace
}  // namespace trevolo
