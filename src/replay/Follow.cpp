/*
 * Decides, whenever the reader reaches the end of a log, whether to read on, start again or end,
 * and sleeps while there is nothing to read. AtEnd loops around Wait, which ends by moving the
 * inotify news into newerLogs_; AtEnd ends the log when that set has a name, and NextLog takes it
 * from there. AtEnd waits only after BeforeFollowedLog has set following_. BlockClosed merely
 * marks a picture as due; Between and AtEnd hand it out once the interval has passed.
 */
#include "Follow.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "IoError.h"
#include "SameFile.h"

namespace trevolo {
namespace {

// A bare ".log" has just four characters and is refused; "a.log" passes.
bool EndsWithLog(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0;
}

}  // namespace

Follow::Follow(Replay& replay, const FollowSettings& settings, const StopRequest& stop,
               GraphView* view)
    : replay_(replay), settings_(settings), stop_(stop), view_(view) {
  // Nonblocking, because ReadEvents reads until nothing is left; otherwise its last read would
  // hang.
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) throw IoErrorFromErrno(errno);
  inotify_ = FileDescriptor(fd);
  // A day back, so that the first closed block gets its picture without waiting out the usual
  // interval.
  lastPicture_ = Clock::now() - std::chrono::hours(24);
}

bool Follow::StopRequested() const {
  return stop_.Requested() || (view_ && view_->Closed());
}

void Follow::BlockClosed(const Replay& replay) {
  pictureDue_ = true;
  if (view_) view_->StoreChanged(replay.store(), settings_.visible);
}

// The window's events go first: a close among them is then seen by StopRequested in this same
// call.
void Follow::Between(const Replay& replay) {
  if (view_) view_->ProcessEvents();
  if (StopRequested()) replay_.EndBeforeNextLine();
  PictureIfDue();
  if (onStatus) onStatus(followed_, replay.DataLines(), replay.BlocksClosed(), false);
}

void Follow::BeforeLog(const std::string& log) {
  followed_ = log;
  removed_ = false;
  following_ = false;
  if (view_) view_->SetTitle(ViewTitle(log));
}

// BeforeLog clears following_, so the flag can only be set after it.
void Follow::BeforeFollowedLog(const std::string& log) {
  Watch(log);
  BeforeLog(log);
  following_ = true;
}

std::optional<std::string> Follow::NextLog() {
  // A followed log ends only for a stop or a newer log.
  if (StopRequested() || newerLogs_.empty()) return std::nullopt;
  // The set is sorted, so its first name is the smallest; the others stay for later calls.
  std::string next = *newerLogs_.begin();
  newerLogs_.erase(newerLogs_.begin());
  return next;
}

// The folder is watched once and kept for later logs; after a failure the next followed log tries
// again. "/data/a.log" gives the folder "/data/", a plain "a.log" gives "" and the watch goes on
// ".".
void Follow::Watch(const std::string& log) {
  if (folderWatch_ < 0) {
    const std::size_t slash = log.rfind('/');
    folder_ = slash == std::string::npos ? "" : log.substr(0, slash + 1);
    folderWatch_ = ::inotify_add_watch(inotify_.get(), folder_.empty() ? "." : folder_.c_str(),
                                       IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (folderWatch_ < 0 && onMessage) {
      onMessage(log,
                "newer logs cannot be watched for (" + std::string(::strerrordesc_np(errno)) + ")");
    }
  }
  if (fileWatch_ >= 0) ::inotify_rm_watch(inotify_.get(), fileWatch_);
  // A log that cannot be watched cannot be opened either; the reading says so.
  fileWatch_ =
      ::inotify_add_watch(inotify_.get(), log.c_str(),
                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF);
}

AtFileEnd Follow::AtEnd(int fd, int64_t offset) {
  if (!following_) return AtFileEnd::End;
  for (;;) {
    if (StopRequested()) {
      // Whatever the writer adds from now on is not read: the line held back so far is
      // the last one, as at the end of a plain replay.
      replay_.EndBeforeNextLine();
      return AtFileEnd::End;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw IoErrorFromErrno(errno);
    // A size below what was already read, say 1200 after reading to 5000, means the content was
    // replaced.
    if (info.st_size < offset) {
      if (onMessage) onMessage(followed_, "the log got shorter; it is read again from its start");
      return AtFileEnd::StartAgain;
    }
    if (info.st_size > offset) return AtFileEnd::ReadOn;
    // Looked at only after the size, so what has been added to the old log is read before a newer
    // one takes over.
    if (!newerLogs_.empty()) return AtFileEnd::End;
    // The open descriptor keeps a removed file readable, so its link count has to tell; removed_
    // limits the message to one per log.
    if (info.st_nlink == 0 && !removed_) {
      removed_ = true;
      if (onMessage) onMessage(followed_, "the log was removed; waiting for a newer log");
    }
    if (onCaughtUp) onCaughtUp();
    PictureIfDue();
    if (onStatus) onStatus(followed_, replay_.DataLines(), replay_.BlocksClosed(), true);
    Wait();
  }
}

void Follow::Wait() {
  int timeoutMs = -1;  // nothing to do until something happens: no wake-ups at all
  if (pictureDue_) {
    const auto every = std::chrono::duration<double>(settings_.everySeconds);
    const double left =
        std::chrono::duration<double, std::milli>(lastPicture_ + every - Clock::now()).count();
    // Rounded up: 0.4 ms left would otherwise become 0 and the loop would spin until the time
    // came. With 2 seconds between pictures and the last one 0.5 seconds ago, the wait is 1500 ms.
    // The cap keeps the number within an int.
    timeoutMs = left <= 0 ? 0 : static_cast<int>(std::min(std::ceil(left), 1e9));
  }
  const std::vector<int> fds{inotify_.get(), stop_.WakeDescriptor()};
  if (view_) {
    view_->WaitReadable(fds, timeoutMs);
  } else {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    ::poll(p, 2, timeoutMs);  // an interrupted wait is a wake-up like any other
  }
  ReadEvents();
  stop_.Drain();
}

void Follow::ReadEvents() {
  // Room for at least 16 events with the longest names, aligned because the bytes are read in
  // place as inotify_event.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
    if (n <= 0) return;
    for (const char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // Events of the log itself carry no name and serve only as a wake-up; AtEnd finds out by
      // fstat what changed.
      if (event->wd == folderWatch_ && event->len > 0 && !(event->mask & IN_ISDIR)) {
        TakeNewName(event->name);
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
}

// Names are compared without their folder: while "/data/b.log" is followed, "a.log" is dropped and
// "c.log" is kept. A name reported twice is held once, as newerLogs_ is a set.
void Follow::TakeNewName(const std::string& name) {
  if (!EndsWithLog(name)) return;
  // Byte order, as std::string compares: date-stamped names sort by their date.
  if (name <= followed_.substr(std::min(folder_.size(), followed_.size()))) return;
  const std::string path = folder_ + name;
  if (IsOwnOutput(path)) return;
  newerLogs_.insert(path);
}

bool Follow::IsOwnOutput(const std::string& path) const {
  return std::any_of(settings_.ownOutputs.begin(), settings_.ownOutputs.end(),
                     [&](const std::string& output) { return SameFile(path, output); });
}

void Follow::PictureIfDue() {
  if (!pictureDue_) return;
  const Clock::time_point now = Clock::now();
  if (now - lastPicture_ < std::chrono::duration<double>(settings_.everySeconds)) return;
  pictureDue_ = false;
  // Noted before the picture is made, so the time spent drawing counts towards the interval.
  lastPicture_ = now;
  if (onPicture) onPicture();
}

}  // namespace trevolo
