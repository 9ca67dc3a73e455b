#pragma once
// The run of a command over its logs, with --follow or without: the phase around the
// follower (Follow.h), the same for every command.
//
//   made before anything is read: the logs beside the last one (a log not there now is one
//     the station made while the command caught up)
//   Read: with --follow the follower and its stop request, then each log read (ReadLogs),
//     the last one followed until a stop; the progress line taken away at the end
//   meanwhile: the progress line, the pace of the command's rewrites (--every), the
//     messages about the followed log
//
// What the command draws or writes stays the command's: it reads a log, and says in its
// idle hook what it brings up to date before a wait.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSkeleton.h"
#include "FileDescriptor.h"
#include "Follow.h"
#include "IoError.h"
#include "LogReadAhead.h"
#include "LogReader.h"
#include "ProgressLine.h"
#include "Signals.h"

namespace trevolo {

// The pace of what a followed command rewrites: at most one rewrite on each beat of --every
// seconds. The beat is kept from when a rewrite was due, not from when it ended, so the
// time a rewrite takes (the writes, the flushes to the disk, the renames) does not push
// every later one back:
//   - a rewrite that waited for its beat (Due said "not yet", then "now") counts from that
//     beat, however late the wake-up came;
//   - one due when the command found it so (the line came after the beat), from then;
//   - one the pace was not asked for (an interval closed, the catch-up), from its end.
// The beats that pass while a rewrite runs are skipped, not made up: after one that took
// longer than a whole period the next is the first beat after its end, so a slow rewrite
// is followed by no burst of quick ones. The times are the steady clock's, which a clock
// set on the machine does not move; Pace itself reads no clock, its callers hand it the
// times.
class Pace {
 public:
  using Clock = std::chrono::steady_clock;
  enum class First { AtOnce, AfterEvery };

  // `first`: whether the first rewrite may come at once, or only `everySeconds` after the
  // following began.
  Pace(double everySeconds, First first);

  // The following begins.
  void Start(Clock::time_point now);
  // Whether a rewrite is due at `now`; when it is not yet, `idle` wakes for it (the earliest
  // of what it waits for).
  bool Due(Clock::time_point now, IdleWait& idle);
  // A rewrite ended at `ended`.
  void Done(Clock::time_point ended);

 private:
  Clock::duration every_;
  First first_;
  Clock::time_point next_;              // the beat the next rewrite waits for
  bool waiting_ = false;                // Due said "not yet" since the last rewrite
  std::optional<Clock::time_point> dueAt_;  // when Due said "now" since the last rewrite
};

// What a command does in its run over the logs.
struct RunSteps {
  // Reads one log (InputPath of the name given); throws IoError when it cannot.
  std::function<void(const std::string& log)> read;
  // The data lines read so far, and the blocks closed (none: a command without blocks).
  std::function<int64_t()> lines;
  std::function<int64_t()> blocks;
  // Following: the follower is there, before the first log is read.
  std::function<void()> followingBegins;
  // The threads that read and parse the logs ahead of the command's own (LogReadAhead.h),
  // their stamps in `stamps` (none: not read): 1 reads each log on the command's thread when
  // its turn comes. Only regular files named are read ahead, and with --follow not the last.
  int jobs = 1;
  const StampFormat* stamps = nullptr;
  // The command's side of the follower: its stop, the end of its reading, its idle hook,
  // its wait, its own word before a log. The messages, and the progress line after the
  // idle hook, are the run's.
  FollowHooks hooks;
};

class FollowedRun final : public ReaderQuestions {
 public:
  using Clock = Pace::Clock;

  // Made before anything is read (see above). `command` names the command in messages;
  // `logs`, the logs named, is kept by reference and must outlive the run.
  FollowedRun(std::string_view command, const std::vector<std::string>& logs, bool follow,
              Pace pace);
  FollowedRun(const FollowedRun&) = delete;
  FollowedRun& operator=(const FollowedRun&) = delete;

  // Reads the logs; with --follow the last one is followed until a stop. `outputs`: the
  // files the command writes, never followed. The follower and its stop request stay to
  // the end of the run: a second signal while the outputs are finished only asks again for
  // the stop that is being carried out.
  void Read(const std::vector<CommandOutput>& outputs, RunSteps steps);

  // From the command's reader every few thousand lines and at each tick of a wait: the
  // progress line within a log, and, following, the follower's tick (Follow::Tick).
  void Tick();
  // The reader's questions, at the end of a file and when a read of a pipe would wait: the
  // follower's answer, or the plain one (the end, the reader's own wait).
  AtFileEnd FileEndReached(int fd, int64_t offset) override;
  InputWait InputAwaited(int fd) override;
  // Whether a signal or the command asked the reading to stop.
  bool StopRequested() const;

  // For a command that reads a named pipe from its writer on: the pipe `log` held open for
  // reading once a writer came, as long as the result lives; nothing for standard input
  // and any other file, and for the followed log, whose writer the follower waited for.
  FileDescriptor AwaitWriterOf(const std::string& log) const;

  // The logs read ahead, for the command's reader (ReadOptions::ahead): filled in Read.
  LogReadAhead& ReadAhead() { return readAhead_; }
  // Whether the logs are followed (the follower could be had).
  bool Following() const { return follower_ != nullptr; }
  // Following: the log being read.
  const std::string& CurrentLog() const { return follower_->CurrentLog(); }
  Pace& pace() { return pace_; }
  // Takes the progress line away, before a message of the command's own.
  void ClearProgress() { progress_.Clear(); }
  // 1 when a log could not be read or nothing could be followed, else 0.
  int Status() const { return status_; }

 private:
  bool BeginFollowing(const std::vector<CommandOutput>& outputs);
  FollowHooks Hooks();
  bool ReadOne(const std::string& log);
  void StartReadingAhead();

  std::string_view command_;
  const std::vector<std::string>& logs_;
  bool follow_;
  std::set<FileIdentity> logsAtStart_;
  Pace pace_;
  RunSteps steps_;
  ProgressLine progress_;
  std::unique_ptr<StopRequest> stop_;
  std::unique_ptr<Follow> follower_;
  LogReadAhead readAhead_;
  std::size_t reads_ = 0;     // logs handed to the reading so far
  std::size_t logsDone_ = 0;  // not following: logs read, for the progress line
  int64_t linesBefore_ = 0;   // following: of the logs before the one read now
  int status_ = 0;
};

}  // namespace trevolo
