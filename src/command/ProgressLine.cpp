/*
 * Draws a status line over itself: each text starts with a carriage return and ends by erasing the
 * rest of the line, so a shorter text leaves nothing of a longer one. Show and Following note the
 * time in last_, which holds back the next Tick, and shown_ tells Clear whether there is a line to
 * take away.
 */
#include "ProgressLine.h"

#include <fmt/format.h>
#include <unistd.h>

#include "PrettyName.h"

namespace trevolo {
namespace {

constexpr std::chrono::milliseconds kRedrawEvery{200};

}  // namespace

void ProgressLine::Show(std::size_t logsDone, int64_t lines) {
  if (!enabled_) return;
  last_ = Clock::now();
  const double seconds = std::chrono::duration<double>(last_ - start_).count();
  // The average since construction, or 0 while no time has passed to divide by.
  const double rate = seconds > 0 ? static_cast<double>(lines) / seconds : 0;
  WriteToTerminal(
      fmt::format("\r{}/{} logs, {} lines, {:.0f} lines/s\x1b[K", logsDone, logs_, lines, rate));
  shown_ = true;
}

void ProgressLine::Tick(std::size_t logsDone, int64_t lines) {
  if (enabled_ && Clock::now() - last_ >= kRedrawEvery) Show(logsDone, lines);
}

void ProgressLine::Following(const std::string& log, int64_t lines, int64_t blocks, bool waiting) {
  if (!enabled_) return;
  // A wait goes by state, not time: 1200 lines waiting, reported twice, are drawn once.
  if (waiting ? shownWaiting_ && lines == shownLines_ : Clock::now() - last_ < kRedrawEvery) {
    return;
  }
  last_ = Clock::now();
  shownWaiting_ = waiting;
  shownLines_ = lines;
  WriteToTerminal(fmt::format("\rfollowing {}: {} lines{}{}\x1b[K", MessageName(log), lines,
                              blocks < 0 ? "" : fmt::format(", {} blocks", blocks),
                              waiting ? ", waiting" : ""));
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  WriteToTerminal("\r\x1b[K");
  shown_ = false;
}

void ProgressLine::WriteToTerminal(const std::string& text) {
  // A progress line that does not get through is no reason to stop the replay.
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

}  // namespace trevolo
