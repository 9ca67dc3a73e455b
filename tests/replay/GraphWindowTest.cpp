// The window of --show: its pixels against the command's PNG, its scrolling, its keys, its
// waiting on descriptors, its drawing at most once a frame, and the command with it.
#include <unistd.h>

#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <functional>

#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::GeneratedLog;
using testing::ImageDifference;
using testing::RunReplayCommand;
using testing::TempDir;

// Scales and offsets that bring every trace into the picture.
const char kParameters[] =
    " 0.0396\n0.5\n0.0104\n0.5\n0.01\n0.5\n1.996\n1\n50\n0.503\n"
    "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";

// A log, its parameter file and the replay of both in-process, as the command would do it
// with `options` in front of the log.
class ReplayedLog {
 public:
  ReplayedLog(const std::vector<std::string>& options, long lines) {
    parameters_ = dir.Write("Parameters.txt", kParameters);
    log = dir.Write("day.log", GeneratedLog(lines, 7, 5));
    args = options;
    args.insert(args.end(), {"-p", parameters_, log});
    const ParsedOptions parsed = ParseReplayOptions(args);
    EXPECT_EQ(parsed.error, "");
    line = parsed.options;
    replay = std::make_unique<Replay>(SettingsFromOptions(line));
  }
  // The PNG that the built command writes for the same words, decoded.
  QImage CommandPicture() {
    std::vector<std::string> words = args;
    words.insert(words.begin(), {"--png", dir / "graph.png"});
    EXPECT_EQ(RunReplayCommand(words, dir.path()).status, 0);
    return QImage(QString::fromStdString(dir / "graph.png"));
  }

  TempDir dir;
  std::string log;
  std::vector<std::string> args;
  ReplayOptions line;
  std::unique_ptr<Replay> replay;

 private:
  std::string parameters_;
};

// The graph widget as the screen shows it.
QImage Shown(const GraphWindow& window) {
  return window.graph()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Lets the frame timer draw whatever is due.
void WaitForFrame(GraphWindow& window, int drawingsBefore) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.drawings() > drawingsBefore; }));
}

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

// ---- closing and waiting ----

struct CloseKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const CloseKey& c, std::ostream* os) {
  *os << c.name;
}

class GraphWindowClosing : public ::testing::TestWithParam<CloseKey> {};

TEST_P(GraphWindowClosing, TheKeyClosesTheWindowAndEndsTheWait) {
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  EXPECT_FALSE(view.Closed());
  QTest::keyClick(view.window(), GetParam().key, GetParam().modifiers);
  EXPECT_TRUE(view.Closed());
  EXPECT_FALSE(view.window()->isVisible());
  view.RunUntilClosed();  // returns at once
}

INSTANTIATE_TEST_SUITE_P(GraphWindow, GraphWindowClosing,
                         ::testing::Values(CloseKey{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           CloseKey{"CtrlQ", Qt::Key_Q, Qt::ControlModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphWindow, PlainQDoesNotClose) {
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view(qt);
  std::string error;
  ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  QTest::keyClick(view.window(), Qt::Key_Q);
  EXPECT_FALSE(view.Closed());
}

class GraphWindowWaiting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(fds), 0);
    std::string error;
    ASSERT_TRUE(view.Open("t", store, ReplayOptions::AllTracesVisible(), error));
  }
  void TearDown() override {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void WriteByte() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }

  int fds[2] = {-1, -1};
  TraceStore store;
  QtGraphSide qt;
  GraphWindowView view{qt};
};

TEST_F(GraphWindowWaiting, AByteWrittenDuringTheWaitEndsIt) {
  QTimer::singleShot(20, [this] { WriteByte(); });
  EXPECT_TRUE(view.WaitReadable({fds[0]}, -1));
}

TEST_F(GraphWindowWaiting, AByteAlreadyThereEndsItAtOnce) {
  WriteByte();
  EXPECT_TRUE(view.WaitReadable({fds[0]}, 10000));
}

