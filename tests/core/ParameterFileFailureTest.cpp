// Saves and reads that fail: faults injected at the system calls of a save, and real
// failures staged on the file system in a child process (an unprivileged user, a full disk).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "IoError.h"
#include "ParameterFile.h"
#include "ParameterFileTestSupport.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using namespace testing;  // the helpers of the settings tests

// ---------------------------------------------------------------------------------------
// A save that fails after the file was created, injected at the system calls

struct FaultCase {
  const char* what;
  const char* failingCall;         // "write", "fsync" or "close"
  std::size_t bytesBeforeFailure;  // for "write": how much the disk takes first
  // The `errno` value the failing call sets. `EDQUOT` and `ENOSPC` must come out as the same
  // message, while `EIO`, number 5 on Linux, has no wording of its own and shows as 005.
  int err;
  const char* message;
};

struct InjectedFault {
  static inline FaultCase active;
  // Bytes the real `write` has accepted during this save, summed over its calls. Left over from an
  // earlier case, it would make the next one fail too early.
  static inline std::size_t written = 0;

  // Acts like a disk with room for `bytesBeforeFailure` bytes. With 135, a first request of 270 is
  // cut to 135 and succeeds as a short write; the caller has to come back for the rest, and that
  // second call finds 135 >= 135 and fails. With 0 the very first call fails.
  static ssize_t Write(int fd, const void* data, std::size_t count) {
    if (std::strcmp(active.failingCall, "write") == 0) {
      if (written >= active.bytesBeforeFailure) {
        errno = active.err;
        return -1;
      }
      // Cannot wrap around below zero, because the check above has already returned when `written`
      // reached the limit.
      count = std::min(count, active.bytesBeforeFailure - written);
    }
    const ssize_t n = ::write(fd, data, count);
    if (n > 0) written += static_cast<std::size_t>(n);
    return n;
  }
  static int Fsync(int fd) {
    if (std::strcmp(active.failingCall, "fsync") != 0) return ::fsync(fd);
    errno = active.err;
    return -1;
  }
  // The real close runs first even in the failing case, so the descriptor count taken by the tests
  // stays even.
  static int Close(int fd) {
    const int result = ::close(fd);  // closed whatever the close reports, as on Linux
    if (std::strcmp(active.failingCall, "close") != 0) return result;
    errno = active.err;
    return -1;
  }
};

class ParameterFileFaultTest : public ParameterFileTest {
 protected:
  void SetUp() override { saved = SaveSystemCallsForTesting(); }
  // Puts the real calls back also when a test is left early, since the table outlives the test and
  // would carry the fault into the next one.
  void TearDown() override { SaveSystemCallsForTesting() = saved; }
  SaveSystemCalls saved{};
};

TEST_F(ParameterFileFaultTest, FailureWhileWritingOrClosingLeavesThePreviousFileWhole) {
  // A full save is 270 bytes: ten scale lines of 25 bytes and ten offset lines of 2. So 25 stops
  // right after the first scale line and 135 stops at half of the text.
  const FaultCase cases[] = {
      {"disk full at the first byte", "write", 0, ENOSPC, "Disk Full"},
      {"disk full half-way", "write", 135, ENOSPC, "Disk Full"},
      {"quota exceeded one line in", "write", 25, EDQUOT, "Disk Full"},
      {"flush to the disk fails", "fsync", 0, EIO, "Unknown Run-Time error : 005"},
      {"close reports the full disk", "close", 0, ENOSPC, "Disk Full"},
  };
  // Unlike anything a save would write, so a file that was replaced or partly overwritten cannot
  // pass for the old one.
  const std::string previous = Lines({" 2.0", "remark kept"}) + Repeated(kLayoutScaleLine, 9);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteBytes(fileName, previous);
    scaleBoxes[2] = "3.5";
    takeBoxesCalls = 0;
    InjectedFault::active = c;
    InjectedFault::written = 0;
    // The rename stays the real one: if a save went on to it in spite of the fault, the old file
    // would really be replaced and the comparison below would show it.
    SaveSystemCallsForTesting() = {&InjectedFault::Write, &InjectedFault::Fsync,
                                   &InjectedFault::Close, ::rename};
    const int descriptors = testing::OpenDescriptorCount();
    try {
      Save();
      ADD_FAILURE() << "the save succeeded";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    SaveSystemCallsForTesting() = saved;
    EXPECT_EQ(testing::ReadBytes(fileName), previous);
    // The file the save was writing under a temporary name must be gone again, not left beside the
    // old one.
    EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
    // The failure came after the create: the boxes were taken.
    EXPECT_EQ(takeBoxesCalls, 1);
    EXPECT_EQ(Scale[2], 3.5);
    // With a limit above 0, the count must end exactly on it: the save took the short write as
    // unfinished and asked again. The other cases either write nothing or write the full text
    // before they fail, so there is no such number to compare.
    if (c.bytesBeforeFailure > 0) {
      EXPECT_EQ(InjectedFault::written, c.bytesBeforeFailure);
    }
  }
}

