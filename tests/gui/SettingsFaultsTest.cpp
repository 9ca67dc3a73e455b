// Faults of the settings files, met through the window as the user meets them: a disk
// that fills up, a working folder that may not be written, a settings name that is taken
// by a folder. The previous "Parameters.txt" is never lost, and the user is told why.
//
// What the tests process may not do itself (mount a small disk, give up root) is staged in
// a forked child, which reports back what it saw as one line of text.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "ParameterFile.h"
#include "SettingsTestSupport.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

// A parameter file that differs from the layout values on every line.
std::string PreviousFile() {
  std::string text;
  for (int n = 2; n <= 11; ++n) text += " " + std::to_string(n) + ".5000000000000000E+000\n";
  for (int n = 2; n <= 11; ++n) text += std::to_string(-n) + "\n";
  return text;
}

// "whole" when the file holds exactly `bytes`, else what became of it.
std::string Kept(const std::string& path, const std::string& bytes) {
  const std::optional<std::string> now = testing::ReadBytes(path);
  if (!now) return "unreadable";
  return *now == bytes ? "whole" : "changed";
}

bool WindowsLeft() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TFrmMain*>(w)) return true;
  }
  return false;
}

class SettingsFaultsTest : public testing::WindowTest {
 protected:
  std::string Messages() const { return messages.join("|").toStdString(); }
};

TEST_F(SettingsFaultsTest, AFullDiskDuringSaveAndAtExitKeepsThePreviousFile) {
  const std::string previous = PreviousFile();
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::MountSmallDisk(dir.path(), "64k");
    // The mount hides the folder the process stood in: step onto the small disk.
    if (::chdir(dir.path().c_str()) != 0) throw testing::CannotStage("cannot enter the small disk");
    testing::WriteBytes(kParameterFileName, previous);
    TFrmMain& w = Start();
    const std::string shown =
        w.TbxScale[2]->text().toStdString() + "," + w.TbxOffset[11]->text().toStdString();
    const int filler = testing::FillDisk(dir.path());

    w.TbxScale[2]->setText("7");
    w.ButtWriteParameters->click();
    const std::string afterSave = Messages() + " " + Kept(kParameterFileName, previous);
    Stop();  // the window goes, and writes the file as it goes
    const std::string afterExit = Messages() + " " + Kept(kParameterFileName, previous);
    ::close(filler);
    return shown + "; save: " + afterSave + "; exit: " + afterExit +
           "; window gone: " + (WindowsLeft() ? "no" : "yes") +
           "; folder: " + testing::Joined(testing::FolderEntries("."));
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(
      outcome.text,
      " 2.50,   -11; save: Disk Full whole; exit: Disk Full|Disk Full whole; window gone: yes; "
      "folder: Parameters.txt,filler");
}

TEST_F(SettingsFaultsTest,
       AWorkingFolderThatMayNotBeWrittenGivesAccessDeniedAtExitAndTheWindowStillGoes) {
  const std::string previous = PreviousFile();
  testing::WriteBytes(Path(kParameterFileName), previous);
  // The file itself may be written by anyone: only the folder refuses.
  ASSERT_EQ(::chmod(Path(kParameterFileName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    if (::chdir(dir.path().c_str()) != 0) throw testing::CannotStage("cannot enter the folder");
    testing::RequireWriteRefused(".");
    TFrmMain& w = Start();
    const std::string atStart = Messages();
    w.TbxOffset[2]->setText("99");
    Stop();
    return "start: [" + atStart + "]; exit: [" + Messages() +
           "]; window gone: " + (WindowsLeft() ? "no" : "yes") +
           "; file: " + Kept(kParameterFileName, previous) +
           "; folder: " + testing::Joined(testing::FolderEntries("."));
  });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(
      outcome.text,
      "start: []; exit: [Access denied]; window gone: yes; file: whole; folder: Parameters.txt");
}

TEST_F(SettingsFaultsTest, AFolderNamedParametersTxtCountsAsNoFile) {
  std::filesystem::create_directory(Path(kParameterFileName));
  TFrmMain& w = Start();
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(w.TbxScale[2]->text().toStdString(), "1");
  EXPECT_EQ(w.TbxOffset[11]->text().toStdString(), "0");

  w.TbxScale[2]->setText("5");
  w.ButtReadParameters->click();  // no file: nothing happens
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(w.TbxScale[2]->text().toStdString(), "5");

  // Writing is another matter: a folder cannot be replaced by the file.
  w.ButtWriteParameters->click();
  EXPECT_EQ(Messages(), "Access denied");
  Stop();
  EXPECT_EQ(Messages(), "Access denied|Access denied");
  EXPECT_TRUE(std::filesystem::is_directory(Path(kParameterFileName)));
  EXPECT_TRUE(std::filesystem::is_empty(Path(kParameterFileName)));
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{kParameterFileName});
}

TEST_F(SettingsFaultsTest, AFolderNamedLastPathCountsAsNoFile) {
  std::filesystem::create_directory(Path("LastPath"));
  dir.Write("a.log", testing::DataLine(6, "1,40") + "\n");
  TFrmMain& w = Start();
  dialogAnswer = QStringList{QString::fromStdString(Path("a.log"))};
  w.ButtOpen->click();
  // The dialog starts where nothing is remembered; remembering fails on the folder.
  EXPECT_EQ(dialogFolders.join("|").toStdString(), "/");
  EXPECT_EQ(Messages(), "Access denied");
  EXPECT_TRUE(std::filesystem::is_directory(Path("LastPath")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("LastPath")));
  // What was chosen before the failure stands, and it can be run.
  EXPECT_EQ(w.Memo->toPlainText().toStdString(), "a.log");
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  for (int tick = 0; tick < 3; ++tick) w.TimerTimer();
  EXPECT_EQ(w.TbxProcessing->text().toStdString(), "Stopped");
  EXPECT_EQ(w.store.Value(2, w.store.NPoints), 40);
  EXPECT_EQ(Messages(), "Access denied");
}

}  // namespace
}  // namespace trevolo
