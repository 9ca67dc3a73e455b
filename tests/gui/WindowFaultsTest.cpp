// Faults a user met in the real window: ending the program from an error box, leaving the
// memo with the keyboard, a stale strip of graph after widening, a log that never ends its
// line or a pipe that stays silent, error boxes that did not say which file they meant, and
// the program ended by a signal during a run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "OutsideEnd.h"
#include "Program.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::WindowTest;

std::string Lines(int count) {
  std::string log;
  for (int i = 0; i < count; ++i) log += DataLine(5, "42," + std::to_string(100 + i)) + "\n";
  return log;
}

// Puts the files of `names` (one per line, in `folder`) in the memo as Open would, and
// presses Process.
void ChooseAndProcess(TFrmMain& w, const std::string& folder, const QString& names) {
  w.TbxPath->setText(QString::fromStdString(folder + "/"));
  w.Memo->setPlainText(names);
  w.batch.NSelected = static_cast<int32_t>(names.count(QLatin1Char('\n')));
  w.ButtProcess->click();
}

// Ends a test that would otherwise wait for ever: fires after `seconds` unless disarmed,
// and runs `rescue` (which must make the waiting end) from its own thread.
class Watchdog {
 public:
  Watchdog(int seconds, std::function<void()> rescue) : rescue_(std::move(rescue)) {
    thread_ = std::thread([this, seconds] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      while (!disarmed_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!disarmed_) {
        fired_ = true;
        rescue_();
      }
    });
  }
  ~Watchdog() { Disarm(); }
  void Disarm() {
    disarmed_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::function<void()> rescue_;
  std::atomic<bool> disarmed_{false}, fired_{false};
  std::thread thread_;
};

// ---- ending the program from an error box ----

// Regression: "Abort" in the box that a damaged parameter file brings up at start-up left
// a window whose timer never ran; the program has to end, with status 0, and write the
// parameter file on its way out as on any other close.
TEST_F(WindowTest, AbortInTheBoxAtStartUpEndsTheProgram) {
  dir.Write("Parameters.txt", "1\n1\nabc\n");
  QString shownText, shownInformative;
  bool sawBox = false;
  // The real message box, answered as a user would: the Abort button is clicked.
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(10, answer);
      return;
    }
    sawBox = true;
    shownText = box->text();
    shownInformative = box->informativeText();
    QTest::mouseClick(box->button(QMessageBox::Abort), Qt::LeftButton);
  };
  QTimer::singleShot(0, answer);
  // Without an end, the event loop would run for ever: the watchdog closes every window.
  bool stillRunning = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    stillRunning = true;
    QApplication::closeAllWindows();
  });
  watchdog.start(5000);

  const int status = RunProgram();

  EXPECT_TRUE(sawBox);
  EXPECT_FALSE(stillRunning) << "the program went on after Abort";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shownText, "Invalid input");
  EXPECT_TRUE(shownInformative.startsWith(QString::fromStdString(Path("Parameters.txt")) + ", line 3"))
      << shownInformative.toStdString();
  // The window went as it goes on every close: the boxes' values are in the file, and the
  // file it could not read is kept beside it.
  EXPECT_EQ(testing::FileText("Parameters.txt").substr(0, 25), " 1.0000000000000000E+000\n");
  EXPECT_EQ(testing::FileText("Parameters.txt.bak"), "1\n1\nabc\n");
}

TEST_F(WindowTest, AbortInTheBoxAtStartUpStartsNoTimer) {
  dir.Write("Parameters.txt", "abc\n");
  choice = ErrorChoice::EndProgram;
  TFrmMain::Options options;
  options.reporter = [this](const QString& message, const QString&) {
    messages << message;
    return choice;
  };
  TFrmMain w(options);
  EXPECT_EQ(messages, QStringList{"Invalid input"});
  EXPECT_TRUE(w.EndRequested());
  EXPECT_FALSE(w.Timer->isActive());
}

// Regression: "Abort" in a box that came up between two lines of a file (a failed Save
// during a run) let the whole file run to its end before the program ended.
TEST_F(WindowTest, AbortInTheBoxDuringARunEndsTheFileThereAndTheProgram) {
  std::filesystem::create_directory(Path("Parameters.txt"));  // Save: "Access denied"
  dir.Write("long.log", Lines(20000));
  dir.Write("next.log", Lines(3));
  TFrmMain& w = Start();
  w.show();
  choice = ErrorChoice::EndProgram;
  ChooseAndProcess(w, dir.path(), "long.log\nnext.log");
  QTimer::singleShot(0, w.ButtWriteParameters, [&] { w.ButtWriteParameters->click(); });
  TickUntilIdle(20);

  EXPECT_EQ(messages.value(0), "Access denied");
  EXPECT_FALSE(w.isVisible());
  EXPECT_LT(w.log.reader.LineCount, 20000) << "the file was read to its end first";
  EXPECT_EQ(w.TbxTotalLines->text().trimmed(), QString::number(w.log.reader.LineCount));
  EXPECT_NE(w.batch.FileCount, 1) << "the next file was started";
}

