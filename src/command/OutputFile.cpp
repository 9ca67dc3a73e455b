#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "IoError.h"
#include "Signals.h"

namespace trevolo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// The file a run replaces: the name, or where its symbolic links lead, so that a link stays
// a link and its target receives the output. Nothing when the way leads through /proc,
// where the process's own descriptors live (/dev/stdout, /dev/fd/1, /proc/self/fd/1): what
// is meant is the file open there, and that is written in place.
std::optional<std::string> FileToReplace(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path = name;
  std::error_code error;
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path folder = fs::absolute(path, error).parent_path();
    const fs::path resolved = fs::weakly_canonical(folder, error);
    const std::string shown = (error ? folder.lexically_normal() : resolved).string();
    if (shown == "/proc" || shown.rfind("/proc/", 0) == 0) return std::nullopt;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

}  // namespace

OutputFile::OutputFile(const std::string& name, bool inPlace) : name_(name) {
  buffer_.reserve(kBufferSize);
  if (name == "-") {
    file_ = FileDescriptor(STDOUT_FILENO);
    return;
  }
  struct stat old {};
  const bool existing = ::stat(name.c_str(), &old) == 0;
  if (!existing && errno != ENOENT) throw IoErrorFromErrno(errno);
  if (existing && S_ISDIR(old.st_mode)) throw IoErrorFromErrno(EISDIR);
  const std::optional<std::string> replaced =
      existing && !S_ISREG(old.st_mode) ? std::nullopt : FileToReplace(name);
  if (!replaced) {
    file_ = FileDescriptor::Open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return;
  }
  if (inPlace) {
    made_ = !existing;
    wholePieces_ = true;
    file_ = FileDescriptor::Open(name, O_WRONLY | O_CREAT, 0666);
    emptyFirst_ = true;
    return;
  }
  // A file made read-only, or one on a read-only disk, is not replaced either.
  if (existing && ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
    throw IoErrorFromErrno(errno);
  }

  finalName_ = *replaced;
  file_ = FileDescriptor(CreateFreshFile(finalName_, freshSlot_));
  file_.TakeModeAndOwnerOf(existing ? &old : nullptr);
}

OutputFile::~OutputFile() {
  if (name_ == "-") file_.Release();
  if (emptyFirst_ && made_) ::unlink(name_.c_str());
  if (freshSlot_ >= 0) RemoveFreshFile(freshSlot_);
}

void OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (wholePieces_) pieceEnds_.push_back(buffer_.size());
  if (buffer_.size() >= kBufferSize) Flush();
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  if (emptyFirst_) {
    if (::ftruncate(file_.get(), 0) != 0) throw IoErrorFromErrno(errno);
    emptyFirst_ = false;
  }
  const off_t start = wholePieces_ ? ::lseek(file_.get(), 0, SEEK_CUR) : -1;
  try {
    file_.WriteAll(buffer_);
  } catch (const IoError&) {
    CutBackToWholePiece(start);
    throw;
  }
  buffer_.clear();
  pieceEnds_.clear();
}

void OutputFile::CutBackToWholePiece(off_t start) {
  // Half a row would read as a row with wrong values: the file ends at the last whole
  // one. Should the cut fail too, the failure already on its way is the one to report.
  const off_t end = ::lseek(file_.get(), 0, SEEK_CUR);
  if (start < 0 || end < start) return;
  std::size_t whole = 0;
  for (std::size_t pieceEnd : pieceEnds_) {
    if (pieceEnd <= static_cast<std::size_t>(end - start)) whole = pieceEnd;
  }
  if (::ftruncate(file_.get(), start + static_cast<off_t>(whole)) == 0) {
    ::lseek(file_.get(), start + static_cast<off_t>(whole), SEEK_SET);
  }
}

void OutputFile::Close() {
  Flush();
  if (name_ == "-") {
    file_.Release();
  } else {
    file_.Close();
  }
}

void OutputFile::Commit() {
  if (freshSlot_ < 0) return;
  // No fsync first: the rename is there for a failed or stopped run, not for a power cut;
  // the outputs can be made again from the logs at any time.
  CommitFreshFile(freshSlot_, finalName_);
  freshSlot_ = -1;
}

}  // namespace trevolo
