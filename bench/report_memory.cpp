// The station report's peak memory: analyses the logs given (a pipe will do, so that a
// recording of any length needs no disk), writes its CSV and JSON to nowhere, and prints
// the lines read and the peak resident memory of the process.
//
//   report_memory LOG...
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ReportWriters.h"
#include "StationAnalysis.h"

int main(int argc, char** argv) {
  const std::vector<std::string> logs(argv + 1, argv + argc);
  std::vector<trevolo::IoError> errors;
  const trevolo::report::StationReport report =
      trevolo::report::AnalyseLogs(logs, {48.0, 60, std::nullopt}, &errors);
  std::ofstream nowhere("/dev/null");
  trevolo::report::WriteIntervalCsv(nowhere, report);
  trevolo::report::WriteReportJson(nowhere, report);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%lld lines, %lld intervals, %zu pauses: peak resident memory %.1f MB\n",
              static_cast<long long>(report.figures.lines),
              static_cast<long long>(report.figures.intervals), report.figures.gaps.size(),
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return errors.empty() ? 0 : 1;
}
