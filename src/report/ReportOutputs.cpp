/*
 * Carries one station report to the summary and to whichever files the options name. A single
 * table ties each option to its file name and its writer, and both the listing of files and the
 * writing run off it. Open has to come first, as the other steps use the outputs and the charting
 * library it stores. After that, Rewrite can refresh the files again and again, while Finish
 * writes everything a last time.
 */
#include "ReportOutputs.h"

#include <functional>
#include <optional>
#include <sstream>

#include "CommandMessages.h"
#include "PrettyName.h"
#include "ReportMetrics.h"
#include "ReportWriters.h"

namespace trevolo {
namespace {

struct OutputKind {
  const char* role;  // the option that names it
  // A pointer to member, so that one loop can read the file name of whichever option the entry
  // stands for.
  std::optional<std::string> ReportOptions::*name;
  std::function<void(std::ostream&, const report::StationReport&, const report::ChartLibrary&)>
      write;
};

const std::vector<OutputKind>& Kinds() {
  static const std::vector<OutputKind> kinds{
      {"--csv", &ReportOptions::csvFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&) {
         report::WriteIntervalCsv(out, r);
       }},
      {"--json", &ReportOptions::jsonFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&) {
         report::WriteReportJson(out, r);
       }},
      {"--html", &ReportOptions::htmlFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary& c) {
         report::WriteReportPage(out, r, c.script, c.style);
       }},
      {"--metrics", &ReportOptions::metricsFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&) {
         out << report::MetricsText(r);
       }},
  };
  return kinds;
}

// Turns an IoError into an OutputFailure that carries the printable name, so the catcher knows
// which output could not be opened.
std::unique_ptr<OutputFile> OpenOutput(const std::string& name) {
  try {
    return std::make_unique<OutputFile>(name);
  } catch (const IoError& e) {
    throw OutputFailure{PrettyOutputName(name), MessageOf(e)};
  }
}

// Closing is part of the guarded step, so an error that shows only at the close is handled like a
// failed write.
void WriteWhole(OutputFile& out, const std::string& text) {
  WriteOrFail(out, [&](OutputFile& o) {
    o.Write(text);
    o.Close();
  });
}

}  // namespace

std::vector<FileUse> ReportOutputs::Files(const ReportOptions& options) {
  std::vector<FileUse> files;
  for (const OutputKind& kind : Kinds()) {
    if (const std::optional<std::string>& name = options.*kind.name) {
      files.push_back({*name, kind.role});
    }
  }
  return files;
}

void ReportOutputs::Open() {
  summary_ = OpenOutput("-");
  for (const FileUse& file : Files(options_)) files_.push_back({file.role, OpenOutput(file.name)});
  if (options_.htmlFile) {
    // The page cannot be made without the charting library: known before the reading too.
    try {
      chartLibrary_ = report::ReadChartLibrary();
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(*options_.htmlFile), MessageOf(e)};
    }
  }
}

void ReportOutputs::WriteFiles(const report::StationReport& report) {
  for (Opened& opened : files_) {
    for (const OutputKind& kind : Kinds()) {
      // The role came from this same table in Files, and here it finds the writer again.
      if (opened.role != kind.role) continue;
      std::ostringstream text;
      kind.write(text, report, chartLibrary_);
      WriteWhole(*opened.file, text.str());
    }
  }
}

void ReportOutputs::CommitFiles() {
  for (Opened& opened : files_) WriteOrFail(*opened.file, [](OutputFile& o) { o.Commit(); });
}

void ReportOutputs::Tell(std::string_view text) {
  WriteOrFail(*summary_, [&](OutputFile& o) {
    o.Write(text);
    // Flushed but not closed, so that later calls can still write to the summary.
    o.Flush();
  });
}

void ReportOutputs::Rewrite(const report::StationReport& report) {
  WriteFiles(report);
  CommitFiles();
  // A committed output is done with, so each file gets a fresh one under the same name for the
  // next round.
  for (Opened& opened : files_) opened.file = OpenOutput(opened.file->name());
}

void ReportOutputs::Finish(const report::StationReport& report) {
  WriteFiles(report);
  std::ostringstream summary;
  report::WriteSummary(summary, report);
  WriteWhole(*summary_, summary.str());
  // Only now, with every output whole, do they take the place of the earlier ones.
  CommitFiles();
}

}  // namespace trevolo
