// The settings save and a command's output replace a file by the same rule: written
// beside, flushed to the disk before the rename; a link stays a link; a file with another
// hard link, or one in a folder that may not be written, rewritten in place. A link in a
// folder that anyone may write, as /tmp, is followed only where the kernel's
// protected_symlinks would follow it, so one planted by another user cannot make the
// program write a file of the caller's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileReplacement.h"
#include "IoError.h"
#include "OutputFile.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"
#include "SharedFolderTestSupport.h"

namespace trevolo {
namespace {

using testing::ChildOutcome;
using testing::kOtherUser;
using testing::PlantLink;
using testing::SharedFolder;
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

// What became of the victim file: "precious", "new text", or "gone".
std::string Victim(const std::string& path) {
  const std::optional<std::string> now = testing::ReadBytes(path);
  if (!now) return "gone";
  if (*now == testing::kPrecious) return "precious";
  return *now == kNewText ? "new text" : "changed";
}

// Every name in the folder's tree, links not followed.
std::string Names(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    names.insert(entry.path().lexically_relative(dir.path()).string());
  }
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

struct LinkCase {
  const char* what;
  mode_t sharedMode;
  // Puts the links in place; why it cannot, or nothing. `dir` holds "shared" and the victim.
  std::function<std::optional<std::string>(const TempDir& dir, const SharedFolder& f)> stage;
  const char* output;       // written, in `dir`
  const char* refusedLink;  // the link named, in `dir`; empty when the way is followed
  const char* result;
  const char* victim;
};

std::optional<std::string> StrangersLinkToVictim(const TempDir&, const SharedFolder& f) {
  return PlantLink(f.victim, f.shared + "/out.txt", kOtherUser);
}

TEST(PlantedLink, IsFollowedOnlyWhereTheKernelsRuleWouldFollowIt) {
  const LinkCase cases[] = {
      {"another user's link in a sticky folder anyone may write", 01777, StrangersLinkToVictim,
       "shared/out.txt", "shared/out.txt", "Access denied", "precious"},
      {"another user's link there that leads nowhere yet", 01777,
       [](const TempDir& d, const SharedFolder& f) {
         return PlantLink(d / "made.txt", f.shared + "/out.txt", kOtherUser);
       },
       "shared/out.txt", "shared/out.txt", "Access denied", "precious"},
      {"another user's link there to a folder on the way", 01777,
       [](const TempDir&, const SharedFolder& f) {
         return PlantLink("..", f.shared + "/up", kOtherUser);
       },
       "shared/up/victim.txt", "shared/up", "Access denied", "precious"},
      {"the caller's own link leading on to another user's link", 01777,
       [](const TempDir& d, const SharedFolder& f) {
         if (auto why = PlantLink("shared/relay", d / "out.txt", ::geteuid())) return why;
         return PlantLink("../victim.txt", f.shared + "/relay", kOtherUser);
       },
       "out.txt", "shared/relay", "Access denied", "precious"},
      {"the caller's own link there", 01777,
       [](const TempDir&, const SharedFolder& f) {
         return PlantLink(f.victim, f.shared + "/out.txt", ::geteuid());
       },
       "shared/out.txt", "", "written", "new text"},
      {"a link of the folder's owner", 01777,
       [](const TempDir&, const SharedFolder& f) -> std::optional<std::string> {
         if (::chown(f.shared.c_str(), kOtherUser, kOtherUser) != 0) {
           return std::string("cannot hand the folder to another user");
         }
         ::chmod(f.shared.c_str(), 01777);
         return PlantLink(f.victim, f.shared + "/out.txt", kOtherUser);
       },
       "shared/out.txt", "", "written", "new text"},
      {"another user's link in a folder anyone may write, not sticky", 0777, StrangersLinkToVictim,
       "shared/out.txt", "", "written", "new text"},
      {"another user's link in a sticky folder only its owner may write", 01755,
       StrangersLinkToVictim, "shared/out.txt", "", "written", "new text"},
  };
  for (const LinkCase& c : cases) {
    for (const Writer writer : {Writer::kSettingsSave, Writer::kCommandOutput}) {
      SCOPED_TRACE(std::string(c.what) +
                   (writer == Writer::kSettingsSave ? ", settings save" : ", command output"));
      TempDir dir;
      const SharedFolder folder = testing::MakeSharedFolder(dir, c.sharedMode);
      if (const std::optional<std::string> why = c.stage(dir, folder)) GTEST_SKIP() << *why;
      const std::string staged = Names(dir);
      const std::string output = dir / c.output;
      const std::optional<std::string> link = LinkNotToFollow(output);
      EXPECT_EQ(link.value_or(""), *c.refusedLink ? dir / c.refusedLink : "");
      EXPECT_EQ(WriteAs(writer, output), c.result);
      EXPECT_EQ(Victim(folder.victim), c.victim);
      // Nothing made where a refused link leads, and no fresh file left beside it.
      EXPECT_EQ(Names(dir), staged);
    }
  }
}

}  // namespace
}  // namespace trevolo
