// A symbolic link in a folder that anyone may write, as /tmp: followed by the settings save
// and a command's output only where the kernel's protected_symlinks would follow it, so a
// link planted by another user cannot make the program write a file of the caller's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "FileReplacement.h"
#include "IoError.h"
#include "OutputFile.h"
#include "SettingsFile.h"
#include "SharedFolderTestSupport.h"

namespace trevolo {
namespace {

using testing::kOtherUser;
using testing::PlantLink;
using testing::SharedFolder;
using testing::TempDir;

const char kNewText[] = "the new text\n";

enum class Writer { kSettingsSave, kCommandOutput };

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
  const char* output;  // written, in `dir`
  const char* refusedLink;  // the link named, in `dir`; empty when the way is followed
  const char* result;
  const char* victim;
};

std::optional<std::string> StrangersLinkToVictim(const TempDir&, const SharedFolder& f) {
  return PlantLink(f.victim, f.shared + "/out.txt", kOtherUser);
}

TEST(PlantedLink, IsFollowedOnlyWhereTheKernelsRuleWouldFollowIt) {
  const LinkCase cases[] = {
      {"another user's link in a sticky folder anyone may write", 01777,
       StrangersLinkToVictim, "shared/out.txt", "shared/out.txt", "Access denied", "precious"},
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
      {"another user's link in a folder anyone may write, not sticky", 0777,
       StrangersLinkToVictim, "shared/out.txt", "", "written", "new text"},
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
