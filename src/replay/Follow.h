#pragma once
// --follow: once the logs before it are replayed, the last one is kept open and read on as
// the station writes it, until the command is told to stop.
//
//   station --appends--> log --inotify--> wait at its end (AtEnd) --> read on
//   folder: a newer *.log appears --> the followed log ends, NextLog() is followed
//   SIGINT, SIGTERM (StopRequest), a closed window --> the reading ends at a line boundary
//
// The command reads every log through its one reading loop and calls the follower where
// following needs it: BlockClosed and Between from the replay's hooks, AtEnd at the end
// of a file, BeforeLog before each log, BeforeFollowedLog before the last one and before
// each newer one that NextLog hands on.
//
// The wait costs nothing: the process sleeps in poll() (or the window's WaitReadable) on
// an inotify descriptor and the stop request's pipe; it only wakes with a timeout when a
// picture is due. Nothing here knows Qt.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "GraphView.h"
#include "Replay.h"
#include "Signals.h"

namespace trevolo {

struct FollowSettings {
  // The shortest time between two pictures (--every).
  double everySeconds = 2;
  TraceVisibility visible{};
  // Files the command writes: never followed, even when they are named *.log.
  std::vector<std::string> ownOutputs;
};

class Follow {
 public:
  // `view` may be null (no window). Throws IoError when no inotify descriptor can be had.
  Follow(Replay& replay, const FollowSettings& settings, const StopRequest& stop, GraphView* view);
  Follow(const Follow&) = delete;
  Follow& operator=(const Follow&) = delete;

  // From the replay's hooks: a block closed; a few thousand lines went by.
  void BlockClosed(const Replay& replay);
  void Between(const Replay& replay);
  // From the replay at the end of a file: how to go on. A log that is not followed ends
  // there.
  AtFileEnd AtEnd(int fd, int64_t offset);

  // `log` is about to be read: the progress line and the window's title name it.
  void BeforeLog(const std::string& log);
  // `log` is about to be read and followed: it is watched, and so is its folder.
  void BeforeFollowedLog(const std::string& log);
  // After a followed log ended: the next one to follow, the oldest of the newer logs that
  // appeared beside it; none after a stop.
  std::optional<std::string> NextLog();

  // Whether a signal or the window asked the reading to stop.
  bool StopRequested() const;

  // Set once by the command:
  // Something the user should know about a log (it was rewritten, removed).
  std::function<void(const std::string& log, const std::string& message)> onMessage;
  // The reader has read all there is and is about to wait.
  std::function<void()> onCaughtUp;
  // A picture is due: a block closed since the last one and --every seconds have passed.
  std::function<void()> onPicture;
  // For the progress line: the followed log, data lines and blocks so far, and whether
  // the command is waiting for the writer.
  std::function<void(const std::string& log, int64_t lines, int64_t blocks, bool waiting)> onStatus;

 private:
  using Clock = std::chrono::steady_clock;

  void Watch(const std::string& log);
  // Sleeps until the file or the folder changes, a signal comes, the window closes or a
  // due picture's time has come; then takes in the folder's news.
  void Wait();
  void ReadEvents();
  void TakeNewName(const std::string& name);
  void PictureIfDue();
  bool IsOwnOutput(const std::string& path) const;

  Replay& replay_;
  FollowSettings settings_;
  const StopRequest& stop_;
  GraphView* view_;
  FileDescriptor inotify_;
  int folderWatch_ = -1;
  int fileWatch_ = -1;
  bool following_ = false;
  std::string folder_;  // as the logs name it, "" or ending in '/'
  std::string followed_;
  std::set<std::string> newerLogs_;  // names in the folder after the followed one, in order
  bool removed_ = false;
  bool pictureDue_ = false;
  Clock::time_point lastPicture_;
};

}  // namespace trevolo
