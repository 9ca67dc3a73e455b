// trevolo2212-replay --csv against the core pass and against an awk script, side by side.
//
//   replay_command_bench [LINES]   (default 1,000,000; the log is generated into /tmp)
//
// Three ways through the same generated log, compression 100, each the best of seven,
// taken in turns so that all of them meet the same machine:
//   core     the reader with a host that does nothing, in this process (as core_pass_bench)
//   command  trevolo2212-replay --csv FILE LOG, a whole process from start to exit
//   awk      awk -f block_averages.awk LOG > FILE (block averages of all eleven fields)
// Then core_pass_bench itself runs once on the same machine, for reference.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LogReader.h"
#include "NullHost.h"

extern char** environ;

namespace {

using trevolo::bench::NullHost;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a program to its end, its standard output into `output` (or left alone); returns
// the wall time, or a negative number when it failed.
double TimedRun(const std::vector<std::string>& words, const std::string& output = {}) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const auto t0 = Clock::now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = Seconds(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

long CountLines(const std::string& name) {
  std::ifstream in(name);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string base = "/tmp/trevolo-replay-command-bench-" + std::to_string(lines);
  const std::string log = base + ".log", rows = base + ".csv", awkRows = base + ".awk.csv";
  // The same log as core_pass_bench makes: seed 7.
  if (TimedRun({LOGGEN_PATH, std::to_string(lines), "7"}, log) < 0) return 1;
  setenv("LC_ALL", "C", 1);  // awk's numbers the same way everywhere

  double core = 1e9, command = 1e9, awk = 1e9;
  long blocks = 0;
  for (int round = 0; round < 7; ++round) {
    trevolo::LogState state;
    state.block.Compression = 100;
    NullHost host;
    auto t0 = Clock::now();
    trevolo::ReadLogFile(log, state, host);
    core = std::min(core, Seconds(t0));
    blocks = host.blocks;

    const double c = TimedRun({REPLAY_COMMAND, "--csv", rows, log});
    const double a = TimedRun({"awk", "-v", "compression=100", "-f", AWK_SCRIPT, log}, awkRows);
    if (c < 0 || a < 0) {
      std::fprintf(stderr, "the command or awk failed\n");
      return 1;
    }
    command = std::min(command, c);
    awk = std::min(awk, a);
  }
  const long commandRows = CountLines(rows) - 1, awkRowCount = CountLines(awkRows) - 1;

  std::printf("log: %ld lines, %ld blocks of 100 (command rows %ld, awk rows %ld)\n", lines, blocks,
              commandRows, awkRowCount);
  std::printf("core pass (in this process)   %8.3f s\n", core);
  std::printf("trevolo2212-replay --csv      %8.3f s  (%.2f million lines/s)\n", command,
              lines / command / 1e6);
  std::printf("awk block_averages.awk        %8.3f s\n", awk);
  std::printf("command / core  %.2f  (goal: at most 2)\n", command / core);
  std::printf("awk / command   %.2f  (goal: at least 3)\n", awk / command);
  std::fflush(stdout);

  std::printf("\ncore_pass_bench on the same machine:\n");
  std::fflush(stdout);
  TimedRun({CORE_PASS_BENCH, std::to_string(lines)});

  std::remove(log.c_str());
  std::remove(rows.c_str());
  std::remove(awkRows.c_str());
  return commandRows == blocks && awkRowCount == blocks ? 0 : 1;
}
