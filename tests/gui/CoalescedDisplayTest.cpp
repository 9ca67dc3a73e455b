// The window draws the graph and fills its display boxes at most once a frame. These tests
// prove that nobody can tell: the picture equals eager drawing at every moment it can be
// looked at, and the boxes hold the eager texts once a file is read.
#include <QCoreApplication>
#include <QTest>
#include <random>

#include "BlockAverage.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::RecordingHost;
using testing::WindowTest;

// The same operations on a window and, drawn eagerly, on a store and canvas of its own.
class Eager {
 public:
  Eager() {
    store.SetWidth(true);  // as the window after its start
    for (int k = 2; k <= 11; ++k) store.Scale[k] = 1;
    visible.fill(true);
  }
  void Redraw() {
    LinGraph_Init(store, canvas);
    LinGraph_Refresh(store, visible, canvas);
  }
  TraceStore store;
  GraphCanvas canvas;
  TraceVisibility visible{};
};

TEST_F(WindowTest, CoalescedGraphEqualsEagerDrawingWheneverItIsLookedAt) {
  for (unsigned seed : {7u, 8u, 9u}) {
    TFrmMain& w = Start();
    w.show();
    w.ReadParametersFromTextBoxes();  // scales 1 and offsets 0, as the eager store has them
    Eager eager;
    std::mt19937 rng(seed);
    int checks = 0;
    for (int step = 0; step < 700; ++step) {
      const int pick = static_cast<int>(rng() % 100);

      if (pick < 70) {  // a block closes
        LogState s;
        s.line.Hour = static_cast<uint16_t>(rng() % 24);
        s.block.AvTPassCenter = static_cast<double>(rng() % 380);
        s.block.AvAPeakCenter = static_cast<double>(rng() % 380);
        s.block.AvPrecessionAngle_Degrees = static_cast<double>(rng() % 380) - 10;
        s.block.AvDrivePulseWidth = static_cast<double>(rng() % 70);
        w.log = s;
        w.BlockClosed();
        LinGraph_Update(eager.store, s, eager.visible, eager.canvas);
      } else if (pick < 76) {
        const int k = 1 + static_cast<int>(rng() % 11);
        w.CbxTrace[k]->toggle();
        eager.visible[k] = !eager.visible[k];
        eager.Redraw();
      } else if (pick < 81) {
        w.CbxWideScreen->toggle();  // draws nothing
        eager.store.SetWidth(w.CbxWideScreen->isChecked());
      } else if (pick < 84) {
        w.ButtClearLinGraph->click();
        LinGraph_Clear(eager.store);
        eager.Redraw();
      } else if (pick < 87) {
        w.ButtRefresh->click();
        eager.Redraw();
      } else if (pick < 92) {
        QCoreApplication::processEvents();  // a frame may come, or a paint
      } else if (pick < 95) {
        w.LinGraph->repaint();  // the screen paints the box now
      } else {
        ++checks;
        ASSERT_EQ(w.LinGraph->canvas().drawn, eager.canvas.drawn) << "seed " << seed << " step " << step;
        if (eager.canvas.drawn) {
          ASSERT_TRUE(w.GraphImage() == eager.canvas.image) << "seed " << seed << " step " << step;
        }
      }
    }
    EXPECT_GT(checks, 10);
    EXPECT_TRUE(w.GraphImage() == eager.canvas.image) << "seed " << seed;
    Stop();
  }
}

// The case the deferral must not get wrong: a redraw asked for under the wide setting,
// the switch to narrow, and a narrow redraw. Right of the narrow plotting area the image
// keeps what the wide drawing left there, as it does when drawing at once.
TEST_F(WindowTest, DueWideRedrawLandsBeforeTheWidthChanges) {
  TFrmMain& w = Start();
  Eager eager;
  for (int i = 1; i <= 1800; ++i) {
    w.store.SetValue(4, i, 200);
    eager.store.SetValue(4, i, 200);
  }
  w.ButtRefresh->click();  // due, not drawn
  eager.Redraw();
  w.CbxWideScreen->setChecked(false);
  eager.store.SetWidth(false);
  w.ButtRefresh->click();
  eager.Redraw();
  EXPECT_EQ(w.GraphImage().pixel(1500, 170), qRgba(0, 0, 0, 0));  // the wide trace, cleared
  EXPECT_TRUE(w.GraphImage() == eager.canvas.image);
}

