#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "IoError.h"
#include "Signals.h"

namespace trevolo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

OutputFile::OutputFile(const std::string& name, Way way) : name_(name) {
  buffer_.reserve(kBufferSize);
  if (name == "-") {
    file_ = FileDescriptor(STDOUT_FILENO);
    return;
  }
  // Before any open: the plain open below would follow a planted link too.
  RefuseLinkNotToFollow(name);
  struct stat old {};
  const bool existing = ::stat(name.c_str(), &old) == 0;
  if (!existing && errno != ENOENT) throw IoErrorFromErrno(errno);
  if (existing && S_ISDIR(old.st_mode)) throw IoErrorFromErrno(EISDIR);
  if ((existing && !S_ISREG(old.st_mode)) || !FileToReplace(name)) {
    file_ = FileDescriptor::Open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return;
  }
  if (way == Way::kInPlace) {
    made_ = !existing;
    wholePieces_ = true;
    file_ = FileDescriptor::Open(name, O_WRONLY | O_CREAT, 0666);
    emptyFirst_ = true;
    return;
  }
  if (way == Way::kReplacedLater) {
    // The check leaves nothing: the replacement removes its fresh file as it goes.
    const FileReplacement check(name, &FreshFilesRemovedOnSignal());
    laterInPlace_ = check.InPlace();
    replaceLater_ = true;
    return;
  }
  replacement_ = std::make_unique<FileReplacement>(name, &FreshFilesRemovedOnSignal());
}

void OutputFile::MakeFreshFile() {
  if (!replaceLater_) return;
  replacement_ = std::make_unique<FileReplacement>(name_, &FreshFilesRemovedOnSignal());
  replaceLater_ = false;
}

OutputFile::~OutputFile() {
  if (name_ == "-") file_.Release();
  if (emptyFirst_ && made_) ::unlink(name_.c_str());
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
  MakeFreshFile();
  const off_t start = wholePieces_ ? ::lseek(file_.get(), 0, SEEK_CUR) : -1;
  try {
    if (replacement_) {
      replacement_->Write(buffer_);
    } else {
      file_.WriteAll(buffer_);
    }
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
  if (::ftruncate(file_.get(), start + static_cast<off_t>(whole)) == 0 &&
      ::lseek(file_.get(), start + static_cast<off_t>(whole), SEEK_SET) >= 0) {
    // What went out whole stays out: a followed run tries the rest again at its next
    // flush, which must not write those pieces a second time.
    buffer_.erase(0, whole);
    std::erase_if(pieceEnds_, [&](std::size_t pieceEnd) { return pieceEnd <= whole; });
    for (std::size_t& pieceEnd : pieceEnds_) pieceEnd -= whole;
  }
}

void OutputFile::Close() {
  Flush();
  MakeFreshFile();  // an output with no bytes at all
  if (name_ == "-") {
    file_.Release();
  } else if (replacement_) {
    replacement_->Finish();
  } else {
    file_.Close();
  }
}

void OutputFile::Commit() {
  if (replacement_) replacement_->Commit();
}

std::optional<OutputChange> OutputHealth::Note(const std::string& name,
                                               std::optional<std::string> failure) {
  if (failing_ == failure.has_value()) return std::nullopt;
  failing_ = failure.has_value();
  return OutputChange{PrettyOutputName(name), std::move(failure)};
}

}  // namespace trevolo
