/*
 * Wraps the system calls on one owned descriptor, with -1 standing for none. Moving hands the
 * number over through Release, so a single object is left to close it. Interrupted opens, reads
 * and writes are repeated here, so callers see a result or an IoError.
 */
#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "IoError.h"

namespace trevolo {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor FileDescriptor::Open(const std::string& name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoErrorFromErrno(errno);
  return FileDescriptor(fd);
}

ssize_t FileDescriptor::ReadSome(void* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    if (errno != EINTR) throw IoErrorFromErrno(errno);
  }
}

void FileDescriptor::WriteAll(std::string_view bytes, WriteCall write) {
  if (!write) write = ::write;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    // A write that takes nothing and reports nothing: the disk has no room for it.
    if (n == 0) throw IoErrorFromErrno(ENOSPC);
    // A write may take only part of the bytes: with 4 of 10 taken, the next call starts at byte 4
    // with 6 left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void FileDescriptor::Close(CloseCall close) {
  if (fd_ < 0) return;
  if (!close) close = ::close;
  // Release runs before the close, so when this throws, the destructor finds -1 and leaves the
  // number alone.
  if (close(Release()) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
}

void FileDescriptor::TakeModeAndOwnerOf(const struct stat* old) {
  mode_t mode;
  if (old) {
    mode = old->st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) throw IoErrorFromErrno(errno);
  if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid())) {
    [[maybe_unused]] const int handedOver = ::fchown(fd_, old->st_uid, old->st_gid);
  }
}

}  // namespace trevolo