TEST_F(WindowTest, BoxesHoldTheEagerTextsAfterAFile) {
  std::string log;
  for (int i = 0; i < 2000; ++i) {
    log += DataLine(i % 24, std::to_string(i % 5000) + "," + std::to_string(1000 + i) + ",0," +
                                std::to_string(i % 256) + ",5,6,7,8,9,10," + std::to_string(i % 360)) +
           "\n";
  }
  const std::string name = dir.Write("a.log", log);

  LogState state;
  state.block.Compression = 7;
  state.block.ShowNumerals = true;
  RecordingHost host(state);
  ReadLogFile(name, state, host);

  TFrmMain& w = Start();
  w.show();
  w.CbxShowNumerals->setChecked(true);
  w.TbxPath->setText(QString::fromStdString(dir.path() + "/"));
  w.Memo->setPlainText("a.log");
  w.TbxCompression->setText("7");
  w.ButtProcess->click();
  w.TimerTimer();
  EXPECT_EQ(w.TbxTimeStamp->text().toStdString(), host.timeStamps.back());
  EXPECT_EQ(w.TbxStatus->text().toStdString(), host.statuses.back());
  EXPECT_EQ(w.TbxTotalLines->text().toStdString(), host.totalLines.back());
  for (int k = 1; k <= 11; ++k) {
    EXPECT_EQ(w.NumeralBox[k]->text().toStdString(), host.numerals.back()[k - 1]) << k;
  }
  // And the graph is the eager one of the same blocks.
  Eager eager;
  for (const auto& block : host.blocks) LinGraph_Update(eager.store, block.state, eager.visible, eager.canvas);
  EXPECT_TRUE(w.GraphImage() == eager.canvas.image);
}

// The window's events, passed on to it (the window shows the reading itself); after the
// event processing of a chosen data line it runs a scripted user action, whose events the
// next line's processing then delivers, as with input from the window system.
class WindowWithUser : public WindowEvents {
 public:
  explicit WindowWithUser(TFrmMain& w) : w_(w) {}
  void UncheckForceEnd() override { w_.UncheckForceEnd(); }
  void ProcessEvents() override {
    w_.ProcessEvents();
    if (afterEvents) afterEvents(++line_);
  }
  bool CloseRequested() override { return w_.CloseRequested(); }
  std::function<void(int)> afterEvents;  // with the number of the data line (from 1)

 private:
  TFrmMain& w_;
  int line_ = 0;
};

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// Regression: after a click on a control during a run, with the pointer left on it, the
// window repainted its boxes after every data line and the graph after every block.
TEST_F(WindowTest, AClickDuringARunLeavesTheDrawingAtMostOnceAFrame) {
  constexpr int kLines = 3000;
  constexpr int kCompression = 10;
  std::string log;
  for (int i = 0; i < kLines; ++i) {
    log += DataLine(i % 24,
                    std::to_string(i % 5000) + ",100,0,7,5,6,7,8,9,10," + std::to_string(i % 360)) +
           "\n";
  }
  const std::string name = dir.Write("a.log", log);

  for (const char* control :
       {"CbxShowNumerals", "CbxTrace5", "CbxWideScreen", "ButtRefresh", "ButtClearLinGraph"}) {
    TFrmMain& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* target = w.findChild<QWidget*>(control);
    ASSERT_NE(target, nullptr) << control;
    const QPoint centre = target->rect().center();
    PaintCounter timeStampPaints(w.TbxTimeStamp);
    PaintCounter graphPaints(w.LinGraph);

    // The pointer comes onto the control, presses, lets go a moment later, and rests there.
    WindowWithUser host(w);
    host.afterEvents = [&](int line) {
      if (line == 10) QTest::mouseMove(target, centre);
      if (line == 20) QTest::mousePress(target, Qt::LeftButton, {}, centre);
      if (line == 60) QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
    };
    w.log.block.Compression = kCompression;
    ReadLogFile(name, w.log, w, host);

    EXPECT_EQ(QApplication::focusWidget(), target) << control << ": the press did not land";
    // A run this short spans a few frames; the bounds leave room for a slow machine.
    EXPECT_LT(timeStampPaints.paints, kLines / 10) << control;
    EXPECT_LT(graphPaints.paints, kLines / kCompression / 10) << control;
    EXPECT_EQ(w.TbxTotalLines->text().toStdString(), "      3000") << control;
    EXPECT_EQ(w.TbxTimeStamp->text().toStdString(), DataLine((kLines - 1) % 24, "").substr(0, 21))
        << control;
    Stop();
  }
}

}  // namespace
}  // namespace trevolo
