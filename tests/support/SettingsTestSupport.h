#pragma once
// Helpers for the settings file tests: folder listings, descriptor counts, and a forked
// child that stages what the test process itself must not do (run as an unprivileged
// user, mount a small disk that can fill up).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SettingsFile.h"
#include "TestFiles.h"

namespace trevolo::testing {

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// How many descriptors the process holds: unchanged across an operation means it closed
// everything it opened, on its failure paths too.
inline int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Thrown inside a child when the machine cannot stage the case; the test then skips.
struct CannotStage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ChildOutcome {
  enum Kind { kRan, kSkipped, kBroke } kind;
  std::string text;  // what the body returned, the reason to skip, or what went wrong
};

// Runs `body` in a forked child and hands back the text it returns. Whatever the child
// changes (its user, its mounts) ends with it.
inline ChildOutcome RunInChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {ChildOutcome::kBroke, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return {ChildOutcome::kBroke, "fork failed"};
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    int code = 0;
    std::string text;
    try {
      text = body();
    } catch (const CannotStage& e) {
      code = 77;
      text = e.what();
    } catch (const std::exception& e) {
      code = 1;
      text = std::string("unexpected exception: ") + e.what();
    }
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(code);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {ChildOutcome::kRan, text};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {ChildOutcome::kSkipped, text};
  return {ChildOutcome::kBroke, "child ended with status " + std::to_string(status) + ": " + text};
}

inline constexpr uid_t kNobody = 65534;

// In a child: gives up root for the user "nobody", so file modes hold again. A process
// that is no root already keeps its user; the modes hold for it as they are, which is why
// the cases deny their access to the owner as well (a folder 0555, a file 0200).
inline void BecomeUnprivileged() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    throw CannotStage(std::string("cannot drop to uid 65534: ") + std::strerror(errno));
  }
  if (::geteuid() == 0 || ::setuid(0) == 0) throw CannotStage("root could not be given up");
}

// In a child: checks that the file modes are enforced on `folder` for this process, which
// they are not, for example, where everyone runs with extra capabilities.
inline void RequireWriteRefused(const std::string& folder) {
  const std::string probe = folder + "/probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    throw CannotStage("file modes are not enforced here: " + folder + " took a new file");
  }
}

// In a child: becomes the unprivileged user and works in `folder`, which that user may not
// write (the case every such test stages).
inline void EnterUnprivileged(const std::string& folder) {
  BecomeUnprivileged();
  if (::chdir(folder.c_str()) != 0) throw CannotStage("cannot enter the folder");
  RequireWriteRefused(".");
}

// In a child: puts a small tmpfs of `size` over `folder`, in a mount namespace of the
// child's own, so the mount never shows outside and goes away with the child.
inline void MountSmallDisk(const std::string& folder, const std::string& size) {
  if (::unshare(CLONE_NEWNS) != 0) {
    throw CannotStage(std::string("no private mount namespace: ") + std::strerror(errno));
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    throw CannotStage(std::string("cannot make mounts private: ") + std::strerror(errno));
  }
  const std::string options = "size=" + size;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    throw CannotStage(std::string("cannot mount a tmpfs: ") + std::strerror(errno));
  }
}

// Writes a filler file into `folder` until the disk refuses more; returns its descriptor.
inline int FillDisk(const std::string& folder) {
  const std::string name = folder + "/filler";
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw CannotStage("cannot create the filler file");
  const std::string block(4096, 'x');
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0 && errno == ENOSPC) break;
    if (n <= 0) throw CannotStage(std::string("filling the disk failed: ") + std::strerror(errno));
  }
  return fd;
}

// Records every write of a save and what the system answered, through the save's seam.
class WriteRecorder {
 public:
  struct Call {
    std::size_t requested;
    ssize_t answer;
    int err;  // errno when the answer is -1
  };

  WriteRecorder() : saved_(SaveSystemCallsForTesting()) {
    Calls().clear();
    SaveSystemCallsForTesting().write = &Record;
  }
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;
  ~WriteRecorder() { SaveSystemCallsForTesting() = saved_; }

  static std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
  }

  // "requested->answer" for every call, the answer being a count or the errno's name.
  static std::string Text() {
    std::vector<std::string> parts;
    for (const Call& c : Calls()) {
      parts.push_back(std::to_string(c.requested) + "->" +
                      (c.answer >= 0     ? std::to_string(c.answer)
                       : c.err == ENOSPC ? "ENOSPC"
                                         : std::to_string(c.err)));
    }
    return Joined(parts);
  }

 private:
  static ssize_t Record(int fd, const void* data, std::size_t count) {
    const ssize_t n = ::write(fd, data, count);
    const int err = errno;
    Calls().push_back({count, n, n < 0 ? err : 0});
    errno = err;
    return n;
  }
  SaveSystemCalls saved_;
};

}  // namespace trevolo::testing
