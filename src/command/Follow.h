#pragma once
// --follow: once the logs before it are read, the last one is kept open and read on as the
// station writes it, until the command is told to stop. One follower for every command:
// it knows files, folders and waits, and nothing of what a command makes of the lines.
//
//   station --appends--> log --inotify--> wait at its end (FileEndReached) --> read on
//   folder: a newer *.log holds a whole line --> its last line unfinished: read on while it
//     grows, for lastLineGrace at the most --> the followed log ends, NextLog() is followed
//   a new file under the followed name (renamed over it, made again) that begins with the
//     bytes read --> read on in it from there; any other --> followed like a newer log
//   SIGINT, SIGTERM, SIGHUP (StopRequest), the command's own stop hook --> the reading ends
//   at a line boundary
//
// The command's run (FollowedRun.h) reads its logs through ReadLogs, which hands the last
// one to the follower, and calls Tick every few thousand lines; the follower answers the
// reader's questions itself (ReaderQuestions): at the end of a file, and when a pipe would
// wait.
//
// The wait costs nothing: the process sleeps in poll() (or the command's own wait, a
// window's) on an inotify descriptor, the stop request's pipe and whatever the command's
// idle hook names, until the idle hook's deadline. What the command itself wrote into the
// followed folder (its outputs, their fresh files and renames) is taken from the inotify
// queue before it sleeps, so its own writes do not wake it. Without an inotify instance to be had,
// it looks at the log and its folder once a second instead, as tail does.
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileDescriptor.h"
#include "LogFileLooks.h"
#include "LogReader.h"
#include "OutputNames.h"
#include "Signals.h"

namespace trevolo {

struct FollowSettings {
  // Files the command writes: never followed, even when they are named *.log.
  std::vector<std::string> ownOutputs;
  // The logs in the followed log's folder before the command started (LogsIn): none of
  // them is a newer log. Any other is, even one that appeared before the folder was watched.
  std::set<FileIdentity> logsAtStart;
  // How long a followed log whose last line has no line end yet may take to finish it once a
  // newer log is there; each time it grows the time starts again. A station writes a line
  // at once, or within a flush of its buffer: seconds are plenty, and a takeover waits no
  // longer than that.
  std::chrono::milliseconds lastLineGrace{3000};
};

// What a command wants to be woken for while the follower waits, besides the log.
struct IdleWait {
  std::vector<int> fds;  // wake up when one of these can be read
  std::optional<std::chrono::steady_clock::time_point> deadline;  // and at the latest then
  // Wake up at `t` at the latest too: the earlier of the two deadlines.
  void WakeBy(std::optional<std::chrono::steady_clock::time_point> t) {
    if (t && (!deadline || *t < *deadline)) deadline = t;
  }
};

// The command's side of the follower, set once before the first log.
struct FollowHooks {
  // Whether the command itself wants the reading to end (its window was closed), besides
  // a signal. None: only signals stop.
  std::function<bool()> stopRequested;
  // The reading is to end before its next data line (the reader's ForceEnd).
  std::function<void()> endReading;
  // The reader has read all there is and is about to wait: the command brings what it
  // writes up to date and says what else the wait is for. `waiting` is false when it is
  // only asked between lines (Tick), where nothing waits.
  std::function<IdleWait(bool waiting)> idle;
  // Waits until one of `fds` can be read or `timeoutMs` passed (-1: no limit). None: poll().
  // A window's wait handles the window's events meanwhile.
  std::function<void(const std::vector<int>& fds, int timeoutMs)> wait;
  // Something the user should know about a log (it was rewritten, removed).
  std::function<void(const std::string& log, const std::string& message)> message;
  // `log` is about to be read (followed or not).
  std::function<void(const std::string& log)> beforeLog;
  // A newer log is to take over; the followed log is about to be looked at once more. Tests
  // write there what a station writes in that moment.
  std::function<void()> takeover;
};

// The *.log names in the folder of `log`, each as the file it is itself (a link as the link):
// taken when the command starts, before any log is read, they tell the logs that were there
// from the ones that came. The files' times alone could not: they come from a clock of
// another grain (another machine's, on a network folder), and a log moved in keeps its own.
// They are trusted only around the start: a log in the listing that was made while the
// command started (StartMoment.h) is left out, as it came after all.
std::set<FileIdentity> LogsIn(const std::string& log);

class Follow final : public ReaderQuestions {
 public:
  // Without an inotify instance the follower looks once a second (WatchFolder says so).
  Follow(const FollowSettings& settings, const StopRequest& stop, FollowHooks hooks);
  Follow(const Follow&) = delete;
  Follow& operator=(const Follow&) = delete;

