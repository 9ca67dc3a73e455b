// The station report's peak memory: analyses the logs given (a pipe will do, so that a
// recording of any length needs no disk), writes its CSV and JSON to nowhere, and prints
// the lines read and the peak resident memory of the process. With --command it runs a
// command instead (the report as users run it) and prints that one's peak.
//
//   report_memory [--interval MINUTES] LOG...   (default 60)
//   report_memory --command PROGRAM [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ReportJson.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"

namespace {

// The peak resident memory of a whole process: its exit, as wait4 reports it. Its
// standard output (the report's summary) goes to /dev/null.
int RunCommand(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
  std::printf("%s: exit status %d, peak resident memory %.1f MB\n", argv[0],
              WIFEXITED(status) ? WEXITSTATUS(status) : -1,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--command") return RunCommand(argv + 2);
  int interval = 60;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--interval") {
    interval = std::atoi(argv[2]);
    first = 3;
  }
  const std::vector<std::string> logs(argv + first, argv + argc);
  std::vector<trevolo::IoError> errors;
  const trevolo::report::StationReport report = trevolo::report::AnalyseLogs(
      logs, {48.0, interval, std::nullopt, std::nullopt, std::nullopt}, &errors);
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
