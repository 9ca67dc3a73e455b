// The station report's analysis against the replay engine's CSV path, in this process, on
// the same generated log (1,000,000 lines unless given): lines per second of each, and the
// report's share of the replay's rate (goal: at least 80 %), from the median CPU times of
// five runs each (the wall time of a shared machine says more about its other users).
//
//   report_bench [LINES] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "CsvRows.h"
#include "Replay.h"
#include "ReportJson.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"

namespace {

std::string g_log;
long g_lines = 1000000;

void ReplayCsv(benchmark::State& state) {
  for (auto _ : state) {
    trevolo::ReplaySettings settings;  // compression 100, as a Process click
    trevolo::Replay replay(settings);
    std::string rows = trevolo::CsvHeader(), written;
    replay.onBlock = [&](const trevolo::Replay& r) {
      trevolo::AppendCsvRow(rows, g_log, r);
      if (rows.size() > (1 << 16)) {  // as the command hands its rows to the file
        written.swap(rows);
        rows.clear();
      }
    };
    replay.ReadLog(g_log);
    benchmark::DoNotOptimize(rows.data());
    state.counters["lines"] = static_cast<double>(replay.DataLines());
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(g_lines),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void Report(benchmark::State& state) {
  for (auto _ : state) {
    trevolo::report::StationAnalysis analysis({48.0, 60, std::nullopt, std::nullopt, std::nullopt});
    analysis.ReadLog(g_log);
    const trevolo::report::StationReport report = analysis.Result();
    std::ostringstream csv, json;
    trevolo::report::WriteIntervalCsv(csv, report);
    trevolo::report::WriteReportJson(json, report);
    benchmark::DoNotOptimize(csv.str().data());
    state.counters["lines"] = static_cast<double>(report.figures.lines);
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(g_lines),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(ReplayCsv)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(Report)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Keeps the median times to set them side by side at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    g_lines = std::atol(argv[1]);
    --argc;
    ++argv;
  }
  benchmark::Initialize(&argc, argv);
  g_log = "/tmp/trevolo-report-bench-" + std::to_string(g_lines) + ".log";
  // The generator's usual log (seed 7, as the other benchmarks), LINES lines with markers.
  const std::string make =
      std::string(LOGGEN_PATH) + " " + std::to_string(g_lines) + " 7 > " + g_log;
  if (std::system(make.c_str()) != 0) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::remove(g_log.c_str());
  const double replay = reporter.medians["ReplayCsv"], report = reporter.medians["Report"];
  if (replay > 0 && report > 0) {
    std::printf("report rate / replay --csv rate: %.0f %% (goal: at least 80 %%)\n",
                100 * replay / report);
  }
  benchmark::Shutdown();
  return 0;
}