  // From the command's reader every few thousand lines: a stop ends the reading at the
  // next line, and the command is asked to bring its outputs up to date.
  void Tick();
  // The reader at the end of a file: how to go on. A log that is not followed ends there.
  // When a copy that begins with the bytes read has taken the followed name, `fd` is made
  // to read that copy on from `offset` (the reader's descriptor now names the copy).
  AtFileEnd FileEndReached(int fd, int64_t offset) override;
  // A read of the pipe `fd` would wait: waits as at the end of a followed log, with
  // everything brought up to date, until the pipe can be read or a stop.
  InputWait InputAwaited(int fd) override;

  // Before the first log is read: watches the folder of `lastLog`, the one to follow, and
  // takes the logs in it that were not there when the command started.
  void WatchFolder(const std::string& lastLog);
  // `log` is about to be read, and is not followed.
  void BeforeLog(const std::string& log);
  // `log` is about to be read and followed: it is watched, and so is its folder.
  void BeforeFollowedLog(const std::string& log);
  // After a followed log ended: the next one to follow, the oldest of the newer logs that
  // appeared beside it and holds a whole line, or a new file under the followed name; none
  // after a stop.
  std::optional<std::string> NextLog();
  // Opens the named pipe `log` and waits for its writer or a stop; the pipe stays open as
  // long as the result lives, so what the writer wrote stays readable.
  FileDescriptor AwaitWriter(const std::string& log);

  // Whether a signal or the command asked the reading to stop.
  bool StopRequested() const;
  // The log being read.
  const std::string& CurrentLog() const { return followed_; }

 private:
  void TakeNamesNotThereAtStart();
  // Without inotify: takes the names that were not in the folder at the last look.
  void LookAtFolder();
  void Watch(const std::string& log);
  // Sleeps until the file or the folder changes (but for the command's own outputs in it),
  // `readable` can be read (-1: none), a signal comes, or something the idle hook named
  // happens; then takes in the folder's news.
  void Wait(int readable = -1,
            std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
  // Whether the followed name now leads to a copy of the log read through `fd` that begins
  // with its first `offset` bytes; if so, `fd` reads the copy on from there.
  bool ReadOnInCopy(int fd, int64_t offset);
  // At a takeover: End, or ReadOn once the followed log's unfinished last line grew, or
  // nothing yet while its grace lasts.
  std::optional<AtFileEnd> AtTakeover(int fd, int64_t offset);
  // Takes the queued events in; whether any was other than of the command's own outputs.
  bool ReadEvents();
  void TakeNewName(const std::string& name);
  // Whether a newer log is ready to take over (next_ names it).
  bool NextLogReady();
  bool IsOwnOutput(const std::string& path) const;
  void Tell(const std::string& log, const std::string& message) const;

  FollowSettings settings_;
  const StopRequest& stop_;
  FollowHooks hooks_;
  FileDescriptor inotify_;
  int noInotify_ = 0;                // why there is no inotify instance (errno), or 0
  std::set<std::string> namesSeen_;  // without inotify: the *.log names at the last look
  int folderWatch_ = -1;
  int fileWatch_ = -1;
  bool following_ = false;
  std::string folder_;  // as the logs name it, "" or ending in '/'
  std::string followed_;
  OutputNames outputNames_;  // the command's outputs in folder_
  std::string newest_;               // the name in the folder that a newer log's name sorts after
  std::set<std::string> newerLogs_;  // names in the folder after the followed one, in order
  std::string next_;                 // the log that takes over when the followed one ends
  // The files read so far: none of them is a newer log, whatever name it turns up under
  // (renamed, linked).
  std::set<FileIdentity> readFiles_;
  bool removed_ = false;
  // Until when the followed log's last line may be finished before the newer log takes over.
  std::optional<std::chrono::steady_clock::time_point> graceEnds_;
};

// The one loop over a command's logs: each is read by `read` (which reports a log that
// cannot be read and returns false). With a follower, the last named log is followed, and
// after it each newer one, until a stop; standard input ("-") and a named pipe are read to
// their writer's end instead, as they have no end that moves on.
void ReadLogs(const std::vector<std::string>& logs, Follow* follower,
              const std::function<bool(const std::string& log)>& read);

}  // namespace trevolo
