#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "FileDescriptor.h"
#include "IoError.h"

namespace trevolo {
namespace {

SaveSystemCalls g_saveCalls{::write, ::fsync, ::close};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A settings file that is a symbolic link is a choice the user made (a shared file, a file
// kept elsewhere); writing through the link keeps it, renaming over it would not. A link
// whose file does not exist yet leads there all the same: a plain create through it makes
// that file, so the save does too.
std::string SaveTarget(const std::string& fileName) {
  std::string path = fileName;
  // As many links in a row as the system itself follows before it gives up with ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
    if (errno != ENOENT) return path;
    // The link leads nowhere yet: take one step along it, relative to the link's folder.
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string link(buffer, static_cast<std::size_t>(n));
    if (link.front() != '/') {
      const std::string folder = FolderOf(path);
      link = (folder == "/" ? folder : folder + "/") + link;
    }
    path = std::move(link);
  }
  return path;
}

// Writes all of `text` from where the file stands, through the calls tests can make fail.
void WriteAll(FileDescriptor& file, const std::string& text) { file.WriteAll(text, g_saveCalls.write); }

// Flushes the file to the disk and closes it.
void SyncAndClose(FileDescriptor& file) {
  if (g_saveCalls.fsync(file.get()) != 0) throw IoErrorFromErrno(errno);
  file.Close(g_saveCalls.close);
}

// The fresh file of a save: removed again unless it was renamed into place.
class FreshFile {
 public:
  explicit FreshFile(const std::string& target) : name_(target + ".tmp-XXXXXX") {}
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  ~FreshFile() {
    if (created_) ::unlink(name_.c_str());
  }

  // False, with errno set, when the file cannot be created.
  bool Create() {
    file_ = FileDescriptor(::mkostemp(name_.data(), O_CLOEXEC));
    created_ = file_.IsOpen();
    return created_;
  }

  void TakeModeAndOwnerOf(const struct stat* old) { file_.TakeModeAndOwnerOf(old); }

  void WriteAll(const std::string& text) { trevolo::WriteAll(file_, text); }
  void SyncAndClose() { trevolo::SyncAndClose(file_); }

  void RenameOver(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) throw IoErrorFromErrno(errno);
    created_ = false;
  }

 private:
  std::string name_;
  FileDescriptor file_;
  bool created_ = false;
};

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

// The save where no fresh file can take the file's place: the new text is written over the
// old one and the file cut to its length. Not emptied first, so a text of the same length,
// which a parameter file always has, needs no new room on the disk, and a write refused at
// once leaves the old file as it was.
void RewriteInPlace(const std::string& target, const std::function<std::string()>& contents,
                    const std::string& keepOldAs) {
  FileDescriptor file = FileDescriptor::Open(target, O_WRONLY);
  const std::string text = contents();
  if (!keepOldAs.empty()) KeepCopy(target, keepOldAs);
  WriteAll(file, text);
  if (::ftruncate(file.get(), static_cast<off_t>(text.size())) != 0) throw IoErrorFromErrno(errno);
  SyncAndClose(file);
}

// Makes the rename itself last across a power cut. The new file is in place already, so a
// folder that cannot be synced (some file systems refuse) is no failure of the save.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

SaveSystemCalls& SaveSystemCallsForTesting() {
  return g_saveCalls;
}

void SaveFileInOneStep(const std::string& fileName, const std::function<std::string()>& contents,
                       const std::string& keepOldAs) {
  const std::string target = SaveTarget(fileName);

  // A plain create would open the existing file for writing; where that would be refused
  // (a file made read-only, a read-only disk, a folder of that name), the user's file must
  // not be replaced either. Asked without opening it, so no one watching the file sees a
  // write that never happened.
  struct stat old {};
  const bool existing = ::stat(target.c_str(), &old) == 0;
  if (existing) {
    if (S_ISDIR(old.st_mode)) throw IoErrorFromErrno(EISDIR);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw IoErrorFromErrno(errno);
  } else if (errno != ENOENT) {
    throw IoErrorFromErrno(errno);
  }
  const bool regular = existing && S_ISREG(old.st_mode);

  // A file with more than one name would lose its other names to a rename.
  if (regular && old.st_nlink > 1) {
    RewriteInPlace(target, contents, keepOldAs);
    return;
  }

  FreshFile fresh(target);
  if (!fresh.Create()) {
    const int err = errno;
    // A folder that may not be written, around a file that may: a plain rewrite succeeds
    // there, so the save must not fail where it would not.
    if (regular && (err == EACCES || err == EPERM)) {
      RewriteInPlace(target, contents, keepOldAs);
      return;
    }
    throw IoErrorFromErrno(err);
  }
  fresh.TakeModeAndOwnerOf(existing ? &old : nullptr);

  fresh.WriteAll(contents());
  fresh.SyncAndClose();
  if (existing && !keepOldAs.empty()) KeepCopy(target, keepOldAs);
  fresh.RenameOver(target);
  SyncFolder(FolderOf(target));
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

void SettingsFileReader::Close() { file_.Close(); }

}  // namespace trevolo
