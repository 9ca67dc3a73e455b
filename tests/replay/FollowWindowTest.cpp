// --follow --show in-process with a stand-in for the window: the follower waits through the
// window, reads newer logs and pipes while it is shown, and stops when it is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "CsvRows.h"
#include "GraphSideForTests.h"
#include "Replay.h"
#include "ReplayTestSupport.h"
#include "Version.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::GeneratedLog;
using testing::TempDir;

using Words = std::vector<std::string>;

// ---- the window's side, with a stand-in window ----

// Counts what the loop tells the window; its waits run `onWait` and then really wait on
// the descriptors they are given.
class FakeView : public GraphView {
 public:
  bool Open(const std::string&, const TraceStore&, const TraceVisibility&, std::string&) override {
    return true;
  }
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void StoreChanged(const TraceStore&, const TraceVisibility&) override {
    if (++storeChanges == closeAfterBlocks) closed = true;
  }
  void ProcessEvents() override { ++eventRounds; }
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    ++waits;
    if (!onWait || !onWait()) {
      closed = true;
      return false;
    }
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    const int limit = timeoutMs < 0 ? 20000 : timeoutMs;
    readyAfterWait = ::poll(p.data(), p.size(), limit) > 0;
    return readyAfterWait;
  }
  void RunUntilClosed() override {}
  bool Closed() const override { return closed; }

  std::vector<std::string> titles;
  int storeChanges = 0;
  int closeAfterBlocks = -1;
  int eventRounds = 0;
  int waits = 0;
  bool closed = false;
  bool readyAfterWait = false;
  std::function<bool()> onWait;  // false: the user closes the window instead
};

// Lends `view` to the command, which owns the windows it shows.
class LentView final : public GraphView {
 public:
  explicit LentView(GraphView& view) : view_(view) {}
  bool Open(const std::string& title, const TraceStore& store, const TraceVisibility& visible,
            std::string& error) override {
    return view_.Open(title, store, visible, error);
  }
  void SetTitle(const std::string& title) override { view_.SetTitle(title); }
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible) override {
    view_.StoreChanged(store, visible);
  }
  void ProcessEvents() override { view_.ProcessEvents(); }
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    return view_.WaitReadable(fds, timeoutMs);
  }
  void RunUntilClosed() override { view_.RunUntilClosed(); }
  bool Closed() const override { return view_.Closed(); }

 private:
  GraphView& view_;
};

// The command in-process with `--follow --show` and these words, showing `view`.
int FollowAndShow(Words args, FakeView& view) {
  args.insert(args.begin(), {"--follow", "--show"});
  return testing::RunCommandInProcess(
      std::move(args), [&](QtGraphSide&) { return std::make_unique<LentView>(view); });
}

// The blocks a plain replay of `paths` closes.
int BlocksOf(const Words& paths, int32_t compression) {
  ReplaySettings settings;
  settings.Compression = compression;
  Replay replay(settings);
  int blocks = 0;
  replay.onBlock = [&](const Replay&) { ++blocks; };
  for (const std::string& path : paths) replay.ReadLog(path);
  return blocks;
}

TEST(FollowWindow, WaitsThroughTheWindowAndStopsWhenItIsClosed) {
  TempDir dir;
  const std::string log = GeneratedLog(60, 3, 8);
  const std::string path = dir.Write("a.log", log.substr(0, log.size() / 2));
  FakeView view;
  bool appended = false;
  view.onWait = [&] {
    if (appended) return false;
    appended = true;
    Append(path, log.substr(log.size() / 2));
    return true;
  };
  // Closing the window is a stop: the outputs are written and the run succeeded.
  EXPECT_EQ(FollowAndShow({"-c", "6", path}, view), 0);
  EXPECT_EQ(view.waits, 2);
  EXPECT_TRUE(view.readyAfterWait) << "the append did not wake the wait";
  EXPECT_EQ(view.storeChanges, BlocksOf({path}, 6));  // the whole log was read
  ASSERT_EQ(view.titles.size(), 1u);
  EXPECT_EQ(view.titles[0], std::string(VersionString) + " " + path);
}

// Two newer logs that appear during one wait: the next in byte order comes first, then the
// other, as if both had been named on the command line in that order.
TEST(FollowWindow, SeveralNewerLogsAreFollowedInByteOrder) {
  TempDir dir;
  const std::string a = dir.Write("2024-05-01.log", GeneratedLog(40, 1, 8));
  FakeView view;
  int waits = 0;
  view.onWait = [&] {
    if (++waits > 1) return false;
    dir.Write("2024-05-03.log", GeneratedLog(30, 3, 10));
    dir.Write("2024-05-02.log", GeneratedLog(20, 2, 9));
    dir.Write("2024-04-30.log", GeneratedLog(20, 4, 7));
    return true;
  };
  EXPECT_EQ(FollowAndShow({"-c", "4", a}, view), 0);
  // Each followed log names the window.
  Words started;
  for (const std::string& title : view.titles)
    started.push_back(title.substr(std::string(VersionString).size() + 1));
  EXPECT_EQ(started, (Words{a, dir / "2024-05-02.log", dir / "2024-05-03.log"}));
  EXPECT_EQ(view.titles.back(), std::string(VersionString) + " " + dir / "2024-05-03.log");
  EXPECT_EQ(view.storeChanges, BlocksOf({a, dir / "2024-05-02.log", dir / "2024-05-03.log"}, 4));
}

// A named pipe whose writer wrote and waits: the window waits with the command, with the
// store up to date, and can be closed although the writer says nothing more.
TEST(FollowWindow, APipeThatWaitsWaitsThroughTheWindow) {
  TempDir dir;
  const std::string log = GeneratedLog(60, 3, 8);
  const std::string fifo = dir / "pipe.log";
  const int fd = testing::PipeWithWriter(fifo, log);
  ASSERT_GE(fd, 0);
  // Where the window is never asked, the writer gives up after a while and ends the pipe.
  std::promise<void> closed;
  std::thread writer([&fd, done = closed.get_future()] {
    done.wait_for(std::chrono::seconds(20));
    ::close(fd);
  });
  FakeView view;
  std::vector<int> storeChangesAtWaits;
  view.onWait = [&] {
    storeChangesAtWaits.push_back(view.storeChanges);
    return storeChangesAtWaits.size() < 2;  // closed at the second wait
  };
  const int status = FollowAndShow({"-c", "6", fifo}, view);
  closed.set_value();
  writer.join();
  EXPECT_EQ(status, 0);
  // The first wait is for the writer, the second for more of the pipe once all is read.
  EXPECT_EQ(storeChangesAtWaits, (std::vector<int>{0, 10}));
  EXPECT_EQ(BlocksOf({dir.Write("a.log", log)}, 6), 10);
}

TEST(FollowWindow, ClosingTheWindowDuringABurstStopsTheReading) {
  TempDir dir;
  const std::string path = dir.Write("a.log", GeneratedLog(50000, 3, 8));
  FakeView view;
  view.closeAfterBlocks = 5;
  EXPECT_EQ(FollowAndShow({"-c", "1", path}, view), 0);
  // Looked at every few thousand lines: the rest of the file is left unread.
  EXPECT_GE(view.storeChanges, 5);
  EXPECT_LT(view.storeChanges, 45000);
  EXPECT_GT(view.eventRounds, 0);
  EXPECT_EQ(view.waits, 0);
}

}  // namespace
}  // namespace trevolo
