#include "ReportCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AlarmCommand.h"
#include "Alarms.h"
#include "CommandMessages.h"
#include "CommandSkeleton.h"
#include "FileDescriptor.h"
#include "Follow.h"
#include "PrettyName.h"
#include "ProgressLine.h"
#include "ReportOptions.h"
#include "ReportOutputs.h"
#include "ReportWriters.h"
#include "Signals.h"
#include "StationAnalysis.h"

namespace trevolo {
namespace {

constexpr std::string_view kCommand = kReportCommandName;

// A named pipe is read as standard input is: from its writer on to that writer's end. The
// window's reader opens a pipe without waiting and takes one without a writer for one that
// ended, so that a window never hangs on a pipe nobody writes to; here the pipe is held
// open for reading until its writer comes, and while the log is read.
FileDescriptor AwaitWriterOfPipe(const std::string& log) {
  struct stat info {};
  if (::stat(log.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return FileDescriptor();
  return NamingFile(log, [&] { return FileDescriptor::Open(log, O_RDONLY); });
}

// What a recording whose lines all missed the format says.
std::string NoStampMessage(const ReportOptions& options) {
  return "no time stamp could be read with the format \"" +
         options.settings.timeFormat.value_or(report::kStationsStampFormat) + "\"";
}

// One run: the outputs opened, the logs read, the outputs written and put in place. With
// --follow the last log is followed (Follow.h) until a stop, the outputs are rewritten as
// intervals close, and each closed interval is told on standard output.
class ReportRun {
 public:
  ReportRun(const ReportOptions& options, std::set<FileIdentity> logsAtStart)
      : options_(options),
        logsAtStart_(std::move(logsAtStart)),
        analysis_(options.settings),
        outputs_(options),
        progress_(::isatty(STDERR_FILENO) == 1, options.logs.size()) {}
  int Run();

 private:
  // Reads one log; a log that cannot be read is reported and skipped.
  bool ReadLog(const std::string& log);
  // The follower and its stop request; false (said) when there is nothing to follow with.
  bool StartFollowing();
  FollowHooks Hooks();
  // Following: after a line that closed an interval, and before each wait (`waiting`) or
  // between lines: the outputs rewritten when due, the alarms judged; what the wait is
  // for besides the log.
  void IntervalClosed();
  IdleWait Idle(bool waiting);
  // The intervals closed since the last call: told on standard output, judged by the alarms.
  void TakeClosedRows(const report::StationReport& report);
  void Rewrite(const report::StationReport& report);
  // The alarms' clock and commands: events announced, and what the wait must wake for.
  void WatchAlarms(std::chrono::steady_clock::time_point now, IdleWait& idle);
  // The report with the logs as the user named them (and the newer ones followed).
  report::StationReport Result() const;

  using Clock = std::chrono::steady_clock;

  const ReportOptions& options_;
  std::set<FileIdentity> logsAtStart_;
  report::StationAnalysis analysis_;
  ReportOutputs outputs_;
  ProgressLine progress_;
  std::size_t logsDone_ = 0;
  std::vector<std::string> logsRead_;
  // Following. Kept to the end: a second signal while the outputs are finished only asks
  // again for the stop that is being carried out.
  std::unique_ptr<StopRequest> stop_;
  std::unique_ptr<Follow> follower_;
  bool caughtUp_ = false;     // the follower waited once: the lines come as written
  int64_t linesAtWrite_ = 0;  // the data lines the outputs were last written with
  int64_t linesBefore_ = 0;   // of the logs before the one read now, for the progress line
  Clock::time_point lastWrite_;
  std::size_t rowsTold_ = 0;  // closed intervals told on standard output
  std::optional<report::Alarms> alarms_;
  std::optional<report::AlarmCommands> commands_;
  int64_t linesAtIdle_ = 0;  // the data lines read at the last idle: new ones are no silence
  int status_ = 0;
};

int ReportRun::Run() {
  try {
    outputs_.Open();
    if (!options_.follow || StartFollowing()) {
      ReadLogs(options_.logs, follower_.get(),
               [this](const std::string& log) { return ReadLog(log); });
    }
    progress_.Clear();
    // An alarm's mail still going out is let finish, within its time.
    if (commands_) commands_->Finish();
    const report::StationReport report = Result();
    // Stopped while catching up: the intervals closed so far are told all the same.
    if (follower_ && !caughtUp_) TakeClosedRows(report);
    outputs_.Finish(report);
    if (report.figures.lines > 0 && !report.figures.first) {
      Report(kCommand, NoStampMessage(options_));
      status_ = 1;
    }
  } catch (const OutputFailure& failure) {
    progress_.Clear();
    Report(kCommand, failure.file, failure.message);
    return 1;
  }
  return status_;
}

bool ReportRun::ReadLog(const std::string& log) {
  logsRead_.push_back(log);
  bool read = true;
  try {
    // Standard input was opened by whoever started the command: no writer to wait for.
    const FileDescriptor heldOpen = log == "-" ? FileDescriptor() : AwaitWriterOfPipe(log);
    analysis_.ReadLog(InputPath(log));
  } catch (const IoError& e) {
    progress_.Clear();
    // The window says "Access denied" of a folder; the report's user named it as a log
    // and is told what it is.
    Report(kCommand, PrettyInputName(log), e.code() == EISDIR ? "Is a folder" : MessageOf(e));
    status_ = 1;
    read = false;
  }
  if (!follower_) progress_.Show(++logsDone_, analysis_.Lines());
  return read;
}

bool ReportRun::StartFollowing() {
  try {
    follower_ = trevolo::StartFollowing(options_.logs, ReportOutputs::Files(options_),
                                        std::move(logsAtStart_), stop_, Hooks());
  } catch (const IoError& e) {
    // No pipe to be had (too many open files): nothing can be followed.
    Report(kCommand, options_.logs.back(), MessageOf(e));
    status_ = 1;
    return false;
  }
  analysis_.onFileEnd = [this](int fd, int64_t offset) { return follower_->AtEnd(fd, offset); };
  analysis_.onInputAwaited = [this](int fd) { return follower_->AwaitInput(fd); };
  analysis_.stopRequested = [this] { return follower_->StopRequested(); };
  analysis_.onTick = [this] { follower_->Tick(); };
  analysis_.onIntervalClosed = [this] { IntervalClosed(); };
  lastWrite_ = Clock::now();
  if (options_.alarms.Any()) {
    std::optional<double> expected;
    if (options_.settings.latitude) expected = report::FoucaultRate(*options_.settings.latitude);
    alarms_.emplace(options_.alarms, expected);
    if (options_.alarms.onAlarm) commands_.emplace(*options_.alarms.onAlarm);
  }
  return true;
}

FollowHooks ReportRun::Hooks() {
  FollowHooks hooks;
  hooks.endReading = [this] { analysis_.EndBeforeNextLine(); };
  hooks.idle = [this](bool waiting) { return Idle(waiting); };
  hooks.message = [this](const std::string& log, const std::string& message) {
    progress_.Clear();
    Report(kCommand, log, message);
  };
  hooks.beforeLog = [this](const std::string&) { linesBefore_ = analysis_.Lines(); };
  return hooks;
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

void ReportRun::TakeClosedRows(const report::StationReport& report) {
  // The rows before the one being filled are closed; in the order the station wrote them.
  const std::size_t closed = report.rows.empty() ? 0 : report.rows.size() - 1;
  if (rowsTold_ >= closed) return;
  std::ostringstream lines;
  for (; rowsTold_ < closed; ++rowsTold_) {
    const report::IntervalRow& row = report.rows[rowsTold_];
    report::WriteIntervalLine(lines, row);
    if (alarms_) alarms_->IntervalClosed(row);
  }
  progress_.Clear();
  outputs_.Tell(lines.str());
}

IdleWait ReportRun::Idle(bool waiting) {
  const Clock::time_point now = Clock::now();
  if (alarms_ && analysis_.Lines() != linesAtIdle_) alarms_->DataLine(now);
  linesAtIdle_ = analysis_.Lines();
  IdleWait idle;
  if (waiting && !caughtUp_) {
    // What was there when the command started is read: the outputs show it at once.
    caughtUp_ = true;
    const report::StationReport report = Result();
    TakeClosedRows(report);
    if (alarms_) alarms_->CaughtUp(now, report::SinceLastWritten(follower_->CurrentLog()));
    Rewrite(report);
  } else if (analysis_.Lines() != linesAtWrite_) {
    const Clock::time_point due =
        lastWrite_ + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(options_.everySeconds));
    if (now >= due) {
      Rewrite(Result());
    } else if (waiting) {
      idle.deadline = due;
    }
  }
  WatchAlarms(now, idle);
  progress_.Following(follower_->CurrentLog(), analysis_.Lines() - linesBefore_, -1, waiting);
  return idle;
}

void ReportRun::WatchAlarms(Clock::time_point now, IdleWait& idle) {
  if (!alarms_) return;
  alarms_->Tick(now);
  if (commands_) commands_->Service(now);
  for (const report::AlarmEvent& event : alarms_->TakeEvents()) {
    progress_.Clear();
    report::AnnounceAlarm(event, follower_->CurrentLog(), commands_ ? &*commands_ : nullptr, now);
  }
  const auto earliest = [&](std::optional<Clock::time_point> t) {
    if (t && (!idle.deadline || *t < *idle.deadline)) idle.deadline = t;
  };
  earliest(alarms_->Deadline());
  if (commands_) {
    earliest(commands_->Deadline());
    const std::vector<int> fds = commands_->Descriptors();
    idle.fds.insert(idle.fds.end(), fds.begin(), fds.end());
  }
}

void ReportRun::Rewrite(const report::StationReport& report) {
  outputs_.Rewrite(report);
  linesAtWrite_ = analysis_.Lines();
  lastWrite_ = Clock::now();
}

report::StationReport ReportRun::Result() const {
  report::StationReport report = analysis_.Result();
  report.logs.clear();
  for (const std::string& log : logsRead_) report.logs.push_back(PrettyInputName(log));
  return report;
}

int RunReport(const ReportOptions& options) {
  // Before anything is read: a log not there now is one the station made while we followed.
  std::set<FileIdentity> logsAtStart;
  if (options.follow && options.logs.back() != "-") logsAtStart = LogsIn(options.logs.back());
  ReportRun run(options, std::move(logsAtStart));
  return run.Run();
}

}  // namespace

int ReportCommandMain(int argc, char** argv) {
  return RunCommand<ReportOptions>(ReportCommandDescription(), argc, argv, RunReport);
}

}  // namespace trevolo
