// The window draws the graph and fills its display boxes at most once a frame. These tests
// prove that nobody can tell: the picture equals eager drawing at every moment it can be
// looked at, and the boxes hold the eager texts once a file is read.
#include <QCoreApplication>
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

}  // namespace
}  // namespace trevolo
