#include "ReplayCommand.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommandMessages.h"
#include "CommandSkeleton.h"
#include "Follow.h"
#include "ParameterFile.h"
#include "PrettyName.h"
#include "ProgressLine.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayOutputs.h"
#include "Signals.h"

namespace trevolo {
namespace {

constexpr std::string_view kCommand = kReplayCommandName;

// One run of the command, from the first log to the outputs in place.
class ReplayRun {
 public:
  // `logsAtStart`: the logs beside the last one when the command started (LogsIn); any
  // other is one the station made while the command caught up.
  ReplayRun(const ReplayOptions& options, const ReplaySettings& settings, GraphSide& graphs,
            std::unique_ptr<GraphView> view, std::set<FileIdentity> logsAtStart);
  int Run();

 private:
  // The window of --show, titled after `log`; false (said) when it cannot be opened.
  bool OpenView(const std::string& log);
  // The follower and its stop request; false (said) when there is nothing to follow with.
  bool StartFollowing();
  // The follower's side of this command: the window, the rows, the pictures, the progress.
  FollowHooks Hooks();
  // Following, before a wait (`waiting`) or between lines: the rows out, a due picture
  // drawn, the progress line told; the time the next picture is due, if one is.
  IdleWait Idle(bool waiting);
  // Reads one log; a log that cannot be read is reported and skipped, as in the window.
  bool ReadLog(const std::string& log);
  void BlockClosed(const Replay& replay);
  // Ends a plain run with --width all that met more blocks than the widest graph holds.
  int TooManyBlocks();

