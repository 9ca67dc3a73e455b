#include "ReportCommand.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <malloc.h>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AlarmCommand.h"
#include "AlarmState.h"
#include "Alarms.h"
#include "CommandMessages.h"
#include "CommandSkeleton.h"
#include "EllipseFit.h"
#include "FileDescriptor.h"
#include "FollowedRun.h"
#include "PrettyName.h"
#include "ReportMetrics.h"
#include "ReportOptions.h"
#include "ReportOutputs.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"
#include "StationName.h"

namespace trevolo {
namespace {

constexpr std::string_view kCommand = kReportCommandName;

// What a recording whose lines all missed the format says.
std::string NoStampMessage(const ReportOptions& options) {
  return "no time stamp could be read with the format \"" +
         options.settings.timeFormat.value_or(kStationsStampFormat) + "\"";
}

// One run: the outputs opened, the logs read, the outputs written and put in place. With
// --follow the last log is followed (Follow.h) until a stop, the outputs are rewritten as
// intervals close, and each closed interval is told on standard output.
class ReportRun {
 public:
  // `run`: the run over the logs, made when the command started.
  ReportRun(const ReportOptions& options, std::string station, FollowedRun& run);
  int Run();

 private:
  // This command's steps in the run: the reading, and the follower's side.
  RunSteps Steps();
  // Reads one log; a named pipe from its writer on.
  void ReadLog(const std::string& log);
  // Following, before the first log: the alarms set up.
  void FollowingBegins();
  // Following: after a line that closed an interval, and before each wait (`waiting`) or
  // between lines: the outputs rewritten when due, the alarms judged; what the wait is
  // for besides the log.
  void IntervalClosed();
  IdleWait Idle(bool waiting);
  // The intervals closed since the last call: told on standard output (`quietly`: counted in
  // one line of `words` instead), judged by the alarms.
  void TakeClosedRows(const report::StationReport& report, const char* quietly = nullptr);
  void Rewrite(const report::StationReport& report);
  // What only the followed run knows, from the alarms it keeps; and the metrics rewritten
  // alone once an alarm's state is no longer the one they show.
  report::FollowedHealth Health() const;
  void AlarmsMoved();
  // The drive as the lines read show it, to its alarm.
  void LookAtDrive();
  // Following: outputs that began to fail are said, and they and those written again are
  // told to the alarms (once these are set up).
  void OutputsChanged(const std::vector<OutputChange>& changes);
  // The alarms' clock and commands: events announced, and what the wait must wake for.
  void WatchAlarms(std::chrono::steady_clock::time_point now, IdleWait& idle);
  // The report with the logs as the user named them (and the newer ones followed).
  report::StationReport Result() const;
  // At the end of the reading: the analysis hands its rows over instead of copying them.
  report::StationReport FinalResult();
  report::StationReport Labelled(report::StationReport report) const;

  using Clock = std::chrono::steady_clock;

