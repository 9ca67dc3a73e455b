// Saves that cannot simply put a fresh file in the old one's place: a symbolic link whose
// file does not exist yet, and the copy a save keeps of a file it is about to replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "IoError.h"
#include "ParameterFile.h"
#include "ParameterFileTestSupport.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using namespace testing;  // the helpers of the settings tests

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Saves the values as they are (all zero); the message of a failure, or "saved".
std::string SaveZeros(const std::string& fileName, bool keepOldFile = false) {
  const ScaleArray Scale{};
  const OffsetArray Offset{};
  try {
    WriteParametersToFile(fileName, nullptr, Scale, Offset, keepOldFile);
    return "saved";
  } catch (const IoError& e) {
    return e.what();
  }
}

std::string ZerosFile() {
  return ParameterFileText(ScaleArray{}, OffsetArray{});
}

// ---------------------------------------------------------------------------------------
// A symbolic link to a file that does not exist yet

struct DanglingLinkCase {
  const char* what;
  std::function<void(const TempDir&)> stage;  // makes Parameters.txt a link, and more
  const char* target;                            // where the file is then, in the folder
  const char* result;
  std::vector<std::string> entries;  // the folder afterwards
};

// The file is created where the link leads and the link stays, whether the program names
// the file from the working folder (as it does) or by its full name.
TEST(SaveThroughALink, AFileNotMadeYetIsCreatedWhereTheLinkLeads) {
  const DanglingLinkCase cases[] = {
      {"a link beside it",
       [](const TempDir& f) {
         ASSERT_EQ(::symlink("kept-elsewhere.txt", (f / kParameterFileName).c_str()), 0);
       },
       "kept-elsewhere.txt",
       "saved",
       {"Parameters.txt", "kept-elsewhere.txt"}},
      {"a link into a subfolder",
       [](const TempDir& f) {
         ASSERT_EQ(::mkdir((f / "shared").c_str(), 0755), 0);
         ASSERT_EQ(::symlink("shared/parameters", (f / kParameterFileName).c_str()), 0);
       },
       "shared/parameters",
       "saved",
       {"Parameters.txt", "shared"}},
      {"a link to a link to nothing",
       [](const TempDir& f) {
         ASSERT_EQ(::mkdir((f / "shared").c_str(), 0755), 0);
         ASSERT_EQ(::symlink("../kept.txt", (f / "shared/link").c_str()), 0);
         ASSERT_EQ(::symlink("shared/link", (f / kParameterFileName).c_str()), 0);
       },
       "kept.txt",
       "saved",
       {"Parameters.txt", "kept.txt", "shared"}},
      {"a link by its full name",
       [](const TempDir& f) {
         ASSERT_EQ(::symlink((f / "absolute.txt").c_str(), (f / kParameterFileName).c_str()), 0);
       },
       "absolute.txt",
       "saved",
       {"Parameters.txt", "absolute.txt"}},
      {"a link into a folder that is not there",
       [](const TempDir& f) {
         ASSERT_EQ(::symlink("gone/kept.txt", (f / kParameterFileName).c_str()), 0);
       },
       "gone/kept.txt",
       "File not found",
       {"Parameters.txt"}},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const DanglingLinkCase& c : cases) {
    for (const bool fromWorkingFolder : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fromWorkingFolder ? ", relative name" : ", full name"));
      TempDir folder;
      c.stage(folder);
      std::filesystem::current_path(fromWorkingFolder ? folder.path() : "/");
      const std::string result =
          SaveZeros(fromWorkingFolder ? kParameterFileName : folder / kParameterFileName);
      std::filesystem::current_path(before);

      EXPECT_EQ(result, c.result);
      EXPECT_TRUE(IsLink(folder / kParameterFileName));
      if (result == "saved") {
        EXPECT_EQ(ReadBytes(folder / c.target), ZerosFile());
      }
      EXPECT_EQ(FolderEntries(folder.path()), c.entries);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The copy of the old file

struct KeptCopyCase {
  const char* what;
  std::function<void(const TempDir&)> stage;
  bool keepOldFile;
  const char* result;
  std::optional<std::string> file;  // Parameters.txt (through a link: its target) afterwards
  std::optional<std::string> copy;  // Parameters.txt.bak afterwards; nothing: not there
};

TEST(SaveKeepingTheOldFile, TheOldBytesGoBesideTheNameBeforeItIsReplaced) {
  const std::string old = "9.5 a value\nletters\n";
  const std::string olderCopy = "an older copy, longer than the old file itself\n";
  const auto oldFile = [old](const TempDir& f) { WriteBytes(f / kParameterFileName, old); };
  const KeptCopyCase cases[] = {
      {"an old file", oldFile, true, "saved", ZerosFile(), old},
      {"an older copy is replaced",
       [&](const TempDir& f) {
         oldFile(f);
         WriteBytes(f / "Parameters.txt.bak", olderCopy);
       },
       true, "saved", ZerosFile(), old},
      {"no old file: nothing to keep", [](const TempDir&) {}, true, "saved", ZerosFile(),
       std::nullopt},
      {"not asked for", oldFile, false, "saved", ZerosFile(), std::nullopt},
      {"a link: the copy of its file goes beside the link",
       [old](const TempDir& f) {
         ASSERT_EQ(::mkdir((f / "shared").c_str(), 0755), 0);
         WriteBytes(f / "shared/parameters", old);
         ASSERT_EQ(::symlink("shared/parameters", (f / kParameterFileName).c_str()), 0);
       },
       true, "saved", ZerosFile(), old},
      {"a file with a second name, rewritten in place",
       [&](const TempDir& f) {
         oldFile(f);
         ASSERT_EQ(::link((f / kParameterFileName).c_str(), (f / "second-name").c_str()), 0);
       },
       true, "saved", ZerosFile(), old},
      {"a copy that cannot be made keeps the old file",
       [&](const TempDir& f) {
         oldFile(f);
         ASSERT_EQ(::mkdir((f / "Parameters.txt.bak").c_str(), 0755), 0);
       },
       true, "Access denied", old, std::nullopt},
  };
  for (const KeptCopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.stage(folder);
    const std::vector<std::string> entriesBefore = FolderEntries(folder.path());
    const int descriptors = OpenDescriptorCount();

    EXPECT_EQ(SaveZeros(folder / kParameterFileName, c.keepOldFile), c.result);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadBytes(folder / kParameterFileName), c.file);
    const std::string copyName = ParameterCopyName(folder / kParameterFileName);
    EXPECT_EQ(copyName, folder / "Parameters.txt.bak");
    if (std::filesystem::is_directory(copyName)) {
      EXPECT_TRUE(std::filesystem::is_empty(copyName));
    } else {
      EXPECT_EQ(ReadBytes(copyName), c.copy);
    }
    // Nothing else is left behind: no half-made file of the save or of the copy.
    std::set<std::string> entries(entriesBefore.begin(), entriesBefore.end());
    entries.insert(kParameterFileName);
    if (c.copy) entries.insert("Parameters.txt.bak");
    EXPECT_EQ(FolderEntries(folder.path()),
              std::vector<std::string>(entries.begin(), entries.end()));
  }
}

}  // namespace
}  // namespace trevolo
