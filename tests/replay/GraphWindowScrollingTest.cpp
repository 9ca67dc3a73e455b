// The window of --show scrolled: by keys and wheel, following the newest blocks, growing with
// the whole graph up to the screen's width.
#include <unistd.h>

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>

#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "GraphWindowTestSupport.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::WaitForFrame;

// ---- scrolling ----

// A narrow store in a window narrower than its picture, whose store can grow wider.
class GraphWindowScrolling : public ::testing::Test {
 protected:
  void SetUp() override {
    store.SetWidth(false);
    std::string error;
    ASSERT_TRUE(view.Open("t", store, visible, error)) << error;
    window().setMaximumWidth(400);
    window().resize(400, window().height());
    QApplication::processEvents();
  }
  GraphWindow& window() { return *view.window(); }
  QScrollBar& bar() { return *window().horizontalScrollBar(); }
  // The graph changes width as the command's does: it only ever grows at its left, the
  // samples keeping their distance from the newest (--width all); a narrow one is a fresh
  // graph of 1000 points. A redraw shows it.
  void Widen(bool wide) {
    if (wide) {
      store.GrowLeft(1800);
    } else {
      store = TraceStore();
      store.SetWidth(false);
    }
    const int drawings = window().drawings();
    view.StoreChanged(store, visible);
    WaitForFrame(window(), drawings);
    QApplication::processEvents();
  }
  void Key(Qt::Key key) { QTest::keyClick(&window(), key); }
  // Turns of a plain mouse wheel over the graph: positive away from the user (up), negative
  // towards them. The platform's wheel event goes to the graph, which passes it on to the
  // viewport; an event sent from here reaches its receiver only, so it goes to the viewport.
  void Wheel(int notches) {
    QWidget* viewport = window().viewport();
    const QPointF at(viewport->width() / 2.0, kGraphHeight / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    QApplication::processEvents();
  }

  TraceStore store;
  TraceVisibility visible = ReplayOptions::AllTracesVisible();
  QtGraphSide qt;
  GraphWindowView view{qt};
};

TEST_F(GraphWindowScrolling, StartsAtTheNewestBlocksAndStaysThereAsTheGraphGrows) {
  ASSERT_GT(bar().maximum(), 0);
  EXPECT_EQ(bar().value(), bar().maximum());
  const int narrowEnd = bar().maximum();
  Widen(true);
  EXPECT_GT(bar().maximum(), narrowEnd);
  EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(GraphWindowScrolling, LeftOrHomeLeavesTheEndAndTheViewStaysWhereTheUserPutIt) {
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Home}) {
    SCOPED_TRACE(key);
    Widen(false);
    Key(Qt::Key_End);
    Key(key);
    const int where = bar().value();
    EXPECT_LT(where, bar().maximum());
    EXPECT_FALSE(window().followsEnd());
    // The graph grows at its left: the view keeps its place, Home its left end.
    Widen(true);
    EXPECT_EQ(bar().value(), where);
    EXPECT_LT(bar().value(), bar().maximum());
    EXPECT_FALSE(window().followsEnd());
  }
}

TEST_F(GraphWindowScrolling, TheMouseWheelScrollsSideways) {
  Key(Qt::Key_End);
  const int end = bar().value();
  Wheel(1);
  EXPECT_LT(bar().value(), end);
  EXPECT_FALSE(window().followsEnd());
  const int where = bar().value();
  Widen(true);
  EXPECT_EQ(bar().value(), where);
  Wheel(-1);
  EXPECT_GT(bar().value(), where);
  Key(Qt::Key_End);
  Wheel(-1);
  EXPECT_EQ(bar().value(), bar().maximum());
  EXPECT_TRUE(window().followsEnd());
}

TEST_F(GraphWindowScrolling, PageKeysScrollAScreenful) {
  Key(Qt::Key_Home);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(bar().value(), bar().pageStep());
  Key(Qt::Key_PageUp);
  EXPECT_EQ(bar().value(), 0);
}

TEST_F(GraphWindowScrolling, EndGoesBackAndFollowsAgain) {
  Key(Qt::Key_Home);
  EXPECT_EQ(bar().value(), 0);
  Key(Qt::Key_Right);
  EXPECT_GT(bar().value(), 0);
  Key(Qt::Key_End);
  EXPECT_EQ(bar().value(), bar().maximum());
  Widen(true);
  EXPECT_EQ(bar().value(), bar().maximum());
}

// --width all while following: the graph opens 110 pixels wide and grows at every hundred
// blocks. A window that shows all of it grows along, until the screen is full; then it
// scrolls. One the user made narrower keeps the width they gave it.
TEST(GraphWindow, AWindowShowingTheWholeGraphGrowsWithItUpToTheScreensWidth) {
  TraceStore store(100);
  const TraceVisibility visible = ReplayOptions::AllTracesVisible();
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", store, visible, error)) << error;
  GraphWindow& window = *view.window();
  const int frames = 2 * window.frameWidth();
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  auto growTo = [&](int32_t points) {
    store.GrowLeft(points);
    const int drawings = window.drawings();
    view.StoreChanged(store, visible);
    WaitForFrame(window, drawings);
    QApplication::processEvents();
  };
  EXPECT_EQ(window.width(), 110 + frames);

  growTo(300);
  EXPECT_EQ(window.width(), 310 + frames);
  EXPECT_EQ(window.viewport()->width(), window.graph()->width());

  const int32_t wider = (screen / 100 + 2) * 100;
  growTo(wider);
  EXPECT_EQ(window.graph()->width(), wider + 10);
  EXPECT_EQ(window.width(), screen);
  QScrollBar& bar = *window.horizontalScrollBar();
  EXPECT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), bar.maximum());

  window.resize(200, window.height());
  QApplication::processEvents();
  growTo(wider + 100);
  EXPECT_EQ(window.width(), 200);
  EXPECT_EQ(bar.value(), bar.maximum());
}

TEST(GraphWindow, FitsTheGraphAndTheScrollBarAndIsNamedForScreenReaders) {
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("Trevolo: x.log", store, ReplayOptions::AllTracesVisible(), error));
  GraphWindow& window = *view.window();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Trevolo: x.log"));
  EXPECT_EQ(window.graph()->accessibleName(), QStringLiteral("Graph"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.graph()->width(), store.NPoints() + 10);
  // Made narrower than the graph, it shows all of the graph's rows above the scroll bar.
  window.resize(300, window.height());
  QApplication::processEvents();
  EXPECT_TRUE(window.horizontalScrollBar()->isVisible());
  EXPECT_EQ(window.viewport()->height(), kGraphHeight);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_TRUE(window.hasFocus());
}

}  // namespace
}  // namespace trevolo
