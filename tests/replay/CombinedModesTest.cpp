// The modes of the command together: --follow with --show, --follow with --width all, and
// --show with a width of its own. Each mode has its tests; these check that the outputs of
// a combination are still those of the plain replay of the same bytes, and that the window
// shows them.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a picture of some width) with a generous limit.
#include <signal.h>

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "Replay.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandResult;
using testing::FileText;
using testing::GeneratedLog;
using testing::ImageDifference;
using testing::RowsIn;
using testing::RunningCommand;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::WaitFor;

using Words = std::vector<std::string>;

// Scales and offsets that bring every trace into the picture.
const char kParameters[] =
    " 0.0396\n0.5\n0.0104\n0.5\n0.01\n0.5\n1.996\n1\n50\n0.503\n"
    "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";

// The first `lines` lines of `log` (each with its line end).
std::string FirstLines(const std::string& log, long lines) {
  std::size_t at = 0;
  for (long i = 0; i < lines && at < log.size(); ++i) at = log.find('\n', at) + 1;
  return log.substr(0, at);
}

// The width of a PNG file from its header (IHDR, bytes 16..19), 0 if it is no PNG yet.
int PngWidth(const std::string& path) {
  const std::string bytes = FileText(path);
  if (bytes.size() < 24 || bytes.compare(0, 4, "\x89PNG") != 0) return 0;
  int width = 0;
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(bytes[i]);
  return width;
}

// Every file in the folder with its bytes and time of last change.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> FolderState(
    const std::string& folder) {
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files[e.path().filename().string()] = {FileText(e.path().string()), e.last_write_time()};
  }
  return files;
}

// The blocks a plain replay of these logs closes.
int64_t BlocksOf(const Words& paths, int32_t compression) {
  ReplaySettings settings;
  settings.Compression = compression;
  Replay replay(settings);
  for (const std::string& path : paths) replay.ReadLog(path);
  return replay.BlocksClosed();
}

// The graph widget as the screen shows it, whole, or the part the scroll area shows.
QImage Shown(const GraphWindow& window) {
  return window.graph()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
QImage Visible(const GraphWindow& window) {
  return window.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// The part of `picture` that the scroll area shows at the graph's present place.
QImage PartInView(const QImage& picture, const GraphWindow& window) {
  const QWidget& viewport = *window.viewport();
  return picture.copy(-window.graph()->x(), -window.graph()->y(), viewport.width(),
                      viewport.height());
}

// ---- what the user sees and does, in-process with the real window ----

struct WindowRecord {
  std::vector<std::string> titles;  // in the order they were given, repeats left out
  QImage lastDrawing;               // the graph when the window was closed
  bool followedEnd = false;         // followsEnd() then
  bool atRightEnd = false;          // the scroll bar at its end then
  int waitsAwayFromEnd = 0;         // waits for the writer with the view elsewhere
  bool scrolls = false;             // the graph wider than the window
  int firstGraphWidth = 0;          // the graph's width when the window opened
  int windowWidth = 0;              // the window's width when it was closed ...
  int fittedWidth = 0;              // ... and the graph's with the frame, up to the screen's
  QImage visibleAtStart, visibleAfterHome;  // the scroll area's view (run without --follow)
  QImage expectedAtStart, expectedAfterHome;
  bool startedAtRightEnd = false, homeAtLeftEnd = false;
};

WindowRecord record;
// While following: the window is closed when the command waits and this says so.
std::function<bool()> closeWhen;

// The real window, as its user handles it: while following, closed once `closeWhen` holds;
// after a plain run, looked at from the right end, moved to the left end with Home, closed.
class WatchedWindow final : public GraphView {
 public:
  explicit WatchedWindow(QtGraphSide& qt) : window_(qt) {}
  bool Open(const std::string& title, const TraceStore& store, const TraceVisibility& visible,
            std::string& error) override {
    Title(title);
    const bool open = window_.Open(title, store, visible, error);
    if (open) record.firstGraphWidth = window().graph()->width();
    return open;
  }
  void SetTitle(const std::string& title) override {
    Title(title);
    window_.SetTitle(title);
  }
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible) override {
    window_.StoreChanged(store, visible);
  }
  void ProcessEvents() override { window_.ProcessEvents(); }
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    if (closeWhen && closeWhen()) {
      CloseAndRecord();
      return false;
    }
    const QScrollBar& bar = *window().horizontalScrollBar();
    if (!window().followsEnd() || bar.value() != bar.maximum()) ++record.waitsAwayFromEnd;
    // Woken now and then, so the user's condition is looked at again even if the writer
    // went silent too early.
    return window_.WaitReadable(fds, timeoutMs < 0 ? 200 : std::min(timeoutMs, 200));
  }
  void RunUntilClosed() override {
    QTimer::singleShot(0, window_.window(), [this] {
      window().DrawIfDue();
      QApplication::processEvents();
      record.visibleAtStart = Visible(window());
      record.expectedAtStart = PartInView(Shown(window()), window());
      record.startedAtRightEnd =
          window().horizontalScrollBar()->value() == window().horizontalScrollBar()->maximum();
      QTest::keyClick(&window(), Qt::Key_Home);
      record.visibleAfterHome = Visible(window());
      record.expectedAfterHome = PartInView(Shown(window()), window());
      record.homeAtLeftEnd = window().graph()->x() == 0;
      CloseAndRecord();
    });
    window_.RunUntilClosed();
  }
  bool Closed() const override { return window_.Closed(); }

 private:
  GraphWindow& window() { return *window_.window(); }
  void Title(const std::string& title) {
    if (record.titles.empty() || record.titles.back() != title) record.titles.push_back(title);
  }
  void CloseAndRecord() {
    window().DrawIfDue();  // the frame timer's job, were the window left open a moment
    QScrollBar& bar = *window().horizontalScrollBar();
    record.lastDrawing = Shown(window());
    record.followedEnd = window().followsEnd();
    record.atRightEnd = bar.value() == bar.maximum();
    record.scrolls = bar.maximum() > 0;
    record.windowWidth = window().width();
    record.fittedWidth = std::min(window().graph()->width() + 2 * window().frameWidth(),
                                  QGuiApplication::primaryScreen()->availableGeometry().width());
    window().close();
  }

  GraphWindowView window_;
};

