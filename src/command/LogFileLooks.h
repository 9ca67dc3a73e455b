#pragma once
// What the follower looks at in a log file besides reading it: whether it is a named pipe,
// whether a newer log holds a line yet, whether a file that took the followed name is a
// copy of what was read, whether the followed log's last line is still being written; and
// which file a name is, whatever its names.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "FileDescriptor.h"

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

// Whether `log` is a named pipe: it is read to its writer's end, not followed.
bool IsNamedPipe(const std::string& log);

// Whether the file holds a whole line: one that is only being made (touched, or its first
// line half written) is no log yet. Whatever is not a regular file, the reading judges.
bool HoldsAWholeLine(const std::string& path);

// The regular file named `path`, open, when its first `n` bytes are those of the file open
// as `fd`; none when it is not, or cannot be opened.
FileDescriptor CopyBeginningAs(int fd, int64_t n, const std::string& path);

// Whether the first `offset` bytes of the file open as `fd` end in a line that has no line
// end yet.
bool EndsInUnfinishedLine(int fd, int64_t offset);

}  // namespace trevolo
