// Runs a command as a child and writes what the kernel counted of it to a file: processor
// seconds in user and system mode and peak resident memory (wait4), and the wall seconds
// from before the fork to after the reaping. bench/read_pace.py runs every command through
// it, since a child forked from the Python interpreter would count the interpreter's
// memory as its own peak; this program is small, so the floor it leaves is about a
// megabyte, as /usr/bin/time's.
//
//   measured_run FIGURES_FILE COMMAND [ARG]...
//
// FIGURES_FILE gets "user system wall peak_kb exit_code". The command's output goes where
// this program's goes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FIGURES_FILE COMMAND [ARG]...\n", argv[0]);
    return 2;
  }
  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  const double wall = Now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* figures = std::fopen(argv[1], "w");
  if (figures == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(figures, "%.6f %.6f %.6f %ld %d\n", Seconds(usage.ru_utime), Seconds(usage.ru_stime),
               wall, usage.ru_maxrss, code);
  return std::fclose(figures) == 0 ? 0 : 1;
}
