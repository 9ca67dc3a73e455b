// The core pass over a long log against a plain pass that only counts lines.
//
//   core_pass_bench [LINES]   (default 1,000,000; the log is generated into /tmp)
//
// Prints both times, the core's lines per second and the ratio core / count.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LogReader.h"
#include "NullHost.h"

namespace {

using trevolo::bench::NullHost;

long CountLines(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 16);
  long lines = 0;
  ssize_t n;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
    const char* p = buffer.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) ++lines, ++p;
  }
  ::close(fd);
  return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string log = "/tmp/trevolo-bench-" + std::to_string(lines) + ".log";
  const std::string make = std::string(LOGGEN_PATH) + " " + std::to_string(lines) + " 7 > " + log;
  if (std::system(make.c_str()) != 0) return 1;

  double best_count = 1e9, best_core = 1e9;
  long counted = 0, blocks = 0;
  for (int round = 0; round < 3; ++round) {  // the best of three, after the file is cached
    auto t0 = std::chrono::steady_clock::now();
    counted = CountLines(log);
    best_count = std::min(best_count, Seconds(t0));

    trevolo::LogState state;
    state.block.Compression = 100;
    NullHost host;
    t0 = std::chrono::steady_clock::now();
    trevolo::ReadLogFile(log, state, host);
    best_core = std::min(best_core, Seconds(t0));
    blocks = host.blocks;
  }
  std::printf("lines %ld, blocks %ld\n", counted, blocks);
  std::printf("count pass  %8.3f s\n", best_count);
  std::printf("core pass   %8.3f s  (%.2f million lines/s)\n", best_core, counted / best_core / 1e6);
  std::printf("core / count %.2f\n", best_core / best_count);
  std::remove(log.c_str());
  return 0;
}
