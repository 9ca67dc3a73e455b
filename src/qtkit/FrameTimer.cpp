#include "FrameTimer.h"

#include <algorithm>
#include <cmath>

namespace trevolo {

FrameTimer::FrameTimer(std::function<void()> frame) : frame_(std::move(frame)) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    asked_ = false;
    frame_();
  });
}

void FrameTimer::Start(std::chrono::duration<double, std::milli> wait) {
  asked_ = true;
  // Milliseconds rounded up; a coarse timer may still fire a little early, so a job with a
  // pace of its own looks at its clock again.
  const double frame = static_cast<double>(kFrame.count());
  timer_.start(static_cast<int>(std::ceil(std::clamp(wait.count(), frame, 3600e3))));
}

void FrameTimer::Cancel() {
  timer_.stop();
  asked_ = false;
}

}  // namespace trevolo
