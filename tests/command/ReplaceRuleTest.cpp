// The settings save and a command's output replace a file by the same rule: written
// beside, flushed to the disk before the rename; a link stays a link; a file with another
// hard link, or one in a folder that may not be written, rewritten in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FileReplacement.h"
#include "IoError.h"
#include "OutputFile.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using testing::ChildOutcome;
using testing::TempDir;

// Longer than the new text: a rewrite in place must cut the file, not leave a tail.
const char kOldText[] = "the earlier page, longer than the new one\n";
const char kNewText[] = "the new page\n";

// The calls of a replacement that matter to the order, as they were made.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
int RecordFsync(int fd) {
  Calls().push_back("fsync");
  return ::fsync(fd);
}
int RecordRename(const char* from, const char* to) {
  Calls().push_back("rename");
  return ::rename(from, to);
}

enum class Writer { kSettingsSave, kCommandOutput };

// Writes kNewText to `name` as the writer does; "written", or the failure's message.
std::string WriteAs(Writer writer, const std::string& name) {
  try {
    if (writer == Writer::kSettingsSave) {
      SaveFileInOneStep(name, [] { return std::string(kNewText); });
    } else {
      OutputFile out(name);
      out.Write(kNewText);
      out.Close();
      out.Commit();
    }
    return "written";
  } catch (const IoError& e) {
    return e.what();
  }
}

std::string Bytes(const std::string& path) {
  return testing::ReadBytes(path).value_or("(gone)");
}

struct Layout {
  const char* what;
  std::function<void(const TempDir&)> stage;  // puts "page.html" (and more) in the folder
  bool folderReadOnly;                        // the folder 0555, written by an unprivileged user
  const char* expected;
};

// What became of the folder: the result, the calls, and every name (in order) with its
// bytes or where it links to.
std::string Outcome(const TempDir& folder, const std::string& result) {
  std::string text = result + "; calls:";
  for (const std::string& call : Calls()) text += " " + call;
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    const std::string name = entry.path().lexically_relative(folder.path()).string();
    if (entry.is_symlink()) {
      entries[name] = " -> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (!entry.is_directory()) {
      entries[name] = ": " + Bytes(entry.path().string());
    }
  }
  for (const auto& [name, what] : entries) text += "; " + name + what;
  return text;
}

TEST(ReplaceRule, TheSettingsSaveAndACommandOutputReplaceAFileAlike) {
  const Layout layouts[] = {
      {"a plain file", [](const TempDir& f) { testing::WriteBytes(f / "page.html", kOldText); },
       false, "written; calls: fsync rename; page.html: the new page\n"},
      {"a symbolic link: its target gets the text",
       [](const TempDir& f) {
         std::filesystem::create_directory(f / "site");
         testing::WriteBytes(f / "site/page.html", kOldText);
         std::filesystem::create_symlink("site/page.html", f / "page.html");
       },
       false,
       "written; calls: fsync rename; page.html -> site/page.html; site/page.html: the new page\n"},
      {"a second hard link, as into a web server's folder: both names see the text",
       [](const TempDir& f) {
         testing::WriteBytes(f / "page.html", kOldText);
         std::filesystem::create_hard_link(f / "page.html", f / "served.html");
       },
       false, "written; calls: fsync; page.html: the new page\n; served.html: the new page\n"},
      {"a writable file in a folder that may not be written",
       [](const TempDir& f) {
         testing::WriteBytes(f / "page.html", kOldText);
         ::chmod((f / "page.html").c_str(), 0666);
       },
       true, "written; calls: fsync; page.html: the new page\n"},
  };
  for (const Layout& layout : layouts) {
    for (const Writer writer : {Writer::kSettingsSave, Writer::kCommandOutput}) {
      SCOPED_TRACE(std::string(layout.what) +
                   (writer == Writer::kSettingsSave ? ", settings save" : ", command output"));
      TempDir folder;
      layout.stage(folder);
      if (layout.folderReadOnly) {
        ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
      }
      // In a child: the user given up for the read-only folder, and the swapped calls, end
      // with it.
      const ChildOutcome outcome = testing::RunInChild([&] {
        if (layout.folderReadOnly) testing::EnterUnprivileged(folder.path());
        SaveSystemCallsForTesting().fsync = &RecordFsync;
        SaveSystemCallsForTesting().rename = &RecordRename;
        Calls().clear();
        return Outcome(folder, WriteAs(writer, folder / "page.html"));
      });
      if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
      ASSERT_EQ(outcome.kind, ChildOutcome::kRan) << outcome.text;
      EXPECT_EQ(outcome.text, layout.expected);
    }
  }
}

}  // namespace
}  // namespace trevolo
