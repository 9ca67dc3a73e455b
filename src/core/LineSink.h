#pragma once
// What a client of the log reader is told: each data line, the end of a file, and the
// ticks while the reader waits. The window, the replay and the report are each one.
#include <cstdint>

#include "LineLayout.h"

namespace trevolo {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // A data line, read as the layout says (LineLayout.h). The reader ends the file before
  // the next line when the reading's ForceEnd is set meanwhile.
  virtual void Line(const DataLine& line) = 0;
  // The file was read to its end (or to ForceEnd) and closed; `lineCount` counts its lines,
  // marker lines too. Not told when the reading failed.
  virtual void FileEnd(int32_t /*lineCount*/) {}
  // The tick while one line goes on for long or a read waits for input, at least every
  // 50 ms: no line passed, so a client that thins out its ticks by the lines must not thin
  // out these. Returns whether the file is still wanted: false (ForceEnd set, a close
  // requested) ends it there instead of at an end that may never come.
  virtual bool Waiting() { return true; }
};

}  // namespace trevolo
