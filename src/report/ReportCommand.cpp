#include "ReportCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "CommandMessages.h"
#include "CommandSkeleton.h"
#include "FileDescriptor.h"
#include "PrettyName.h"
#include "ProgressLine.h"
#include "ReportOptions.h"
#include "ReportOutputs.h"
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

// One run: the outputs opened, the logs read, the outputs written and put in place.
class ReportRun {
 public:
  explicit ReportRun(const ReportOptions& options)
      : options_(options),
        analysis_(options.settings),
        outputs_(options),
        progress_(::isatty(STDERR_FILENO) == 1, options.logs.size()) {}
  int Run();

 private:
  void ReadLogs();
  // The report with the logs as the user named them.
  report::StationReport Result() const;

  const ReportOptions& options_;
  report::StationAnalysis analysis_;
  ReportOutputs outputs_;
  ProgressLine progress_;
  int status_ = 0;
};

int ReportRun::Run() {
  try {
    outputs_.Open();
    ReadLogs();
    progress_.Clear();
    const report::StationReport report = Result();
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

void ReportRun::ReadLogs() {
  for (std::size_t i = 0; i < options_.logs.size(); ++i) {
    const std::string& log = options_.logs[i];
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
    }
    progress_.Show(i + 1, analysis_.Lines());
  }
}

report::StationReport ReportRun::Result() const {
  report::StationReport report = analysis_.Result();
  report.logs.clear();
  for (const std::string& log : options_.logs) report.logs.push_back(PrettyInputName(log));
  return report;
}

}  // namespace

int ReportCommandMain(int argc, char** argv) {
  return RunCommand<ReportOptions>(ReportCommandDescription(), argc, argv,
                                   [](const ReportOptions& options) {
                                     ReportRun run(options);
                                     return run.Run();
                                   });
}

}  // namespace trevolo
