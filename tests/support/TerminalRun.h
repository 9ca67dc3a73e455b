#pragma once
// A command on a terminal (its standard input, output and error a pseudo-terminal): what the
// terminal shows as it runs, a signal to it, and its end; and such a command reading a log
// that the test writes through a named pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace trevolo::testing {

// `program` with `args`, started in `folder` on a terminal of its own.
class OnATerminal {
 public:
  OnATerminal(const std::string& program, const std::vector<std::string>& args,
              const std::string& folder) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  OnATerminal(const OnATerminal&) = delete;
  OnATerminal& operator=(const OnATerminal&) = delete;
  // A command the test did not see to its end is ended, so that no test leaves one behind.
  ~OnATerminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
  }

  bool Started() const { return pid_ > 0; }
  // All the terminal showed so far.
  const std::string& Output() const { return output_; }

  // Takes what the terminal shows within `timeoutMs` (-1: until something comes); false once
  // the command closed the terminal.
  bool ReadSome(int timeoutMs) {
    if (closed_) return false;
    pollfd p{terminal_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // Reads until the terminal shows `text`, for `seconds` at most; whether it did.
  bool AwaitShown(const std::string& text, int seconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < giveUp &&
           ReadSome(100)) {
    }
    return output_.find(text) != std::string::npos;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Reads the terminal to the command's end, for `seconds` at most; its exit status, or -1
  // when it did not exit (a signal ended it, or it still ran then).
  int Finish(int seconds = 60) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < giveUp && ReadSome(100)) {
    }
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= giveUp) return -1;
      ::poll(nullptr, 0, 10);
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
  bool closed_ = false;
  bool ended_ = false;
  std::string output_;
};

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
  OnATerminal command(program, args, folder);
  if (!command.Started()) {
    ::close(feed);
    return run;
  }
  run.shownWithin = command.AwaitShown(awaited, 60);
  run.within = command.Output();
  // The rest is written as the command takes it, the terminal read meanwhile.
  const auto restGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  ::fcntl(feed, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  bool open = true;
  while (open && written < rest.size() && std::chrono::steady_clock::now() < restGiveUp) {
    const ssize_t n = ::write(feed, rest.data() + written, rest.size() - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (n < 0 && errno != EAGAIN) break;
    open = command.ReadSome(written < rest.size() ? 10 : 0);
  }
  const bool restWritten = written == rest.size();
  ::close(feed);
  const int status = command.Finish();
  run.output = command.Output();
  if (restWritten) run.status = status;
  return run;
}

}  // namespace trevolo::testing
