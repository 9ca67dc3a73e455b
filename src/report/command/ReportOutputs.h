#pragma once
// The command's outputs, in one place: which were asked for (the intervals as CSV, the
// figures as JSON, the page, the figures for Prometheus), their files (each written beside
// its final name and put in place at the end: OutputFile.h), the summary on standard
// output, and the end of a run: every output whole, then all of them committed.
//
//   Open (before the first log) --> [following: Rewrite, as intervals close] --> Finish
//
// Adding an output touches its option (ReportOptions.cpp), the list in ReportOutputs.cpp
// and its writer, and nothing else: the same-file refusal and the standard-output rule
// (CommandSkeleton.h) come from Files().
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSkeleton.h"
#include "OutputFile.h"
#include "ReportOptions.h"
#include "ReportPage.h"
#include "StationReport.h"

namespace trevolo {

class ReportOutputs {
 public:
  explicit ReportOutputs(const ReportOptions& options) : options_(options) {}

  // Every file output asked for, by kind and the name given, in the order they are opened.
  static std::vector<CommandOutput> Files(const ReportOptions& options);

  // Opens every output before the first log, so a wrong name costs no reading, and reads
  // the charting library if the page is asked for. Throws OutputFailure.
  void Open();
  // Following: `text` goes out on standard output at once, before the summary.
  void Tell(std::string_view text);
  // Following: every file output is written whole from `report` and put in place at once,
  // so a reader never sees a half file, and a fresh one is made for the next time. The
  // summary waits for Finish. Throws OutputFailure.
  void Rewrite(const report::StationReport& report);
  // Writes every output and the summary, then puts the files in place. Throws
  // OutputFailure; the earlier files are then as they were (or as the last Rewrite left
  // them).
  void Finish(const report::StationReport& report);

 private:
  // Every file output written whole from `report` and closed, not yet in place.
  void WriteFiles(const report::StationReport& report);
  void CommitFiles();

  struct Opened {
    OutputKind kind;
    std::unique_ptr<OutputFile> file;
  };

  const ReportOptions& options_;
  std::unique_ptr<OutputFile> summary_;
  std::vector<Opened> files_;
  report::ChartLibrary chartLibrary_;
};

}  // namespace trevolo
