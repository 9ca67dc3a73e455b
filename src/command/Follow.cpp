#include "Follow.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "IoError.h"
#include "LogFileLooks.h"
#include "OutputNames.h"
#include "SameFile.h"
#include "StartMoment.h"

namespace trevolo {
namespace {

bool EndsWithLog(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0;
}

// Calls `each` with every name in `folder` ("" for the working folder) that ends in .log.
template <typename Each>
void ForEachLogName(const std::string& folder, Each&& each) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (EndsWithLog(name)) each(name);
  }
  ::closedir(dir);
}

}  // namespace

std::set<FileIdentity> LogsIn(const std::string& log) {
  const std::string folder = FolderOfPath(log);
  std::set<FileIdentity> logs;
  const std::optional<WallTime> began = ProcessBegan();
  ForEachLogName(folder, [&](const std::string& name) {
    const std::string path = folder + name;
    // One made while the command starts is in the listing all the same, and is a newer log.
    if (const auto id = IdentityOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
        id && !MadeWhileStarting(path, began)) {
      logs.insert(*id);
    }
  });
  return logs;
}

Follow::Follow(const FollowSettings& settings, const StopRequest& stop, FollowHooks hooks)
    : settings_(settings), stop_(stop), hooks_(std::move(hooks)) {
  if (const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); fd >= 0) {
    inotify_ = FileDescriptor(fd);
  } else {
    noInotify_ = errno;
  }
}

bool Follow::StopRequested() const {
  return stop_.Requested() || (hooks_.stopRequested && hooks_.stopRequested());
}

void Follow::Tell(const std::string& log, const std::string& message) const {
  if (hooks_.message) hooks_.message(log, message);
}

void Follow::Tick() {
  if (StopRequested() && hooks_.endReading) hooks_.endReading();
  if (hooks_.idle) hooks_.idle(false);
}

void Follow::WatchFolder(const std::string& lastLog) {
  if (noInotify_ != 0) {
    Tell(lastLog, std::string(noInotify_ == EMFILE ? "no inotify instance left ("
                                                   : "no inotify instance (") +
                      ::strerrordesc_np(noInotify_) +
                      "); the log and its folder are looked at once a second instead");
  }
  folder_ = FolderOfPath(lastLog);
  newest_ = lastLog.substr(folder_.size());
  outputNames_ = OutputNames(folder_, settings_.ownOutputs);
  if (inotify_.IsOpen()) {
    folderWatch_ = ::inotify_add_watch(inotify_.get(), folder_.empty() ? "." : folder_.c_str(),
                                       // IN_MODIFY: a newer log's first line
                                       IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ONLYDIR);
  }
  // A missing folder needs no word of its own: the log in it cannot be opened either.
  if (inotify_.IsOpen() && folderWatch_ < 0 && errno != ENOENT && errno != ENOTDIR) {
    Tell(lastLog,
         "newer logs cannot be watched for (" + std::string(::strerrordesc_np(errno)) + ")");
  }
  TakeNamesNotThereAtStart();
}

void Follow::TakeNamesNotThereAtStart() {
  ForEachLogName(folder_, [&](const std::string& name) {
    if (!inotify_.IsOpen()) namesSeen_.insert(name);
    TakeNewName(name);
  });
}

void Follow::LookAtFolder() {
  std::set<std::string> names;
  ForEachLogName(folder_, [&](const std::string& name) {
    names.insert(name);
    if (!namesSeen_.count(name)) TakeNewName(name);
  });
  namesSeen_.swap(names);
}

void Follow::BeforeLog(const std::string& log) {
  followed_ = log;
  removed_ = false;
  graceEnds_.reset();
  following_ = false;
  if (log != "-") {
    if (const auto id = IdentityOf(AT_FDCWD, log.c_str())) readFiles_.insert(*id);
  }
  if (hooks_.beforeLog) hooks_.beforeLog(log);
}

void Follow::BeforeFollowedLog(const std::string& log) {
  Watch(log);
  BeforeLog(log);
  following_ = true;
}

std::optional<std::string> Follow::NextLog() {
  // A followed log ends only for a stop or a newer log.
  if (StopRequested() || next_.empty()) return std::nullopt;
  std::string next;
  next.swap(next_);
  newest_ = std::max(newest_, next.substr(folder_.size()));
  return next;
}

FileDescriptor Follow::AwaitWriter(const std::string& log) {
  const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};  // the reading reports it
  FileDescriptor pipe(fd);
  // A pipe that had no writer since it was opened shows nothing to poll(); the first
  // writer makes it readable (or hung up, when it wrote nothing). What it writes stays in
  // the pipe while this end is open, however soon it goes.
  while (!StopRequested()) {
    Wait(fd);
    pollfd written{fd, POLLIN, 0};
    if (::poll(&written, 1, 0) > 0) break;
  }
  return pipe;
}

