#include "ReportOutputs.h"

#include <algorithm>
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
  // `reload`: the page's period while a station is followed; `health`: what only the
  // followed run knows.
  std::function<void(std::ostream&, const report::StationReport&, const report::ChartLibrary&,
                     std::optional<double> reload, const report::FollowedHealth* health)>
      write;
};

const std::vector<OutputWriter>& Writers() {
  static const std::vector<OutputWriter> writers{
      {OutputKind::kCsv, &ReportOptions::csvFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>,
          const report::FollowedHealth*) { report::WriteIntervalCsv(out, r); }},
      {OutputKind::kJson, &ReportOptions::jsonFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>,
          const report::FollowedHealth*) { report::WriteReportJson(out, r); }},
      {OutputKind::kHtml, &ReportOptions::htmlFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary& c,
          std::optional<double> reload, const report::FollowedHealth*) {
         report::WriteReportPage(out, r, c.script, c.style, reload);
       }},
      {OutputKind::kMetrics, &ReportOptions::metricsFile,
       [](std::ostream& out, const report::StationReport& r, const report::ChartLibrary&,
          std::optional<double>,
          const report::FollowedHealth* health) { out << report::MetricsText(r, health); }},
  };
  return writers;
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& name, OutputFile::Way way) {
  try {
    return std::make_unique<OutputFile>(name, way);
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

std::vector<OutputChange> ReportOutputs::Open() {
  summary_ = OpenOutput("-", OutputFile::Way::kReplacedAtOnce);
  std::vector<OutputChange> changes;
  for (const CommandOutput& file : Files(options_)) {
    files_.push_back({file.kind, file.name, nullptr, {}});
    // What a run killed while writing left behind goes first, so that the folder holds
    // one fresh file per output at most from now on.
    if (file.name != "-") RemoveStaleFreshFiles(file.name);
    if (!options_.follow) {
      files_.back().file = OpenOutput(file.name, OutputFile::Way::kReplacedLater);
      continue;
    }
    // Tried and dropped again: a name that cannot be written is said now, and no fresh
    // file waits beside it until the first rewrite.
    try {
      OutputFile check(file.name, OutputFile::Way::kReplacedLater);
    } catch (const IoError& e) {
      Note(files_.back(), MessageOf(e), changes);
    }
  }
  if (options_.htmlFile) {
    // The page cannot be made without the charting library: known before the reading too.
    try {
      chartLibrary_ = report::ReadChartLibrary();
    } catch (const IoError& e) {
      throw OutputFailure{PrettyOutputName(*options_.htmlFile), MessageOf(e)};
    }
  }
  return changes;
}

std::string ReportOutputs::TextOf(OutputKind kind, const report::StationReport& report,
                                  const report::FollowedHealth* health) const {
  std::ostringstream text;
  for (const OutputWriter& writer : Writers()) {
    if (kind != writer.kind) continue;
    // A followed run's page reloads itself as often as the outputs may be rewritten.
    writer.write(text, report, chartLibrary_,
                 options_.follow ? std::optional<double>(options_.everySeconds) : std::nullopt,
                 health);
  }
  return std::move(text).str();
}

void ReportOutputs::WriteFiles(const report::StationReport& report,
                               const report::FollowedHealth* health) {
  for (Opened& opened : files_) {
    if (!opened.file) opened.file = OpenOutput(opened.name, OutputFile::Way::kReplacedAtOnce);
    WriteWhole(*opened.file, TextOf(opened.kind, report, health));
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

void ReportOutputs::Note(Opened& opened, std::optional<std::string> failure,
                         std::vector<OutputChange>& changes) {
  if (std::optional<OutputChange> change = opened.health.Note(opened.name, std::move(failure))) {
    changes.push_back(std::move(*change));
  }
}

void ReportOutputs::Replace(Opened& opened, const std::string& text,
                            std::vector<OutputChange>& changes) {
  // Any failure of the file (a full disk, a folder made read-only, a link refused) is
  // one of the output; the earlier version stays, and the fresh file goes with `out`.
  try {
    OutputFile out(opened.name);
    out.Write(text);
    out.Close();
    out.Commit();
  } catch (const IoError& e) {
    Note(opened, MessageOf(e), changes);
    return;
  }
  Note(opened, std::nullopt, changes);
}

std::vector<OutputChange> ReportOutputs::Rewrite(const report::StationReport& report,
                                                 const report::FollowedHealth& health) {
  std::vector<OutputChange> changes;
  for (Opened& opened : files_) Replace(opened, TextOf(opened.kind, report, &health), changes);
  return changes;
}

std::vector<OutputChange> ReportOutputs::RewriteMetrics(const std::string& text) {
  std::vector<OutputChange> changes;
  for (Opened& opened : files_) {
    if (opened.kind == OutputKind::kMetrics) Replace(opened, text, changes);
  }
  return changes;
}

bool ReportOutputs::AnyFailing() const {
  return std::any_of(files_.begin(), files_.end(),
                     [](const Opened& opened) { return opened.health.Failing(); });
}

void ReportOutputs::Finish(const report::StationReport& report,
                           const report::FollowedHealth* health) {
  WriteFiles(report, health);
  std::ostringstream summary;
  report::WriteSummary(summary, report);
  WriteWhole(*summary_, summary.str());
  // Only now, with every output whole, do they take the place of the earlier ones.
  CommitFiles();
}

}  // namespace trevolo
