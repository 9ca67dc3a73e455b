#pragma once
// --follow: once the logs before it are replayed, the last one is kept open and read on as
// the station writes it, until the command is told to stop.
//
//   station --appends--> log --inotify--> wait at its end (AtEnd) --> read on
//   folder: a newer *.log holds a whole line --> the followed log ends, NextLog() is followed
//   a new file under the followed name (renamed over it, made again) --> followed likewise
//   SIGINT, SIGTERM, SIGHUP (StopRequest), a closed window --> the reading ends at a line
//   boundary
//
// The command reads every log through its one reading loop and calls the follower where
// following needs it: WatchFolder before the first log, BlockClosed and Between from the
// replay's hooks, AtEnd at the end of a file, BeforeLog before each log, BeforeFollowedLog
// before the last one and before each newer one that NextLog hands on.
//
// The wait costs nothing: the process sleeps in poll() (or the window's WaitReadable) on
// an inotify descriptor and the stop request's pipe; it only wakes with a timeout when a
// picture is due. Without an inotify instance to be had, it looks at the log and its
// folder once a second instead, as tail does. Nothing here knows Qt.
#include <chrono>
#include <compare>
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

// A file as the system knows it, whatever its names: device and inode, and the time it was
// made where the file system keeps that (a removed log's inode number may go to a new one).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t madeSeconds = 0;
  uint32_t madeNanoseconds = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The file `path` leads to (links followed), or with AT_EMPTY_PATH the open file `dirfd`.
std::optional<FileIdentity> IdentityOf(int dirfd, const char* path, int flags = 0);

struct FollowSettings {
  // The shortest time between two pictures (--every).
  double everySeconds = 2;
  TraceVisibility visible{};
  // Files the command writes: never followed, even when they are named *.log.
  std::vector<std::string> ownOutputs;
  // The logs in the followed log's folder when the command started (LogsIn): none of them
  // is a newer log. Any other is, even one that appeared before the folder was watched.
  std::set<FileIdentity> logsAtStart;
};

// The *.log names in the folder of `log`, each as the file it is itself (a link as the link):
// taken when the command starts, before any log is read, they tell the logs that were there
// from the ones that came. The files' times could not: they come from a clock of another
// grain (another machine's, on a network folder), and a log moved in keeps its own.
std::set<FileIdentity> LogsIn(const std::string& log);

// Whether `log` is a named pipe: it is read to its writer's end, not followed.
bool IsNamedPipe(const std::string& log);

class Follow {
 public:
  // `view` may be null (no window). Without an inotify instance the follower looks once a
  // second (WatchFolder says so).
  Follow(Replay& replay, const FollowSettings& settings, const StopRequest& stop, GraphView* view);
  Follow(const Follow&) = delete;
  Follow& operator=(const Follow&) = delete;

  // From the replay's hooks: a block closed; a few thousand lines went by.
  void BlockClosed(const Replay& replay);
  void Between(const Replay& replay);
  // From the replay at the end of a file: how to go on. A log that is not followed ends
  // there.
  AtFileEnd AtEnd(int fd, int64_t offset);
  // From the replay when a read of the pipe `fd` would wait: waits as at the end of a
  // followed log, with everything brought up to date, until the pipe can be read or a stop.
  InputWait AwaitInput(int fd);

  // Before the first log is read: watches the folder of `lastLog`, the one to follow, and
  // takes the logs in it that were not there when the command started.
  void WatchFolder(const std::string& lastLog);
  // `log` is about to be read: the progress line and the window's title name it.
  void BeforeLog(const std::string& log);
  // `log` is about to be read and followed: it is watched, and so is its folder.
  void BeforeFollowedLog(const std::string& log);
  // After a followed log ended: the next one to follow, the oldest of the newer logs that
  // appeared beside it and holds a whole line, or a new file under the followed name; none
  // after a stop.
  std::optional<std::string> NextLog();
  // Opens the named pipe `log` and waits for its writer, a stop or a closed window; the
  // pipe stays open as long as the result lives, so what the writer wrote stays readable.
  FileDescriptor AwaitWriter(const std::string& log);

  // Whether a signal or the window asked the reading to stop.
  bool StopRequested() const;

  // Set once by the command:
  // Something the user should know about a log (it was rewritten, removed).
  std::function<void(const std::string& log, const std::string& message)> onMessage;
  // The reader has read all there is and is about to wait.
  std::function<void()> onCaughtUp;
  // A picture is due: a block closed since the last one and --every seconds have passed.
  std::function<void()> onPicture;
  // For the progress line: the followed log, its data lines, the blocks of the run so far,
  // and whether the command is waiting for the writer.
  std::function<void(const std::string& log, int64_t lines, int64_t blocks, bool waiting)> onStatus;
  // A newer log is to take over; the followed log is about to be looked at once more. Tests
  // write there what a station writes in that moment.
  std::function<void()> onTakeover;

 private:
  using Clock = std::chrono::steady_clock;

  void TakeNamesNotThereAtStart();
  // Without inotify: takes the names that were not in the folder at the last look.
  void LookAtFolder();
  void Watch(const std::string& log);
  // Before a wait: the rows written, a due picture drawn, the progress line told.
  void CaughtUp();
  // Sleeps until the file or the folder changes, `readable` can be read (-1: none), a signal
  // comes, the window closes or a due picture's time has come; then takes in the folder's news.
  void Wait(int readable = -1);
  void ReadEvents();
  void TakeNewName(const std::string& name);
  // Whether a newer log is ready to take over (next_ names it).
  bool NextLogReady();
  void PictureIfDue();
  bool IsOwnOutput(const std::string& path) const;

  Replay& replay_;
  FollowSettings settings_;
  const StopRequest& stop_;
  GraphView* view_;
  FileDescriptor inotify_;
  int noInotify_ = 0;                // why there is no inotify instance (errno), or 0
  std::set<std::string> namesSeen_;  // without inotify: the *.log names at the last look
  int folderWatch_ = -1;
  int fileWatch_ = -1;
  bool following_ = false;
  std::string folder_;  // as the logs name it, "" or ending in '/'
  std::string followed_;
  std::string newest_;               // the name in the folder that a newer log's name sorts after
  std::set<std::string> newerLogs_;  // names in the folder after the followed one, in order
  std::string next_;                 // the log that takes over when the followed one ends
  // The files read so far: none of them is a newer log, whatever name it turns up under
  // (renamed, linked).
  std::set<FileIdentity> readFiles_;
  bool removed_ = false;
  int64_t linesBefore_ = 0;  // data lines of the logs before the followed one
  bool pictureDue_ = false;
  Clock::time_point lastPicture_;
};

}  // namespace trevolo
