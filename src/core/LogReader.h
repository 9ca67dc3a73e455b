#pragma once
// The log reader: one file, line by line, into the line values and the block step.
//
// A log line is a 21-character time stamp (hour in characters 10 and 11), a marker
// character (22nd, "*" makes the line a marker line that is skipped), one unread
// character, and eleven comma-separated integer fields. A character is one byte; LF, CR
// and CR LF end a line; only the first 255 characters of a line count.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "LogState.h"

namespace trevolo {

inline constexpr std::size_t kMaxLogLine = 255;

// What a reading does at the end of a regular file (ReaderHost::FileEndReached).
enum class AtFileEnd {
  End,         // the file ends here, as it always did: a last line without line end counts,
               // and nothing after it is read
  ReadOn,      // more has been written: read on, a line without its end simply continues
  StartAgain,  // the file was rewritten: forget the partial line and read it from offset 0
};

// What a reading does when a read of a file that is not regular would wait for input
// (ReaderHost::InputAwaited).
enum class InputWait {
  ByReader,  // the reader waits itself, asking ProcessEventsWhileWaiting and CloseRequested
             // every 50 ms
  ReadOn,    // the host waited until the file could be read: read again
  End,       // the file ends here; a line not yet finished is no data line
};

// What the reader needs from the window. Tests implement it to watch and steer a reading;
// every call does nothing unless a host says otherwise, so a host that only wants the
// blocks (a benchmark, the replay command) writes only that.
class ReaderHost {
 public:
  virtual ~ReaderHost() = default;
  // The whole data line being handled (as kept: at most kMaxLogLine characters), before
  // its stamp; for a host that reads the line in a layout of its own.
  virtual void ShowDataLine(std::string_view /*line*/) {}
  // The time stamp of the data line being handled (its first 21 characters).
  virtual void ShowTimeStamp(std::string_view /*text*/) {}
  // The status word of that line; the window shows it as StatusText gives it.
  virtual void ShowStatus(uint16_t /*Status*/) {}
  // The line count at the end of a file, already formatted.
  virtual void ShowTotalLines(const std::string& /*text*/) {}
  // Uncheck the Force end box; its change handler clears ForceEnd when it was checked.
  virtual void UncheckForceEnd() {}
  // Let the window handle pending events between two data lines: a tick per line.
  virtual void ProcessEvents() {}
  // The tick while one line goes on for long or a read waits for input, at least every
  // 50 ms: unlike the tick per line, no line passed, so a host that thins out its ticks
  // by the lines must not thin out these. The window handles its events either way.
  virtual void ProcessEventsWhileWaiting() { ProcessEvents(); }
  // Whether the window waits to close: asked only while a line goes on for long or a read
  // waits, when the file then ends there instead of at an end that may never come.
  virtual bool CloseRequested() { return false; }
  // A block has closed: the averages and both speeds are formed and not yet reset.
  virtual void BlockClosed() {}
  // A read found the current end of the regular file `fd`, after `offset` bytes of it.
  // Asked only there, never per line, so a host that follows a growing file waits here
  // and says how to go on; the window and a plain replay end the file.
  virtual AtFileEnd FileEndReached(int /*fd*/, int64_t /*offset*/) { return AtFileEnd::End; }
  // A read of `fd`, which is no regular file (a pipe), would wait for input. A host with a
  // wait of its own waits here until `fd` can be read; the window leaves it to the reader,
  // which then waits in steps of 50 ms, with ProcessEventsWhileWaiting between them.
  virtual InputWait InputAwaited(int /*fd*/) { return InputWait::ByReader; }
  // The eleven numeral texts of a closed block, in trace order (hour first); only called
  // while ShowNumerals is set.
  virtual void ShowNumerals(const std::array<std::string, 11>& /*texts*/) {}
};

// The eleven comma-separated fields of a data line, from the first one on, into `v` (the
// drive pulse width from the status word); the stamp's fields stay as they are.
void ReadLineFields(std::string_view fields, LineValues& v);

// How the status word is shown: "%6d".
std::string StatusText(uint16_t Status);

// Reads `InFileName` to its end, or until ForceEnd is seen between two data lines. While a
// line goes on for long or a read waits for input, the host processes its events at least
// every 50 ms, and ForceEnd or a close request end the file there (a line not yet finished
// is no data line). Returns at once when a reading is already going on (Processing set).
// A failing file operation throws IoError naming the file, after the file is closed and
// Processing cleared; the lines handled before the failure keep their effect.
void ReadLogFile(const std::string& InFileName, LogState& state, ReaderHost& host);

}  // namespace trevolo