TEST_F(GraphWindowWaiting, NothingToReadEndsAtTheTimeout) {
  EXPECT_FALSE(view.WaitReadable({fds[0]}, 30));
  EXPECT_FALSE(view.Closed());
}

TEST_F(GraphWindowWaiting, ClosingTheWindowEndsItAndLaterWaitsReturnAtOnce) {
  QTimer::singleShot(20, view.window(), [this] { view.window()->close(); });
  EXPECT_FALSE(view.WaitReadable({fds[0]}, -1));
  EXPECT_TRUE(view.Closed());
  WriteByte();
  EXPECT_FALSE(view.WaitReadable({fds[0]}, -1));
}

// ---- the command with the window ----

// What the window of an in-process run went through; the window itself is gone with the run.
struct ShowRecord {
  std::vector<std::string> titles;
  QImage picture;  // what the window showed when its user closed it
};

// The real window, closed by its user once the command waits for that.
class ClosedByUser final : public GraphView {
 public:
  ClosedByUser(QtGraphSide& qt, ShowRecord& record) : record_(record), window_(qt) {}
  bool Open(const std::string& title, const TraceStore& store, const TraceVisibility& visible,
            std::string& error) override {
    record_.titles.push_back(title);
    return window_.Open(title, store, visible, error);
  }
  void SetTitle(const std::string& title) override {
    record_.titles.push_back(title);
    window_.SetTitle(title);
  }
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible) override {
    window_.StoreChanged(store, visible);
  }
  void ProcessEvents() override { window_.ProcessEvents(); }
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    return window_.WaitReadable(fds, timeoutMs);
  }
  void RunUntilClosed() override {
    QTimer::singleShot(0, window_.window(), [this] {
      window_.window()->DrawIfDue();
      record_.picture = Shown(*window_.window());
      window_.window()->close();
    });
    window_.RunUntilClosed();
  }
  bool Closed() const override { return window_.Closed(); }

 private:
  ShowRecord& record_;
  GraphWindowView window_;
};

ShowRecord record;

std::unique_ptr<GraphView> MakeClosedByUser(QtGraphSide& qt) {
  return std::make_unique<ClosedByUser>(qt, record);
}

int RunInProcess(std::vector<std::string> args, testing::ViewMaker makeView = MakeClosedByUser) {
  return testing::RunCommandInProcess(std::move(args), std::move(makeView));
}

