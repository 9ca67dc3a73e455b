#pragma once
// A command on a terminal (its standard input, output and error a pseudo-terminal) reading a
// log that the test writes through a named pipe: what the terminal showed while the command
// was within the log, and what it showed in all.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace trevolo::testing {

struct TerminalRun {
  bool shownWithin = false;  // `awaited` came while the rest of the log was still unwritten
  std::string within;        // what the terminal showed until then
  std::string output;        // all it showed
  int status = -1;           // the exit status, or -1 when the command did not exit
};

// Runs `program` with `args` in `folder`, where `pipe` (a name in it) is made a named pipe
// holding `first`, with the test as its writer. Once the terminal shows `awaited` (or a
// minute passed), the test writes `rest` and ends the pipe (the status stays -1 when it could
// not); the terminal is read to the command's end. `first` must fit in a pipe (64 KiB).
inline TerminalRun RunOnATerminalFedByAPipe(const std::string& program,
                                            const std::vector<std::string>& args,
                                            const std::string& folder, const std::string& pipe,
                                            const std::string& first, const std::string& rest,
                                            const std::string& awaited) {
  TerminalRun run;
  const std::string path = folder + "/" + pipe;
  if (::mkfifo(path.c_str(), 0600) != 0) return run;
  // Open for both ends, so that the command meets a writer at once; closed on exec, so
  // that only the test's end keeps the pipe from ending.
  int feed = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (feed < 0) return run;
  if (::write(feed, first.data(), first.size()) != static_cast<ssize_t>(first.size())) {
    ::close(feed);
    return run;
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    ::close(feed);
    return run;
  }
  // False once the command closed the terminal.
  const auto readSome = [&](int timeoutMs) {
    pollfd p{terminal, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) return false;
    run.output.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool open = true;
  while (open && run.output.find(awaited) == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    open = readSome(100);
  }
  run.shownWithin = run.output.find(awaited) != std::string::npos;
  run.within = run.output;
  // The rest is written as the command takes it, the terminal read meanwhile.
  const auto restGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  ::fcntl(feed, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  while (open && written < rest.size() && std::chrono::steady_clock::now() < restGiveUp) {
    const ssize_t n = ::write(feed, rest.data() + written, rest.size() - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN) break;
    open = readSome(written < rest.size() ? 10 : 0);
  }
  const bool restWritten = written == rest.size();
  ::close(feed);
  while (open) open = readSome(-1);
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (restWritten && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace trevolo::testing
