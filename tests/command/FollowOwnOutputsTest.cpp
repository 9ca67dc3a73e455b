// The follower and the command's own outputs in the followed folder: what the command writes
// there before a wait (a fresh file beside the output, renamed over it; a file rewritten in
// place) wakes nothing, while the log and a newer log beside it still do.
//
// The wait is a stand-in for the window's (FollowHooks::wait): it looks, without waiting,
// whether anything it was given to wait on can be read, and at its second call asks for the
// stop. So nothing here depends on how soon an event arrives: the events of a write are
// queued by the time the write returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "Follow.h"
#include "OutputFile.h"
#include "Signals.h"
#include "TestFiles.h"

namespace trevolo {
namespace {

using testing::TempDir;

constexpr char kLine[] = "a line of the station\n";

void Replace(const std::string& name, const std::string& text) {
  OutputFile out(name);
  out.Write(text);
  out.Close();
  out.Commit();
}

struct OwnOutputCase {
  const char* name;
  const char* output;  // in the followed folder
  // Made before the follower starts (a link, a second hard link).
  std::function<void(const TempDir& dir)> setUp;
  // What the command writes before each wait.
  std::function<void(const TempDir& dir)> write;
};

void PrintTo(const OwnOutputCase& c, std::ostream* os) {
  *os << c.name;
}

const OwnOutputCase kOwnOutputs[] = {
    {"ReplacedThroughAFreshFile",
     "report.json",
     {},
     [](const TempDir& dir) { Replace(dir / "report.json", "{}\n"); }},
    // Named like a log, but the command's own.
    {"NamedLikeALog",
     "summary.log",
     {},
     [](const TempDir& dir) { Replace(dir / "summary.log", "summary\n"); }},
    // A link in the folder: the file it leads to is replaced, beside itself.
    {"ThroughALink", "page.html",
     [](const TempDir& dir) {
       std::filesystem::create_symlink("real-page.html", dir / "page.html");
     },
     [](const TempDir& dir) { Replace(dir / "page.html", "<p>page</p>\n"); }},
    // A second hard link elsewhere: the file is rewritten in place.
    {"RewrittenInPlace", "station.prom",
     [](const TempDir& dir) {
       testing::WriteBytes(dir / "station.prom", "old\n");
       std::filesystem::create_directory(dir / "textfile");
       std::filesystem::create_hard_link(dir / "station.prom", dir / "textfile/station.prom");
     },
     [](const TempDir& dir) { Replace(dir / "station.prom", "new\n"); }},
    // The followed replay's CSV, which grows in place as rows come.
    {"RowsAppended",
     "blocks.csv",
     {},
     [](const TempDir& dir) {
       OutputFile out(dir / "blocks.csv", OutputFile::Way::kInPlace);
       out.Write("row\n");
       out.Flush();
     }},
};

// A follower of `log`, the last log of the command, whose outputs are `outputs` and whose
// idle hook calls `beforeWait`; its first wait records what it would sleep for, the second
// asks for the stop.
class Followed {
 public:
  Followed(const std::string& log, std::vector<std::string> outputs,
           std::function<void()> beforeWait) {
    FollowHooks hooks;
    hooks.stopRequested = [this] { return stopped_; };
    hooks.idle = [beforeWait](bool waiting) {
      if (waiting) beforeWait();
      return IdleWait{};
    };
    hooks.wait = [this](const std::vector<int>& fds, int timeoutMs) {
      if (++waits_ > 1) {
        stopped_ = true;
        return;
      }
      std::vector<pollfd> p;
      for (const int fd : fds) p.push_back({fd, POLLIN, 0});
      readableAtFirstWait_ = ::poll(p.data(), p.size(), 0) > 0;
      firstTimeoutMs_ = timeoutMs;
    };
    FollowSettings settings;
    settings.ownOutputs = std::move(outputs);
    follow_ = std::make_unique<Follow>(settings, stop_, std::move(hooks));
    follow_->WatchFolder(log);
    follow_->BeforeFollowedLog(log);
    file_ = FileDescriptor(::open(log.c_str(), O_RDONLY | O_CLOEXEC));
  }

  // The follower at the end of the log as it was at the start.
  AtFileEnd AtTheEnd() { return follow_->FileEndReached(file_.get(), sizeof kLine - 1); }
  std::optional<std::string> NextLog() { return follow_->NextLog(); }
  int waits() const { return waits_; }
  bool readableAtFirstWait() const { return readableAtFirstWait_; }
  int firstTimeoutMs() const { return firstTimeoutMs_; }

 private:
  StopRequest stop_;
  std::unique_ptr<Follow> follow_;
  FileDescriptor file_;
  bool stopped_ = false;
  int waits_ = 0;
  bool readableAtFirstWait_ = false;
  int firstTimeoutMs_ = -2;
};

class FollowOwnOutputs : public ::testing::TestWithParam<OwnOutputCase> {};

TEST_P(FollowOwnOutputs, WhatTheCommandWroteThereWakesNothing) {
  const OwnOutputCase& c = GetParam();
  TempDir dir;
  const std::string log = dir.Write("station.log", kLine);
  if (c.setUp) c.setUp(dir);
  Followed followed(log, {dir / c.output}, [&] { c.write(dir); });
  EXPECT_EQ(followed.AtTheEnd(), AtFileEnd::End);  // the stop, asked for in the second wait
  EXPECT_EQ(followed.waits(), 2);
  // With nothing to wait for but the log, the follower would sleep until it changes.
  EXPECT_EQ(followed.firstTimeoutMs(), -1);
  EXPECT_FALSE(followed.readableAtFirstWait())
      << "the wait after the outputs were written had something to wake it at once";
}

INSTANTIATE_TEST_SUITE_P(Follow, FollowOwnOutputs, ::testing::ValuesIn(kOwnOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// What others write while the command writes its outputs is still news: the log's own
// growth is read on, and a newer log takes over, without a sleep in between.
TEST(FollowOwnOutputs, TheLogAndANewerLogWrittenMeanwhileStillCount) {
  TempDir dir;
  const std::string log = dir.Write("station.log", kLine);
  const std::string output = dir / "report.json";
  Followed grown(log, {output}, [&] {
    Replace(output, "{}\n");
    testing::WriteBytes(log, std::string(kLine) + kLine);
  });
  EXPECT_EQ(grown.AtTheEnd(), AtFileEnd::ReadOn);
  EXPECT_EQ(grown.waits(), 1);

  TempDir other;
  const std::string first = other.Write("2024-05-01.log", kLine);
  const std::string page = other / "page.html";
  Followed takenOver(first, {page}, [&] {
    other.Write("2024-05-02.log", kLine);
    Replace(page, "<p>page</p>\n");
  });
  EXPECT_EQ(takenOver.AtTheEnd(), AtFileEnd::End);
  EXPECT_EQ(takenOver.waits(), 1);
  EXPECT_EQ(takenOver.NextLog(), other / "2024-05-02.log");
}

}  // namespace
}  // namespace trevolo