  const ReportOptions& options_;
  const std::string station_;
  report::StationAnalysis analysis_;
  ReportOutputs outputs_;
  FollowedRun& run_;
  std::vector<std::string> logsRead_;
  // Following.
  bool caughtUp_ = false;     // the follower waited once: the lines come as written
  int64_t linesAtWrite_ = 0;  // the data lines the outputs were last written with
  std::size_t rowsTold_ = 0;  // closed intervals told on standard output
  std::optional<report::Alarms> alarms_;
  std::optional<report::AlarmCommands> commands_;
  std::optional<AlarmStateFile> state_;  // what the alarms told, kept across runs
  bool stateSaved_ = false;              // since the catch-up
  std::vector<OutputChange> failedAtStart_;  // for the alarms, once they are set up
  int64_t linesAtIdle_ = 0;  // the data lines read at the last idle: new ones are no silence
  // When the last data line came by the machine's clock (the log's last change until one
  // comes after the catch-up), and the alarm states the metrics were last written with.
  std::optional<std::chrono::system_clock::time_point> lastReceived_;
  std::vector<std::pair<report::AlarmKind, bool>> alarmsWritten_;
};

ReportRun::ReportRun(const ReportOptions& options, std::string station, FollowedRun& run)
    : options_(options),
      station_(std::move(station)),
      analysis_(options.settings),
      outputs_(options),
      run_(run) {
  analysis_.questions = &run_;
  analysis_.stopRequested = [this] { return run_.StopRequested(); };
  analysis_.onTick = [this] { run_.Tick(); };
  analysis_.onIntervalClosed = [this] { IntervalClosed(); };
  analysis_.readAhead = &run_.ReadAhead();
}

int ReportRun::Run() {
  try {
    failedAtStart_ = outputs_.Open();
    OutputsChanged(failedAtStart_);
    run_.Read(ReportOutputs::Files(options_), Steps());
    // An alarm's mail still going out is let finish, within its time.
    if (commands_) commands_->Finish();
    const report::StationReport report = FinalResult();
    // Stopped while catching up: the intervals closed so far are counted all the same.
    if (run_.Following() && !caughtUp_) {
      TakeClosedRows(report, "Ended:        {} closed intervals read, before catching up\n");
    }
    const report::FollowedHealth health = Health();
    outputs_.Finish(report, run_.Following() ? &health : nullptr);
    if (report.figures.lines > 0 && !report.figures.first) {
      Report(kCommand, NoStampMessage(options_));
      return 1;
    }
  } catch (const OutputFailure& failure) {
    run_.ClearProgress();
    Report(kCommand, failure.file, failure.message);
    return 1;
  }
  return run_.Status();
}

RunSteps ReportRun::Steps() {
  RunSteps steps;
  steps.read = [this](const std::string& log) { ReadLog(log); };
  steps.lines = [this] { return analysis_.Lines(); };
  steps.jobs = options_.jobs;
  steps.stamps = &analysis_.Format();
  steps.followingBegins = [this] { FollowingBegins(); };
  steps.hooks.endReading = [this] { analysis_.EndBeforeNextLine(); };
  steps.hooks.idle = [this](bool waiting) { return Idle(waiting); };
  return steps;
}

void ReportRun::ReadLog(const std::string& log) {
  logsRead_.push_back(log);
  const FileDescriptor heldOpen = run_.AwaitWriterOf(log);
  analysis_.ReadLog(InputPath(log));
}

void ReportRun::FollowingBegins() {
  // Always: the output alarm needs no option.
  std::optional<double> expected;
  if (options_.settings.latitude) expected = report::FoucaultRate(*options_.settings.latitude);
  // The state before the first line: the alarms read as the earlier run left them at once.
  state_.emplace(options_.stateFile, station_, options_.logs.front());
  alarms_.emplace(options_.alarms, expected, state_->Restore());
  if (options_.onAlarm)
    commands_.emplace(*options_.onAlarm, report::AlarmCommandLimits{}, report::AlarmCommands::Say{},
                      station_);
  for (const OutputChange& change : failedAtStart_) {
    if (change.failure) alarms_->OutputFailed(change.file, *change.failure);
  }
  // Written once now, without a figure of the logs: the alarm states are known (an output
  // that failed at the start), and a station dead before the start looks dead at once.
  lastReceived_ = report::LastWritten(options_.logs.back());
  const report::FollowedHealth health = Health();
  OutputsChanged(outputs_.RewriteMetrics(report::StartMetricsText(station_, health)));
  alarmsWritten_ = health.alarms;
}

void ReportRun::IntervalClosed() {
  // While the logs present at the start are caught up with, an interval closes every few
  // thousand lines: those are told, judged and written once the reading has caught up, as
  // working out the whole report for each would cost more than the reading.
  if (!caughtUp_) return;
  const report::StationReport report = Result();
  TakeClosedRows(report);
  Rewrite(report);
}

void ReportRun::TakeClosedRows(const report::StationReport& report, const char* quietly) {
  // The rows before the one being filled are closed; in the order the station wrote them.
  const std::size_t closed = report::ClosedRows(report).size();
  const bool shareKnown = report::ShareKnown(report.figures.ellipse);
  // A year of logs caught up with would otherwise be 8760 lines of history.
  if (quietly) {
    const std::size_t count = closed - std::min(rowsTold_, closed);
    for (; rowsTold_ < closed; ++rowsTold_) {
      if (alarms_) alarms_->IntervalClosed(report.rows[rowsTold_], shareKnown);
    }
    run_.ClearProgress();
    outputs_.Tell(fmt::format(fmt::runtime(quietly), count));
    return;
  }
  if (rowsTold_ >= closed) return;
  std::ostringstream lines;
  for (; rowsTold_ < closed; ++rowsTold_) {
    const report::IntervalRow& row = report.rows[rowsTold_];
    report::WriteIntervalLine(lines, row, report.zone);
    if (alarms_) alarms_->IntervalClosed(row, shareKnown);
  }
  run_.ClearProgress();
  outputs_.Tell(lines.str());
}

IdleWait ReportRun::Idle(bool waiting) {
  const Clock::time_point now = Clock::now();
  if (alarms_ && analysis_.Lines() != linesAtIdle_) {
    alarms_->DataLine(now);
    LookAtDrive();
    if (caughtUp_) lastReceived_ = std::chrono::system_clock::now();
  }
  linesAtIdle_ = analysis_.Lines();
  IdleWait idle;
  if (waiting && !caughtUp_) {
    // What was there when the command started is read: the outputs show it at once.
    caughtUp_ = true;
    const report::StationReport report = Result();
    TakeClosedRows(report, "Caught up:    {} closed intervals read\n");
    if (alarms_) alarms_->CaughtUp(now, report::SinceLastWritten(run_.CurrentLog()));
    lastReceived_ = report::LastWritten(run_.CurrentLog());
    Rewrite(report);
  } else if (caughtUp_ && (analysis_.Lines() != linesAtWrite_ || outputs_.AnyFailing()) &&
             run_.pace().Due(now, idle)) {
    // While catching up the outputs keep their last whole version.
    Rewrite(Result());
  }
  // An output that failed is tried again at the pace of --every though the log is silent:
  // space freed on the disk ends the output alarm without waiting for the station.
  if (outputs_.AnyFailing()) run_.pace().Due(now, idle);
  WatchAlarms(now, idle);
  return idle;
}

void ReportRun::WatchAlarms(Clock::time_point now, IdleWait& idle) {
  if (!alarms_) return;
  alarms_->Tick(now);
  AlarmsMoved();
  if (commands_) commands_->Service(now);
  const std::vector<report::AlarmEvent> events = alarms_->TakeEvents();
  for (const report::AlarmEvent& event : events) {
    run_.ClearProgress();
    report::AnnounceAlarm(event, analysis_.Zone(), run_.CurrentLog(),
                          commands_ ? &*commands_ : nullptr, now);
  }
  // Kept as soon as told: a kill -9 from here on repeats nothing and loses no end.
  if (!events.empty() || (caughtUp_ && !stateSaved_)) {
    state_->Save(*alarms_);
    stateSaved_ = caughtUp_;
  }
  idle.WakeBy(alarms_->Deadline());
  if (commands_) {
    idle.WakeBy(commands_->Deadline());
    const std::vector<int> fds = commands_->Descriptors();
    idle.fds.insert(idle.fds.end(), fds.begin(), fds.end());
  }
}

void ReportRun::LookAtDrive() {
  if (const std::optional<report::Millis> last = analysis_.LastStamp()) {
    alarms_->DriveLooked(analysis_.DriveOffSince(), *last);
  }
}

report::FollowedHealth ReportRun::Health() const {
  report::FollowedHealth health;
  if (alarms_) {
    for (const report::AlarmKind kind : report::kAlarmKindList) {
      if (alarms_->Watches(kind)) health.alarms.emplace_back(kind, alarms_->IsOn(kind));
    }
  }
  if (lastReceived_) {
    health.lastLineReceived =
        std::chrono::duration<double>(lastReceived_->time_since_epoch()).count();
  }
  health.catchingUp = !caughtUp_;
  return health;
}

void ReportRun::AlarmsMoved() {
  // Before the catch-up the metrics keep what they were written with at the start; a
  // silent station's alarm must reach them though no line comes to rewrite them.
  if (!caughtUp_) return;
  const report::FollowedHealth health = Health();
  if (health.alarms == alarmsWritten_) return;
  // Tried once for each state: an output that fails is tried again at the next rewrite.
  alarmsWritten_ = health.alarms;
  OutputsChanged(outputs_.RewriteMetrics(report::MetricsText(Result(), &health)));
}

void ReportRun::Rewrite(const report::StationReport& report) {
  const report::FollowedHealth health = Health();
  const std::vector<OutputChange> changes = outputs_.Rewrite(report, health);
  alarmsWritten_ = health.alarms;
  OutputsChanged(changes);
  linesAtWrite_ = analysis_.Lines();
  run_.pace().Done(Clock::now());
}

void ReportRun::OutputsChanged(const std::vector<OutputChange>& changes) {
  for (const OutputChange& change : changes) {
    if (change.failure) {
      run_.ClearProgress();
      Report(kCommand, change.file, *change.failure);
      if (alarms_) alarms_->OutputFailed(change.file, *change.failure);
    } else if (alarms_) {
      alarms_->OutputWritten(change.file);
    }
  }
}

report::StationReport ReportRun::Result() const { return Labelled(analysis_.Result()); }

report::StationReport ReportRun::FinalResult() { return Labelled(analysis_.Finish()); }

report::StationReport ReportRun::Labelled(report::StationReport report) const {
  report.station = station_;
  // In place: the engine's list holds a name for each log read, as logsRead_ does.
  report.logs.resize(logsRead_.size());
  for (std::size_t i = 0; i < logsRead_.size(); ++i) report.logs[i] = PrettyInputName(logsRead_[i]);
  return report;
}

// The name given, or the folder's, said so that an operator who never gave one learns what
// the outputs are labelled with (the option checks refused a folder's name that breaks the
// rule).
std::string StationOf(const ReportOptions& options) {
  if (options.station) return *options.station;
  FolderStation taken = FolderStationOf(options.logs);
  Report(kCommand, "station \"" + taken.name + "\", named after " +
                       (taken.folder.empty() ? std::string("standard input")
                                             : "the folder " + MessageName(taken.folder)) +
                       " (--station names it)");
  return std::move(taken.name);
}

int RunReport(const ReportOptions& options) {
  std::string station = StationOf(options);
  FollowedRun run(kCommand, options.logs, options.follow,
                  Pace(options.everySeconds, Pace::First::AfterEvery));
  return ReportRun(options, std::move(station), run).Run();
}

}  // namespace

int ReportCommandMain(int argc, char** argv) {
  // The interval rows grow by chunks of some 200 KB for as long as the record is. malloc maps
  // such a block of its own, until the first of its size is given back: from then on it puts
  // them in the heap among what each log leaves behind, and over thousands of logs the heap
  // grows by the holes between (0.3 to 0.7 MB at 2000 daily logs). Fixing the threshold keeps them
  // mapped.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return RunCommand<ReportOptions>(ReportCommandDescription(), argc, argv, RunReport);
}

}  // namespace trevolo