// Whatever links the command without a window refuses --show before anything is written.
TEST(ShowCommand, IsAUsageErrorWithoutAWindowToMake) {
  ReplayedLog r({"-c", "5"}, 100);
  const std::string png = r.dir / "graph.png";
  EXPECT_EQ(RunInProcess({"--show", "--png", png, r.log}, nullptr), 2);
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(ShowCommand, WritesThePlainRunsPngAndShowsItUntilClosed) {
  ReplayedLog r({"-c", "5"}, 8000);
  const std::string second = r.dir.Write("second.log", GeneratedLog(3000, 8, 9));
  const std::string plainPng = r.dir / "plain.png", shownPng = r.dir / "shown.png";
  const std::vector<std::string> common = {"-c",  "5",   "-p", r.dir / "Parameters.txt",
                                           r.log, second};
  std::vector<std::string> plain = common, shown = common;
  plain.insert(plain.begin(), {"--png", plainPng});
  shown.insert(shown.begin(), {"--png", shownPng, "--show"});
  // In-process the test's own (offscreen) application draws the PNG and shows the window.
  ASSERT_EQ(RunReplayCommand(plain, r.dir.path()).status, 0);
  record = {};
  EXPECT_EQ(RunInProcess(shown), 0);
  // The window opened after the outputs, with the last log's name.
  EXPECT_EQ(record.titles, std::vector<std::string>{std::string(VersionString) + " " + second});

  const auto plainBytes = testing::ReadBytes(plainPng), shownBytes = testing::ReadBytes(shownPng);
  ASSERT_TRUE(plainBytes && shownBytes);
  EXPECT_TRUE(*plainBytes == *shownBytes);
  EXPECT_EQ(ImageDifference(QImage(QString::fromStdString(plainPng)), record.picture), "");
}

// The window's application draws its labels by the screen's scale and font resolution; the
// PNG comes before it, from an offscreen application of its own, and so stays the same.
TEST(ShowCommand, ThePngIsThePlainRunsWhateverTheScreenSays) {
  ReplayedLog r({"-c", "5"}, 5000);
  std::vector<std::string> words = r.args;
  words.insert(words.begin(), {"--png", "plain.png"});
  ASSERT_EQ(RunReplayCommand(words, r.dir.path()).status, 0);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("200"));
  QStringList arguments = {QStringLiteral("--show"), QStringLiteral("--png"),
                           QStringLiteral("shown.png")};
  for (const std::string& a : r.args) arguments << QString::fromStdString(a);
  QProcess command;
  command.setWorkingDirectory(QString::fromStdString(r.dir.path()));
  command.setProcessEnvironment(environment);
  command.start(QStringLiteral(REPLAY_COMMAND), arguments);
  const std::string shownPng = r.dir / "shown.png";
  // The window (offscreen, never closed) keeps the command running once the PNG is in place.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(shownPng); }, 60000));
  EXPECT_EQ(command.state(), QProcess::Running);
  command.terminate();
  command.waitForFinished(10000);

  const auto plain = testing::ReadBytes(r.dir / "plain.png");
  const auto shown = testing::ReadBytes(shownPng);
  ASSERT_TRUE(plain && shown);
  EXPECT_TRUE(*plain == *shown);
}

// Environments in which Qt would find no display for a window.
struct NoDisplay {
  const char* name;
  std::vector<std::pair<const char*, const char*>> set;  // on top of a cleared display
  const char* message;
};

const NoDisplay kNoDisplays[] = {
    {"X11WithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}, "no display (DISPLAY is not set)"},
    {"X11ServerGone",
     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}},
     "cannot connect to the display ':4711'"},
    {"DefaultPlatform", {}, "no display (DISPLAY is not set)"},
    {"WaylandWithoutDisplay",
     {{"QT_QPA_PLATFORM", "wayland"}},
     "no display (WAYLAND_DISPLAY is not set)"},
    {"EveryPlatformOfAListFails",
     {{"QT_QPA_PLATFORM", "xcb;wayland"}},
     "no display (DISPLAY is not set)"},
};

void PrintTo(const NoDisplay& c, std::ostream* os) {
  *os << c.name;
}

class ShowWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(ShowWithoutDisplay, ExitsWithOneAndStillWritesTheOutputs) {
  ReplayedLog r({"-c", "5"}, 5000);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
    environment.remove(QString::fromLatin1(name));
  }
  // No wayland-0 socket to fall back on.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(r.dir.path()));
  for (const auto& [name, value] : GetParam().set) {
    environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
  }
  std::vector<std::string> words = r.args;
  words.insert(words.begin(), {"--show", "--csv", "shown.csv", "--png", "shown.png"});
  const testing::CommandResult shown = RunReplayCommand(words, r.dir.path(), environment);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, std::string("trevolo2212-replay: cannot open the window: ") +
                           GetParam().message + "\n");
  EXPECT_EQ(shown.out, "");

  words = r.args;
  words.insert(words.begin(), {"--csv", "plain.csv", "--png", "plain.png"});
  ASSERT_EQ(RunReplayCommand(words, r.dir.path()).status, 0);
  for (const char* output : {"csv", "png"}) {
    const auto plain = testing::ReadBytes(r.dir / (std::string("plain.") + output));
    const auto withShow = testing::ReadBytes(r.dir / (std::string("shown.") + output));
    ASSERT_TRUE(plain && withShow) << output;
    EXPECT_TRUE(*plain == *withShow) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(ShowCommand, ShowWithoutDisplay, ::testing::ValuesIn(kNoDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
