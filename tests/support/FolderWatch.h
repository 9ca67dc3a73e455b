#pragma once
// A folder watched through inotify: what happened to the names in it, in the order the
// kernel saw it. A test reads the events after the fact, so it needs no clock to know what
// the folder held at each moment: whether two fresh files of one output lived at once, or
// one lived while a log was read.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace trevolo::testing {

class FolderWatch {
 public:
  struct Event {
    std::uint32_t mask;
    std::string name;
  };

  explicit FolderWatch(const std::string& folder,
                       std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << "inotify_init1: errno " << errno;
    if (fd_ >= 0) {
      EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), mask), 0) << folder;
    }
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Takes what has come so far. Called often while a busy command runs, so that the
  // kernel's queue does not overflow.
  void Drain() {
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->mask & IN_Q_OVERFLOW) overflowed_ = true;
        events_.push_back({e->mask, e->len > 0 ? std::string(e->name) : std::string()});
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  const std::vector<Event>& events() const { return events_; }
  bool overflowed() const { return overflowed_; }

 private:
  int fd_;
  std::vector<Event> events_;
  bool overflowed_ = false;
};

// The names in `folder` now.
inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The output a fresh file belongs to ("r.csv" for "r.csv.tmp-Ab12Cd"); empty for any other name.
inline std::string FreshFileOwner(const std::string& name) {
  const std::size_t mark = name.find(".tmp-");
  return mark == std::string::npos ? std::string() : name.substr(0, mark);
}

// What the events tell of the fresh files: how many were made for each output, and the
// most that lived beside one output at once.
struct FreshFileCounts {
  std::map<std::string, int> made;
  std::map<std::string, int> mostAtOnce;
  // Events on `watched` (a log being read), and the most fresh files of each output that
  // lived at one of them.
  int watchedEvents = 0;
  std::map<std::string, int> mostWhileWatched;
};

inline FreshFileCounts CountFreshFiles(const std::vector<FolderWatch::Event>& events,
                                       const std::string& watched = "") {
  FreshFileCounts counts;
  std::set<std::string> living;
  for (const FolderWatch::Event& e : events) {
    if (!watched.empty() && e.name == watched) {
      ++counts.watchedEvents;
      std::map<std::string, int> now;
      for (const std::string& name : living) ++now[FreshFileOwner(name)];
      for (const auto& [owner, n] : now) {
        counts.mostWhileWatched[owner] = std::max(counts.mostWhileWatched[owner], n);
      }
    }
    const std::string owner = FreshFileOwner(e.name);
    if (owner.empty()) continue;
    if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
      living.insert(e.name);
      ++counts.made[owner];
    } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
      living.erase(e.name);
    }
    int now = 0;
    for (const std::string& name : living) now += FreshFileOwner(name) == owner;
    int& most = counts.mostAtOnce[owner];
    if (now > most) most = now;
  }
  return counts;
}

}  // namespace trevolo::testing
