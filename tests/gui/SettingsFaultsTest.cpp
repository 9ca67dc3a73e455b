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
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ParameterFile.h"
#include "ParameterFileTestSupport.h"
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

// The previous file as a save writes it once the first scale box holds `scale2`.
std::string PreviousFileWith(double scale2) {
  ScaleArray Scale{};
  OffsetArray Offset{};
  for (int n = 2; n <= 11; ++n) {
    Scale[n] = n + 0.5;
    Offset[n] = -n;
  }
  Scale[2] = scale2;
  return ParameterFileText(Scale, Offset);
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

// The first line of a file, or what keeps it from being read.
std::string FirstLine(const std::string& path) {
  const std::optional<std::string> text = testing::ReadBytes(path);
  if (!text) return "unreadable";
  return text->substr(0, text->find('\n'));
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
  // Nor may the file itself: a plain rewrite would be refused as well.
  ASSERT_EQ(::chmod(Path(kParameterFileName).c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(dir.path());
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

// The folder refuses new files but the file itself may be written: saving rewrites it in
// place, as a plain rewrite would succeed there.
TEST_F(SettingsFaultsTest,
       AWritableParameterFileInAFolderThatMayNotBeWrittenIsSavedOnSaveAndAtExit) {
  testing::WriteBytes(Path(kParameterFileName), PreviousFile());
  ASSERT_EQ(::chmod(Path(kParameterFileName).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(dir.path());
    TFrmMain& w = Start();
    w.TbxScale[2]->setText("7");
    w.ButtWriteParameters->click();
    const std::string afterSave = "[" + Messages() + "] " + FirstLine(kParameterFileName);
    w.TbxScale[2]->setText("8");
    Stop();
    return "save: " + afterSave + "; exit: [" + Messages() + "] " + FirstLine(kParameterFileName) +
           "; folder: " + testing::Joined(testing::FolderEntries("."));
  });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "save: []  7.0000000000000000E+000; exit: []  8.0000000000000000E+000; "
            "folder: Parameters.txt");
  EXPECT_EQ(testing::ReadBytes(Path(kParameterFileName)), PreviousFileWith(8));
}

TEST_F(SettingsFaultsTest, AWritableLastPathInAFolderThatMayNotBeWrittenIsSavedOnOpen) {
  testing::WriteBytes(Path("LastPath"), "/a/much/longer/previous/folder/\n");
  ASSERT_EQ(::chmod(Path("LastPath").c_str(), 0666), 0);
  dir.Write("a.log", testing::DataLine(6, "1,40") + "\n");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::EnterUnprivileged(dir.path());
    TFrmMain& w = Start();
    dialogAnswer = QStringList{QString::fromStdString(Path("a.log"))};
    w.ButtOpen->click();
    const std::string remembered = testing::ReadBytes("LastPath") == dir.path() + "/\n"
                                       ? "the log's folder"
                                       : "something else";
    const std::string atOpen = "[" + Messages() + "] " + remembered;
    Stop();  // no Parameters.txt, and none may be created here
    return "dialog at: " + dialogFolders.join("|").toStdString() + "; open: " + atOpen +
           "; exit: [" + Messages() + "]; folder: " + testing::Joined(testing::FolderEntries("."));
  });
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "dialog at: /a/much/longer/previous/folder/; open: [] the log's folder; "
            "exit: [Access denied]; folder: LastPath,a.log");
}

// A rename would part the file from its other name: it is rewritten in place instead.
TEST_F(SettingsFaultsTest, AHardLinkedParameterFileKeepsItsLinkOnSaveAndAtExit) {
  testing::WriteBytes(Path(kParameterFileName), PreviousFile());
  ASSERT_EQ(::link(Path(kParameterFileName).c_str(), Path("shared-parameters").c_str()), 0);
  const auto linked = [this] {
    struct stat a {};
    struct stat b {};
    const bool same = ::stat(Path(kParameterFileName).c_str(), &a) == 0 &&
                      ::stat(Path("shared-parameters").c_str(), &b) == 0 && a.st_ino == b.st_ino;
    return (same ? "linked, " : "parted, ") + FirstLine(Path("shared-parameters"));
  };
  TFrmMain& w = Start();
  w.TbxScale[2]->setText("7");
  w.ButtWriteParameters->click();
  EXPECT_EQ(linked(), "linked,  7.0000000000000000E+000");
  w.TbxScale[2]->setText("8");
  Stop();
  EXPECT_EQ(linked(), "linked,  8.0000000000000000E+000");
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(testing::ReadBytes(Path("shared-parameters")), PreviousFileWith(8));
  EXPECT_EQ(testing::FolderEntries(dir.path()),
            (std::vector<std::string>{kParameterFileName, "shared-parameters"}));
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
  EXPECT_EQ(w.store.Value(2, w.store.NPoints()), 40);
  EXPECT_EQ(Messages(), "Access denied");
}

// ---------------------------------------------------------------------------------------
// A parameter file that could not be read is kept as "Parameters.txt.bak" before the first
// save replaces it, so the values it held are not lost with it.

