// The window of --show drawing: its pixels against the command's PNG, at most once a frame,
// and paced by what a drawing costs.
#include <unistd.h>

#include <QTest>
#include <QTimer>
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

using testing::ImageDifference;
using testing::ReplayedLog;
using testing::Shown;
using testing::WaitForFrame;

// ---- the pixels ----

struct PixelCase {
  const char* name;
  std::vector<std::string> options;
};

const PixelCase kPixelCases[] = {
    {"DefaultWidth", {"-c", "5"}},
    {"Narrow", {"-c", "5", "--narrow"}},
    {"NarrowWithHiddenTraces", {"-c", "3", "--narrow", "--hide", "1,4,9"}},
};

void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.name;
}

class GraphWindowPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(GraphWindowPixels, AreThoseOfTheCommandsPicture) {
  ReplayedLog r(GetParam().options, 12000);
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", r.replay->store(), r.line.visible, error)) << error;
  GraphWindow& window = *view.window();
  // As the command does it: a redraw asked for at every block, events now and then.
  r.replay->onBlock = [&](const Replay& rp) { view.StoreChanged(rp.store(), r.line.visible); };
  r.replay->onProgress = [&](const Replay&) { view.ProcessEvents(); };
  r.replay->ReadLog(r.log);
  const int drawings = window.drawings();
  view.ProcessEvents();
  WaitForFrame(window, drawings);

  const QImage expected = r.CommandPicture();
  ASSERT_FALSE(expected.isNull());
  EXPECT_EQ(ImageDifference(expected, Shown(window)), "");
}

INSTANTIATE_TEST_SUITE_P(GraphWindow, GraphWindowPixels, ::testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drawing at most once a frame ----

TEST(GraphWindow, ABurstOfBlocksIsDrawnOnceAndShowsTheLastBlock) {
  ReplayedLog r({"-c", "1"}, 3000);
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", r.replay->store(), r.line.visible, error)) << error;
  GraphWindow& window = *view.window();
  const int drawings = window.drawings();
  // 3000 blocks with no event in between: the frame timer cannot fire before the end.
  r.replay->onBlock = [&](const Replay& rp) { view.StoreChanged(rp.store(), r.line.visible); };
  r.replay->ReadLog(r.log);
  EXPECT_EQ(window.drawings(), drawings);
  WaitForFrame(window, drawings);
  QTest::qWait(50);  // a few more frames: nothing is due any more
  EXPECT_EQ(window.drawings(), drawings + 1);
  EXPECT_EQ(ImageDifference(GraphPicture(r.replay->store(), r.line.visible), Shown(window)), "");
}

// ---- drawings paced by their cost ----

// Blocks that close `step` apart on the window's clock, a frame offered after each: a drawing
// that costs `cost` lets the next one start no sooner than 5 x cost (and a frame) after it.
struct PaceCase {
  const char* name;
  int costMs;
  int stepMs;
  int drawings;  // for the 100 blocks
};

const PaceCase kPaceCases[] = {
    // As cheap as nothing: a frame (16 ms) apart, so every other block of 10 ms.
    {"CheapDrawingsOncePerFrame", 0, 10, 50},
    // 20 ms: one drawing per 100 ms, at 0, 100, ..., 900 ms.
    {"SlowDrawingsFiveTimesTheirCostApart", 20, 10, 10},
    // 250 ms: one per 1.25 s, at 0, 1.25 and 2.5 s of the 2.97 s.
    {"VerySlowDrawings", 250, 30, 3},
    // Blocks further apart than the pace: each one is drawn.
    {"BlocksSlowerThanThePace", 20, 150, 100},
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << c.name;
}

class GraphWindowPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(GraphWindowPace, DrawsAtMostOncePerPaceAndTheLastStateWhenTheBlocksStop) {
  const PaceCase& c = GetParam();
  ReplayedLog r({"-c", "1", "--narrow"}, 100);
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", r.replay->store(), r.line.visible, error)) << error;
  GraphWindow& window = *view.window();
  GraphWindow::Clock::time_point now{std::chrono::hours(1)};
  window.SetPaceClock([&] { return now; }, std::chrono::milliseconds(c.costMs));
  const int drawings = window.drawings();
  int blocks = 0;
  int drawnBlocks = 0;
  bool lastDrawn = false;
  r.replay->onBlock = [&](const Replay& rp) {
    if (blocks > 0) now += std::chrono::milliseconds(c.stepMs);
    ++blocks;
    view.StoreChanged(rp.store(), r.line.visible);
    const int before = window.drawings();
    window.OnFrame();  // as if the frame timer fired now, whatever it waits for
    lastDrawn = window.drawings() > before;
    if (lastDrawn) ++drawnBlocks;
    EXPECT_LE(window.drawings(), before + 1);
  };
  r.replay->ReadLog(r.log);
  ASSERT_EQ(blocks, 100);
  EXPECT_EQ(window.drawings() - drawings, c.drawings);
  EXPECT_EQ(drawnBlocks, c.drawings);

  // The blocks stop. Unless the last one was drawn, the frame timer runs for it, and once
  // the pace allows, the follow loop's wait (an event loop) draws it.
  EXPECT_EQ(window.frameTimerRuns(), !lastDrawn);
  now += std::chrono::milliseconds(5 * c.costMs + 16);
  if (!lastDrawn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int before = window.drawings();
    // Looks at the drawings from within the wait, and ends the wait once there is a new one.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (window.drawings() > before) {
        look.stop();
        EXPECT_EQ(::write(fds[1], "x", 1), 1);
      }
    });
    look.start(1);
    // Bounded only so that a broken pace fails instead of waiting forever.
    EXPECT_TRUE(view.WaitReadable({fds[0]}, 60000));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(window.drawings(), before + 1);
  }
  EXPECT_FALSE(window.frameTimerRuns());
  EXPECT_EQ(ImageDifference(GraphPicture(r.replay->store(), r.line.visible), Shown(window)), "");
}

INSTANTIATE_TEST_SUITE_P(GraphWindow, GraphWindowPace, ::testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
