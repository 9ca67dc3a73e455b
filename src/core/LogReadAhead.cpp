#include "LogReadAhead.h"

#include <algorithm>
#include <utility>

#include "LogReader.h"

namespace trevolo {

// A reading thread's sink: the lines of one file into chunks, each handed over when full.
class LogReadAhead::Collector final : public LineSink {
 public:
  Collector(LogReadAhead& ahead, File& file, LogState& state)
      : ahead_(ahead), file_(file), state_(state), stampText_(ahead.keep_.stampText) {
    staged_.reserve(kStagedLines);
    if (stampText_) {
      stagedStamps_.reserve(kStagedLines * 24);
      stagedEnds_.reserve(kStagedLines);
    }
  }

  void Line(const DataLine& line) override {
    staged_.push_back(Stage(line, state_.reader.LineCount));
    if (stampText_) {
      stagedStamps_.append(line.stamp);
      stagedEnds_.push_back(static_cast<uint32_t>(stagedStamps_.size()));
    }
    if (staged_.size() < kStagedLines) return;
    Flush();
    if (chunk_->lines.size() < kChunkLines) return;
    // The client gave the file up: the reader ends it before the next line.
    if (!ahead_.Hand(file_, std::move(chunk_))) state_.reader.ForceEnd = true;
  }
  void FileEnd(int32_t lineCount) override { Finish(lineCount, nullptr, false); }

  void Finish(int32_t lineCount, std::exception_ptr error, bool failedAtOpen) {
    if (!staged_.empty()) Flush();
    ahead_.End(file_, std::move(chunk_), lineCount, std::move(error), failedAtOpen);
  }

 private:
  // The lines are parsed into a few of this thread's own, and copied into the chunk in one
  // go: the chunk's memory was last read on the client's core, and a store that has to fetch
  // it back one line at a time holds up the parsing behind it.
  static constexpr std::size_t kStagedLines = 64;
  static_assert(kChunkLines % kStagedLines == 0);

  void Flush() {
    if (!chunk_) chunk_ = ahead_.NewChunk();
    Chunk& c = *chunk_;
    c.lines.insert(c.lines.end(), staged_.begin(), staged_.end());
    staged_.clear();
    if (!stampText_) return;
    const auto at = static_cast<uint32_t>(c.stamps.size());
    for (uint32_t end : stagedEnds_) c.stampEnds.push_back(at + end);
    c.stamps.append(stagedStamps_);
    stagedStamps_.clear();
    stagedEnds_.clear();
  }

  LogReadAhead& ahead_;
  File& file_;
  LogState& state_;
  const bool stampText_;
  ChunkPtr chunk_;
  std::vector<StagedLine> staged_;
  std::string stagedStamps_;
  std::vector<uint32_t> stagedEnds_;
};

LogReadAhead::StagedLine LogReadAhead::Stage(const DataLine& line, int32_t lineNumber) {
  const LineValues& v = line.values;
  return {.TPassCenter = v.TPassCenter,
          .TPassRim_1 = v.TPassRim_1,
          .TPassRim_2 = v.TPassRim_2,
          .AmplitudeFromRim_mm = v.AmplitudeFromRim_mm,
          .EllipseShortAxis_mm = v.EllipseShortAxis_mm,
          .PrecessionAngle_Degrees = v.PrecessionAngle_Degrees,
          .moment = line.moment.value_or(0),
          .lineNumber = lineNumber,
          .Hour = v.Hour,
          .Status = v.Status,
          .APeakCenter = v.APeakCenter,
          .APeakRim_1 = v.APeakRim_1,
          .APeakRim_2 = v.APeakRim_2,
          .DrivePulseWidth = v.DrivePulseWidth,
          .hasMoment = line.moment.has_value()};
}

void LogReadAhead::Unstage(const StagedLine& line, LineValues& v) {
  v.Hour = line.Hour;
  v.Status = line.Status;
  v.TPassCenter = line.TPassCenter;
  v.APeakCenter = line.APeakCenter;
  v.TPassRim_1 = line.TPassRim_1;
  v.APeakRim_1 = line.APeakRim_1;
  v.TPassRim_2 = line.TPassRim_2;
  v.APeakRim_2 = line.APeakRim_2;
  v.AmplitudeFromRim_mm = line.AmplitudeFromRim_mm;
  v.EllipseShortAxis_mm = line.EllipseShortAxis_mm;
  v.PrecessionAngle_Degrees = line.PrecessionAngle_Degrees;
  v.DrivePulseWidth = line.DrivePulseWidth;
}

std::size_t LogReadAhead::ThreadsFor(int jobs, std::size_t files) {
  if (jobs < 1) return 0;
  return std::min({static_cast<std::size_t>(jobs), static_cast<std::size_t>(kMostThreads), files});
}

void LogReadAhead::Start(std::vector<std::string> files, const StampFormat* format, int jobs,
                         Keep keep) {
  Stop();
  stopping_ = false;
  keep_ = keep;
  files_.clear();
  for (std::string& name : files) {
    files_.push_back(std::make_unique<File>());
    files_.back()->name = std::move(name);
  }
  next_ = delivering_ = 0;
  const std::size_t threads = ThreadsFor(jobs, files_.size());
  if (threads == 0) return;
  // One file more than there are threads: a thread that finished a file begins the next
  // while the client still takes the lines of the first.
  window_ = threads + 1;
  // Every chunk the budget lets wait at once, and the one each thread fills, made here on
  // the client's thread: chunks made by the reading threads, in their own malloc arenas and
  // between their buffers of each file, spread those arenas over ever more memory as the
  // files go by (1.1 MB at 2000 daily logs), though the chunks in use stay as many.
  const std::size_t chunks = kChunksAhead + kBudgetChunks + kHeadChunks * window_ + threads;
  for (std::size_t i = 0; i < chunks; ++i) spare_.push_back(MadeChunk());
  for (std::size_t i = 0; i < threads; ++i) {
    // Each thread its own copy of the format: a format may keep what it read last.
    std::optional<StampFormat> own;
    if (format) own = *format;
    threads_.emplace_back([this, own = std::move(own)]() mutable { Work(std::move(own)); });
  }
}

void LogReadAhead::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& file : files_) {
      if (file) file->room.notify_all();
    }
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  const std::lock_guard lock(mutex_);
  files_.clear();
  spare_.clear();
}

