#pragma once
// --follow: the logs are replayed as in a plain run, then the last one is kept open and
// read on as the station writes it, until the command is told to stop.
//
//   station --appends--> log --inotify--> wait at its end (FileEndReached) --> read on
//   folder: a newer *.log holds a whole line --> the followed log ends, the new one is followed
//   a new file under the followed name (renamed over it, made again) --> followed likewise
//   SIGINT, SIGTERM, SIGHUP, a closed window --> the reading ends at a line boundary
//
// The wait costs nothing: the process sleeps in poll() (or the window's WaitReadable) on
// an inotify descriptor and a pipe that the signal handler writes to; it only wakes with a
// timeout when a picture is due. Without an inotify instance to be had, it looks at the
// log and its folder once a second instead, as tail does. Nothing here knows Qt.
#include <time.h>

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
#include "IoError.h"
#include "Replay.h"

namespace trevolo {

struct FollowSettings {
  // The shortest time between two pictures (--every).
  double everySeconds = 2;
  TraceVisibility visible{};
  // Files the command writes: never followed, even when they are named *.log.
  std::vector<std::string> ownOutputs;
  // When the command started (CLOCK_REALTIME_COARSE, the clock of the files' times): a log
  // made since is a newer log, even one made before the folder was watched.
  timespec startedAt{};
};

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

class Follow {
 public:
  // Takes over SIGINT, SIGTERM and SIGHUP for as long as it lives: they stop the reading
  // instead of ending the process. `view` may be null (no window). The replay's onBlock is still
  // called for every block; its onProgress gives way to onStatus until the end.
  Follow(Replay& replay, const FollowSettings& settings, GraphView* view);
  ~Follow();
  Follow(const Follow&) = delete;
  Follow& operator=(const Follow&) = delete;

  // Replays `logs` in order, follows the last one and then every newer log in its folder,
  // until a stop. A log that cannot be read is handed to onLogFailed; when it is the
  // followed one, there is nothing to follow and Run returns.
  void Run(const std::vector<std::string>& logs);

  // Whether a signal or the window asked the reading to stop.
  bool StopRequested() const;

  // A log is about to be read; its name is the one its rows carry.
  std::function<void(const std::string& log)> onLogStarted;
  std::function<void(const std::string& log, const IoError& error)> onLogFailed;
  // Something the user should know about a log (it was rewritten, removed).
  std::function<void(const std::string& log, const std::string& message)> onMessage;
  // The reader has read all there is and is about to wait: rows are written out now.
  std::function<void()> onCaughtUp;
  // A picture is due: a block closed since the last one and --every seconds have passed.
  std::function<void()> onPicture;
  // For the progress line: the followed log, its data lines, the blocks of the run so far,
  // and whether the command is waiting for the writer.
  std::function<void(const std::string& log, int64_t lines, int64_t blocks, bool waiting)> onStatus;

 private:
  using Clock = std::chrono::steady_clock;

  // Watches the folder of the last log, before any log is read, and takes the logs made
  // in it since the command started.
  void WatchFolder(const std::string& log);
  void TakeNamesMadeSinceStart();
  // Without inotify: takes the names that were not in the folder at the last look.
  void LookAtFolder();
  void Watch(const std::string& log);
  // Opens the named pipe `log` and waits for its writer, a stop or a closed window; the
  // pipe stays open as long as the result lives.
  FileDescriptor AwaitWriter(const std::string& log);
  AtFileEnd AtEnd(int fd, int64_t offset);
  // Sleeps until the file or the folder changes, a signal comes, the window closes or a
  // due picture's time has come; then takes in the folder's news.
  void Wait();
  void ReadEvents();
  void TakeNewName(const std::string& name);
  // Whether a newer log is ready to take over (next_ names it).
  bool NextLogReady();
  void PictureIfDue();
  bool IsOwnOutput(const std::string& path) const;

  Replay& replay_;
  std::function<void(const Replay&)> commandOnBlock_, commandOnProgress_;  // given back at the end
  FollowSettings settings_;
  GraphView* view_;
  FileDescriptor inotify_;
  int noInotify_ = 0;                // why there is no inotify instance (errno), or 0
  std::set<std::string> namesSeen_;  // without inotify: the *.log names at the last look
  int folderWatch_ = -1;
  int fileWatch_ = -1;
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
