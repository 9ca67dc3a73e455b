#include "FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>

#include "IoError.h"

namespace trevolo {
namespace {

SaveSystemCalls g_saveCalls{::write, ::fsync, ::close, ::rename};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char kFreshMark[] = ".tmp-";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kDrawn = 6;

// "name.tmp-" and six letters or digits drawn at random. mkostemp would name the file only
// once it is made, which is too late for a list that must know it before.
std::string FreshName(const std::string& target) {
  unsigned char bytes[kDrawn];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    throw IoErrorFromErrno(errno);
  }
  std::string name = target + kFreshMark;
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

bool IsOwnFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes `entry` of the folder open as `folder` if it is a fresh file that no one is
// writing: a regular file of this user, not locked. Only such a file is opened (a device
// may act on an open), and the checks are made again on the file opened, so a name
// swapped for a link or a folder meanwhile is left alone too.
void RemoveIfStale(int folder, const char* entry) {
  struct stat named {};
  if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(named)) return;
  const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  FileDescriptor file(fd);
  struct stat seen {};
  if (::fstat(fd, &seen) != 0 || !IsOwnFile(seen)) return;
  // A run that writes it holds the lock until the file is renamed or gone; a run that was
  // killed holds nothing any more.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return;
  if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != seen.st_dev ||
      named.st_ino != seen.st_ino) {
    return;
  }
  (void)::unlinkat(folder, entry, 0);
}

// Makes the rename itself last across a power cut. The new file is in place already, so a
// folder that cannot be synced (some file systems refuse) is no failure of the replacement.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The parts of a path between its slashes, empty ones and "." left out.
std::deque<std::string> PartsOf(const std::string& path) {
  std::deque<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = slash + 1;
  }
  return parts;
}

// `path` (as spelled: "" for the working folder) and one more part.
std::string Joined(const std::string& path, const std::string& part) {
  if (path.empty()) return part;
  return path.back() == '/' ? path + part : path + "/" + part;
}

// The folder above `path`. Every part of `path` is a folder and no link (links are resolved
// as they are met), so cutting the last part is where ".." leads, but for "..", which can
// only grow.
std::string FolderAbove(const std::string& path) {
  if (path == "/") return path;
  const std::size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (path.empty() || last == "..") return Joined(path, "..");
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for a link in `folder`.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

void (*g_freshFileMade)() = nullptr;

bool IsFreshNameOf(std::string_view entry, std::string_view base) {
  const std::string_view mark = kFreshMark;
  if (entry.size() != base.size() + mark.size() + kDrawn) return false;
  if (entry.substr(0, base.size()) != base || entry.substr(base.size(), mark.size()) != mark) {
    return false;
  }
  const std::string_view drawn = entry.substr(base.size() + mark.size());
  return drawn.find_first_not_of(kLetters) == std::string_view::npos;
}

void RemoveStaleFreshFiles(const std::string& name) {
  std::optional<std::string> target;
  try {
    target = FileToReplace(name);
  } catch (const IoError&) {
    return;  // a link not followed: the run refuses the name itself
  }
  if (!target) return;
  // Only a regular file, or a name not taken yet, is replaced through fresh files.
  struct stat now {};
  if (::stat(target->c_str(), &now) == 0 && !S_ISREG(now.st_mode)) return;
  const std::size_t slash = target->rfind('/');
  const std::string base = slash == std::string::npos ? *target : target->substr(slash + 1);
  DIR* folder = ::opendir(FolderOf(*target).c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    if (IsFreshNameOf(entry->d_name, base)) RemoveIfStale(::dirfd(folder), entry->d_name);
  }
  ::closedir(folder);
}

std::optional<std::string> LinkNotToFollow(const std::string& name) {
  std::deque<std::string> rest = PartsOf(name);
  std::string done = name.rfind('/', 0) == 0 ? "/" : "";
  // No further than the system follows before it gives up with ELOOP; whatever stops the
  // walk early (a part not there, a folder that may not be searched) stops the open too.
  for (int hops = 0; !rest.empty() && hops <= 40;) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == "..") {
      done = FolderAbove(done);
      continue;
    }
    const std::string path = Joined(done, part);
    // The kernel's own links there lead to descriptors, not to names.
    if (path == "/proc") return std::nullopt;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return std::nullopt;
    if (!S_ISLNK(entry.st_mode)) {
      done = path;
      continue;
    }
    struct stat folder {};
    if (::stat(done.empty() ? "." : done.c_str(), &folder) != 0) return std::nullopt;
    if (!MayFollow(entry, folder)) return path;
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(path, error).string();
    if (error) return std::nullopt;
    ++hops;
    std::deque<std::string> led = PartsOf(target);
    rest.insert(rest.begin(), led.begin(), led.end());
    if (target.rfind('/', 0) == 0) done.assign(1, '/');
  }
  return std::nullopt;
}