void LogReadAhead::Work(std::optional<StampFormat> format) {
  // The line values of one file never depend on the file before: each data line sets them
  // all, so one state serves every file this thread reads.
  LogState state;
  for (;;) {
    File* file = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] {
        return stopping_ || next_ >= files_.size() || next_ < delivering_ + window_;
      });
      if (stopping_ || next_ >= files_.size()) return;
      file = files_[next_++].get();
    }
    ReadFile(*file, state, format ? &*format : nullptr);
  }
}

void LogReadAhead::ReadFile(File& file, LogState& state, const StampFormat* format) {
  Collector collector(*this, file, state);
  state.reader.ForceEnd = false;
  // ReadLog counts from 0 once the file is open: a count still below 0 after a failure
  // says the file could not be opened, and the client's count stays as it was.
  state.reader.LineCount = -1;
  try {
    ReadLog(file.name, state, collector, {.format = format});
  } catch (...) {
    collector.Finish(state.reader.LineCount, std::current_exception(),
                     state.reader.LineCount < 0);
  }
}

LogReadAhead::ChunkPtr LogReadAhead::NewChunk() {
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      ChunkPtr chunk = std::move(spare_.back());
      spare_.pop_back();
      chunk->lines.clear();
      chunk->stamps.clear();
      chunk->stampEnds.clear();
      return chunk;
    }
  }
  return MadeChunk();
}

LogReadAhead::ChunkPtr LogReadAhead::MadeChunk() const {
  auto chunk = std::make_unique<Chunk>();
  chunk->lines.reserve(kChunkLines);
  if (keep_.stampText) {
    chunk->stamps.reserve(kChunkLines * 24);
    chunk->stampEnds.reserve(kChunkLines);
  }
  return chunk;
}

bool LogReadAhead::Hand(File& file, ChunkPtr chunk) {
  std::unique_lock lock(mutex_);
  file.waiting = true;
  file.room.wait(lock, [&] { return stopping_ || file.abandoned || MayHold(file); });
  file.waiting = false;
  if (stopping_ || file.abandoned) return false;
  if (&file != files_[delivering_].get() && file.full.size() >= kHeadChunks) {
    ++file.budgeted;
    ++held_;
  }
  file.full.push_back(std::move(chunk));
  WakeNextWaiting();
  lock.unlock();
  ready_.notify_one();
  return true;
}

void LogReadAhead::End(File& file, ChunkPtr chunk, int32_t lineCount, std::exception_ptr error,
                       bool failedAtOpen) {
  {
    const std::lock_guard lock(mutex_);
    // The last chunk goes in beside the full ones: the file is read, and its thread is
    // free for the next.
    if (chunk && !file.abandoned && !stopping_) file.full.push_back(std::move(chunk));
    file.ended = true;
    file.lineCount = lineCount;
    file.error = std::move(error);
    file.failedAtOpen = failedAtOpen;
    WakeNextWaiting();  // the budget may pass to the file after it
  }
  ready_.notify_one();
}