TEST_F(WindowTest, AbortInTheBoxAfterAFailedFileEndsTheRun) {
  dir.Write("next.log", Lines(3));
  TFrmMain& w = Start();
  w.show();
  choice = ErrorChoice::EndProgram;
  ChooseAndProcess(w, dir.path(), "missing.log\nnext.log");
  TickUntilIdle(20);
  EXPECT_EQ(messages, QStringList{"File not found"});
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.TbxTotalLines->text(), "TotalLines");  // next.log never read
}

// ---- the keyboard leaves the memo ----

// Regression: Tab in the memo typed a tab character into the file list, so the focus
// could not leave it. Real key events through the window's own event queue.
TEST_F(WindowTest, TabAndShiftTabMoveTheFocusOutOfTheMemo) {
  TFrmMain& w = Start();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const QString before = w.Memo->toPlainText();

  w.Memo->setFocus();
  QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.TbxTest);

  QTest::keyClick(w.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.Memo);
  QTest::keyClick(w.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.CbxForceEnd);

  EXPECT_EQ(w.Memo->toPlainText(), before);
  EXPECT_FALSE(w.Memo->toPlainText().contains(QLatin1Char('\t')));
}

// ---- widening the window ----

struct StripCase {
  const char* what;
  bool redrawNarrow;   // Refresh while narrow
  bool showsOldTrace;  // the strip right of the narrow area shows the wide drawing
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const StripCase& c, std::ostream* out) {
  *out << c.what;
}

class WideningTest : public WindowTest, public ::testing::WithParamInterface<StripCase> {};

// Regression: after a narrow drawing, widening the window showed the traces and grid of
// an older wide drawing right of it, two states of the data in one picture. A wide
// picture that no drawing replaced may show again. Read from the window as painted.
TEST_P(WideningTest, TheStripRightOfANarrowDrawingShowsNoOlderPicture) {
  const StripCase& c = GetParam();
  TFrmMain& w = Start();
  w.show();
  for (int i = 1; i < 1800; ++i) w.store.SetValue(4, i, 200);  // trace 4 on row 170
  w.ButtRefresh->click();
  // The screen shows the window as painted once everything due is drawn.
  auto onScreen = [&w] {
    w.FlushDisplay();
    return w.grab().toImage();
  };
  const QPoint strip = w.LinGraph->mapTo(&w, QPoint(1500, 170));
  ASSERT_EQ(onScreen().pixel(strip), TraceColor(4));  // the wide drawing

  w.CbxWideScreen->setChecked(false);
  if (c.redrawNarrow) w.ButtRefresh->click();
  w.CbxWideScreen->setChecked(true);
  const QImage window = onScreen();

  const QRgb background = w.palette().color(QPalette::Window).rgb();
  if (c.showsOldTrace) {
    EXPECT_EQ(window.pixel(strip), TraceColor(4));
  } else {
    // Every pixel of the strip, frame and grid included, is the window's background.
    const QRect area(w.LinGraph->mapTo(&w, QPoint(1010, 0)), QSize(800, 370));
    int others = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) others += window.pixel(x, y) != background;
    }
    EXPECT_EQ(others, 0);
  }
  // Left of it, the narrow drawing (or the wide one) is what it was.
  EXPECT_EQ(window.pixel(w.LinGraph->mapTo(&w, QPoint(500, 170))), TraceColor(4));
}

