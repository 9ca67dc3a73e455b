#pragma once
// An open file descriptor with one owner, and the few system calls the program makes on
// one. The logs the reader reads, the settings files, and every output and fresh file the
// window and the commands write go through this class, so their rules live in one place:
//   - a call that a signal interrupted before it did anything (EINTR) is made again: the
//     signal is no failure of the file;
//   - any other failure throws IoError with the program's message for the system error;
//   - a close is checked (a full disk may only show there), and the descriptor is gone
//     after it whatever it reports, so it is never closed twice; EINTR from close is no
//     failure either, since Linux has closed the descriptor by then.
// The descriptor is closed, unchecked, when its owner goes without Close(): that is the
// path of an error already on its way, which wins.
// Not every descriptor is opened here: the follower's look whether a new log holds a whole
// line yet, a pipe it waits on for a writer, and its inotify descriptor are opened with
// plain calls (some then handed to this class to close), as is the folder synced after a
// rename; the page's chart script is read through a stream, the log generator writes with
// stdio, and the signals' self-pipe (SelfPipe) makes plain calls, as a handler must.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace trevolo {

class FileDescriptor {
 public:
  // The write and close that WriteAll and Close use. Tests of the settings files swap them
  // to make the disk fail on cue; the program itself never does.
  using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t count);
  using CloseCall = int (*)(int fd);

  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  // Opens `name` (O_CLOEXEC is added); throws IoError when that fails.
  static FileDescriptor Open(const std::string& name, int flags, mode_t mode = 0);

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to `size` bytes: how many, 0 at the end of the file, or -1 when the
  // descriptor is non-blocking and nothing is there yet (EAGAIN).
  ssize_t ReadSome(void* data, std::size_t size);
  // Writes all of `bytes`; a write that takes nothing is a full disk.
  void WriteAll(std::string_view bytes, WriteCall write = nullptr);
  // Closes the descriptor and checks the close.
  void Close(CloseCall close = nullptr);
  // The descriptor is a fresh file made to take the place of `old` (null when there is no
  // file yet): it gets old's mode, and old's owner where we may hand a file over (only a
  // privileged user may; otherwise it stays ours). With no old file it gets the mode a
  // plain create would give. Throws IoError when the mode cannot be set.
  void TakeModeAndOwnerOf(const struct stat* old);

  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace trevolo