void Follow::Watch(const std::string& log) {
  if (!inotify_.IsOpen()) return;
  if (fileWatch_ >= 0) ::inotify_rm_watch(inotify_.get(), fileWatch_);
  // A log that cannot be watched cannot be opened either; the reading says so.
  fileWatch_ =
      ::inotify_add_watch(inotify_.get(), log.c_str(),
                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF);
}

AtFileEnd Follow::FileEndReached(int fd, int64_t offset) {
  if (!following_) return AtFileEnd::End;
  for (;;) {
    if (StopRequested()) {
      // Whatever the writer adds from now on is not read: the line held back so far is
      // the last one, as at the end of a plain run.
      if (hooks_.endReading) hooks_.endReading();
      return AtFileEnd::End;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw IoErrorFromErrno(errno);
    // The file open is the one read, whatever became of the name it was opened by.
    if (const auto id = IdentityOf(fd, "", AT_EMPTY_PATH)) readFiles_.insert(*id);
    if (info.st_size < offset) {
      Tell(followed_, "the log got shorter; it is read again from its start");
      graceEnds_.reset();
      return AtFileEnd::StartAgain;
    }
    if (info.st_size > offset) {
      graceEnds_.reset();  // a last line still being written gets its grace afresh
      return AtFileEnd::ReadOn;
    }
    // A copy of the log renamed over it (a sync tool's way) goes on where the reading is.
    if (ReadOnInCopy(fd, offset)) continue;
    if (!next_.empty() || NextLogReady()) {
      if (const auto answer = AtTakeover(fd, offset)) return *answer;
      continue;
    }
    if (info.st_nlink == 0 && !removed_) {
      removed_ = true;
      Tell(followed_, "the log was removed; waiting for a newer log");
    }
    Wait();
  }
}

std::optional<AtFileEnd> Follow::AtTakeover(int fd, int64_t offset) {
  const auto now = std::chrono::steady_clock::now();
  if (!graceEnds_) {
    // A station may make the next log before its last line reaches the old one: what
    // came meanwhile is read first, as tail does.
    if (hooks_.takeover) hooks_.takeover();
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw IoErrorFromErrno(errno);
    if (info.st_size > offset) return AtFileEnd::ReadOn;
    if (!EndsInUnfinishedLine(fd, offset)) return AtFileEnd::End;
    graceEnds_ = now + settings_.lastLineGrace;
  }
  if (now >= *graceEnds_) {
    graceEnds_.reset();
    Tell(followed_, fmt::format("the last line got no line end within {:g} s of a newer log; "
                                "it is read as it stands, as a log's last line",
                                std::chrono::duration<double>(settings_.lastLineGrace).count()));
    return AtFileEnd::End;
  }
  // Growth wakes the wait through the file's watch; the answer is then to read on.
  Wait(-1, graceEnds_);
  return std::nullopt;
}

bool Follow::ReadOnInCopy(int fd, int64_t offset) {
  // With nothing read, a new file is read from its start as a new log anyway.
  if (offset == 0) return false;
  const auto named = IdentityOf(AT_FDCWD, followed_.c_str());
  if (!named || readFiles_.count(*named)) return false;
  const FileDescriptor copy = CopyBeginningAs(fd, offset, followed_);
  const auto id = copy.IsOpen() ? IdentityOf(copy.get(), "", AT_EMPTY_PATH) : std::nullopt;
  if (!id || readFiles_.count(*id)) return false;
  // The reader keeps its descriptor, its line and its count: the copy is put in the old
  // file's place under that descriptor, at the same offset.
  if (::lseek(copy.get(), offset, SEEK_SET) < 0 || ::dup3(copy.get(), fd, O_CLOEXEC) < 0) {
    throw IoErrorFromErrno(errno);
  }
  readFiles_.insert(*id);
  Watch(followed_);
  removed_ = false;
  Tell(followed_, "replaced by a copy that begins with what was read; it is read on from there");
  return true;
}

InputWait Follow::InputAwaited(int fd) {
  // A wait for a pipe is a wait like any other.
  if (!StopRequested()) Wait(fd);
  return StopRequested() ? InputWait::End : InputWait::ReadOn;
}

void Follow::Wait(int readable, std::optional<std::chrono::steady_clock::time_point> until) {
  // Before a wait, the command brings what it writes up to date.
  IdleWait idle = hooks_.idle ? hooks_.idle(true) : IdleWait{};
  idle.WakeBy(until);
  // The events of what the command just wrote into the watched folder (its outputs, made
  // beside their names and renamed over them) are queued by now: taken here, they wake
  // nothing. Anything else that came meanwhile is news, and is looked at without a sleep.
  const bool news = inotify_.IsOpen() && ReadEvents();
  int timeoutMs = -1;  // nothing to do until something happens: no wake-ups at all
  if (news) {
    timeoutMs = 0;
  } else if (idle.deadline) {
    const double left =
        std::chrono::duration<double, std::milli>(*idle.deadline - std::chrono::steady_clock::now())
            .count();
    timeoutMs = left <= 0 ? 0 : static_cast<int>(std::min(std::ceil(left), 1e9));
  }
  constexpr int kLookEveryMs = 1000;  // without inotify, at a followed log
  const bool look = !inotify_.IsOpen() && following_;
  if (look) timeoutMs = timeoutMs < 0 ? kLookEveryMs : std::min(timeoutMs, kLookEveryMs);
  std::vector<int> fds{stop_.WakeDescriptor()};
  if (inotify_.IsOpen()) fds.push_back(inotify_.get());
  if (readable >= 0) fds.push_back(readable);
  fds.insert(fds.end(), idle.fds.begin(), idle.fds.end());
  if (hooks_.wait) {
    hooks_.wait(fds, timeoutMs);
  } else {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    ::poll(p.data(), p.size(), timeoutMs);  // an interrupted wait is a wake-up like any other
  }
  if (inotify_.IsOpen()) {
    ReadEvents();
  } else if (look) {
    LookAtFolder();
  }
  stop_.Drain();
}

bool Follow::ReadEvents() {
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  bool news = false;
  for (;;) {
    const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
    if (n <= 0) return news;
    for (const char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      const bool inFolder = event->wd == folderWatch_ && event->len > 0;
      if (!inFolder || !outputNames_.Contains(event->name)) news = true;
      if (inFolder && !(event->mask & IN_ISDIR)) {
        TakeNewName(event->name);
      } else if (event->mask & IN_Q_OVERFLOW) {
        TakeNamesNotThereAtStart();  // names may have gone unreported
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
}

void Follow::TakeNewName(const std::string& name) {
  if (!EndsWithLog(name)) return;
  // Byte order, as std::string compares: date-stamped names sort by their date.
  if (name <= newest_) return;
  const std::string path = folder_ + name;
  if (IsOwnOutput(path)) return;
  // A log that was there at the start is none, whatever name it took since.
  if (const auto id = IdentityOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
      !id || settings_.logsAtStart.count(*id)) {
    return;
  }
  // The followed log moved or linked to a later name is not a newer log.
  if (const auto id = IdentityOf(AT_FDCWD, path.c_str()); id && readFiles_.count(*id)) return;
  newerLogs_.insert(path);
}

bool Follow::NextLogReady() {
  // A new file under the followed name (written beside and renamed over it, removed and
  // made again, a link turned to another file) is the station's log, as tail -F takes it.
  if (const auto id = IdentityOf(AT_FDCWD, followed_.c_str());
      id && !readFiles_.count(*id) && HoldsAWholeLine(followed_)) {
    next_ = followed_;
    Tell(followed_, "a new file under this name; it is followed from its start");
    return true;
  }
  // The first in byte order that holds a whole line. A name that went again, or that leads
  // to a file already read, is forgotten; one that holds no whole line yet waits, and so do
  // the ones after it in order.
  for (auto it = newerLogs_.begin(); it != newerLogs_.end();) {
    const auto id = IdentityOf(AT_FDCWD, it->c_str());
    if (!id || readFiles_.count(*id)) {
      it = newerLogs_.erase(it);
    } else if (!HoldsAWholeLine(*it)) {
      return false;
    } else {
      next_ = *it;
      newerLogs_.erase(it);
      return true;
    }
  }
  return false;
}

bool Follow::IsOwnOutput(const std::string& path) const {
  return std::any_of(settings_.ownOutputs.begin(), settings_.ownOutputs.end(),
                     [&](const std::string& output) { return SameFile(path, output); });
}

void ReadLogs(const std::vector<std::string>& logs, Follow* follower,
              const std::function<bool(const std::string& log)>& read) {
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string& log = logs[i];
    if (!follower) {
      read(log);
      continue;
    }
    if (follower->StopRequested()) return;
    // Standard input is read to its end like any pipe; only a named log has a folder that
    // newer logs can appear in.
    if (i + 1 < logs.size() || log == "-") {
      follower->BeforeLog(log);
      read(log);
      continue;
    }
    if (IsNamedPipe(log)) {
      // Read to its writer's end, as standard input is; until a writer comes it would read
      // as empty.
      const FileDescriptor pipe = follower->AwaitWriter(log);
      if (follower->StopRequested()) return;
      follower->BeforeLog(log);
      read(log);
      return;
    }
    for (std::string followed = log;;) {
      follower->BeforeFollowedLog(followed);
      // One that cannot be read leaves nothing to follow.
      if (!read(followed)) return;
      const std::optional<std::string> next = follower->NextLog();
      if (!next) return;
      followed = *next;
    }
  }
}

}  // namespace trevolo
