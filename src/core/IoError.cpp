#include "IoError.h"

#include <fmt/format.h>

#include <cerrno>

namespace trevolo {

std::string MessageForErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // a folder where a file is expected: it may not be read or written as one
      return "Access denied";
    case ENOENT:
    case ENOTDIR:  // a part of the path is no folder: the file is not there
      return "File not found";
    case ENAMETOOLONG:
    case EINVAL:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk Full";
    default:
      return fmt::format("Unknown Run-Time error : {:03d}", err);
  }
}

IoError IoErrorFromErrno(int err) { return IoError(MessageForErrno(err), err); }

IoError InvalidInputError() { return IoError("Invalid input"); }

}  // namespace trevolo