bool LogReadAhead::MayHold(const File& file) const {
  if (&file == files_[delivering_].get()) return file.full.size() < kChunksAhead;
  if (file.full.size() < kHeadChunks) return true;
  if (held_ >= kBudgetChunks) return false;
  // The budget goes to the nearest file still being read: the client takes its lines next,
  // while those of a later one would only wait longer.
  for (std::size_t i = delivering_ + 1; files_[i].get() != &file; ++i) {
    if (!files_[i]->ended) return false;
  }
  return true;
}

void LogReadAhead::WakeNextWaiting() {
  for (std::size_t i = delivering_; i < files_.size() && i < delivering_ + window_; ++i) {
    File& file = *files_[i];
    if (file.waiting && MayHold(file)) {
      file.room.notify_one();
      return;
    }
  }
}

void LogReadAhead::Abandon(File& file) {
  file.abandoned = true;
  held_ -= file.budgeted;
  file.budgeted = 0;
  for (ChunkPtr& chunk : file.full) spare_.push_back(std::move(chunk));
  file.full.clear();
  file.full.shrink_to_fit();
  file.room.notify_all();
  ++delivering_;
  work_.notify_all();
  // The next file is the client's now: its thread goes on whatever the others hold.
  if (delivering_ < files_.size()) WakeNextWaiting();
}

LogReadAhead::Handed LogReadAhead::HandLines(const Chunk& chunk, LogState& state,
                                             LineSink& sink) const {
  ReaderState& r = state.reader;
  const std::size_t n = chunk.lines.size();
  const std::string_view stamps(chunk.stamps);
  uint32_t stampAt = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const StagedLine& line = chunk.lines[i];
    if (i + 16 < n) __builtin_prefetch(&chunk.lines[i + 16]);
    if (r.ForceEnd) return Handed::Stopped;
    Unstage(line, state.line);
    r.LineCount = line.lineNumber;
    std::string_view stamp;
    if (keep_.stampText) {
      stamp = stamps.substr(stampAt, chunk.stampEnds[i] - stampAt);
      stampAt = chunk.stampEnds[i];
    }
    sink.Line({stamp, line.hasMoment ? std::optional<Millis>(line.moment) : std::nullopt,
               state.line});
  }
  return Handed::All;
}

bool LogReadAhead::Deliver(const std::string& name, LogState& state, LineSink& sink) {
  std::unique_lock lock(mutex_);
  if (stopping_ || delivering_ >= files_.size() || files_[delivering_]->name != name) return false;
  File& file = *files_[delivering_];
  ReaderState& r = state.reader;
  if (r.ForceEnd) {
    // Ended before its first line: ReadLog opens it and reads nothing, as it always did.
    Abandon(file);
    return false;
  }
  bool stopped = false;
  for (;;) {
    ready_.wait(lock, [&] { return !file.full.empty() || file.ended; });
    if (file.full.empty()) break;
    ChunkPtr chunk = std::move(file.full.front());
    file.full.erase(file.full.begin());
    if (file.budgeted > 0) {
      --file.budgeted;
      --held_;
    }
    WakeNextWaiting();
    lock.unlock();
    Handed handed = Handed::Stopped;
    try {
      handed = HandLines(*chunk, state, sink);
    } catch (...) {
      // The sink gave up the reading (an output that failed): its thread stops too.
      lock.lock();
      spare_.push_back(std::move(chunk));
      Abandon(file);
      throw;
    }
    lock.lock();
    spare_.push_back(std::move(chunk));
    if (handed == Handed::Stopped || r.ForceEnd) {
      // ForceEnd during a line: the file ends there, and no later line or failure counts.
      stopped = true;
      break;
    }
  }
  if (stopped) {
    Abandon(file);
    lock.unlock();
    sink.FileEnd(r.LineCount);
    return true;
  }
  const std::exception_ptr error = file.error;
  if (!error || !file.failedAtOpen) r.LineCount = file.lineCount;
  Abandon(file);  // read to its end: nothing is left for its thread
  // Nor for anyone: a record of thousands of files keeps none of them once read.
  files_[delivering_ - 1].reset();
  lock.unlock();
  if (error) std::rethrow_exception(error);
  sink.FileEnd(r.LineCount);
  return true;
}

}  // namespace trevolo
