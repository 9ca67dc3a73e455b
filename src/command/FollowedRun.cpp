#include "FollowedRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "CommandMessages.h"
#include "PrettyName.h"

namespace trevolo {

Pace::Pace(double everySeconds, First first)
    : every_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(everySeconds))),
      first_(first) {}

void Pace::Start(Clock::time_point now) {
  next_ = first_ == First::AtOnce ? now : now + every_;
  waiting_ = false;
  dueAt_.reset();
}

bool Pace::Due(Clock::time_point now, IdleWait& idle) {
  if (now < next_) {
    waiting_ = true;
    idle.WakeBy(next_);
    return false;
  }
  if (!dueAt_) dueAt_ = waiting_ ? next_ : now;
  return true;
}

void Pace::Done(Clock::time_point ended) {
  const Clock::time_point from = dueAt_.value_or(ended);
  // The first beat after the end: beats passed meanwhile are not made up.
  const auto beats = ended > from ? (ended - from) / every_ + 1 : 1;
  next_ = from + beats * every_;
  waiting_ = false;
  dueAt_.reset();
}

FollowedRun::FollowedRun(std::string_view command, const std::vector<std::string>& logs,
                         bool follow, Pace pace)
    : command_(command), logs_(logs), follow_(follow), pace_(pace), progress_(false, logs.size()) {
  // Before anything is read (a parameter file may be a pipe that keeps the command): a log
  // not there now is one the station made while the command followed. Standard input has
  // no folder.
  if (follow && logs.back() != "-") logsAtStart_ = LogsIn(logs.back());
}

void FollowedRun::Read(const std::vector<CommandOutput>& outputs, RunSteps steps) {
  steps_ = std::move(steps);
  progress_ = ProgressLine(::isatty(STDERR_FILENO) == 1, logs_.size());
  if (!follow_ || BeginFollowing(outputs)) {
    StartReadingAhead();
    ReadLogs(logs_, follower_.get(), [this](const std::string& log) { return ReadOne(log); });
  }
  readAhead_.Stop();
  progress_.Clear();
}

void FollowedRun::StartReadingAhead() {
  if (steps_.jobs < 2) return;
  // Only what has an end now: standard input, a pipe and the followed log are read as they
  // come, on this thread. A name that is no file yet is read in its turn too, and says so.
  std::vector<std::string> files;
  const std::size_t named = follow_ ? logs_.size() - 1 : logs_.size();
  for (std::size_t i = 0; i < named; ++i) {
    struct stat info {};
    if (logs_[i] != "-" && ::stat(logs_[i].c_str(), &info) == 0 && S_ISREG(info.st_mode))
      files.push_back(InputPath(logs_[i]));
  }
  // The commands' sinks take a line's moment, never its stamp's text: the text is not kept.
  readAhead_.Start(std::move(files), steps_.stamps, steps_.jobs, {.stampText = false});
}

bool FollowedRun::BeginFollowing(const std::vector<CommandOutput>& outputs) {
  FollowSettings settings;
  settings.logsAtStart = std::move(logsAtStart_);
  for (const CommandOutput& output : outputs) {
    if (output.name != "-") settings.ownOutputs.push_back(output.name);
  }
  try {
    stop_ = std::make_unique<StopRequest>();
    follower_ = std::make_unique<Follow>(settings, *stop_, Hooks());
    // Before the first log is read: a log made while the command catches up is a newer
    // log. Standard input has no folder.
    if (logs_.back() != "-") follower_->WatchFolder(logs_.back());
  } catch (const IoError& e) {
    // No pipe to be had (too many open files): nothing can be followed.
    follower_.reset();
    Report(command_, logs_.back(), MessageOf(e));
    status_ = 1;
    return false;
  }
  pace_.Start(Clock::now());
  if (steps_.followingBegins) steps_.followingBegins();
  return true;
}

FollowHooks FollowedRun::Hooks() {
  FollowHooks hooks = std::move(steps_.hooks);
  hooks.idle = [this, idle = std::move(hooks.idle)](bool waiting) {
    IdleWait wait = idle ? idle(waiting) : IdleWait{};
    progress_.Following(follower_->CurrentLog(), steps_.lines() - linesBefore_,
                        steps_.blocks ? steps_.blocks() : -1, waiting);
    return wait;
  };
  hooks.message = [this](const std::string& log, const std::string& message) {
    progress_.Clear();
    Report(command_, log, message);
  };
  hooks.beforeLog = [this, before = std::move(hooks.beforeLog)](const std::string& log) {
    linesBefore_ = steps_.lines();
    if (before) before(log);
  };
  return hooks;
}

bool FollowedRun::ReadOne(const std::string& log) {
  ++reads_;
  bool read = true;
  try {
    steps_.read(log);
  } catch (const IoError& e) {
    progress_.Clear();
    Report(command_, PrettyInputName(log), MessageOf(e));
    status_ = 1;
    read = false;
  }
  if (!follower_) progress_.Show(++logsDone_, steps_.lines());
  return read;
}

void FollowedRun::Tick() {
  if (follower_) {
    follower_->Tick();
  } else {
    progress_.Tick(logsDone_, steps_.lines());
  }
}

AtFileEnd FollowedRun::FileEndReached(int fd, int64_t offset) {
  return follower_ ? follower_->FileEndReached(fd, offset) : AtFileEnd::End;
}

InputWait FollowedRun::InputAwaited(int fd) {
  return follower_ ? follower_->InputAwaited(fd) : InputWait::ByReader;
}

bool FollowedRun::StopRequested() const {
  return follower_ && follower_->StopRequested();
}

FileDescriptor FollowedRun::AwaitWriterOf(const std::string& log) const {
  // Standard input was opened by whoever started the command: no writer to wait for. The
  // last log named and the ones followed after it are the follower's (ReadLogs): it waits
  // for a pipe's writer itself, and holds the pipe open while it is read.
  if (log == "-" || (follower_ && reads_ >= logs_.size()) || !IsNamedPipe(log)) return {};
  // The window's reader opens a pipe without waiting and takes one without a writer for one
  // that ended, so that a window never hangs on a pipe nobody writes to; here the pipe is
  // held open for reading until its writer comes, and while the log is read.
  return NamingFile(log, [&] { return FileDescriptor::Open(log, O_RDONLY); });
}

}  // namespace trevolo
