#pragma once
// The window of --show: the graph and nothing else, scrolled sideways when it is wider than
// the screen. How the data flows:
//
//   Replay --StoreChanged--> due --frame timer (FrameTimer.h, asked only when idle)--> OnFrame
//     --paced--> GraphPicture (LinGraph_Init + LinGraph_Refresh) --> GraphImage --> screen
//
// So the window shows exactly the pixels of the command's PNG, and a replay that closes
// thousands of blocks between two frames costs one drawing per frame. A drawing may take
// far longer than a frame (some 0.7 s for a graph of 100,000 points), so drawings are also
// paced by their cost: the next one starts no sooner than kPaceFactor times the last one's
// measured time after the last one started. Drawing then takes at most a fifth of the time
// and the replay behind the window keeps the rest.
#include <QImage>
#include <QScrollArea>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DestroyedElsewhere.h"
#include "FrameTimer.h"
#include "GraphView.h"
#include "TraceStore.h"

namespace trevolo {

// The picture as a widget of its own size.
class GraphImage : public QWidget {
 public:
  explicit GraphImage(QWidget* parent = nullptr);
  void SetPicture(QImage picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// The top-level window: a scroll area around the graph, which keeps the newest blocks in
// sight until the user scrolls away from them.
class GraphWindow : public QScrollArea {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;
  // A drawing and the wait after it last at least this many times the drawing itself.
  static constexpr int kPaceFactor = 5;
  // The shortest time between two drawings: a frame.
  static constexpr std::chrono::milliseconds kFrame = FrameTimer::kFrame;

  GraphWindow();

  // Draws the graph of `store` at the next frame; `store` has to live until then.
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible);
  // The frame timer's job: draws a due graph if the pace allows it, or else starts the
  // timer again for the time left.
  void OnFrame();
  // Draws a due graph now, whatever the pace.
  void DrawIfDue();
  // Sized for the graph (at most the screen's width), shown and given the keyboard. While
  // it shows the whole graph, it keeps growing with it.
  void ShowFitted();

  GraphImage* graph() const { return graph_; }
  bool closed() const { return closed_; }
  // Whether the view sticks to the right end as the graph grows.
  bool followsEnd() const { return followsEnd_; }
  // Pictures drawn so far; the tests count them.
  int drawings() const { return drawings_; }
  // Whether a drawing is due and the frame timer runs for it.
  bool frameTimerRuns() const { return frames_.Asked(); }
  // The clock that paces the drawings, and a cost added to each drawing as measured with it:
  // the tests make drawings look slow with them.
  void SetPaceClock(std::function<Clock::time_point()> now, Clock::duration addedCost);

 signals:
  void closedByUser();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The graph's width with the frame, at most the screen's.
  int FittedWidth() const;
  GraphImage* graph_;
  FrameTimer frames_{[this] { OnFrame(); }};
  const TraceStore* store_ = nullptr;
  TraceVisibility visible_{};
  bool due_ = false;
  std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
  Clock::duration addedCost_{};
  Clock::time_point nextDrawing_ = now_();  // the first drawing waits for nothing
  bool followsEnd_ = true;
  bool closed_ = false;
  int drawings_ = 0;
};

class QtGraphSide;

// GraphView (GraphView.h) on a GraphWindow, in the application that `qt` has for it.
class GraphWindowView final : public GraphView {
 public:
  explicit GraphWindowView(QtGraphSide& qt);
  ~GraphWindowView() override;

  bool Open(const std::string& title, const TraceStore& store, const TraceVisibility& visible,
            std::string& error) override;
  void SetTitle(const std::string& title) override;
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible) override;
  void ProcessEvents() override;
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override;
  void RunUntilClosed() override;
  bool Closed() const override;

  GraphWindow* window() const { return window_.get(); }

 private:
  QtGraphSide& qt_;  // outlives the window, and with it the application
  std::unique_ptr<GraphWindow> window_;
  // Closes the window when another client destroys it (xdotool windowclose).
  std::unique_ptr<DestroyedElsewhere> destroyedElsewhere_;
};

}  // namespace trevolo
