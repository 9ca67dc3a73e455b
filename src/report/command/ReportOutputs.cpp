#include "ReportOutputs.h"

#include <functional>
#include <optional>
#include <sstream>

#include "CommandMessages.h"
#include "PrettyName.h"
#include "ReportJson.h"
#include "ReportMetrics.h"
#include "ReportWriters.h"

namespace trevolo {
namespace {

struct OutputWriter {
  OutputKind kind;
  std::optional<std::string> ReportOptions::*name;
  // `reload`: the page's period while a station is followed.
  std::function<void(std::ostream&, const report::StationReport&, const report::ChartLibrary&,
                     std::optional<double> reload)>
      write;
};

const std::vector<OutputWriter>& Writers() {
  static const std::vector<OutputWriter> writers{
      {OutputKind::kCsv, &ReportOptions::csvFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>) { report::WriteIntervalCsv(out, r); }},
      {OutputKind::kJson, &ReportOptions::jsonFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>) { report::WriteReportJson(out, r); }},
      {OutputKind::kHtml, &ReportOptions::htmlFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary& c,
          std::optional<double> reload) {
         report::WriteReportPage(out, r, c.script, c.style, reload);
       }},
      {OutputKind::kMetrics, &ReportOptions::metricsFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>) { out << report::MetricsText(r); }},
  };
  return writers;
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& name) {
  try {
    return std::make_unique<OutputFile>(name);
  } catch (const IoError& e) {
    throw OutputFailure{PrettyOutputName(name), MessageOf(e)};
  }
}

void WriteWhole(OutputFile& out, const std::string& text) {
  WriteOrFail(out, [&](OutputFile& o) {
    o.Write(text);
    o.Close();
  });
}

}  // namespace

std::vector<CommandOutput> ReportOutputs::Files(const ReportOptions& options) {
  std::vector<CommandOutput> files;
  for (const OutputWriter& writer : Writers()) {
    if (const std::optional<std::string>& name = options.*writer.name) {
      files.push_back({writer.kind, *name});
    }
  }
  return files;
}

void ReportOutputs::Open() {
  summary_ = OpenOutput("-");
  for (const CommandOutput& file : Files(options_))
    files_.push_back({file.kind, OpenOutput(file.name)});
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
    for (const OutputWriter& writer : Writers()) {
      if (opened.kind != writer.kind) continue;
      std::ostringstream text;
      // A followed run's page reloads itself as often as the outputs may be rewritten.
      writer.write(text, report, chartLibrary_,
                   options_.follow ? std::optional<double>(options_.everySeconds) : std::nullopt);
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
    o.Flush();
  });
}

void ReportOutputs::Rewrite(const report::StationReport& report) {
  WriteFiles(report);
  CommitFiles();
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
