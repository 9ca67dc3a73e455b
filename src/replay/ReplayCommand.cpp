#include "ReplayCommand.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CommandMessages.h"
#include "CommandSkeleton.h"
#include "FollowedRun.h"
#include "ParameterFile.h"
#include "PrettyName.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayOutputs.h"

namespace trevolo {
namespace {

constexpr std::string_view kCommand = kReplayCommandName;

// One run of the command, from the first log to the outputs in place.
class ReplayRun {
 public:
  // `run`: the run over the logs, made when the command started.
  ReplayRun(const ReplayOptions& options, const ReplaySettings& settings, GraphSide& graphs,
            std::unique_ptr<GraphView> view, FollowedRun& run);
  int Run();

 private:
  // The window of --show, titled after `log`; false (said) when it cannot be opened.
  bool OpenView(const std::string& log);
  // This command's steps in the run: the reading, and the follower's side: the window, the
  // rows, the pictures.
  RunSteps Steps();
  // Following, before a wait (`waiting`) or between lines: the rows out, a due picture
  // drawn; the time the next picture is due, if one is.
  IdleWait Idle(bool waiting);
  void BlockClosed(const Replay& replay);
  // Ends a plain run with --width all that met more blocks than the widest graph holds.
  int TooManyBlocks();

  const ReplayOptions& options_;
  Replay replay_;
  ReplayOutputs outputs_;
  std::unique_ptr<GraphView> view_;
  FollowedRun& run_;
  std::string currentLog_;
  // Following: a block closed since the last picture (--every paces them).
  bool pictureDue_ = false;
  bool toldPastWidest_ = false;
};

ReplayRun::ReplayRun(const ReplayOptions& options, const ReplaySettings& settings,
                     GraphSide& graphs, std::unique_ptr<GraphView> view, FollowedRun& run)
    : options_(options),
      replay_(settings),
      outputs_(options, settings, graphs),
      view_(std::move(view)),
      run_(run) {
  replay_.onBlock = [this](const Replay& r) { BlockClosed(r); };
  replay_.onProgress = [this](const Replay&) {
    if (view_ && run_.Following()) view_->ProcessEvents();
    run_.Tick();
  };
  replay_.questions = &run_;
  replay_.stopRequested = [this] { return run_.StopRequested(); };
  replay_.readAhead = &run_.ReadAhead();
  // Following, an output that cannot be written is said, and the following goes on.
  outputs_.onChange = [this](const OutputChange& change) {
    run_.ClearProgress();
    Report(kCommand, change.file, change.failure.value_or("written again"));
  };
}

int ReplayRun::Run() {
  // A followed run is watched as it goes: its window comes up before the first log, and a
  // window that cannot be opened ends the command before any output is touched.
  if (view_ && options_.follow && !OpenView(options_.logs.front())) return 1;
  try {
    outputs_.Open();
    run_.Read(ReplayOutputs::Files(options_), Steps());
    if (replay_.PastWidestGraph() && !options_.follow) return TooManyBlocks();
    outputs_.Finish(replay_);
  } catch (const OutputFailure& failure) {
    run_.ClearProgress();
    Report(kCommand, failure.file, failure.message);
    return 1;
  }
  if (view_ && !options_.follow) {
    // Only with the outputs in place does the window come up; the outputs are whole
    // whether it can be opened or not.
    if (!OpenView(options_.logs.back())) return 1;
    view_->RunUntilClosed();
  }
  return run_.Status();
}

bool ReplayRun::OpenView(const std::string& log) {
  std::string error;
  if (view_->Open(ViewTitle(log), replay_.store(), options_.visible, error)) return true;
  Report(kCommand, error);
  return false;
}

RunSteps ReplayRun::Steps() {
  RunSteps steps;
  steps.read = [this](const std::string& log) {
    currentLog_ = log;
    replay_.ReadLog(InputPath(log));
  };
  steps.lines = [this] { return replay_.DataLines(); };
  steps.blocks = [this] { return replay_.BlocksClosed(); };
  steps.jobs = options_.jobs;
  FollowHooks& hooks = steps.hooks;
  hooks.stopRequested = [this] { return view_ && view_->Closed(); };
  hooks.endReading = [this] { replay_.EndBeforeNextLine(); };
  hooks.idle = [this](bool waiting) { return Idle(waiting); };
  if (view_) {
    hooks.wait = [this](const std::vector<int>& fds, int timeoutMs) {
      view_->WaitReadable(fds, timeoutMs);
    };
    hooks.beforeLog = [this](const std::string& log) { view_->SetTitle(ViewTitle(log)); };
  }
  return steps;
}

IdleWait ReplayRun::Idle(bool waiting) {
  if (waiting) outputs_.CaughtUp();
  IdleWait idle;
  const auto now = std::chrono::steady_clock::now();
  if (pictureDue_ && run_.pace().Due(now, idle)) {
    pictureDue_ = false;
    outputs_.PictureDue(replay_);
    run_.pace().Done(std::chrono::steady_clock::now());
  } else if (outputs_.AnyFailing() && run_.pace().Due(now, idle)) {
    outputs_.RetryFailed(replay_);
    run_.pace().Done(std::chrono::steady_clock::now());
  }
  // An output that failed is tried again at the pace of --every though the log is silent:
  // the rows that waited go out once the disk has room.
  if (outputs_.AnyFailing()) run_.pace().Due(now, idle);
  return idle;
}

void ReplayRun::BlockClosed(const Replay& replay) {
  if (replay.PastWidestGraph() && options_.follow && !toldPastWidest_) {
    toldPastWidest_ = true;
    run_.ClearProgress();
    Report(kCommand,
           fmt::format("--width all: more than {} blocks; the picture keeps the newest {}",
                       kMaxPoints, kMaxPoints));
  }
  outputs_.BlockClosed(currentLog_, replay);
  if (run_.Following()) {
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
  // Made before anything is read, the parameter file too.
  FollowedRun run(kCommand, options.logs, options.follow,
                  Pace(options.everySeconds, Pace::First::AtOnce));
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
  return ReplayRun(options, settings, graphs, std::move(view), run).Run();
}

}  // namespace

int ReplayCommandMain(int argc, char** argv, GraphSide& graphs) {
  return RunCommand<ReplayOptions>(
      ReplayCommandDescription(), argc, argv,
      [&](const ReplayOptions& options) { return ReplayLogs(options, graphs); });
}

}  // namespace trevolo
