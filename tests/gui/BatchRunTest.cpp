#include <QTimer>
#include <fstream>

#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::WindowTest;

// Lines whose status (field 1) and centre pass time (field 2) count up from `first`.
std::string Log(int count, int first, int hour = 6) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(first + i);
    out += DataLine(hour, n + "," + n + ",0,0,0,0,0,0,0,0,0") + "\n";
  }
  return out;
}

class BatchRunTest : public WindowTest {
 protected:
  // Chooses files of the test folder in the open dialog.
  void Open(std::initializer_list<std::string> names) {
    QStringList chosen;
    for (const std::string& n : names) chosen << QString::fromStdString(Path(n));
    dialogAnswer = chosen;
    window->ButtOpen->click();
  }
  // Ticks until the run is back in tIdle after "Stopped"; returns the number of ticks.
  int RunToIdle(int limit = 100) {
    const int ticks = TickUntilIdle(limit);
    if (window->batch.TimerState != tIdle) ADD_FAILURE() << "the run did not end";
    return ticks;
  }
  // The newest m samples of trace k, oldest first (the last one is in the incoming slot).
  std::vector<double> Newest(int k, int m) const {
    std::vector<double> out;
    for (int i = window->store.NPoints() - m + 1; i <= window->store.NPoints(); ++i) out.push_back(window->store.Value(k, i));
    return out;
  }
};

TEST_F(BatchRunTest, OneFileTakesFourTicks) {
  dir.Write("a.log", Log(5, 10));
  TFrmMain& w = Start();
  w.TimerTimer();
  EXPECT_EQ(w.TbxProcessing->text(), "Idle");
  Open({"a.log"});
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  EXPECT_FALSE(w.ButtOpen->isEnabled());
  EXPECT_FALSE(w.ButtProcess->isEnabled());
  EXPECT_EQ(w.batch.TimerState, tStartProcessing);

  w.TimerTimer();  // 1: the whole file
  EXPECT_EQ(w.TbxTotalLines->text(), "         5");
  EXPECT_EQ(w.store.Value(2, 1800), 14);
  EXPECT_EQ(w.TbxProcessing->text(), "Processing");
  EXPECT_FALSE(w.ButtProcess->isEnabled());
  w.TimerTimer();  // 2: to tStopped
  EXPECT_EQ(w.batch.TimerState, tStopped);
  EXPECT_FALSE(w.ButtOpen->isEnabled());
  w.TimerTimer();  // 3
  EXPECT_EQ(w.TbxProcessing->text(), "Stopped");
  EXPECT_TRUE(w.ButtOpen->isEnabled());
  EXPECT_TRUE(w.ButtProcess->isEnabled());
  w.TimerTimer();  // 4
  EXPECT_EQ(w.TbxProcessing->text(), "Idle");
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(w.TbxTimeStamp->text(), "10.01.23 06:15:00.000");
  EXPECT_EQ(w.TbxStatus->text(), "    14");
}

TEST_F(BatchRunTest, ThreeFilesInMemoOrderIntoTheGraph) {
  dir.Write("a.log", Log(2, 100));
  dir.Write("b.log", Log(2, 200));
  dir.Write("c.log", Log(2, 300));
  TFrmMain& w = Start();
  Open({"b.log", "c.log", "a.log"});  // the dialog's order is the order of the run
  EXPECT_EQ(w.Memo->toPlainText(), "b.log\nc.log\na.log");
  EXPECT_EQ(w.TbxPath->text().toStdString(), dir.path() + "/");
  EXPECT_EQ(w.batch.NSelected, 2);
  w.TbxCompression->setText("1");
  w.TbxScale[2]->setText("0.5");
  w.ButtProcess->click();
  EXPECT_EQ(RunToIdle(), 7);  // files on ticks 1, 3, 5; then tStopped, then "Stopped"
  EXPECT_EQ(w.batch.FileCount, 2);
  EXPECT_EQ(w.batch.NSelected, 2);
  EXPECT_EQ(Newest(2, 6), (std::vector<double>{100, 100.5, 150, 150.5, 50, 50.5}));
  EXPECT_EQ(Newest(1, 1), std::vector<double>{95});  // hour 6
}

