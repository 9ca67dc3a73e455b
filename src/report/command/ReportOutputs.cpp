#include "ReportOutputs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>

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

// A writer's text on its way into an output file in pieces that end at a line's end: the
// CSV of a long record (a year of ten-minute rows is 8 MB) is never held whole, neither as
// text nor in the file's buffer, and where the file keeps whole pieces (OutputFile::Write)
// they are whole rows.
class LinePieces : public std::streambuf {
 public:
  explicit LinePieces(OutputFile& file) : file_(file) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  // Writes what is left; throws what a write threw (the stream only sees a bad bit).
  void Finish() {
    Put(true);
    if (failure_) std::rethrow_exception(failure_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Put(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  bool Put(bool all) {
    if (failure_) return false;
    const char* end = pptr();
    if (!all) {
      // A line longer than the buffer goes in parts.
      for (const char* c = pptr(); c != pbase(); --c) {
        if (c[-1] == '\n') {
          end = c;
          break;
        }
      }
    }
    try {
      if (end != pbase()) file_.Write({pbase(), static_cast<std::size_t>(end - pbase())});
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
    const std::size_t rest = static_cast<std::size_t>(pptr() - end);
    std::memmove(buffer_.data(), end, rest);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    pbump(static_cast<int>(rest));
    return true;
  }

  OutputFile& file_;
  std::array<char, 1 << 16> buffer_{};
  std::exception_ptr failure_;
};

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

void ReportOutputs::WriteFiles(const report::StationReport& report,
                               const report::FollowedHealth* health) {
  for (Opened& opened : files_) {
    if (!opened.file) opened.file = OpenOutput(opened.name, OutputFile::Way::kReplacedAtOnce);
    WriteOrFail(*opened.file, [&](OutputFile& o) {
      Fill(o, opened.kind, report, health);
      o.Close();
    });
  }
}

void ReportOutputs::Fill(OutputFile& out, OutputKind kind, const report::StationReport& report,
                         const report::FollowedHealth* health) const {
  LinePieces pieces(out);
  std::ostream stream(&pieces);
  for (const OutputWriter& writer : Writers()) {
    if (kind != writer.kind) continue;
    // A followed run's page reloads itself as often as the outputs may be rewritten.
    writer.write(stream, report, chartLibrary_,
                 options_.follow ? std::optional<double>(options_.everySeconds) : std::nullopt,
                 health);
  }
  pieces.Finish();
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

void ReportOutputs::Replace(Opened& opened, const std::function<void(OutputFile&)>& write,
                            std::vector<OutputChange>& changes) {
  // Any failure of the file (a full disk, a folder made read-only, a link refused) is
  // one of the output; the earlier version stays, and the fresh file goes with `out`.
  try {
    OutputFile out(opened.name);
    write(out);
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
  for (Opened& opened : files_) {
    Replace(opened, [&](OutputFile& out) { Fill(out, opened.kind, report, &health); }, changes);
  }
  return changes;
}

std::vector<OutputChange> ReportOutputs::RewriteMetrics(const std::string& text) {
  std::vector<OutputChange> changes;
  for (Opened& opened : files_) {
    if (opened.kind == OutputKind::kMetrics) {
      Replace(opened, [&](OutputFile& out) { out.Write(text); }, changes);
    }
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
