#include "ReportCommand.h"

#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CommandMessages.h"
#include "OptionTable.h"
#include "OutputFile.h"
#include "PrettyName.h"
#include "ProgressLine.h"
#include "ReportOptions.h"
#include "ReportPage.h"
#include "ReportWriters.h"
#include "SameFile.h"
#include "StationAnalysis.h"
#include "Version.h"

namespace trevolo {
namespace {

constexpr std::string_view kCommand = kReportCommandName;

// Every output file asked for, as the option that names it and the name given.
std::vector<FileUse> OutputFiles(const ReportOptions& options) {
  std::vector<FileUse> files;
  if (options.csvFile) files.push_back({*options.csvFile, "--csv"});
  if (options.jsonFile) files.push_back({*options.jsonFile, "--json"});
  if (options.htmlFile) files.push_back({*options.htmlFile, "--html"});
  return files;
}

// Before anything is read or written: a file that is both would be gone before its turn.
// The summary is an output too, so a file output that is where standard output leads
// (through /dev/stdout or a redirection) would be written over by it.
std::string SameFileRefusal(const ReportOptions& options) {
  std::vector<FileUse> inputs;
  for (const std::string& log : options.logs) inputs.push_back({log, "the log"});
  std::vector<FileUse> outputs{{"-", "the summary"}};
  for (FileUse& file : OutputFiles(options)) outputs.push_back(std::move(file));
  return SameFileClash(inputs, outputs);
}

// One run: the outputs opened, the logs read, the outputs written and put in place.
class ReportRun {
 public:
  explicit ReportRun(const ReportOptions& options)
      : options_(options),
        analysis_(options.settings),
        progress_(::isatty(STDERR_FILENO) == 1, options.logs.size()) {}
  int Run();

 private:
  // Every output before the first log, so a wrong name costs no reading.
  void Open();
  void ReadLogs();
  // The report with the logs as the user named them.
  report::StationReport Result() const;
  void Write(OutputFile& out, const std::string& text);

  const ReportOptions& options_;
  report::StationAnalysis analysis_;
  ProgressLine progress_;
  std::unique_ptr<OutputFile> summary_, csv_, json_, html_;
  report::ChartLibrary chartLibrary_;
  int status_ = 0;
};

int ReportRun::Run() {
  try {
    Open();
    ReadLogs();
    progress_.Clear();
    const report::StationReport report = Result();
    std::ostringstream text;
    if (csv_) {
      report::WriteIntervalCsv(text, report);
      Write(*csv_, text.str());
    }
    if (json_) {
      text.str({});
      report::WriteReportJson(text, report);
      Write(*json_, text.str());
    }
    if (html_) {
      text.str({});
      report::WriteReportPage(text, report, chartLibrary_.script, chartLibrary_.style);
      Write(*html_, text.str());
    }
    text.str({});
    report::WriteSummary(text, report);
    Write(*summary_, text.str());
    // Only now, with every output whole, do they take the place of the earlier ones.
    for (OutputFile* out : {csv_.get(), json_.get(), html_.get()}) {
      if (out) WriteOrFail(*out, [](OutputFile& o) { o.Commit(); });
    }
  } catch (const OutputFailure& failure) {
    progress_.Clear();
    Report(kCommand, failure.file, failure.message);
    return 1;
  }
  return status_;
}

void ReportRun::Open() {
  const auto open = [](const std::string& name) {
    try {
      return std::make_unique<OutputFile>(name);
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(name), MessageOf(e)};
    }
  };
  summary_ = open("-");
  if (options_.csvFile) csv_ = open(*options_.csvFile);
  if (options_.jsonFile) json_ = open(*options_.jsonFile);
  if (options_.htmlFile) {
    html_ = open(*options_.htmlFile);
    // The page cannot be made without the charting library: known before the reading too.
    try {
      chartLibrary_ = report::ReadChartLibrary();
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(*options_.htmlFile), MessageOf(e)};
    }
  }
}

void ReportRun::ReadLogs() {
  for (std::size_t i = 0; i < options_.logs.size(); ++i) {
    const std::string& log = options_.logs[i];
    try {
      analysis_.ReadLog(log == "-" ? "/dev/stdin" : log);
    } catch (const IoError& e) {
      progress_.Clear();
      Report(kCommand, PrettyInputName(log), MessageOf(e));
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

void ReportRun::Write(OutputFile& out, const std::string& text) {
  WriteOrFail(out, [&](OutputFile& o) {
    o.Write(text);
    o.Close();
  });
}

}  // namespace

int ReportCommandMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedReportOptions parsed = ParseReportOptions(args);
  if (!parsed.error.empty()) {
    ReportOptions unused;
    ReportUsageError(ReportOptionTable(unused), parsed.error);
    return 2;
  }
  const ReportOptions& options = parsed.options;
  if (options.help) return PrintText(kCommand, ReportHelpText());
  if (options.version) return PrintText(kCommand, std::string(VersionString) + "\n");
  if (const std::string clash = SameFileRefusal(options); !clash.empty()) {
    Report(kCommand, clash);
    return 2;
  }
  ReportRun run(options);
  return run.Run();
}

}  // namespace trevolo