TEST_F(BatchRunTest, CancelKeepsTheSelectionAndProcessRunsItAgain) {
  dir.Write("a.log", Log(3, 10));
  TFrmMain& w = Start();
  Open({"a.log"});
  w.TbxCompression->setText("3");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(w.store.Value(2, 1800), 11);

  dialogAnswer.reset();  // cancel
  w.ButtOpen->click();
  EXPECT_EQ(w.Memo->toPlainText(), "a.log");
  EXPECT_EQ(w.batch.NSelected, 0);

  // The second run takes the boxes as they stand at its click.
  w.TbxScale[2]->setText("2");
  w.TbxOffset[2]->setText("5");
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(Newest(2, 4), (std::vector<double>{11, 25, 27, 29}));
}

TEST_F(BatchRunTest, EditedMemoLinesCountAndLinesBeyondTheSelectionAreNeverRead) {
  dir.Write("a.log", Log(1, 1));
  dir.Write("b.log", Log(1, 2));
  dir.Write("edited.log", Log(1, 7));
  TFrmMain& w = Start();
  Open({"a.log", "b.log"});
  w.Memo->setLine(1, "edited.log");
  w.Memo->setLine(2, "never.log");  // would be "File not found" if it were read
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(Newest(2, 2), (std::vector<double>{1, 7}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BatchRunTest, ForceEndCutsOnlyTheFileBeingRead) {
  dir.Write("a.log", Log(10, 100));
  dir.Write("b.log", Log(3, 200));
  dir.Write("c.log", Log(3, 300));
  TFrmMain& w = Start();
  Open({"a.log", "b.log", "c.log"});
  w.TbxCompression->setText("1");
  // The user's click arrives while the fourth data line processes its events: a posted
  // call is delivered once per round of event processing, and one round runs per line.
  int rounds = 0;
  std::function<void()> countRound = [&] {
    if (++rounds == 4) {
      w.CbxForceEnd->setChecked(true);
    } else if (rounds < 4) {
      QMetaObject::invokeMethod(&w, countRound, Qt::QueuedConnection);
    }
  };
  QMetaObject::invokeMethod(&w, countRound, Qt::QueuedConnection);
  w.ButtProcess->click();
  w.TimerTimer();
  EXPECT_EQ(w.store.Value(2, 1800), 103);  // the fourth line was the last one read
  EXPECT_EQ(w.TbxTotalLines->text(), "         4");
  RunToIdle();
  EXPECT_FALSE(w.CbxForceEnd->isChecked());
  EXPECT_EQ(Newest(2, 6), (std::vector<double>{200, 201, 202, 300, 301, 302}));
}

TEST_F(BatchRunTest, ProcessBeforeOpenReadsPathMemo) {
  TFrmMain& w = Start();
  w.ButtProcess->click();
  EXPECT_EQ(RunToIdle(), 3);
  EXPECT_EQ(messages, QStringList{"File not found"});
  EXPECT_EQ(w.TbxProcessing->text(), "Stopped");
  w.TimerTimer();
  EXPECT_EQ(w.TbxProcessing->text(), "Idle");
  EXPECT_TRUE(w.ButtOpen->isEnabled());
  EXPECT_TRUE(w.ButtProcess->isEnabled());

  // The name really is "Path" followed by "Memo", relative to the working folder.
  dir.Write("PathMemo", Log(2, 40));
  w.TbxCompression->setText("2");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(w.store.Value(2, 1800), 40.5);
}

// Full names are not cut to 255 bytes: a log deep in a folder tree is read as named.
TEST_F(BatchRunTest, ALogInADeepFolderIsReadAsNamed) {
  std::string folder;
  for (int i = 0; i < 12; ++i) folder += "a-rather-long-folder-name-" + std::to_string(i) + "/";
  std::filesystem::create_directories(Path(folder));
  ASSERT_GT(Path(folder + "day.log").size(), 300u);
  dir.Write(folder + "day.log", Log(2, 500));
  TFrmMain& w = Start();
  Open({folder + "day.log"});
  w.TbxCompression->setText("2");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(w.store.Value(2, 1800), 500.5);
}

TEST_F(BatchRunTest, AMissingMiddleFileIsReportedOnceAndSkipped) {
  dir.Write("a.log", Log(1, 1));
  dir.Write("c.log", Log(1, 3));
  TFrmMain& w = Start();
  Open({"a.log", "b.log", "c.log"});
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(messages, QStringList{"File not found"});
  EXPECT_EQ(Newest(2, 2), (std::vector<double>{1, 3}));
  EXPECT_FALSE(w.log.reader.Processing);
}

TEST_F(BatchRunTest, CompressionCarriesOverFilesAndBadTextGivesZero) {
  dir.Write("a.log", Log(7, 1));
  dir.Write("b.log", Log(5, 8));
  TFrmMain& w = Start();
  Open({"a.log", "b.log"});
  w.TbxCompression->setText("3");
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(Newest(2, 4), (std::vector<double>{2, 5, 8, 11}));
  EXPECT_EQ(w.store.Value(2, 1800 - 4), 0);  // exactly four samples

  w.TbxCompression->setText("abc");
  w.CbxShowNumerals->setChecked(true);
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(w.log.block.Compression, 0);
  EXPECT_TRUE(std::isinf(w.store.Value(2, 1800)));  // 12 / 0
  EXPECT_EQ(w.TbxTPassCenter->text(), "   Inf");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BatchRunTest, LastPathHoldsTheFolderOfTheLastChosenFile) {
  std::filesystem::create_directory(Path("logs"));
  dir.Write("logs/x.log", Log(1, 1));
  dir.Write("a.log", Log(1, 1));
  TFrmMain& w = Start();
  w.ButtOpen->click();  // cancelled: nothing remembered yet
  EXPECT_EQ(dialogFolders.back(), "/");
  EXPECT_EQ(dialogFilters.back(), "Log (*.log)");
  EXPECT_FALSE(std::filesystem::exists(Path("LastPath")));
  Open({"a.log", "logs/x.log"});
  EXPECT_EQ(w.TbxPath->text().toStdString(), Path("logs/"));
  std::ifstream in(Path("LastPath"), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, Path("logs/") + "\n");
  dialogAnswer.reset();
  w.ButtOpen->click();
  EXPECT_EQ(dialogFolders.back().toStdString(), Path("logs/"));
}

TEST_F(BatchRunTest, NumeralsShowTheBlockAverages) {
  dir.Write("a.log", DataLine(14, "$1300,1000,0,5,2000,6,3000,7,0,12,90") + "\n" +
                         DataLine(14, "$1300,1001,0,5,2000,6,3000,7,0,13,92") + "\n");
  TFrmMain& w = Start();
  Open({"a.log"});
  w.TbxCompression->setText("2");
  w.CbxShowNumerals->setChecked(true);
  w.ButtProcess->click();
  RunToIdle();
  EXPECT_EQ(w.TbxHour->text(), "14");
  EXPECT_EQ(w.TbxTPassCenter->text(), "1000.50");
  EXPECT_EQ(w.TbxAPeakCenter->text(), "5.00");
  EXPECT_EQ(w.TbxEllipseShortAxis_mm->text(), " 12.50");
  EXPECT_EQ(w.TbxPrecessionAngle_Degrees->text(), " 91.0");
  EXPECT_EQ(w.TbxPrecessionSpeed->text(), " 91.0");
  EXPECT_EQ(w.TbxDrivePulseWidth->text(), " 70.0");
}

TEST_F(BatchRunTest, CloseDuringAFileWaitsForItsEndAndStartsNoOther) {
  dir.Write("a.log", Log(20, 1));
  dir.Write("b.log", Log(20, 100));
  TFrmMain& w = Start();
  w.show();
  Open({"a.log", "b.log"});
  w.TbxCompression->setText("1");
  w.ButtProcess->click();
  QTimer::singleShot(0, &w, [&] { w.close(); });  // arrives during the first data line
  w.TimerTimer();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.TbxTotalLines->text(), "        20");  // the file was read to its end
  for (int tick = 0; tick < 5; ++tick) w.TimerTimer();
  EXPECT_EQ(w.store.Value(2, 1800), 20);  // b.log never started
}

}  // namespace
}  // namespace trevolo
