#pragma once
// The window's reading, on top of the reader's sink: what only the window needs. Per data
// line the time stamp and status are shown, pending events handled (ForceEnd may be set
// there) and the block step run, a closed block going to the graph and, while
// ShowNumerals is set, to the numerals; before a file the Force end box is unchecked, after
// it the line count shown; a reading already going on (Processing) is not entered again.
//
// The window's client is a WindowHost: it writes only the calls it wants to see, the rest
// do nothing. They are resolved at compile time, so the window's many wishes stay a policy
// of its own and cost the other clients of the reader nothing.
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "BlockAverage.h"
#include "Formats.h"
#include "LogReader.h"

namespace trevolo {

// How the status word is shown: "%6d".
inline std::string StatusText(uint16_t Status) {
  return FormatInt(Status, 6);
}

// The calls of a window's reading, each doing nothing unless the host says otherwise.
class WindowHost {
 public:
  // The time stamp of the data line being handled (its first 21 characters).
  void ShowTimeStamp(std::string_view /*text*/) {}
  // The status word of that line; the window shows it as StatusText gives it.
  void ShowStatus(uint16_t /*Status*/) {}
  // The line count at the end of a file, already formatted.
  void ShowTotalLines(const std::string& /*text*/) {}
  // Uncheck the Force end box; its change handler clears ForceEnd when it was checked.
  void UncheckForceEnd() {}
  // Let the window handle pending events between two data lines: a tick per line.
  void ProcessEvents() {}
  // The tick while one line goes on for long or a read waits for input (LineSink::Waiting).
  // A host that does not write it handles its events as per line (ProcessEvents).
  void ProcessEventsWhileWaiting() {}
  // Whether the window waits to close: asked only after that tick while ForceEnd is not
  // set, and then the file ends there.
  bool CloseRequested() { return false; }
  // The reader's questions (ReaderQuestions); the window ends a file at its end and leaves
  // the wait for a pipe to the reader. Tests of a growing file answer otherwise.
  AtFileEnd FileEndReached(int /*fd*/, int64_t /*offset*/) { return AtFileEnd::End; }
  InputWait InputAwaited(int /*fd*/) { return InputWait::ByReader; }
  // A block has closed: the averages and both speeds are formed and not yet reset.
  void BlockClosed() {}
  // The eleven numeral texts of a closed block, in trace order (hour first); only called
  // while ShowNumerals is set.
  void ShowNumerals(const std::array<std::string, 11>& /*texts*/) {}

 protected:
  WindowHost() = default;
  ~WindowHost() = default;
};

template <class Host>
concept WindowClient = std::derived_from<Host, WindowHost>;

// The window's block step: a closed block to the graph and the numerals.
template <WindowClient Host>
void BlockStep(LogState& state, Host& host) {
  BlockStep(state, [&] {
    host.BlockClosed();
    if (state.block.ShowNumerals) host.ShowNumerals(NumeralTexts(state));
  });
}

// The sink and questions of one window reading.
template <WindowClient Host>
class WindowReading final : public LineSink, public ReaderQuestions {
 public:
  WindowReading(LogState& state, Host& host) : state_(state), host_(host) {}
  void Line(const DataLine& line) override {
    host_.ShowTimeStamp(line.stamp);
    host_.ShowStatus(line.values.Status);
    host_.ProcessEvents();
    BlockStep(state_, host_);
  }
  void FileEnd(int32_t lineCount) override { host_.ShowTotalLines(FormatInt(lineCount, 10)); }
  bool Waiting() override {
    if constexpr (std::is_same_v<decltype(&Host::ProcessEventsWhileWaiting),
                                 decltype(&WindowHost::ProcessEventsWhileWaiting)>) {
      host_.ProcessEvents();
    } else {
      host_.ProcessEventsWhileWaiting();
    }
    return !state_.reader.ForceEnd && !host_.CloseRequested();
  }
  AtFileEnd FileEndReached(int fd, int64_t offset) override {
    return host_.FileEndReached(fd, offset);
  }
  InputWait InputAwaited(int fd) override { return host_.InputAwaited(fd); }

 private:
  LogState& state_;
  Host& host_;
};

// Clears Processing when the reading ends, however it ends, so that a run can go on.
struct ProcessingFlag {
  explicit ProcessingFlag(ReaderState& r) : r_(r) { r_.Processing = true; }
  ~ProcessingFlag() { r_.Processing = false; }
  ProcessingFlag(const ProcessingFlag&) = delete;
  ProcessingFlag& operator=(const ProcessingFlag&) = delete;

 private:
  ReaderState& r_;
};

// Reads `InFileName` as ReadLog does, with the window's policy above. Returns at once when
// a reading is already going on (Processing set). A failing file operation throws IoError
// naming the file, after the file is closed and Processing cleared.
template <WindowClient Host>
void ReadLogFile(const std::string& InFileName, LogState& state, Host& host) {
  if (state.reader.Processing) return;
  const ProcessingFlag processing(state.reader);
  host.UncheckForceEnd();
  WindowReading<Host> reading(state, host);
  ReadLog(InFileName, state, reading, {.questions = &reading});
}

}  // namespace trevolo