void RefuseLinkNotToFollow(const std::string& name) {
  if (LinkNotToFollow(name)) throw IoErrorFromErrno(EACCES);
}

SaveSystemCalls& SaveSystemCallsForTesting() {
  return g_saveCalls;
}

std::optional<std::string> FileToReplace(const std::string& name) {
  namespace fs = std::filesystem;
  RefuseLinkNotToFollow(name);
  fs::path path = name;
  std::error_code error;
  // As many links in a row as the system itself follows before it gives up with ELOOP.
  // Link by link, so that one leading into /proc is seen before the kernel's own links
  // there lead on to whatever the descriptor is open on.
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path folder = fs::absolute(path, error).parent_path();
    const fs::path resolved = fs::weakly_canonical(folder, error);
    const std::string shown = (error ? folder.lexically_normal() : resolved).string();
    if (shown == "/proc" || shown.rfind("/proc/", 0) == 0) return std::nullopt;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    // A link that leads nowhere yet leads there all the same: a plain create through it
    // makes that file, so a replacement does too.
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

FileReplacement::FileReplacement(const std::string& name, FreshFileList* list)
    : target_(FileToReplace(name).value_or(name)) {
  // A plain create would open the existing file for writing; where that would be refused
  // (a file made read-only, a read-only disk, a folder of that name), the user's file must
  // not be replaced either. Asked without opening it, so no one watching the file sees a
  // write that never happened.
  struct stat old {};
  existed_ = ::stat(target_.c_str(), &old) == 0;
  if (existed_) {
    if (S_ISDIR(old.st_mode)) throw IoErrorFromErrno(EISDIR);
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
      throw IoErrorFromErrno(errno);
    }
  } else if (errno != ENOENT) {
    throw IoErrorFromErrno(errno);
  }
  const bool regular = existed_ && S_ISREG(old.st_mode);

  if (regular && old.st_nlink > 1) {
    inPlace_ = true;
  } else {
    try {
      CreateFresh(list);
    } catch (const IoError& e) {
      if (!regular || (e.code() != EACCES && e.code() != EPERM)) throw;
      inPlace_ = true;
    }
  }
  if (inPlace_) {
    file_ = FileDescriptor::Open(target_, O_WRONLY);
    return;
  }
  file_.TakeModeAndOwnerOf(existed_ ? &old : nullptr);
}

void FileReplacement::CreateFresh(FreshFileList* list) {
  // As mkostemp tries: a name taken already is drawn again. Such a name (another run's
  // fresh file, one in 62^6) is listed for the moment of the failing open.
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = FreshName(target_);
    const int entry = list ? list->List(name) : -1;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Held until the file is renamed or gone: a later run's clean-up
      // (RemoveStaleFreshFiles) leaves the file alone while this one writes it. No other
      // process knows the name yet, so the lock cannot be taken; where the file system has
      // no locks, the replacement goes on without.
      (void)::flock(fd, LOCK_EX | LOCK_NB);
      file_ = FileDescriptor(fd);
      freshName_ = std::move(name);
      list_ = list;
      entry_ = entry;
      if (g_freshFileMade) g_freshFileMade();
      return;
    }
    const int error = errno;
    if (list) list->Unlist(entry);
    if (error != EEXIST) throw IoErrorFromErrno(error);
  }
  throw IoErrorFromErrno(EEXIST);
}

FileReplacement::~FileReplacement() {
  if (freshName_.empty()) return;
  ::unlink(freshName_.c_str());
  if (list_) list_->Unlist(entry_);
}

void FileReplacement::Write(std::string_view bytes) {
  file_.WriteAll(bytes, g_saveCalls.write);
}

void FileReplacement::Finish() {
  if (inPlace_) {
    const off_t end = ::lseek(file_.get(), 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(file_.get(), end) != 0) throw IoErrorFromErrno(errno);
  }
  if (g_saveCalls.fsync(file_.get()) != 0) throw IoErrorFromErrno(errno);
  file_.Close(g_saveCalls.close);
}

void FileReplacement::Commit() {
  if (freshName_.empty()) return;
  if (g_saveCalls.rename(freshName_.c_str(), target_.c_str()) != 0) {
    throw IoErrorFromErrno(errno);
  }
  freshName_.clear();
  if (list_) list_->Unlist(entry_);
  SyncFolder(FolderOf(target_));
}

}  // namespace trevolo
