#pragma once
// The command's outputs, in one place: which were asked for (the intervals as CSV, the
// figures as JSON, the page, the figures for Prometheus), their files (each written beside
// its final name and put in place at the end: OutputFile.h), the summary on standard
// output, and the end of a run: every output whole, then all of them committed.
//
//   Open (before the first log) --> [following: Rewrite, as intervals close] --> Finish
//
// A plain run ends at the first output that fails. A followed run must not: a station left
// to itself would lose its watch (and its alarms) to a full disk. There each output is
// made, filled and put in place in one go at each rewrite, so that no fresh file waits
// beside it between rewrites; one that cannot be made or written keeps its earlier version
// (its fresh file goes again), is said once until it is written again (OutputChange), and
// is tried again at the next rewrite.
//
// Adding an output touches its option (ReportOptions.cpp), the list in ReportOutputs.cpp
// and its writer, and nothing else: the same-file refusal and the standard-output rule
// (CommandSkeleton.h) come from Files().
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSkeleton.h"
#include "OutputFile.h"
#include "ReportMetrics.h"
#include "ReportOptions.h"
#include "ReportPage.h"
#include "StationReport.h"

namespace trevolo {

class ReportOutputs {
 public:
  explicit ReportOutputs(const ReportOptions& options) : options_(options) {}

  // Every file output asked for, by kind and the name given, in the order they are opened.
  static std::vector<CommandOutput> Files(const ReportOptions& options);

  // Tries every output before the first log, so a wrong name costs no reading, and reads
  // the charting library if the page is asked for. No fresh file is made for the reading:
  // each is made when its output is written (OutputFile::Way), and the ones that a killed
  // run left are removed first (RemoveStaleFreshFiles). Throws OutputFailure; following, only
  // for the library: an output that cannot be made is among the changes returned.
  std::vector<OutputChange> Open();
  // Following: `text` goes out on standard output at once, before the summary.
  void Tell(std::string_view text);
  // Following: every file output is written whole from `report` and put in place at once,
  // so a reader never sees a half file. The summary waits for Finish. The outputs that
  // began to fail, or were written again, are returned.
  std::vector<OutputChange> Rewrite(const report::StationReport& report,
                                    const report::FollowedHealth& health);
  // Following: the metrics alone, as `text` (where they were asked for), the same way.
  std::vector<OutputChange> RewriteMetrics(const std::string& text);
  // Following: whether an output could not be written at its last try; it is out of date
  // until written again, lines or none.
  bool AnyFailing() const;
  // Writes every output and the summary, then puts the files in place. Throws
  // OutputFailure; the earlier files are then as they were (or as the last Rewrite left
  // them). `health`: a followed run's.
  void Finish(const report::StationReport& report, const report::FollowedHealth* health);

 private:
  struct Opened {
    OutputKind kind;
    std::string name;
    std::unique_ptr<OutputFile> file;  // following: none between rewrites
    OutputHealth health;               // following
  };

  // Every file output written whole from `report` and closed, not yet in place; one not
  // open is opened first. Throws OutputFailure.
  void WriteFiles(const report::StationReport& report, const report::FollowedHealth* health);
  void CommitFiles();
  // The output of `kind` written into `out` as it is made.
  void Fill(OutputFile& out, OutputKind kind, const report::StationReport& report,
            const report::FollowedHealth* health) const;
  // Following: `opened` made, filled by `write` and put in place; its change noted.
  void Replace(Opened& opened, const std::function<void(OutputFile&)>& write,
               std::vector<OutputChange>& changes);
  // Following: `failure` (none: it was written) noted for `opened`; a change goes into
  // `changes`.
  static void Note(Opened& opened, std::optional<std::string> failure,
                   std::vector<OutputChange>& changes);

  const ReportOptions& options_;
  std::unique_ptr<OutputFile> summary_;
  std::vector<Opened> files_;
  report::ChartLibrary chartLibrary_;
};

}  // namespace trevolo
