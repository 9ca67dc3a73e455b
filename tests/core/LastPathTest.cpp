/*
 * Checks how a full name is split into folder and file name, and how the last used folder is kept
 * as one line in a small file. The fixture tests work in a temporary folder inside the test
 * process. The tests on a real file system stage their failures in a child process, which returns
 * its result as one text for the parent to compare. Saves that fail must report the right message,
 * keep the previous content and leave no extra file in the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "IoError.h"
#include "LastPath.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using testing::ChildOutcome;
using testing::TempDir;

// ---------------------------------------------------------------------------------------
// SplitPath

struct SplitCase {
  // OrgPath is the input; Path and FileName are the two parts expected from it.
  const char* OrgPath;
  const char* Path;
  const char* FileName;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << '"' << c.OrgPath << '"';
}

class SplitPathTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTable, CutsAfterTheLastSeparator) {
  const SplitCase& c = GetParam();
  // Both outputs start with leftovers, since every call must assign them.
  std::string Path = "left over";
  std::string FileName = "left over";
  SplitPath(c.OrgPath, Path, FileName);
  EXPECT_EQ(Path, c.Path);
  EXPECT_EQ(FileName, c.FileName);
  // The separator stays with the folder, so joining the parts gives the input back with nothing
  // lost or added.
  EXPECT_EQ(Path + FileName, c.OrgPath);
}

// Slash and backslash both count as separators in every name, so a backslash inside a Linux file
// name also cuts it: /home/user/a\b.log gives b.log.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, SplitPathTable,
    ::testing::Values(
        SplitCase{"/home/user/logs/run1.log", "/home/user/logs/", "run1.log"},
        SplitCase{"run1.log", "", "run1.log"}, SplitCase{"/run1.log", "/", "run1.log"},
        SplitCase{"/home/user/logs/", "/home/user/logs/", ""},
        SplitCase{"C:\\data\\run1.log", "C:\\data\\", "run1.log"},
        SplitCase{"/home/user/a\\b.log", "/home/user/a\\", "b.log"}, SplitCase{"", "", ""},
        // Beyond the table: the last separator wins whichever it is.
        SplitCase{"C:\\data/run1.log", "C:\\data/", "run1.log"}, SplitCase{"\\", "\\", ""}));

// The same string is input and output here, so SplitPath must not lose the folder part by storing
// the file name too early.
TEST(SplitPath, TheFullNameMayAlsoReceiveTheFileName) {
  std::string name = "/home/user/logs/run1.log";
  std::string Path;
  SplitPath(name, Path, name);
  EXPECT_EQ(Path, "/home/user/logs/");
  EXPECT_EQ(name, "run1.log");
}

// ---------------------------------------------------------------------------------------
// Reading and writing in a folder of the test's own

class LastPathTest : public ::testing::Test {
 protected:
  TempDir folder;
  // Built from folder, so it has to be declared after it. Each test gets a fresh fixture and
  // therefore an empty folder.
  const std::string fileName = folder / kLastPathFileName;
};

// The first line ends at LF, CR or CR LF, or at the end of the file. Blanks and tabs are part of
// the folder name and stay. An empty file or an empty first line gives an empty text, not the
// fallback slash.
TEST_F(LastPathTest, ReadGivesTheFirstLineUnchanged) {
  // 10002 characters, more than a fixed buffer of the usual Linux path length of 4096 would hold.
  const std::string longFolder = "/" + std::string(10000, 'd') + "/";
  const std::pair<std::string, std::string> cases[] = {
      {"/home/user/logs/\n", "/home/user/logs/"},
      {"/home/user/logs/\r\n", "/home/user/logs/"},
      {"/home/user/logs/\r", "/home/user/logs/"},
      {"/first/\n/second/\n", "/first/"},
      {"/first/\r/second/\n", "/first/"},
      {"/no/line/end/", "/no/line/end/"},
      {"", ""},
      {"\n/second/\n", ""},
      {"  /blanks around/ \t\n", "  /blanks around/ \t"},
      {"/gone/since/long/\n", "/gone/since/long/"},
      {longFolder + "\n", longFolder},
  };
  for (const auto& [content, expected] : cases) {
    // Cut to 40 characters so that a failure with the long folder does not flood the output.
    SCOPED_TRACE(content.substr(0, 40));
    testing::WriteBytes(fileName, content);
    // Counted before and after the read, so a file left open shows up as one descriptor too many.
    const int descriptors = testing::OpenDescriptorCount();
    EXPECT_EQ(ReadLastPath("/", fileName), expected);
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  }
}

// Three cases in turn at the same name: nothing there, a folder, and a link whose target does not
// exist. Each gives back the caller's separator, as the backslash shows, and none throws.
TEST_F(LastPathTest, WithoutARegularFileReadGivesTheSlash) {
  EXPECT_EQ(ReadLastPath("/", fileName), "/");
  EXPECT_EQ(ReadLastPath("\\", fileName), "\\");
  ASSERT_EQ(::mkdir(fileName.c_str(), 0755), 0);
  EXPECT_EQ(ReadLastPath("/", fileName), "/");
  ASSERT_EQ(::rmdir(fileName.c_str()), 0);
  ASSERT_EQ(::symlink("missing", fileName.c_str()), 0);
  EXPECT_EQ(ReadLastPath("/", fileName), "/");
}

// The link text is relative, so it is resolved from the folder that holds the link, not from the
// working folder.
TEST_F(LastPathTest, ASymbolicLinkToAFileIsRead) {
  testing::WriteBytes(folder / "elsewhere", "/home/user/logs/\n");
  ASSERT_EQ(::symlink("elsewhere", fileName.c_str()), 0);
  EXPECT_EQ(ReadLastPath("/", fileName), "/home/user/logs/");
}

TEST_F(LastPathTest, WriteLeavesTheFolderAndOneLineFeed) {
  // The old content is longer than the new one and has two lines, so any part of it that survived
  // would show in the comparison.
  testing::WriteBytes(fileName, "/a/much/longer/folder/than/the/next/\nand a second line\n");
  WriteLastPath("/home/user/logs/", fileName);
  EXPECT_EQ(testing::ReadBytes(fileName), "/home/user/logs/\n");
  // 16 characters of folder and one line feed.
  EXPECT_EQ(testing::ReadBytes(fileName)->size(), 17u);
  // LastPath is the sole entry, so no helper file from the save is left beside it.
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"LastPath"});

  const std::string longFolder = "/" + std::string(10000, 'd') + "/";
  WriteLastPath(longFolder, fileName);
  EXPECT_EQ(ReadLastPath("/", fileName), longFolder);
}

// The save must not create the missing folder, so the parent folder has to be empty afterwards.
TEST_F(LastPathTest, WriteIntoAMissingFolderFailsAndLeavesNothing) {
  try {
    WriteLastPath("/home/user/logs/", folder / "no-such-folder/LastPath");
    ADD_FAILURE() << "the save succeeded";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_TRUE(testing::FolderEntries(folder.path()).empty());
}

TEST_F(LastPathTest, TheDefaultNameIsLastPathInTheWorkingFolder) {
  // The working folder belongs to the whole process. It is restored on both the normal and the
  // throwing path, and before the results are compared, so later tests do not start in this
  // temporary folder.
  const std::string before = std::filesystem::current_path();
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  std::string read;
  try {
    WriteLastPath("/home/user/logs/");
    read = ReadLastPath();
  } catch (...) {
    if (::chdir(before.c_str()) != 0) ADD_FAILURE() << "could not return to " << before;
    throw;
  }
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_EQ(read, "/home/user/logs/");
  EXPECT_EQ(testing::ReadBytes(fileName), "/home/user/logs/\n");
}

TEST_F(LastPathTest, WriteThatFailsHalfWayKeepsThePreviousFolder) {
  testing::WriteBytes(fileName, "/previous/\n");
  struct HalfWrite {
    // Static, so that its address fits the plain function pointer of the replaced call. Asked for
    // 17 bytes it writes 8, for the remaining 9 it writes 4, and for the last 5 it reports a full
    // disk.
    static ssize_t Write(int fd, const void* data, std::size_t count) {
      if (count < 8) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, data, count / 2);
    }
  };
  // A copy of the whole table of calls, put back below because the table is shared by everything
  // in this process.
  const SaveSystemCalls saved = SaveSystemCallsForTesting();
  SaveSystemCallsForTesting().write = &HalfWrite::Write;
  try {
    WriteLastPath("/home/user/logs/", fileName);
    ADD_FAILURE() << "the save succeeded";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Disk Full");
  }
  SaveSystemCallsForTesting() = saved;
  // The bytes that were accepted before the failure must not have reached the real file.
  EXPECT_EQ(testing::ReadBytes(fileName), "/previous/\n");
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"LastPath"});
}

// ---------------------------------------------------------------------------------------
// Failures on a real file system, staged in a child process

TEST(LastPathOnDisk, AFileThatMayNotBeReadIsDenied) {
  TempDir folder;
  testing::WriteBytes(folder / kLastPathFileName, "/home/user/logs/\n");
  // Write permission only, so nobody gets in by the read bits. The folder stays open to all, which
  // leaves the file itself as the one thing that can refuse the read.
  ASSERT_EQ(::chmod((folder / kLastPathFileName).c_str(), 0200), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

  // Run in a child because the change of user should end with it and not affect the tests that
  // follow.
  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    if (::chdir(folder.path().c_str()) != 0) throw testing::CannotStage("cannot enter the folder");
    // Where the file can still be read despite its mode, the expected refusal cannot happen, so
    // the case is given up as impossible to stage and not counted as a wrong answer.
    if (::access(kLastPathFileName, R_OK) == 0) {
      throw testing::CannotStage("file modes are not enforced here");
    }
    try {
      return "read " + ReadLastPath();
    } catch (const IoError& e) {
      return std::string(e.what());
    }
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "Access denied");
}

TEST(LastPathOnDisk, AFolderThatMayNotBeWrittenIsDeniedAndKeepsThePreviousFolder) {
  TempDir folder;
  testing::WriteBytes(folder / kLastPathFileName, "/previous/\n");
  // Nor the file: a file that may be written is rewritten in place (below).
  ASSERT_EQ(::chmod((folder / kLastPathFileName).c_str(), 0444), 0);
  // The folder is closed last, since the file in it has to be created first. With both modes set,
  // neither a new file beside the old one nor a rewrite in place is possible.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(folder.path());
    try {
      WriteLastPath("/home/user/logs/");
      return std::string("saved");
    } catch (const IoError& e) {
      return std::string(e.what());
    }
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "Access denied");
  EXPECT_EQ(testing::ReadBytes(folder / kLastPathFileName), "/previous/\n");
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"LastPath"});
}

// No file can be created beside the old one here, so the writable file itself must take the text.
// The old folder is longer than the new one, so a rewrite that did not shorten the file would
// leave a tail behind.
TEST(LastPathOnDisk, AWritableFileInAFolderThatMayNotBeWrittenIsRewrittenInPlace) {
  TempDir folder;
  testing::WriteBytes(folder / kLastPathFileName, "/a/much/longer/previous/folder/\n");
  // Writable for everyone, because the child writes as a different user from the one who made the
  // file.
  ASSERT_EQ(::chmod((folder / kLastPathFileName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(folder.path());
    try {
      WriteLastPath("/home/user/logs/");
      return "saved, read back " + ReadLastPath();
    } catch (const IoError& e) {
      return std::string(e.what());
    }
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "saved, read back /home/user/logs/");
  EXPECT_EQ(testing::ReadBytes(folder / kLastPathFileName), "/home/user/logs/\n");
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"LastPath"});
}

TEST(LastPathOnDisk, AWriteThatRunsOutOfDiskHalfWayKeepsThePreviousFolder) {
  TempDir folder;
  const ChildOutcome outcome = testing::RunInChild([&] {
    // All sizes are counted in pages, so the proportions hold whatever the page size is. With 4096
    // bytes the disk has 65536, and the new text of 12291 bytes meets one free page.
    const long page = ::sysconf(_SC_PAGESIZE);
    testing::MountSmallDisk(folder.path(), std::to_string(16 * page));
    const std::string fileName = folder / kLastPathFileName;
    // Written before the filler, while there is still room for it.
    testing::WriteBytes(fileName, "/previous/\n");
    const int filler = testing::FillDisk(folder.path());
    // Give back one page: the new folder text is three pages long, so the disk takes the
    // first part of it and then refuses the rest.
    const off_t size = ::lseek(filler, 0, SEEK_END);
    if (size < page || ::ftruncate(filler, size - page) != 0) {
      throw testing::CannotStage("cannot give back a page of the filler");
    }

    // Set up right before the save, to record how much each write asked for and what it got.
    testing::WriteRecorder writes;
    std::string result;
    try {
      WriteLastPath("/" + std::string(3 * static_cast<std::size_t>(page), 'd') + "/", fileName);
      result = "saved";
    } catch (const IoError& e) {
      result = e.what();
    }
    ::close(filler);
    ::unlink((folder / "filler").c_str());

    const std::vector<testing::WriteRecorder::Call>& calls = testing::WriteRecorder::Calls();
    // Confirms that the failure came in the middle: the first write took some bytes but fewer than
    // asked, and the last was refused for lack of space. A disk that refused at once would give
    // the same message without testing a half-written file.
    const bool halfWay = calls.size() >= 2 && calls.front().answer > 0 &&
                         static_cast<std::size_t>(calls.front().answer) < calls.front().requested &&
                         calls.back().answer < 0 && calls.back().err == ENOSPC;
    // The old content brings its own line feed, so none is added between it and the list of
    // entries. If the writes went differently, their record replaces the last part and shows up in
    // the failure.
    return result + "\n" + testing::ReadBytes(fileName).value_or("unreadable") +
           testing::Joined(testing::FolderEntries(folder.path())) + "\n" +
           (halfWay ? "part written, then ENOSPC" : "writes: " + testing::WriteRecorder::Text());
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "Disk Full\n/previous/\nLastPath\npart written, then ENOSPC");
}

}  // namespace
}  // namespace trevolo
