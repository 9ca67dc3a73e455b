// The window's settings files in a working folder that anyone may write, as /tmp: a link
// planted there by another user is not saved through (the window says "Access denied", as
// for any settings file that cannot be written); the caller's own link still is.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ParameterFileTestSupport.h"
#include "SettingsTestSupport.h"
#include "SharedFolderTestSupport.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

struct SettingsLinkCase {
  const char* what;
  uid_t linkOwner;  // testing::kOtherUser, or 0 for the caller
  const char* messages;
  bool savedThrough;
};

class SettingsLinkTest : public testing::WindowTest {};

TEST_F(SettingsLinkTest, ALinkAnyoneCouldHavePlantedIsNotSavedThrough) {
  const SettingsLinkCase cases[] = {
      {"another user's links", testing::kOtherUser, "Access denied|Access denied|Access denied",
       false},
      {"the caller's own links", 0, "", true},
  };
  const std::string parameters = testing::Lines(testing::PlainLines());
  for (const SettingsLinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    details.clear();
    // The working folder is shared; the files the links lead to are elsewhere, the caller's.
    const testing::TempDir elsewhere;
    const std::string parameterTarget = elsewhere.Write("parameters", parameters);
    const std::string lastPathTarget = elsewhere.Write("lastpath", "/kept/folder/\n");
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const uid_t owner = c.linkOwner == 0 ? ::geteuid() : c.linkOwner;
    std::filesystem::remove(Path(kParameterFileName));
    std::filesystem::remove(Path("LastPath"));
    for (const auto& [target, name] : {std::pair{parameterTarget, Path(kParameterFileName)},
                                       std::pair{lastPathTarget, Path("LastPath")}}) {
      if (auto why = testing::PlantLink(target, name, owner)) GTEST_SKIP() << *why;
    }
    dir.Write("a.log", testing::DataLine(6, "1,40") + "\n");

    TFrmMain& w = Start();  // reading through the link is not what is refused
    w.TbxScale[2]->setText("7");
    w.ButtWriteParameters->click();
    dialogAnswer = QStringList{QString::fromStdString(Path("a.log"))};
    w.ButtOpen->click();
    Stop();  // and the save at the close
    EXPECT_EQ(messages.join("|").toStdString(), c.messages);
    if (!c.savedThrough) {
      EXPECT_EQ(details.join("|").toStdString(),
                Path(kParameterFileName) + "|" + Path("LastPath") + "|" + Path(kParameterFileName));
    }
    EXPECT_EQ(testing::ReadBytes(parameterTarget) == parameters, !c.savedThrough);
    EXPECT_EQ(testing::ReadBytes(lastPathTarget),
              c.savedThrough ? dir.path() + "/\n" : "/kept/folder/\n");
    EXPECT_EQ(testing::Joined(testing::FolderEntries(dir.path())), "LastPath,Parameters.txt,a.log");
    EXPECT_EQ(testing::Joined(testing::FolderEntries(elsewhere.path())), "lastpath,parameters");
  }
}

}  // namespace
}  // namespace trevolo