INSTANTIATE_TEST_SUITE_P(Cases, WideningTest,
                         ::testing::Values(StripCase{"NarrowDrawingInBetween", true, false},
                                           StripCase{"NoDrawingInBetween", false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- a log that never ends its line, a pipe that stays silent ----

// Runs `name` (in `folder`) as a one-file selection and calls the tick once: the whole
// file is read inside it.
void RunOneFile(TFrmMain& w, const std::string& folder, const char* name) {
  ChooseAndProcess(w, folder, name);
  w.TimerTimer();
}

// Regression: a pipe whose writer stays silent blocked the read, and with it the window:
// Force end and closing were never seen.
TEST_F(WindowTest, ForceEndEndsTheWaitForASilentPipe) {
  ASSERT_EQ(::mkfifo(Path("pipe.log").c_str(), 0600), 0);
  // The writer: holds the pipe open and writes one line and half of another, then nothing.
  const int writer = ::open(Path("pipe.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string bytes = DataLine(5, "42,100") + "\n" + "10.01.23 05:15";
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  Watchdog watchdog(10, [writer] { ::close(writer); });  // the read then ends at the file end

  TFrmMain& w = Start();
  w.show();
  QTimer::singleShot(200, w.CbxForceEnd, [&] { w.CbxForceEnd->setChecked(true); });
  RunOneFile(w, dir.path(), "pipe.log");
  watchdog.Disarm();

  EXPECT_FALSE(watchdog.fired()) << "the window did not see Force end while the read waited";
  EXPECT_EQ(w.log.reader.LineCount, 1);  // the unfinished line is no data line
  EXPECT_EQ(w.TbxTotalLines->text(), "         1");
  EXPECT_FALSE(w.log.reader.Processing);
  EXPECT_TRUE(messages.isEmpty());
  if (!watchdog.fired()) ::close(writer);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheWaitForASilentPipeAndThenTheWindow) {
  ASSERT_EQ(::mkfifo(Path("pipe.log").c_str(), 0600), 0);
  const int writer = ::open(Path("pipe.log").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  Watchdog watchdog(10, [writer] { ::close(writer); });

  TFrmMain& w = Start();
  w.show();
  QTimer::singleShot(200, &w, [&] { w.close(); });
  RunOneFile(w, dir.path(), "pipe.log");
  watchdog.Disarm();

  EXPECT_FALSE(watchdog.fired()) << "the close waited for a file end that never came";
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.TbxTotalLines->text(), "         0");
  if (!watchdog.fired()) ::close(writer);
}

// Regression: /dev/zero chosen as a log is one line that never ends; the window stopped
// repainting and ignored Force end. Before the fix this test never returns (the time
// limit of the test run ends it).
TEST_F(WindowTest, ForceEndEndsALineThatNeverEnds) {
  TFrmMain& w = Start();
  w.show();
  QTimer::singleShot(200, w.CbxForceEnd, [&] { w.CbxForceEnd->setChecked(true); });
  RunOneFile(w, "/dev", "zero");
  EXPECT_EQ(w.TbxTotalLines->text(), "         0");  // the unfinished line is no data line
  EXPECT_FALSE(w.log.reader.Processing);
  EXPECT_TRUE(messages.isEmpty());
}

// ---- which file an error box is about ----

TEST_F(WindowTest, ErrorBoxesNameTheFileAndTheLine) {
  dir.Write("Parameters.txt", "1\n1\n1\n\n  x1 a remark\n");
  std::filesystem::create_directory(Path("LastPath"));
  TFrmMain& w = Start();
  ASSERT_EQ(messages, QStringList{"Invalid input"});
  EXPECT_EQ(details.value(0), QString::fromStdString(Path("Parameters.txt")) + ", line 5");

  // A run over several files: the missing one is named.
  dir.Write("a.log", Lines(2));
  ChooseAndProcess(w, dir.path(), "a.log\nmissing.log");
  TickUntilIdle(20);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], "File not found");
  EXPECT_EQ(details[1], QString::fromStdString(Path("missing.log")));

  // Open: the refusal is about LastPath, not about the log that was chosen.
  dialogAnswer = QStringList{QString::fromStdString(Path("a.log"))};
  w.ButtOpen->click();
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[2], "Access denied");
  EXPECT_EQ(details[2], QString::fromStdString(Path("LastPath")));
}

// ---- the program ended from outside ----

// A SIGTERM (a desktop that logs out), SIGHUP or SIGINT during a run ends the file being
// read there, and the window, as an end chosen in an error box does: a logout would not
// wait for a long log. The window's destruction then writes the parameter file. The
// signal is real, sent to this process; the window is ended and gone within the test.
class EndSignalTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignalTest, DuringARunEndsTheFileThereAndTheWindowWritesTheSettings) {
  dir.Write("long.log", Lines(20000));
  dir.Write("next.log", Lines(3));
  CatchEndSignals();
  TFrmMain& w = Start();
  auto outside = std::make_unique<OutsideEnd>(w);
  w.show();
  w.TbxScale[2]->setText("7");
  ChooseAndProcess(w, dir.path(), "long.log\nnext.log");
  QTimer::singleShot(0, &w, [] { ::kill(::getpid(), GetParam()); });
  TickUntilIdle(20);

  EXPECT_FALSE(w.isVisible());
  EXPECT_LT(w.log.reader.LineCount, 20000) << "the file was read to its end first";
  EXPECT_NE(w.batch.FileCount, 1) << "the next file was started";
  outside.reset();
  Stop();
  EXPECT_EQ(testing::FileText(Path("Parameters.txt")).substr(0, 25), " 7.0000000000000000E+000\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace trevolo
