#include "Signals.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "IoError.h"

namespace trevolo {
namespace {

// ---- (1) fresh files and the signals that end the process ----
//
// A signal handler may touch nothing but plain memory and a few system calls, so the names
// of the fresh files wait for it in fixed buffers, program-wide as the handler is: blocks of
// entries in a list that only grows. A run with more fresh files at once than the entries
// so far adds a block (outside any handler); a handler walks the blocks through atomic
// links, so it never meets one half made. Entries are used again, blocks never freed.
//
// A process-directed signal goes to any thread that does not hold it back, and --show has
// threads of its own. So no thread may meet a fresh file missing from the list: a name is
// listed before its file is made, and taken off only once the file is gone or renamed. A
// handler may then remove a file that is not there yet, or no longer, which is no harm.

struct FreshFileEntry {
  std::atomic<int> inUse{0};  // seen by a handler on any thread
  char name[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

struct FreshFileBlock {
  static constexpr int kEntries = 8;
  FreshFileEntry entries[kEntries];
  std::atomic<FreshFileBlock*> next{nullptr};
};
static_assert(std::atomic<FreshFileBlock*>::is_always_lock_free, "used in a signal handler");

FreshFileBlock g_freshFiles;

// The entry of `slot`: block slot / kEntries along the list.
FreshFileEntry& EntryOf(int slot) {
  FreshFileBlock* block = &g_freshFiles;
  for (int k = slot / FreshFileBlock::kEntries; k > 0; --k) {
    block = block->next.load(std::memory_order_acquire);
  }
  return block->entries[slot % FreshFileBlock::kEntries];
}

// A free entry (its slot in `slot`), adding a block where every entry holds a fresh file.
FreshFileEntry& FreeEntry(int& slot) {
  FreshFileBlock* block = &g_freshFiles;
  for (int first = 0;; first += FreshFileBlock::kEntries) {
    for (int i = 0; i < FreshFileBlock::kEntries; ++i) {
      if (block->entries[i].inUse.load(std::memory_order_relaxed)) continue;
      slot = first + i;
      return block->entries[i];
    }
    FreshFileBlock* next = block->next.load(std::memory_order_acquire);
    if (!next) {
      next = new FreshFileBlock;
      block->next.store(next, std::memory_order_release);
    }
    block = next;
  }
}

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
  for (FreshFileBlock* block = &g_freshFiles; block;
       block = block->next.load(std::memory_order_acquire)) {
    for (FreshFileEntry& entry : block->entries) {
      if (entry.inUse.load(std::memory_order_acquire)) ::unlink(entry.name);
    }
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

FreshFileList& FreshFilesRemovedOnSignal() {
  class SignalList : public FreshFileList {
   public:
    int List(const std::string& name) override {
      InstallEndingSignalHandlers();
      if (name.size() >= PATH_MAX) throw IoErrorFromErrno(ENAMETOOLONG);
      // One maker at a time, so that two never take the same free entry; the handler needs
      // no lock, it reads only the atomics.
      const std::lock_guard<std::mutex> lock(makers_);
      int slot = -1;
      FreshFileEntry& entry = FreeEntry(slot);
      std::memcpy(entry.name, name.c_str(), name.size() + 1);
      entry.inUse.store(1, std::memory_order_release);
      return slot;
    }
    void Unlist(int slot) override { EntryOf(slot).inUse.store(0, std::memory_order_release); }

   private:
    std::mutex makers_;
  };
  static SignalList list;
  return list;
}

// The handler of (1) first, so that the stop is taken over on top of it.
SelfPipe StopRequest::AfterTheEndingHandlers() {
  InstallEndingSignalHandlers();
  return SelfPipe();
}

StopRequest::StopRequest() : pipe_(AfterTheEndingHandlers()) {}

}  // namespace trevolo
