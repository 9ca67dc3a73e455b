#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "IoError.h"

namespace trevolo {
namespace {

// The whole of an existing file.
std::string ReadWholeFile(const std::string& fileName) {
  FileDescriptor file = FileDescriptor::Open(fileName, O_RDONLY);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = file.ReadSome(buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  file.Close();
  return text;
}

// Keeps what `fileName` holds now as `copyName`, itself saved in one step, so an older copy
// is only replaced by a whole new one.
void KeepCopy(const std::string& fileName, const std::string& copyName) {
  const std::string bytes = ReadWholeFile(fileName);
  SaveFileInOneStep(copyName, [&] { return bytes; });
}

}  // namespace

void SaveFileInOneStep(const std::string& fileName, const std::function<std::string()>& contents,
                       const std::string& keepOldAs) {
  FileReplacement replacement(fileName);
  const std::string text = contents();
  if (replacement.Existed() && !keepOldAs.empty()) KeepCopy(replacement.target(), keepOldAs);
  replacement.Write(text);
  replacement.Finish();
  replacement.Commit();
}

bool SettingsFileReader::OpenIfExists(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) {
    // No file, a path through something that is no folder, a link that leads nowhere.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return false;
    throw IoErrorFromErrno(errno);
  }
  if (!S_ISREG(st.st_mode)) return false;
  file_ = FileDescriptor::Open(fileName, O_RDONLY);
  pos_ = end_ = 0;
  return true;
}

void SettingsFileReader::Open(const std::string& fileName) {
  FileDescriptor file = FileDescriptor::Open(fileName, O_RDONLY);
  struct stat st;
  if (::fstat(file.get(), &st) != 0) throw IoErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) throw IoErrorFromErrno(EISDIR);
  file_ = std::move(file);
  pos_ = end_ = 0;
}

bool SettingsFileReader::Fill() {
  if (pos_ < end_) return true;
  if (!file_.IsOpen()) return false;
  const ssize_t n = file_.ReadSome(buffer_, kBufferSize);
  pos_ = 0;
  end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
  return n > 0;
}

int SettingsFileReader::Peek() {
  return Fill() ? buffer_[pos_] : -1;
}

int SettingsFileReader::Get() {
  return Fill() ? buffer_[pos_++] : -1;
}

void SettingsFileReader::Close() {
  file_.Close();
}

}  // namespace trevolo
