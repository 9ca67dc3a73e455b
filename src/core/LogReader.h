#pragma once
// The log reader: one file, line by line, each data line in the layout of LineLayout.h
// to a sink (LineSink.h). What is done with the lines (the block step, the report's
// figures) is the client's.
#include <cstdint>
#include <string>

#include "LineSink.h"
#include "LogState.h"

namespace trevolo {

class LogReadAhead;

// What a reading does at the end of a regular file (ReaderQuestions::FileEndReached).
enum class AtFileEnd {
  End,         // the file ends here, as it always did: a last line without line end counts,
               // and nothing after it is read
  ReadOn,      // more has been written: read on, a line without its end simply continues
  StartAgain,  // the file was rewritten: forget the partial line and read it from offset 0
};

// What a reading does when a read of a file that is not regular would wait for input
// (ReaderQuestions::InputAwaited).
enum class InputWait {
  ByReader,  // the reader waits itself, ticking LineSink::Waiting every 50 ms
  ReadOn,    // the client waited until the file could be read: read again
  End,       // the file ends here; a line not yet finished is no data line
};

// The questions of a reading that a follower of a growing log answers otherwise; without
// them a file ends at its end and the reader waits for a pipe itself.
class ReaderQuestions {
 public:
  virtual ~ReaderQuestions() = default;
  // A read found the current end of the regular file `fd`, after `offset` bytes of it.
  // Asked only there, never per line, so a follower waits here and says how to go on.
  virtual AtFileEnd FileEndReached(int /*fd*/, int64_t /*offset*/) { return AtFileEnd::End; }
  // A read of `fd`, which is no regular file (a pipe), would wait for input. A client with a
  // wait of its own waits here until `fd` can be read; otherwise the reader waits in steps
  // of 50 ms, with LineSink::Waiting between them.
  virtual InputWait InputAwaited(int /*fd*/) { return InputWait::ByReader; }
};

struct ReadOptions {
  const StampFormat* format = nullptr;   // the stamps are read in it (LineLayout.h)
  ReaderQuestions* questions = nullptr;  // none: the answers above
  // The logs read on other threads ahead of this one (LogReadAhead.h): a log read there is
  // taken from there, with the same calls of the sink.
  LogReadAhead* ahead = nullptr;
};

// Reads `InFileName` to its end, or until state.reader.ForceEnd is seen between two data
// lines, each data line into state.line and then to `sink`. While a line goes on for long or
// a read waits for input, the sink is ticked at least every 50 ms, and ForceEnd or the tick's
// answer end the file there (a line not yet finished is no data line). The line count is
// state.reader.LineCount. A failing file operation throws IoError naming the file, after
// the file is closed; the lines handled before the failure keep their effect. The window
// reads through ReadLogFile (WindowReading.h), on top of this.
void ReadLog(const std::string& InFileName, LogState& state, LineSink& sink,
             const ReadOptions& options = {});

}  // namespace trevolo
