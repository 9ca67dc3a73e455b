#pragma once
// "2/5 logs, 1200000 lines, 9100000 lines/s" on one terminal line of standard error,
// redrawn in place, while a command reads its logs; and, while it follows one, "following
// LOG: 1200 lines, 12 blocks, waiting". Nothing is shown unless it is enabled (standard
// error is a terminal).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace trevolo {

class ProgressLine {
 public:
  ProgressLine(bool enabled, std::size_t logs) : enabled_(enabled), logs_(logs) {}

  // After a log: the logs done, and the data lines read so far.
  void Show(std::size_t logsDone, int64_t lines);
  // Within a log: at most five times a second.
  void Tick(std::size_t logsDone, int64_t lines);
  // While following: the followed log, data lines and blocks so far (none shown when
  // negative: a command without blocks), and "waiting" while the writer is silent. A wait
  // shows at once what it waits after; reading, at most five times a second.
  void Following(const std::string& log, int64_t lines, int64_t blocks, bool waiting);
  // Takes the line away, before an error message and at the end.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  static void WriteToTerminal(const std::string& text);

  bool enabled_;
  std::size_t logs_;
  bool shown_ = false;
  bool shownWaiting_ = false;
  int64_t shownLines_ = -1;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace trevolo
