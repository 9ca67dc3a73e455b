#include "LogFileLooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace trevolo {

std::optional<FileIdentity> IdentityOf(int dirfd, const char* path, int flags) {
  struct statx x {};
  if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &x) != 0) return std::nullopt;
  FileIdentity id;
  id.device = makedev(x.stx_dev_major, x.stx_dev_minor);
  id.inode = x.stx_ino;
  if (x.stx_mask & STATX_BTIME) {
    id.madeSeconds = x.stx_btime.tv_sec;
    id.madeNanoseconds = x.stx_btime.tv_nsec;
  }
  return id;
}

bool IsNamedPipe(const std::string& log) {
  struct stat info {};
  return ::stat(log.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool HoldsAWholeLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;
  char buffer[1 << 14];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    const auto size = static_cast<std::size_t>(n);
    if (std::memchr(buffer, '\n', size) || std::memchr(buffer, '\r', size)) return true;
  }
  return false;
}

namespace {

// Whether the files open as `a` and `b` hold the same first `n` bytes. Compared byte for
// byte, once, when a copy takes the followed log's name: nothing is kept or hashed while a
// log is read, and no two different logs ever compare equal. The bytes read are in the page
// cache; a copy just written mostly is too.
bool SameBytes(int a, int b, int64_t n) {
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<char> x(kChunk), y(kChunk);
  for (int64_t at = 0; at < n;) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(n - at, kChunk));
    const ssize_t got = ::pread(a, x.data(), want, at);
    if (got <= 0 || ::pread(b, y.data(), static_cast<std::size_t>(got), at) != got ||
        std::memcmp(x.data(), y.data(), static_cast<std::size_t>(got)) != 0) {
      return false;
    }
    at += got;
  }
  return true;
}

}  // namespace

FileDescriptor CopyBeginningAs(int fd, int64_t n, const std::string& path) {
  const int copyFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (copyFd < 0) return {};
  FileDescriptor copy(copyFd);
  struct stat info {};
  if (::fstat(copyFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < n ||
      !SameBytes(fd, copyFd, n)) {
    return {};
  }
  return copy;
}

bool EndsInUnfinishedLine(int fd, int64_t offset) {
  char last = '\n';
  return offset > 0 && ::pread(fd, &last, 1, offset - 1) == 1 && last != '\n' && last != '\r';
}

}  // namespace trevolo
