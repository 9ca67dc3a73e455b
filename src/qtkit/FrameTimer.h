#pragma once
// The frame of a window that shows a stream far faster than a screen: a replay can close
// hundreds of thousands of blocks a second. Every change asks for a frame, and the asks
// that come before it fires make one call of the window's job, a frame (16 ms, about sixty
// pictures a second) after the first ask, or later when the window's own pace asks for
// that. The window TFrmMain shows its boxes and graph with it, the replay's graph window
// its picture.
#include <QTimer>
#include <chrono>
#include <functional>

namespace trevolo {

class FrameTimer {
 public:
  // The shortest time from an ask to its frame.
  static constexpr std::chrono::milliseconds kFrame{16};

  // `frame` runs when the frame comes; the ask is done by then, so it may ask again.
  explicit FrameTimer(std::function<void()> frame);

  // Asks for a frame in a frame's time, or in `wait` when that is longer (up to an hour).
  // While one is asked for already, nothing changes: asked for at every line, so cheap.
  void Ask(std::chrono::duration<double, std::milli> wait = kFrame) {
    if (!asked_) Start(wait);
  }
  // The frame's work was done otherwise (a painting, the end of a file): no frame comes.
  void Cancel();
  // Whether a frame is asked for and the timer runs for it.
  bool Asked() const { return asked_; }

 private:
  void Start(std::chrono::duration<double, std::milli> wait);

  QTimer timer_;
  std::function<void()> frame_;
  bool asked_ = false;  // the timer runs; kept at hand, since every line asks
};

}  // namespace trevolo
