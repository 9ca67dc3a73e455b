#pragma once
// A headless replay: the logs go through the same reader, block step and trace store as in
// the window, with this object as the reader's sink instead of the window's reading.
//
//   log file --ReadLog--> line values --BlockStep--> block averages
//                                                 |
//                                                 v  (a block closes: BlockClosed)
//                   settings (Compression, scales) --> TraceStore --> onBlock (CSV row)
//
// The graph is drawn once, after the last log (qt/GraphPicture.h): every drawing of the window
// paints the whole graph from the store, so the last one depends on nothing but the store.
//
// The store is as wide as the settings say; a growing one (--width all) starts at 100
// points and widens by 100 at its left end whenever a block would push a sample out, so
// the whole replay stays in the picture, up to kMaxPoints blocks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "LogReader.h"
#include "ParameterFile.h"
#include "TraceStore.h"

namespace trevolo {

// What a run of the window takes when Process is clicked, and the width it draws at.
struct ReplaySettings {
  int32_t Compression = 100;
  ScaleArray Scale{};
  OffsetArray Offset{};
  int32_t points = 1800;  // the graph's width (TraceStore::ValidWidth)
  bool growing = false;   // the width follows the closed blocks instead (--width all)
};

// The scales and offsets in effect during a run: the window shows what it read in its
// boxes ("%5.2f", "%6d") and takes the boxes back at Process, so a scale of 0.126 from the
// file works as 0.13. This is that round trip.
void TakeParametersAsTheBoxesShowThem(ScaleArray& Scale, OffsetArray& Offset);

// The display parameters of a replay. Without `fileName`, "Parameters.txt" in the current
// folder when there is one, else the values the window's boxes start with (scales 1,
// offsets 0). A named file must exist and be readable, but may be of any kind other than a
// folder (a pipe, /dev/stdin). Throws IoError with the window's messages.
void LoadReplayParameters(const std::optional<std::string>& fileName, ScaleArray& Scale,
                          OffsetArray& Offset);

class Replay : private LineSink {
 public:
  // The state of a freshly started program, with the settings of a Process click.
  explicit Replay(const ReplaySettings& settings);

  // Reads one log into the running state, as a tick of the window's run does. A log that
  // cannot be read throws IoError; the lines handled before the failure keep their effect
  // and the next log can be read.
  void ReadLog(const std::string& InFileName);

  const LogState& log() const { return log_; }
  const TraceStore& store() const { return store_; }
  // The number within its log of the line that closed the last block (marker lines count).
  int32_t LineNumber() const { return log_.reader.LineCount; }
  // Data lines handled since the replay started, exactly: the lines that went through the
  // block step (marker lines, and lines of a file given up before their end, do not count).
  int64_t DataLines() const { return dataLines_; }
  // Blocks closed since the replay started.
  int64_t BlocksClosed() const { return blocks_; }
  // A growing store that was asked to hold more than kMaxPoints blocks: it stopped growing
  // at that width and scrolls on, so the oldest blocks are no longer in it.
  bool PastWidestGraph() const { return growing_ && blocks_ > kMaxPoints; }

  // Called once per closed block, after its samples went into the store and before the
  // sums start again: log().block holds the averages and store() the new samples.
  std::function<void(const Replay&)> onBlock;
  // Called every few thousand data lines, for a progress display, and at every tick while
  // a line goes on for long or a read waits (where no line passes to count).
  std::function<void(const Replay&)> onProgress;
  // Asked at the end of a regular log how to go on, and when a read of a pipe would wait
  // (a follower); none: the log ends at its end, and the reader waits for a pipe itself,
  // asking stopRequested every 50 ms.
  ReaderQuestions* questions = nullptr;
  // Asked while a line goes on for long or the reader waits for a pipe: true ends the log
  // there.
  std::function<bool()> stopRequested;
  // The logs read ahead on other threads (LogReadAhead.h); none: each read when its turn
  // comes.
  LogReadAhead* readAhead = nullptr;

  // Ends the log being read before its next data line (the reader's ForceEnd).
  void EndBeforeNextLine() { log_.reader.ForceEnd = true; }

 private:
  // ---- LineSink: every data line, counted, then its block step ----
  void Line(const DataLine& line) override;
  bool Waiting() override {
    if (onProgress) onProgress(*this);
    return !log_.reader.ForceEnd && !(stopRequested && stopRequested());
  }
  void BlockClosed();

  LogState log_;
  TraceStore store_;
  bool growing_ = false;
  int64_t dataLines_ = 0;
  int64_t blocks_ = 0;
};

// The smallest compression with which `lines` data lines close at most kMaxPoints blocks.
int64_t CompressionThatFits(int64_t lines);

}  // namespace trevolo
