#include "SelfPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "IoError.h"

namespace trevolo {
namespace {

constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_arrived = 0;
// Made at the first take-over and kept for the life of the process: a handler still running
// on another thread as the signals are given back never writes to a closed descriptor, nor
// to a file that got its number since. A later take-over drains it instead.
int g_pipe[2] = {-1, -1};

// How each signal was handled before the take-over, and whether it was taken.
struct sigaction g_before[std::size(kNotedSignals)];
bool g_taken[std::size(kNotedSignals)] = {};

extern "C" void NoteSignal(int sig) {
  const int savedErrno = errno;
  g_arrived = 1;
  const char byte = static_cast<char>(sig);
  // A full pipe already holds a signal to act on.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

SelfPipe::SelfPipe() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw IoErrorFromErrno(errno);
  Drain();
  g_arrived = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t k = 0; k < std::size(kNotedSignals); ++k) {
    g_taken[k] = ::sigaction(kNotedSignals[k], nullptr, &g_before[k]) == 0 &&
                 g_before[k].sa_handler != SIG_IGN &&
                 ::sigaction(kNotedSignals[k], &action, nullptr) == 0;
  }
}

SelfPipe::~SelfPipe() {
  for (std::size_t k = 0; k < std::size(kNotedSignals); ++k) {
    if (g_taken[k]) ::sigaction(kNotedSignals[k], &g_before[k], nullptr);
    g_taken[k] = false;
  }
}

bool SelfPipe::Arrived() const {
  return g_arrived != 0;
}

int SelfPipe::ReadDescriptor() const {
  return g_pipe[0];
}

void SelfPipe::Drain() const {
  char bytes[64];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace trevolo
