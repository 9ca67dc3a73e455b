#pragma once
// Common ground of the tests of the modes together: the outputs to compare with the plain
// replay, and the real window in-process, handled as its user handles it.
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
#include "GraphWindowShown.h"
#include "Replay.h"
#include "ReplayTestSupport.h"

namespace trevolo::testing {

using Words = std::vector<std::string>;

// Scales and offsets that bring every trace into the picture.
const char kParameters[] =
    " 0.0396\n0.5\n0.0104\n0.5\n0.01\n0.5\n1.996\n1\n50\n0.503\n"
    "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";

// The first `lines` lines of `log` (each with its line end).
inline std::string FirstLines(const std::string& log, long lines) {
  std::size_t at = 0;
  for (long i = 0; i < lines && at < log.size(); ++i) at = log.find('\n', at) + 1;
  return log.substr(0, at);
}

// The width of a PNG file from its header (IHDR, bytes 16..19), 0 if it is no PNG yet.
inline int PngWidth(const std::string& path) {
  const std::string bytes = FileText(path);
  if (bytes.size() < 24 || bytes.compare(0, 4, "\x89PNG") != 0) return 0;
  int width = 0;
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(bytes[i]);
  return width;
}

// Every file in the folder with its bytes and time of last change.
inline std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> FolderState(
    const std::string& folder) {
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files[e.path().filename().string()] = {FileText(e.path().string()), e.last_write_time()};
  }
  return files;
}

// The blocks a plain replay of these logs closes.
inline int64_t BlocksOf(const Words& paths, int32_t compression) {
  ReplaySettings settings;
  settings.Compression = compression;
  Replay replay(settings);
  for (const std::string& path : paths) replay.ReadLog(path);
  return replay.BlocksClosed();
}

// The part of the graph widget the scroll area shows (Shown: the whole of it).
inline QImage Visible(const GraphWindow& window) {
  return window.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// The part of `picture` that the scroll area shows at the graph's present place.
inline QImage PartInView(const QImage& picture, const GraphWindow& window) {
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

inline WindowRecord record;
// While following: the window is closed when the command waits and this says so.
inline std::function<bool()> closeWhen;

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

inline std::unique_ptr<GraphView> MakeWatchedWindow(QtGraphSide& qt) {
  return std::make_unique<WatchedWindow>(qt);
}

inline int RunInProcess(Words args) {
  return testing::RunCommandInProcess(std::move(args), MakeWatchedWindow);
}

}  // namespace trevolo::testing
