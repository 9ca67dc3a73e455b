#include "SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "IoError.h"

namespace trevolo {
namespace {

SaveSystemCalls g_saveCalls{::write, ::fsync, ::close};

// What a plain create would give a new file.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A settings file that is a symbolic link is a choice the user made (a shared file, a file
// kept elsewhere); writing through the link keeps it, renaming over it would not.
std::string SaveTarget(const std::string& fileName) {
  struct stat st;
  if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(fileName.c_str(), nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
  }
  return fileName;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The fresh file of a save: removed again unless it was renamed into place.
class FreshFile {
 public:
  explicit FreshFile(const std::string& target) : name_(target + ".tmp-XXXXXX") {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      const int err = errno;
      name_.clear();
      throw IoErrorFromErrno(err);
    }
  }
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;
  ~FreshFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  void WriteAll(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      const ssize_t n = g_saveCalls.write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw IoErrorFromErrno(errno);
      }
      // A write that takes nothing and reports nothing: the disk has no room for it.
      if (n == 0) throw IoErrorFromErrno(ENOSPC);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  void SyncAndClose() {
    if (g_saveCalls.fsync(fd_) != 0) throw IoErrorFromErrno(errno);
    const int fd = fd_;
    fd_ = -1;  // closed after the call whatever it reports, so never closed twice
    if (g_saveCalls.close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
  }

  void RenameOver(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) throw IoErrorFromErrno(errno);
    name_.clear();
  }

 private:
  std::string name_;
  int fd_ = -1;
};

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

void SaveFileInOneStep(const std::string& fileName, const std::function<std::string()>& contents) {
  const std::string target = SaveTarget(fileName);

  // A plain create would open the existing file for writing; where that would be refused
  // (a file made read-only, a read-only disk, a folder of that name), the user's file must
  // not be replaced either. Asked without opening it, so no one watching the file sees a
  // write that never happened.
  mode_t mode = NewFileMode();
  struct stat old {};
  const bool existing = ::stat(target.c_str(), &old) == 0;
  if (existing) {
    if (S_ISDIR(old.st_mode)) throw IoErrorFromErrno(EISDIR);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw IoErrorFromErrno(errno);
    mode = old.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw IoErrorFromErrno(errno);
  }

  FreshFile fresh(target);
  if (::fchmod(fresh.fd(), mode) != 0) throw IoErrorFromErrno(errno);
  if (existing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only a privileged user may hand a file to someone else; when that is refused the
    // new file simply stays ours.
    [[maybe_unused]] const int handedOver = ::fchown(fresh.fd(), old.st_uid, old.st_gid);
  }

  fresh.WriteAll(contents());
  fresh.SyncAndClose();
  fresh.RenameOver(target);
  SyncFolder(FolderOf(target));
}

SettingsFileReader::~SettingsFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool SettingsFileReader::OpenIfExists(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0) {
    // No file, a path through something that is no folder, a link that leads nowhere.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return false;
    throw IoErrorFromErrno(errno);
  }
  if (!S_ISREG(st.st_mode)) return false;
  do {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw IoErrorFromErrno(errno);
  pos_ = end_ = 0;
  return true;
}

bool SettingsFileReader::Fill() {
  if (pos_ < end_) return true;
  if (fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, kBufferSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

int SettingsFileReader::Peek() {
  return Fill() ? buffer_[pos_] : -1;
}

int SettingsFileReader::Get() {
  return Fill() ? buffer_[pos_++] : -1;
}

void SettingsFileReader::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
}

}  // namespace trevolo
