#pragma once
// Reading ahead: logs that are separate regular files are read, split into lines and parsed
// on threads of their own, while the client handles the lines of an earlier log on its own
// thread, one at a time and in order. Whatever the client works out from the lines (a
// pause at a file's border, a clock set back, the angle unwrapped across files, an interval
// over midnight) is worked out as from one reading, since the lines reach it as ReadLog
// hands them over:
//
//   the same calls of its sink, in the same order, on the client's thread: Line with the
//   same values, stamp and line count (marker lines counted), then FileEnd with the file's
//   line count; ForceEnd set during a line ends the file there
//   a file that cannot be read throws its IoError when its turn comes, after the lines
//   before the failure, as ReadLog does; the lines of the files before it came first
//
// Memory stays bounded whatever the logs' length and the number of threads: a thread hands
// the lines over in chunks of kChunkLines, each line's values kept as StagedLine (the stamp's
// text beside them only when the client asks for it at Start), and waits while the chunks
// not yet taken are as many as the budget below allows, the same for any number of threads.
// No more threads are started than kMostThreads: the budget lets the file the client reads,
// the nearest after it and the head of one more be parsed at once, so a thread more would
// only wait, holding its buffers.
//
// The sink's Waiting ticks of a file read ahead are not given: the client's thread waits
// for no input, and a reading thread never calls the client. After the last data line the
// line values are that line's: the hour of a marker line in another stamp form after it,
// which a reading in turn leaves in LogState::line, is not carried over (no command reads
// the values between a file's last line and the next file's first).
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LineSink.h"
#include "LogState.h"
#include "StampFormat.h"

namespace trevolo {

// What LogReadAhead::Start is asked to keep of each line besides its values, moment and
// number.
struct ReadAheadKeep {
  bool stampText = false;  // DataLine::stamp; else the client is given an empty one
};

class LogReadAhead {
 public:
  static constexpr std::size_t kChunkLines = 1024;
  // Chunks waiting for the client: of the file it reads at most kChunksAhead, so that file
  // always goes on; of the nearest file after it as many as the budget of kBudgetChunks
  // allows (32 768 lines, some 2.3 MB: about half of a daily log); of each later one
  // kHeadChunks. A smaller budget is slower: the client catches up with the nearest file's
  // thread sooner after it begins that file, and waits for its parse.
  static constexpr std::size_t kChunksAhead = 4;
  static constexpr std::size_t kBudgetChunks = 32;
  static constexpr std::size_t kHeadChunks = 1;
  // Threads started at most, whatever `jobs` asks for (see above); each reads one file at a
  // time, and one file more than there are threads is read before the client has taken it.
  static constexpr int kMostThreads = 3;

  using Keep = ReadAheadKeep;

  LogReadAhead() = default;
  ~LogReadAhead() { Stop(); }
  LogReadAhead(const LogReadAhead&) = delete;
  LogReadAhead& operator=(const LogReadAhead&) = delete;

  // Starts `jobs` threads (kMostThreads at most) that read `files` (the names as ReadLog
  // will be given them), in this order, their stamps in `format` (none: not read, as ReadLog
  // without one).
  void Start(std::vector<std::string> files, const StampFormat* format, int jobs,
             Keep keep = {});
  // The threads that Start starts for `jobs` and `files` files.
  static std::size_t ThreadsFor(int jobs, std::size_t files);
  // ReadLog's side: when `name` is the next file read ahead, hands its lines to `sink` as
  // ReadLog would, and returns true; false for a file that was not read ahead (the caller
  // reads it itself), and once stopped.
  bool Deliver(const std::string& name, LogState& state, LineSink& sink);
  // Ends the threads and forgets what they read; every file from here on is ReadLog's.
  void Stop();

 private:
  // A line's values as they wait for the client, without LineValues' padding: of some 140
  // bytes a line that were written on one core and read on another, 72 are left.
  struct StagedLine {
    double TPassCenter;
    double TPassRim_1;
    double TPassRim_2;
    double AmplitudeFromRim_mm;
    double EllipseShortAxis_mm;
    double PrecessionAngle_Degrees;
    Millis moment;
    int32_t lineNumber;
    uint16_t Hour;
    uint16_t Status;
    uint8_t APeakCenter;
    uint8_t APeakRim_1;
    uint8_t APeakRim_2;
    uint8_t DrivePulseWidth;
    bool hasMoment;
  };
  static StagedLine Stage(const DataLine& line, int32_t lineNumber);
  static void Unstage(const StagedLine& line, LineValues& values);
  struct Chunk {
    std::vector<StagedLine> lines;
    std::string stamps;              // with Keep::stampText: the texts, one after the other
    std::vector<uint32_t> stampEnds;  // ... and where each ends
  };
  using ChunkPtr = std::unique_ptr<Chunk>;
  struct File {
    std::string name;
    // Read, for the client. A vector holds nothing until a chunk comes, where a deque takes
    // some 600 bytes at once, of each of the thousands of files of a long record.
    std::vector<ChunkPtr> full;
    std::condition_variable room;   // its reading thread waits here for room (MayHold)
    bool waiting = false;           // ... and does now
    std::size_t budgeted = 0;       // chunks in `full` handed over within the budget
    bool ended = false;             // the last chunk is in `full`
    bool abandoned = false;         // the client wants no more of it
    int32_t lineCount = 0;          // at the end
    std::exception_ptr error;       // what ended the reading instead
    bool failedAtOpen = false;      // ... before a line was read
  };
  class Collector;

  void Work(std::optional<StampFormat> format);
  void ReadFile(File& file, LogState& state, const StampFormat* format);
  // A reading thread's side of a file: a full chunk handed over (waiting for room), and the
  // end. False: the client wants no more.
  bool Hand(File& file, ChunkPtr chunk);
  void End(File& file, ChunkPtr chunk, int32_t lineCount, std::exception_ptr error,
           bool failedAtOpen);
  ChunkPtr NewChunk();  // a spare one, else made
  ChunkPtr MadeChunk() const;
  // The client's side.
  enum class Handed { All, Stopped };
  Handed HandLines(const Chunk& chunk, LogState& state, LineSink& sink) const;
  void Abandon(File& file);  // with mutex_ held
  // With mutex_ held: whether `file` may hand over one more chunk, and the reading thread
  // that may now, the nearest file first.
  bool MayHold(const File& file) const;
  void WakeNextWaiting();

  std::mutex mutex_;
  std::condition_variable ready_;  // the client waits for a chunk or an end
  std::condition_variable work_;   // a thread waits for a file to read
  std::vector<std::unique_ptr<File>> files_;
  std::vector<ChunkPtr> spare_;    // chunks handed back, for the threads to fill again
  std::vector<std::thread> threads_;
  std::size_t next_ = 0;        // the next file a thread takes
  std::size_t delivering_ = 0;  // the next file the client takes
  std::size_t window_ = 0;      // files read ahead of the client at most
  std::size_t held_ = 0;        // chunks of the budget in use
  Keep keep_;
  bool stopping_ = false;
};

}  // namespace trevolo
