/*
 * Runs a log reading for the window by giving ReadLog a sink that sends each data line to the
 * display, the events and the block step in turn, all on the caller's one LogState.
 */
#include "WindowReading.h"

#include "BlockAverage.h"

namespace trevolo {
namespace {

// The sink of one window reading.
class WindowReading final : public LineSink {
 public:
  WindowReading(LogState& state, WindowDisplay& display, WindowEvents& events)
      : state_(state), display_(display), events_(events) {}
  void Line(const DataLine& line) override {
    display_.ShowLine(line.stamp, line.values.Status);
    events_.ProcessEvents();
    BlockStep(state_, display_);
  }
  void FileEnd(int32_t lineCount) override { display_.ShowTotalLines(FormatInt(lineCount, 10)); }
  bool Waiting() override {
    events_.ProcessEventsWhileWaiting();
    // Tested after the events, since their handlers may have just set ForceEnd; once it is set,
    // CloseRequested is not asked.
    return !state_.reader.ForceEnd && !events_.CloseRequested();
  }

 private:
  LogState& state_;
  WindowDisplay& display_;
  WindowEvents& events_;
};

// Clears Processing when the reading ends, however it ends, so that a run can go on.
class ProcessingFlag {
 public:
  explicit ProcessingFlag(ReaderState& r) : r_(r) { r_.Processing = true; }
  ~ProcessingFlag() { r_.Processing = false; }
  // A copy's destructor would clear Processing while the reading still runs.
  ProcessingFlag(const ProcessingFlag&) = delete;
  ProcessingFlag& operator=(const ProcessingFlag&) = delete;

 private:
  ReaderState& r_;
};

}  // namespace

void BlockStep(LogState& state, WindowDisplay& display) {
  BlockStep(state, [&] {
    display.BlockClosed();
    if (state.block.ShowNumerals) display.ShowNumerals(NumeralTexts(state));
  });
}

void ReadLogFile(const std::string& InFileName, LogState& state, WindowDisplay& display,
                 WindowEvents& events, ReaderQuestions* questions) {
  if (state.reader.Processing) return;
  // Made only after the check above, so a nested call returns without a flag whose destructor
  // would end the outer reading's hold.
  const ProcessingFlag processing(state.reader);
  events.UncheckForceEnd();
  WindowReading reading(state, display, events);
  ReadLog(InFileName, state, reading, {.questions = questions});
}

}  // namespace trevolo