// A file with a second name is rewritten in place, since a rename would part the names;
// every write, the flush and the close are checked as in the one-step save.
TEST_F(ParameterFileFaultTest, AFileWithASecondNameIsRewrittenInPlaceAndKeepsBothNames) {
  const FaultCase cases[] = {
      {"no fault", "none", 0, 0, "saved"},
      {"disk full at the first byte", "write", 0, ENOSPC, "Disk Full"},
      {"disk full half-way", "write", 135, ENOSPC, "Disk Full"},
      {"flush to the disk fails", "fsync", 0, EIO, "Unknown Run-Time error : 005"},
      {"close reports the full disk", "close", 0, ENOSPC, "Disk Full"},
  };
  // Longer than the new file, so what is left of it shows.
  const std::string previous = Lines(PlainLines()) + Repeated("an old remark\n", 20);
  const std::string secondName = folder / "shared-parameters";
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(secondName.c_str());
    ::unlink(fileName.c_str());
    testing::WriteBytes(fileName, previous);
    // A hard link fails if its name exists, so both names are removed at the start of each round.
    // That also gives each round a newly written file with the full old text.
    ASSERT_EQ(::link(fileName.c_str(), secondName.c_str()), 0);
    // The mode belongs to the file and not to a name, so setting it through one name sets it for
    // both.
    ASSERT_EQ(::chmod(fileName.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(fileName.c_str(), &before), 0);
    scaleBoxes[2] = "3.5";
    takeBoxesCalls = 0;
    InjectedFault::active = c;
    InjectedFault::written = 0;
    SaveSystemCallsForTesting() = {&InjectedFault::Write, &InjectedFault::Fsync,
                                   &InjectedFault::Close, ::rename};
    const int descriptors = testing::OpenDescriptorCount();
    // Stays "saved" unless an error overwrites it, so one comparison covers success and failure
    // alike.
    std::string result = "saved";
    try {
      Save();
    } catch (const IoError& e) {
      result = e.what();
    }
    SaveSystemCallsForTesting() = saved;

    EXPECT_EQ(result, c.message);
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
    EXPECT_EQ(takeBoxesCalls, 1);
    struct stat after {};
    // Looked up through the second name. The inode alone would not reveal a rename, because the
    // second name would simply keep the old file; the link count would, by dropping from 2 to 1.
    ASSERT_EQ(::stat(secondName.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(testing::FolderEntries(folder.path()),
              (std::vector<std::string>{"Parameters.txt", "shared-parameters"}));
    if (result == "saved") {
      EXPECT_EQ(FileLine(0), " 3.5000000000000000E+000");
      // The old text has 280 bytes of remarks alone, more than the 270 of the new one, so equality
      // also proves that the tail was cut off.
      EXPECT_EQ(testing::ReadBytes(secondName), ParameterFileText(Scale, Offset));
    }
    // Refused before anything was written: the old text was not emptied first.
    if (std::strcmp(c.failingCall, "write") == 0 && c.bytesBeforeFailure == 0) {
      EXPECT_EQ(testing::ReadBytes(secondName), previous);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Failures on a real file system, staged in a child process

// A save as the child sees it: "saved", or the message and how often the boxes were taken.
std::string SaveAndDescribe(const std::string& fileName) {
  // The callback only counts and leaves both arrays at zero, so a save that succeeds writes the
  // text of all-zero values.
  ScaleArray Scale{};
  OffsetArray Offset{};
  int calls = 0;
  try {
    WriteParametersToFile(fileName, [&] { ++calls; }, Scale, Offset);
    return "saved";
  } catch (const IoError& e) {
    return std::string(e.what()) + ", boxes taken " + std::to_string(calls) + " times";
  }
}

TEST(ParameterFileOnDisk, SaveIntoAFolderThatMayNotBeWrittenIsDeniedAndKeepsTheOldFile) {
  TempDir folder;
  const std::string previous = Lines(PlainLines());
  testing::WriteBytes(folder / kParameterFileName, previous);
  // Nor the file: a file that may be written is rewritten in place (below).
  ASSERT_EQ(::chmod((folder / kParameterFileName).c_str(), 0444), 0);
  // The folder is closed last, because the file has to be created in it first.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(folder.path());
    // The name as the program uses it: relative to the working folder.
    return SaveAndDescribe(kParameterFileName);
  });
  // A machine that cannot stage the situation skips the test; only a child that ran to its end is
  // judged.
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  // Zero times matters: the refusal comes before the callback, so the caller's values have not
  // been replaced by the box texts.
  EXPECT_EQ(outcome.text, "Access denied, boxes taken 0 times");
  EXPECT_EQ(testing::ReadBytes(folder / kParameterFileName), previous);
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

TEST(ParameterFileOnDisk, AWritableFileInAFolderThatMayNotBeWrittenIsRewrittenInPlace) {
  TempDir folder;
  const std::string previous = Lines(PlainLines()) + Repeated("an old remark\n", 20);
  testing::WriteBytes(folder / kParameterFileName, previous);
  ASSERT_EQ(::chmod((folder / kParameterFileName).c_str(), 0666), 0);
  // No second file can be created here, which leaves writing into the existing one as the only way
  // to save.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  struct stat before {};
  ASSERT_EQ(::stat((folder / kParameterFileName).c_str(), &before), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(folder.path());
    return SaveAndDescribe(kParameterFileName);
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "saved");
  EXPECT_EQ(testing::ReadBytes(folder / kParameterFileName),
            ParameterFileText(ScaleArray{}, OffsetArray{}));
  struct stat after {};
  ASSERT_EQ(::stat((folder / kParameterFileName).c_str(), &after), 0);
  // Inode and owner together show that this is still the same file, and not a new one belonging to
  // the user the child runs as.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

TEST(ParameterFileOnDisk, SaveOverAFileThatMayNotBeWrittenIsDeniedAndKeepsIt) {
  TempDir folder;
  const std::string previous = Lines(PlainLines());
  testing::WriteBytes(folder / kParameterFileName, previous);
  ASSERT_EQ(::chmod((folder / kParameterFileName).c_str(), 0444), 0);
  // In an open folder a rename could replace the file whatever its own mode says. The test holds
  // the save to the mode of the file itself.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    // Some users may write in spite of the mode bits, and for them the refusal expected below
    // would not come.
    if (::access((folder / kParameterFileName).c_str(), W_OK) == 0) {
      throw testing::CannotStage("file modes are not enforced here");
    }
    return SaveAndDescribe(folder / kParameterFileName);
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "Access denied, boxes taken 0 times");
  EXPECT_EQ(testing::ReadBytes(folder / kParameterFileName), previous);
  EXPECT_EQ(testing::FolderEntries(folder.path()), std::vector<std::string>{"Parameters.txt"});
}

TEST(ParameterFileOnDisk, ReadOfAFileThatMayNotBeReadIsDeniedAndChangesNothing) {
  TempDir folder;
  testing::WriteBytes(folder / kParameterFileName, Lines(PlainLines()));
  // Write permission only, while the folder stays open for lookup, so the file is found and the
  // refusal comes from opening it.
  ASSERT_EQ(::chmod((folder / kParameterFileName).c_str(), 0200), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    if (::access((folder / kParameterFileName).c_str(), R_OK) == 0) {
      throw testing::CannotStage("file modes are not enforced here");
    }
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    std::string result;
    try {
      // Keeps three outcomes apart: values read, `false` for no file, and an error. A file that
      // exists but is denied has to end as the error.
      result =
          ReadParametersFromFile(folder / kParameterFileName, Scale, Offset) ? "read" : "no file";
    } catch (const IoError& e) {
      result = e.what();
    }
    const bool unchanged = Scale == SentinelScales() && Offset == SentinelOffsets();
    return result + (unchanged ? ", values unchanged" : ", values changed");
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text, "Access denied, values unchanged");
}

TEST(ParameterFileOnDisk, SaveOntoAFullDiskReportsDiskFullAndKeepsTheOldFile) {
  TempDir folder;
  const ChildOutcome outcome = testing::RunInChild([&] {
    testing::MountSmallDisk(folder.path(), "64k");
    const std::string fileName = folder / kParameterFileName;
    const std::string previous = Lines(PlainLines());
    testing::WriteBytes(fileName, previous);
    // The old file has to be in place before the remaining room is used up.
    const int filler = testing::FillDisk(folder.path());

    // Created after the old file and the filler are written, so what it records belongs to the
    // save.
    testing::WriteRecorder writes;
    ScaleArray Scale{};
    OffsetArray Offset{};
    std::string result;
    try {
      // Filling with 2 changes the text but not its length, so the save asks for 270 bytes and
      // would not match the old file if it got through.
      WriteParametersToFile(
          fileName, [&] { Scale.fill(2); }, Scale, Offset);
      result = "saved";
    } catch (const IoError& e) {
      result = e.what();
    }
    ::close(filler);
    ::unlink((folder / "filler").c_str());
    // The filler is removed first, so the listing holds just what the save left behind.
    return result + "\n" +
           (testing::ReadBytes(fileName) == previous ? "old file whole" : "damaged") + "\n" +
           testing::Joined(testing::FolderEntries(folder.path())) + "\n" +
           testing::WriteRecorder::Text();
  });
  if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
  // One write of the whole text, refused outright, with no temporary file left over.
  EXPECT_EQ(outcome.text, "Disk Full\nold file whole\nParameters.txt\n270->ENOSPC");
}

}  // namespace
}  // namespace trevolo