  const ReplayOptions& options_;
  std::set<FileIdentity> logsAtStart_;
  Replay replay_;
  ReplayOutputs outputs_;
  std::unique_ptr<GraphView> view_;
  ProgressLine progress_;
  // Kept to the end: a second SIGINT or SIGTERM while the outputs are finished only asks
  // again for the stop that is being carried out, so they are made whole.
  std::unique_ptr<StopRequest> stop_;
  std::unique_ptr<Follow> follower_;
  std::string currentLog_;
  // Following: the data lines of the logs before the one read now, for the progress line,
  // and the pictures' pace (--every): a block closed since the last one, and when that was.
  int64_t linesBefore_ = 0;
  bool pictureDue_ = false;
  std::chrono::steady_clock::time_point lastPicture_;
  std::size_t logsDone_ = 0;
  bool toldPastWidest_ = false;
  int status_ = 0;
};

ReplayRun::ReplayRun(const ReplayOptions& options, const ReplaySettings& settings,
                     GraphSide& graphs, std::unique_ptr<GraphView> view,
                     std::set<FileIdentity> logsAtStart)
    : options_(options),
      logsAtStart_(std::move(logsAtStart)),
      replay_(settings),
      outputs_(options, settings, graphs),
      view_(std::move(view)),
      progress_(::isatty(STDERR_FILENO) == 1, options.logs.size()) {
  replay_.onBlock = [this](const Replay& r) { BlockClosed(r); };
  replay_.onProgress = [this](const Replay& r) {
    if (follower_) {
      if (view_) view_->ProcessEvents();
      follower_->Tick();
    } else {
      progress_.Tick(logsDone_, r.DataLines());
    }
  };
  replay_.onFileEnd = [this](int fd, int64_t offset) {
    return follower_ ? follower_->AtEnd(fd, offset) : AtFileEnd::End;
  };
  replay_.onInputAwaited = [this](int fd) {
    return follower_ ? follower_->AwaitInput(fd) : InputWait::ByReader;
  };
  replay_.stopRequested = [this] { return follower_ && follower_->StopRequested(); };
}

int ReplayRun::Run() {
  // A followed run is watched as it goes: its window comes up before the first log, and a
  // window that cannot be opened ends the command before any output is touched.
  if (view_ && options_.follow && !OpenView(options_.logs.front())) return 1;
  try {
    outputs_.Open();
    if (!options_.follow || StartFollowing()) {
      ReadLogs(options_.logs, follower_.get(),
               [this](const std::string& log) { return ReadLog(log); });
    }
    progress_.Clear();
    if (replay_.PastWidestGraph() && !options_.follow) return TooManyBlocks();
    outputs_.Finish(replay_);
  } catch (const OutputFailure& failure) {
    progress_.Clear();
    Report(kCommand, failure.file, failure.message);
    return 1;
  }
  if (view_ && !options_.follow) {
    // Only with the outputs in place does the window come up; the outputs are whole
    // whether it can be opened or not.
    if (!OpenView(options_.logs.back())) return 1;
    view_->RunUntilClosed();
  }
  return status_;
}

bool ReplayRun::OpenView(const std::string& log) {
  std::string error;
  if (view_->Open(ViewTitle(log), replay_.store(), options_.visible, error)) return true;
  Report(kCommand, error);
  return false;
}

bool ReplayRun::StartFollowing() {
  try {
    follower_ = trevolo::StartFollowing(options_.logs, ReplayOutputs::Files(options_),
                                        std::move(logsAtStart_), stop_, Hooks());
  } catch (const IoError& e) {
    // No pipe to be had (too many open files): nothing can be followed.
    Report(kCommand, options_.logs.back(), MessageOf(e));
    status_ = 1;
    return false;
  }
  // The first picture is due with the first block.
  lastPicture_ = std::chrono::steady_clock::now() - std::chrono::hours(24);
  return true;
}

FollowHooks ReplayRun::Hooks() {
  FollowHooks hooks;
  hooks.stopRequested = [this] { return view_ && view_->Closed(); };
  hooks.endReading = [this] { replay_.EndBeforeNextLine(); };
  hooks.idle = [this](bool waiting) { return Idle(waiting); };
  if (view_) {
    hooks.wait = [this](const std::vector<int>& fds, int timeoutMs) {
      view_->WaitReadable(fds, timeoutMs);
    };
  }
  hooks.message = [this](const std::string& log, const std::string& message) {
    progress_.Clear();
    Report(kCommand, log, message);
  };
  hooks.beforeLog = [this](const std::string& log) {
    linesBefore_ = replay_.DataLines();
    if (view_) view_->SetTitle(ViewTitle(log));
  };
  return hooks;
}

IdleWait ReplayRun::Idle(bool waiting) {
  if (waiting) outputs_.CaughtUp();
  IdleWait idle;
  if (pictureDue_) {
    const auto now = std::chrono::steady_clock::now();
    const auto due = lastPicture_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(options_.everySeconds));
    if (now >= due) {
      pictureDue_ = false;
      lastPicture_ = now;
      outputs_.PictureDue(replay_);
    } else {
      idle.deadline = due;
    }
  }
  progress_.Following(follower_->CurrentLog(), replay_.DataLines() - linesBefore_,
                      replay_.BlocksClosed(), waiting);
  return idle;
}

bool ReplayRun::ReadLog(const std::string& log) {
  currentLog_ = log;
  bool read = true;
  try {
    replay_.ReadLog(InputPath(log));
  } catch (const IoError& e) {
    progress_.Clear();
    Report(kCommand, PrettyInputName(log), MessageOf(e));
    status_ = 1;
    read = false;
  }
  if (!options_.follow) progress_.Show(++logsDone_, replay_.DataLines());
  return read;
}

void ReplayRun::BlockClosed(const Replay& replay) {
  if (replay.PastWidestGraph() && options_.follow && !toldPastWidest_) {
    toldPastWidest_ = true;
    progress_.Clear();
    Report(kCommand,
           fmt::format("--width all: more than {} blocks; the picture keeps the newest {}",
                       kMaxPoints, kMaxPoints));
  }
  outputs_.BlockClosed(currentLog_, replay);
  if (follower_) {
    pictureDue_ = true;
    if (view_) view_->StoreChanged(replay.store(), options_.visible);
  }
}

int ReplayRun::TooManyBlocks() {
  // Before any output: the fresh files go with their OutputFile, and nothing was written
  // in place.
  Report(kCommand,
         fmt::format("--width all: the logs close {} blocks, more than the {} points "
                     "of the widest graph; -c {} is the smallest compression that "
                     "fits them",
                     replay_.BlocksClosed(), kMaxPoints, CompressionThatFits(replay_.DataLines())));
  return 1;
}

// The replay's own steps, once the skeleton has parsed and checked the command line.
int ReplayLogs(const ReplayOptions& options, GraphSide& graphs) {
  // Before anything is read (the parameter file may be a pipe that keeps us): a log not
  // there now is one the station made while we followed. Standard input has no folder.
  std::set<FileIdentity> logsAtStart;
  if (options.follow && options.logs.back() != "-") logsAtStart = LogsIn(options.logs.back());
  std::unique_ptr<GraphView> view = options.show ? graphs.MakeView() : nullptr;
  if (options.show && !view) {
    Report(kCommand, "--show is not available in this build");
    return 2;
  }
  ReplaySettings settings;
  try {
    settings = SettingsFromOptions(options);
  } catch (const IoError& e) {
    Report(kCommand, options.parameterFile.value_or(kParameterFileName), MessageOf(e));
    return 1;
  }
  ReplayRun run(options, settings, graphs, std::move(view), std::move(logsAtStart));
  return run.Run();
}

}  // namespace

int ReplayCommandMain(int argc, char** argv, GraphSide& graphs) {
  return RunCommand<ReplayOptions>(
      ReplayCommandDescription(), argc, argv,
      [&](const ReplayOptions& options) { return ReplayLogs(options, graphs); });
}

}  // namespace trevolo
