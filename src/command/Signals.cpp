#include "Signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "IoError.h"

namespace trevolo {
namespace {

// ---- (1) fresh files and the signals that end the process ----
//
// A signal handler may touch nothing but plain memory and a few system calls, so the names
// of the fresh files wait for it in fixed buffers: program-wide, as the handler is. A run
// has two outputs at most; the spare entries cost nothing.

struct FreshFileEntry {
  volatile sig_atomic_t inUse = 0;
  char name[PATH_MAX] = {};
};

FreshFileEntry g_freshFiles[4];

// Every signal whose default action ends the process (signal(7)), the real-time ones too.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename Each>
void ForEachEndingSignal(Each&& each) {
  for (int sig : kEndingSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

extern "C" void RemoveFreshFilesAndEnd(int sig) {
  for (FreshFileEntry& entry : g_freshFiles) {
    if (entry.inUse) ::unlink(entry.name);
  }
  // SA_RESETHAND has put the default action back: once this handler returns, the signal
  // raised again ends the process as it would have ended without the handler, with the
  // same wait status.
  ::raise(sig);
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int sig) { sigaddset(&set, sig); });
  return set;
}

// Holds the ending signals back while the list of fresh files and the files on the disk
// disagree: between creating a file and listing it, between renaming it and taking it off.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    const sigset_t set = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

// ---- (2) SIGINT, SIGTERM and SIGHUP: a stop, not an end ----
//
// The handler may only set a flag and write to a pipe. The flag is what the reading looks
// at between lines (every few thousand of them); the pipe wakes a wait.

volatile sig_atomic_t g_stopRequested = 0;
int g_stopPipe[2] = {-1, -1};

// A hang-up (the terminal closed) is a stop too: the outputs are made whole.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousActions[std::size(kStopSignals)];

extern "C" void RequestStop(int) {
  const int saved = errno;
  g_stopRequested = 1;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
  errno = saved;
}

bool LeftAtItsDefault(int sig) {
  struct sigaction old {};
  return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
}

}  // namespace

void InstallEndingSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveFreshFilesAndEnd;
  action.sa_mask = EndingSignalSet();
  action.sa_flags = SA_RESETHAND;
  ForEachEndingSignal([&](int sig) {
    // A signal ignored by whoever started us (nohup, a background job) stays ignored, and
    // one handled already (a sanitizer's crash report) stays so.
    if (!LeftAtItsDefault(sig)) return;
    ::sigaction(sig, &action, nullptr);
  });
}

int CreateFreshFile(const std::string& finalName, int& slot) {
  InstallEndingSignalHandlers();
  const std::string pattern = finalName + ".tmp-XXXXXX";
  if (pattern.size() >= PATH_MAX) throw IoErrorFromErrno(ENAMETOOLONG);
  SignalsHeldBack held;
  for (int i = 0; i < static_cast<int>(std::size(g_freshFiles)); ++i) {
    FreshFileEntry& entry = g_freshFiles[i];
    if (entry.inUse) continue;
    std::memcpy(entry.name, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(entry.name, O_CLOEXEC);
    if (fd < 0) throw IoErrorFromErrno(errno);
    entry.inUse = 1;
    slot = i;
    return fd;
  }
  throw IoErrorFromErrno(EMFILE);
}

void RemoveFreshFile(int slot) {
  FreshFileEntry& entry = g_freshFiles[slot];
  ::unlink(entry.name);
  entry.inUse = 0;
}

void CommitFreshFile(int slot, const std::string& finalName) {
  SignalsHeldBack held;
  FreshFileEntry& entry = g_freshFiles[slot];
  if (::rename(entry.name, finalName.c_str()) != 0) throw IoErrorFromErrno(errno);
  entry.inUse = 0;
}

StopRequest::StopRequest() {
  if (::pipe2(g_stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) throw IoErrorFromErrno(errno);
  g_stopRequested = 0;
  InstallEndingSignalHandlers();
  struct sigaction action {};
  action.sa_handler = RequestStop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], nullptr, &g_previousActions[i]);
    if (g_previousActions[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopRequest::~StopRequest() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (g_previousActions[i].sa_handler != SIG_IGN) {
      ::sigaction(kStopSignals[i], &g_previousActions[i], nullptr);
    }
  }
  for (int& end : g_stopPipe) {
    ::close(end);
    end = -1;
  }
}

bool StopRequest::Requested() const {
  return g_stopRequested != 0;
}

int StopRequest::WakeDescriptor() const {
  return g_stopPipe[0];
}

void StopRequest::Drain() const {
  char bytes[64];
  while (::read(g_stopPipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace trevolo