std::unique_ptr<GraphView> MakeWatchedWindow(QtGraphSide& qt) {
  return std::make_unique<WatchedWindow>(qt);
}

int RunInProcess(Words args) {
  return testing::RunCommandInProcess(std::move(args), MakeWatchedWindow);
}

// ---- --follow --show ----

struct FollowShowCase {
  const char* name;
  Words options;
};

const FollowShowCase kFollowShowCases[] = {
    {"DefaultWidth", {"-c", "3"}},
    // The graph grows while the window follows it.
    {"WidthAll", {"-c", "2", "--width", "all"}},
};

void PrintTo(const FollowShowCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowShowTest : public ::testing::TestWithParam<FollowShowCase> {};

// A writer appends two logs in pieces, the second a newer log in the same folder; the
// window is closed once every row is written. The outputs are those of the plain replay of
// both logs, and the window's last drawing is the PNG.
TEST_P(FollowShowTest, OutputsOfThePlainReplayAndTheWindowShowsThePng) {
  const FollowShowCase& c = GetParam();
  TempDir dir;
  const std::string parameters = dir.Write("Parameters.txt", kParameters);
  const std::string firstLog = GeneratedLog(3000, 21, 6), secondLog = GeneratedLog(1500, 22, 8);
  const std::string first = dir / "2024-05-01.log", second = dir / "2024-05-02.log";
  const std::string csv = dir / "follow.csv", png = dir / "follow.png";
  const int32_t compression = std::stoi(c.options[1]);

  // The rows to wait for, from copies of the whole logs.
  const std::string whole = dir / "whole";
  std::filesystem::create_directories(whole);
  testing::WriteBytes(whole + "/a.log", firstLog);
  testing::WriteBytes(whole + "/b.log", secondLog);
  const std::size_t firstRows = BlocksOf({whole + "/a.log"}, compression);
  const std::size_t allRows = BlocksOf({whole + "/a.log", whole + "/b.log"}, compression);
  ASSERT_GT(firstRows, 100u);
  ASSERT_GT(allRows, firstRows);

  // Pieces that end within a line; after each the writer waits for rows to come.
  Append(first, firstLog.substr(0, 50000));
  std::atomic<bool> writerDone = false, writerSawRows = true;
  std::thread writer([&] {
    auto piece = [&](const std::string& path, const std::string& bytes) {
      const std::size_t before = RowsIn(csv);
      Append(path, bytes);
      writerSawRows = WaitFor([&] { return RowsIn(csv) > before; }) && writerSawRows;
    };
    // The command has started once the first rows are there.
    writerSawRows = WaitFor([&] { return RowsIn(csv) > 0; });
    piece(first, firstLog.substr(50000, 70001));
    piece(first, firstLog.substr(120001));
    writerSawRows = WaitFor([&] { return RowsIn(csv) == firstRows; }) && writerSawRows;
    piece(second, secondLog.substr(0, 40003));
    piece(second, secondLog.substr(40003));
    writerDone = true;
  });
  std::optional<std::chrono::steady_clock::time_point> writerDoneAt;
  closeWhen = [&] {
    if (!writerDone) return false;
    if (RowsIn(csv) >= allRows) return true;
    // Rows that never come: the window is closed all the same, and the checks below fail.
    if (!writerDoneAt) writerDoneAt = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - *writerDoneAt > std::chrono::seconds(30);
  };
  record = {};
  Words follow = {"--follow", "--show", "-p", parameters, "--csv", csv, "--png", png};
  follow.insert(follow.end(), c.options.begin(), c.options.end());
  follow.push_back(first);
  const int status = RunInProcess(follow);
  writer.join();
  closeWhen = nullptr;
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(writerSawRows) << "the rows did not come while the writer wrote";

  Words plain = {"-p", parameters, "--csv", dir / "plain.csv", "--png", dir / "plain.png"};
  plain.insert(plain.end(), c.options.begin(), c.options.end());
  plain.insert(plain.end(), {first, second});
  const CommandResult plainRun = RunReplayCommand(plain, dir.path());
  ASSERT_EQ(plainRun.status, 0) << plainRun.err;
  EXPECT_EQ(RowsIn(csv), allRows);
  EXPECT_TRUE(FileText(csv) == FileText(dir / "plain.csv")) << "the rows differ";
  const std::string pngBytes = FileText(png);
  EXPECT_GT(pngBytes.size(), 1000u);
  EXPECT_TRUE(pngBytes == FileText(dir / "plain.png")) << "the pictures differ";
  EXPECT_EQ(ImageDifference(QImage(QString::fromStdString(png)), record.lastDrawing), "");

  EXPECT_EQ(record.titles, (Words{ViewTitle(first), ViewTitle(second)}));
  EXPECT_TRUE(record.scrolls) << "the window is as wide as the graph: nothing to follow";
  EXPECT_TRUE(record.followedEnd);
  EXPECT_TRUE(record.atRightEnd);
  EXPECT_EQ(record.waitsAwayFromEnd, 0);
  // Sized for the graph as it grew, up to the screen's width, not for the first one.
  EXPECT_EQ(record.windowWidth, record.fittedWidth);
  if (c.options.back() == "all") {
    EXPECT_LT(record.firstGraphWidth, record.lastDrawing.width());
  }
}

INSTANTIATE_TEST_SUITE_P(CombinedModes, FollowShowTest, ::testing::ValuesIn(kFollowShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's application has the screen's scale and font resolution, and with --follow
// the pictures are drawn in it: they are still those of the plain replay.
TEST(CombinedModes, FollowShowPngIsThePlainOnesOnAScaledScreen) {
  TempDir dir;
  dir.Write("Parameters.txt", kParameters);
  const std::string log = GeneratedLog(3000, 23, 10);
  dir.Write("day.log", log.substr(0, 60000));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("200"));
  RunningCommand command({"-c", "3", "--follow", "--show", "--every", "0.1", "--csv", "rows.csv",
                          "--png", "graph.png", "day.log"},
                         dir.path(), environment);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") > 0; })) << command.Errors();
  Append(dir / "day.log", log.substr(60000));
  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  testing::WriteBytes(dir / "plain/Parameters.txt", kParameters);
  const std::size_t rows = BlocksOf({dir / "plain/day.log"}, 3);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == rows; })) << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const CommandResult plain = RunReplayCommand(
      {"-c", "3", "--csv", "rows.csv", "--png", "graph.png", "day.log"}, dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  const std::string png = FileText(dir / "graph.png");
  EXPECT_GT(png.size(), 1000u);
  EXPECT_TRUE(png == FileText(dir / "plain/graph.png")) << "the pictures differ";
}

