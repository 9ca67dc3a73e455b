// The fresh files of a run and the signals that end the process: whatever thread a signal
// comes to, a fresh file that is on the disk is removed before the process ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileReplacement.h"
#include "Signals.h"
#include "TestFiles.h"

namespace trevolo {
namespace {

pthread_t g_otherThread;

// The child `pid` ended by SIGTERM, and `dir` then holds exactly the files of `left`.
void ExpectEndedBySigtermLeaving(pid_t pid, const testing::TempDir& dir, const std::string& left) {
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names += entry.path().filename().string() + " ";
  }
  EXPECT_EQ(names, left);
}

// The signal goes to a thread that holds no signal back (as the window's threads do), at
// the moment the fresh file has just been made.
void SignalTheOtherThread() {
  ::pthread_kill(g_otherThread, SIGTERM);
  // The process ends from the other thread; if it does not, it says so after a while.
  for (int i = 0; i < 2000; ++i) ::usleep(10000);
  ::_exit(4);
}

TEST(FreshFiles, ASignalOnAnotherThreadRightAfterTheFileIsMadeRemovesIt) {
  testing::TempDir dir;
  const std::string output = dir / "rows.csv";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::thread other([] {
      for (;;) ::pause();
    });
    g_otherThread = other.native_handle();
    g_freshFileMade = SignalTheOtherThread;
    try {
      FileReplacement replacement(output, &FreshFilesRemovedOnSignal());
    } catch (...) {
    }
    ::_exit(3);  // not reached when the signal ended the process
  }
  ExpectEndedBySigtermLeaving(pid, dir, "");
}

// A run may have any number of outputs (the report with metrics has four, a followed run
// more as they are rewritten): fresh files beyond the first block of entries are listed as
// well, entries given back are used again, and an ending signal removes every one of them.
TEST(FreshFiles, ManyAtOnceAreAllListedAndAllRemovedByAnEndingSignal) {
  testing::TempDir dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    FreshFileList& list = FreshFilesRemovedOnSignal();
    std::vector<std::unique_ptr<FileReplacement>> outputs;
    try {
      for (int i = 0; i < 20; ++i) {
        outputs.push_back(
            std::make_unique<FileReplacement>(dir / ("out" + std::to_string(i)), &list));
      }
      // Given back and made again: the entries are used again, not grown without end.
      for (int i = 0; i < 20; i += 2) outputs[static_cast<std::size_t>(i)].reset();
      for (int i = 0; i < 10; ++i) {
        const int entry = list.List(dir / "probe");
        list.Unlist(entry);
        if (entry >= 20) ::_exit(5);
        outputs.push_back(
            std::make_unique<FileReplacement>(dir / ("again" + std::to_string(i)), &list));
      }
      FileReplacement kept(dir / "kept", &list);
      kept.Finish();
      kept.Commit();
    } catch (...) {
      ::_exit(3);
    }
    ::raise(SIGTERM);
    ::_exit(4);  // not reached when the signal ended the process
  }
  ExpectEndedBySigtermLeaving(pid, dir, "kept ");
}

}  // namespace
}  // namespace trevolo
