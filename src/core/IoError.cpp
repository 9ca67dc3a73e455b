#include "IoError.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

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

std::string SystemWordsForErrno(int err) {
  const char* words = ::strerrordesc_np(err);
  if (!words) return fmt::format("error {}", err);
  std::string text = words;
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

IoError& IoError::AboutFile(const std::string& fileName) {
  if (!file_.empty() || fileName.empty()) return *this;
  file_ = fileName;
  if (fileName.front() != '/') {
    // Settings files are named relative to the working folder; the box names them fully.
    const std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    if (cwd) file_ = std::string(cwd.get()) + (cwd.get()[1] == '\0' ? "" : "/") + fileName;
  }
  return *this;
}

IoError IoErrorFromErrno(int err) { return IoError(MessageForErrno(err), err); }

IoError InvalidInputError() { return IoError("Invalid input"); }

}  // namespace trevolo