// Twenty good lines, with one typo in the fourth when `typo` is set.
std::string ParameterLines(bool typo) {
  std::vector<std::string> lines = testing::PlainLines();
  if (typo) lines[2] = "4,5";
  return testing::Lines(lines);
}

const std::string kDamaged = ParameterLines(true);
const std::string kGood = ParameterLines(false);
const std::string kDamagedLater = "letters\n" + kGood;
const std::string kOlderCopy = "an older copy\n";

// What a file holds, in the words of the table below.
std::string Described(const std::string& path) {
  if (std::filesystem::is_directory(path)) return "a folder";
  const std::optional<std::string> text = testing::ReadBytes(path);
  if (!text) return "none";
  if (*text == kDamaged) return "damaged";
  if (*text == kGood) return "good";
  if (*text == kDamagedLater) return "damaged later";
  if (*text == kOlderCopy) return "older copy";
  return "saved with" + FirstLine(path);
}

struct KeptCopyCase {
  const char* what;
  std::function<void()> stage;         // the working folder before the program starts
  std::function<void(TFrmMain&)> use;  // what the user does before Save
  const char* expected;                // the file and its copy after Save and after exit
};

TEST_F(SettingsFaultsTest, AParameterFileThatCouldNotBeReadIsKeptBeforeItIsReplaced) {
  const auto write = [](const std::string& name, const std::string& text) {
    return [=] { testing::WriteBytes(name, text); };
  };
  const KeptCopyCase cases[] = {
      {"damaged at start", write(kParameterFileName, kDamaged), [](TFrmMain&) {},
       "save: [Invalid input] saved with 7.0000000000000000E+000, copy: damaged; "
       "exit: [Invalid input] saved with 8.0000000000000000E+000, copy: damaged"},
      {"good at start", write(kParameterFileName, kGood), [](TFrmMain&) {},
       "save: [] saved with 7.0000000000000000E+000, copy: none; "
       "exit: [] saved with 8.0000000000000000E+000, copy: none"},
      {"damaged at start, mended by hand and read", write(kParameterFileName, kDamaged),
       [](TFrmMain& w) {
         testing::WriteBytes(kParameterFileName, kGood);
         w.ButtReadParameters->click();
       },
       "save: [Invalid input] saved with 7.0000000000000000E+000, copy: none; "
       "exit: [Invalid input] saved with 8.0000000000000000E+000, copy: none"},
      {"good at start, damaged before Read", write(kParameterFileName, kGood),
       [](TFrmMain& w) {
         testing::WriteBytes(kParameterFileName, kDamagedLater);
         w.ButtReadParameters->click();
       },
       "save: [Invalid input] saved with 7.0000000000000000E+000, copy: damaged later; "
       "exit: [Invalid input] saved with 8.0000000000000000E+000, copy: damaged later"},
      {"an older copy is replaced",
       [] {
         testing::WriteBytes(kParameterFileName, kDamaged);
         testing::WriteBytes("Parameters.txt.bak", kOlderCopy);
       },
       [](TFrmMain&) {},
       "save: [Invalid input] saved with 7.0000000000000000E+000, copy: damaged; "
       "exit: [Invalid input] saved with 8.0000000000000000E+000, copy: damaged"},
      {"a link: the copy goes beside the link",
       [] {
         std::filesystem::create_directory("shared");
         testing::WriteBytes("shared/parameters", kDamaged);
         std::filesystem::create_symlink("shared/parameters", kParameterFileName);
       },
       [](TFrmMain&) {},
       "save: [Invalid input] saved with 7.0000000000000000E+000, copy: damaged; "
       "exit: [Invalid input] saved with 8.0000000000000000E+000, copy: damaged"},
      {"a copy that cannot be made",
       [] {
         testing::WriteBytes(kParameterFileName, kDamaged);
         std::filesystem::create_directory("Parameters.txt.bak");
       },
       [](TFrmMain&) {},
       "save: [Invalid input|Access denied] damaged, copy: a folder; "
       "exit: [Invalid input|Access denied|Access denied] damaged, copy: a folder"},
  };
  int row = 0;
  for (const KeptCopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Path("row" + std::to_string(++row));
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    messages.clear();
    c.stage();
    TFrmMain& w = Start();
    c.use(w);
    w.TbxScale[2]->setText("7");
    w.ButtWriteParameters->click();
    const std::string afterSave = "[" + Messages() + "] " + Described(kParameterFileName) +
                                  ", copy: " + Described("Parameters.txt.bak");
    w.TbxScale[2]->setText("8");
    Stop();
    const std::string atExit = "[" + Messages() + "] " + Described(kParameterFileName) +
                               ", copy: " + Described("Parameters.txt.bak");
    EXPECT_EQ("save: " + afterSave + "; exit: " + atExit, c.expected);
    EXPECT_FALSE(std::filesystem::is_symlink("Parameters.txt.bak"));
    if (std::string(c.what).rfind("a link", 0) == 0) {
      EXPECT_TRUE(std::filesystem::is_symlink(kParameterFileName));
    }
  }
}

}  // namespace
}  // namespace trevolo