// With --follow the window comes first: without a display the command ends before any
// output is made or touched.
TEST(CombinedModes, FollowShowWithoutADisplayTouchesNoOutput) {
  for (bool outputsThere : {false, true}) {
    SCOPED_TRACE(outputsThere ? "earlier outputs" : "no outputs yet");
    TempDir dir;
    dir.Write("day.log", GeneratedLog(500, 24, 8));
    if (outputsThere) {
      dir.Write("rows.csv", "earlier rows\n");
      dir.Write("graph.png", "earlier picture");
      // Well in the past, so that a file written again would show it.
      for (const char* name : {"rows.csv", "graph.png"}) {
        std::filesystem::last_write_time(
            dir / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
      }
    }
    const auto before = FolderState(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const CommandResult r = RunReplayCommand(
        {"--follow", "--show", "--csv", "rows.csv", "--png", "graph.png", "day.log"}, dir.path(),
        environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trevolo2212-replay: cannot open the window: no display (DISPLAY is not set)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(FolderState(dir.path()) == before) << "the folder changed";
  }
}

// ---- --follow --width all ----

// The picture written while following widens as blocks close, and follow-then-stop gives
// the plain --width all replay of the same bytes.
TEST(CombinedModes, FollowWidthAllGrowsAndEndsAsThePlainReplay) {
  TempDir dir;
  const std::string log = GeneratedLog(4000, 31, 7);
  dir.Write("day.log", "");
  RunningCommand command({"-c", "2", "--width", "all", "--follow", "--every", "0.1", "--csv",
                          "rows.csv", "--png", "graph.png", "day.log"},
                         dir.path());
  std::vector<int> widths, expectedWidths;
  for (long lines : {700L, 1500L, 2600L, 4000L}) {
    const std::string part = FirstLines(log, lines);
    Append(dir / "day.log", part.substr(FileText(dir / "day.log").size()));
    testing::WriteBytes(dir / "prefix.txt", part);
    const int64_t blocks = BlocksOf({dir / "prefix.txt"}, 2);
    expectedWidths.push_back(static_cast<int>((blocks + 99) / 100 * 100 + 10));
    ASSERT_TRUE(WaitFor([&] { return static_cast<int64_t>(RowsIn(dir / "rows.csv")) == blocks; }))
        << RowsIn(dir / "rows.csv") << " rows of " << blocks << "; " << command.Errors();
    // Picture after picture is put in place; the one of these blocks comes within --every.
    EXPECT_TRUE(WaitFor([&] { return PngWidth(dir / "graph.png") == expectedWidths.back(); }))
        << PngWidth(dir / "graph.png");
    widths.push_back(PngWidth(dir / "graph.png"));
  }
  EXPECT_EQ(widths, expectedWidths);
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()) &&
              std::adjacent_find(widths.begin(), widths.end()) == widths.end())
      << "the picture did not widen at every piece";
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  const CommandResult plain = RunReplayCommand(
      {"-c", "2", "--width", "all", "--csv", "rows.csv", "--png", "graph.png", "day.log"},
      dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  const std::string png = FileText(dir / "graph.png");
  EXPECT_EQ(PngWidth(dir / "graph.png"), expectedWidths.back());
  EXPECT_TRUE(png == FileText(dir / "plain/graph.png")) << "the pictures differ";
}

// Past the widest graph a followed run goes on: one message, every row, and the picture of
// the newest 100,000 blocks, which is what a graph of that width from the start shows (the
// store grew one step ahead of its samples, then scrolled as a fixed one does).
TEST(CombinedModes, FollowWidthAllPastTheWidestGraphKeepsTheNewestBlocks) {
  constexpr long kDataLines = 100050;  // at compression 1 a block each
  TempDir dir;
  std::string log;
  {
    // The generator's marker lines close no block: they are left out.
    const std::string generated = GeneratedLog(kDataLines + kDataLines / 900, 41, 3);
    long lines = 0;
    for (std::size_t at = 0; at < generated.size() && lines < kDataLines; ++lines) {
      std::size_t end = generated.find('\n', at) + 1;
      while (generated[at + 21] == '*') {
        at = end;
        end = generated.find('\n', at) + 1;
      }
      log.append(generated, at, end - at);
      at = end;
    }
    ASSERT_EQ(lines, kDataLines);
  }
  const std::string belowLimit = FirstLines(log, 99990);
  dir.Write("day.log", belowLimit);
  RunningCommand command({"-c", "1", "--width", "all", "--follow", "--csv", "rows.csv", "--png",
                          "graph.png", "day.log"},
                         dir.path());
  // Some 100,000 rows and a picture every two seconds that grows with them: under load this
  // takes minutes, so the wait is bounded by the rows' progress, not by the clock.
  const auto rows = [&] { return RowsIn(dir / "rows.csv"); };
  ASSERT_TRUE(testing::WaitWhileGrowing(rows, 99990)) << rows() << "; " << command.Errors();
  EXPECT_EQ(command.Errors(), "");
  Append(dir / "day.log", log.substr(belowLimit.size()));
  ASSERT_TRUE(testing::WaitWhileGrowing(rows, kDataLines)) << rows() << "; " << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "trevolo2212-replay: --width all: more than 100000 blocks; the picture keeps the "
            "newest 100000\n");
  EXPECT_EQ(RowsIn(dir / "rows.csv"), static_cast<std::size_t>(kDataLines));
  EXPECT_EQ(PngWidth(dir / "graph.png"), kMaxPoints + 10);

  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  const CommandResult plain = RunReplayCommand(
      {"-c", "1", "--width", "100000", "--csv", "rows.csv", "--png", "graph.png", "day.log"},
      dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  EXPECT_TRUE(FileText(dir / "graph.png") == FileText(dir / "plain/graph.png"))
      << "the pictures differ";
}

// ---- --show with a width, without --follow ----

struct ShowWidthCase {
  const char* name;
  Words options;
  long lines;
  int pictureWidth;
};

const ShowWidthCase kShowWidthCases[] = {
    {"Width4000", {"-c", "1", "--width", "4000"}, 5000, 4010},
    // 2997 data lines (the generator writes three marker lines among 3000).
    {"WidthAll", {"-c", "1", "--width", "all"}, 3000, 3010},
};

void PrintTo(const ShowWidthCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowWidthTest : public ::testing::TestWithParam<ShowWidthCase> {};

// A picture wider than the window: it opens at the right end, Home shows the left end, and
// what it shows at either is that part of the PNG.
TEST_P(ShowWidthTest, TheWindowShowsThePngFromEitherEnd) {
  const ShowWidthCase& c = GetParam();
  TempDir dir;
  const std::string parameters = dir.Write("Parameters.txt", kParameters);
  const std::string log = dir.Write("day.log", GeneratedLog(c.lines, 51, 4));
  const std::string png = dir / "graph.png";
  Words words = {"--show", "-p", parameters, "--png", png};
  words.insert(words.end(), c.options.begin(), c.options.end());
  words.push_back(log);
  record = {};
  ASSERT_EQ(RunInProcess(words), 0);

  const QImage picture(QString::fromStdString(png));
  ASSERT_EQ(picture.size(), QSize(c.pictureWidth, kGraphHeight));
  EXPECT_EQ(ImageDifference(picture, record.lastDrawing), "");
  ASSERT_LT(record.visibleAtStart.width(), picture.width()) << "the window shows it all";
  EXPECT_TRUE(record.startedAtRightEnd);
  EXPECT_TRUE(record.homeAtLeftEnd);
  const int shownWidth = record.visibleAtStart.width();
  EXPECT_EQ(ImageDifference(picture.copy(picture.width() - shownWidth, 0, shownWidth, kGraphHeight),
                            record.visibleAtStart),
            "");
  EXPECT_EQ(ImageDifference(record.expectedAtStart, record.visibleAtStart), "");
  EXPECT_EQ(ImageDifference(picture.copy(0, 0, shownWidth, kGraphHeight), record.visibleAfterHome),
            "");
  EXPECT_EQ(ImageDifference(record.expectedAfterHome, record.visibleAfterHome), "");
}

INSTANTIATE_TEST_SUITE_P(CombinedModes, ShowWidthTest, ::testing::ValuesIn(kShowWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
