// trevolo2212-replay --follow from the outside: how soon a row follows its line, what the
// wait costs, and how fast the command keeps up with a writer that appends without pause.
//
//   follow_bench [LINES]   (throughput log, default 500,000 lines; files go into /tmp)
//
// latency:    a writer appends 1,000 lines one at a time at compression 1; from the
//             write() of a line end to its CSV row readable (the CSV watched with inotify)
// idle:       processor time (utime + stime from /proc) and wake-ups of 10 s of following a file
//             nobody writes to
// throughput: the command follows an empty log while a writer appends LINES lines in
//             64 KiB writes as fast as it can; from the first write to the last row in the
//             CSV, against a plain run over the same bytes (whole process), best of 5 each, at
//             compression 100 and 1
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

off_t SizeOf(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 ? info.st_size : -1;
}

pid_t Start(const std::vector<std::string>& args, const std::string& folder = "/") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  Wait(pid);
}

// Waits (sleeping 1 ms at a time) until `file` has `size` bytes.
void WaitForSize(const std::string& file, off_t size) {
  while (SizeOf(file) < size) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string Generated(long lines, int seed) {
  const std::string name = "/tmp/trevolo-follow-bench-gen.log";
  const std::string make = std::string(LOGGEN_PATH) + " " + std::to_string(lines) + " " +
                           std::to_string(seed) + " > " + name;
  if (std::system(make.c_str()) != 0) std::exit(1);
  std::string bytes = ReadFile(name);
  std::remove(name.c_str());
  return bytes;
}

// Processor seconds the process has used so far.
double CpuSeconds(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Times the process has given up the processor or been made to (/proc/PID/status).
long ContextSwitches(pid_t pid) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  long total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("ctxt_switches:") != std::string::npos) {
      total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

void Latency(const std::string& folder) {
  const std::string log = folder + "/latency.log", csv = folder + "/latency.csv";
  WriteFile(log, "");
  std::remove(csv.c_str());
  // Lines without markers, so that every line closes a block at compression 1.
  std::vector<std::string> lines;
  std::istringstream in(Generated(1200, 3));
  for (std::string l; std::getline(in, l) && lines.size() < 1000;) {
    if (l.size() < 22 || l[21] != '*') lines.push_back(l + "\n");
  }
  const pid_t pid = Start({REPLAY_COMMAND, "-c", "1", "--follow", "--csv", csv, log});
  WaitForSize(csv, 1);  // the header: the command is up
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ::inotify_add_watch(watch, csv.c_str(), IN_MODIFY);
  const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  std::vector<double> ms;
  char events[4096];
  for (const std::string& line : lines) {
    const off_t before = SizeOf(csv);
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::exit(1);
    const auto t0 = Clock::now();
    for (;;) {
      const off_t now = SizeOf(csv);
      if (now > before && ReadFile(csv).back() == '\n') break;
      pollfd p{watch, POLLIN, 0};
      ::poll(&p, 1, 100);
      if (p.revents & POLLIN) [[maybe_unused]]
        auto n = ::read(watch, events, sizeof events);
    }
    ms.push_back(Seconds(t0) * 1000);
  }
  ::close(out);
  ::close(watch);
  Stop(pid);
  std::sort(ms.begin(), ms.end());
  std::printf("latency, line end written to CSV row readable, %zu blocks at compression 1:\n",
              ms.size());
  std::printf("  median %.3f ms, 99th percentile %.3f ms, max %.3f ms\n", ms[ms.size() / 2],
              ms[ms.size() * 99 / 100], ms.back());
}

void Idle(const std::string& folder) {
  const std::string log = folder + "/idle.log", csv = folder + "/idle.csv";
  WriteFile(log, Generated(5000, 4));
  std::remove(csv.c_str());
  const pid_t pid =
      Start({REPLAY_COMMAND, "--follow", "--csv", csv, "--png", folder + "/idle.png", log});
  // Caught up: the rows are out and the picture has been drawn; a second picture may
  // still be due up to --every (2 s) after the first.
  while (SizeOf(folder + "/idle.png") <= 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double before = CpuSeconds(pid);
  const long switchesBefore = ContextSwitches(pid);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long wakeUps = ContextSwitches(pid) - switchesBefore;
  const double used = CpuSeconds(pid) - before;
  Stop(pid);
  std::printf("idle: %.3f s of processor time in 10 s of following an unchanged file, "
              "%ld wake-ups (context switches)\n",
              used, wakeUps);
}

void Throughput(const std::string& folder, const std::string& bytes, long lines,
                const std::string& compression) {
  // Both runs name their log "x.log" in a folder of their own, so that their CSVs are the
  // same bytes and the followed one is complete when it is as long as the plain one.
  const std::string plainFolder = folder + "/plain", followFolder = folder + "/follow";
  ::mkdir(plainFolder.c_str(), 0700);
  ::mkdir(followFolder.c_str(), 0700);
  WriteFile(plainFolder + "/x.log", bytes);
  double plain = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    Wait(Start({REPLAY_COMMAND, "-c", compression, "--csv", "rows.csv", "x.log"}, plainFolder));
    plain = std::min(plain, Seconds(t0));
  }
  const off_t csvSize = SizeOf(plainFolder + "/rows.csv");

  double follow = 1e9;
  for (int round = 0; round < 5; ++round) {
    const std::string log = followFolder + "/x.log", csv = followFolder + "/rows.csv";
    WriteFile(log, "");
    std::remove(csv.c_str());
    const pid_t pid =
        Start({REPLAY_COMMAND, "-c", compression, "--follow", "--csv", "rows.csv", "x.log"},
              followFolder);
    WaitForSize(csv, 1);
    const int out = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const auto t0 = Clock::now();
    for (std::size_t at = 0; at < bytes.size(); at += 1 << 16) {
      const std::size_t n = std::min<std::size_t>(1 << 16, bytes.size() - at);
      if (::write(out, bytes.data() + at, n) != static_cast<ssize_t>(n)) std::exit(1);
    }
    ::close(out);
    WaitForSize(csv, csvSize);
    follow = std::min(follow, Seconds(t0));
    Stop(pid);
  }
  std::printf(
      "throughput at compression %s, %ld lines: plain run %.3f s (%.2f M lines/s), "
      "following %.3f s (%.2f M lines/s): %.0f%% of the plain rate\n",
      compression.c_str(), lines, plain, lines / plain / 1e6, follow, lines / follow / 1e6,
      100 * plain / follow);
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 500000;
  char folder[] = "/tmp/trevolo-follow-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  Latency(folder);
  Idle(folder);
  const std::string bytes = Generated(lines, 7);
  Throughput(folder, bytes, lines, "100");
  Throughput(folder, bytes, lines, "1");
  std::filesystem::remove_all(folder);
  return 0;
}
