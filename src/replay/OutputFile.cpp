#include "OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "IoError.h"

namespace trevolo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// ---- fresh files and the signals that end the process ----
//
// A signal handler may touch nothing but plain memory and a few system calls, so the names
// of the fresh files wait for it in fixed buffers: program-wide, as the handler is. A run
// has two outputs at most; the spare entries cost nothing.

struct FreshFileEntry {
  volatile sig_atomic_t inUse = 0;
  char name[PATH_MAX] = {};
};

FreshFileEntry g_freshFiles[4];

// Every signal whose default action ends the process (signal(7)), the real-time ones too.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename Each>
void ForEachEndingSignal(Each&& each) {
  for (int sig : kEndingSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

extern "C" void RemoveFreshFilesAndEnd(int sig) {
  for (FreshFileEntry& entry : g_freshFiles) {
    if (entry.inUse) ::unlink(entry.name);
  }
  // SA_RESETHAND has put the default action back: once this handler returns, the signal
  // raised again ends the process as it would have ended without the handler, with the
  // same wait status.
  ::raise(sig);
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&](int sig) { sigaddset(&set, sig); });
  return set;
}

void InstallHandlerOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveFreshFilesAndEnd;
  action.sa_mask = EndingSignalSet();
  action.sa_flags = SA_RESETHAND;
  ForEachEndingSignal([&](int sig) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup, a background job) stays ignored, and
    // one handled already (a sanitizer's crash report) stays so.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    ::sigaction(sig, &action, nullptr);
  });
}

// Holds the ending signals back while the list of fresh files and the files on the disk
// disagree: between creating a file and listing it, between renaming it and taking it off.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    const sigset_t set = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_;
};

// Creates a fresh file named after `finalName`, lists it for the handler, and returns its
// descriptor; `slot` receives its entry in the list.
int CreateFreshFile(const std::string& finalName, int& slot) {
  InstallHandlerOnce();
  const std::string pattern = finalName + ".tmp-XXXXXX";
  if (pattern.size() >= PATH_MAX) throw IoErrorFromErrno(ENAMETOOLONG);
  SignalsHeldBack held;
  for (int i = 0; i < static_cast<int>(std::size(g_freshFiles)); ++i) {
    FreshFileEntry& entry = g_freshFiles[i];
    if (entry.inUse) continue;
    std::memcpy(entry.name, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(entry.name, O_CLOEXEC);
    if (fd < 0) throw IoErrorFromErrno(errno);
    entry.inUse = 1;
    slot = i;
    return fd;
  }
  throw IoErrorFromErrno(EMFILE);
}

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

void OutputFile::InstallSignalHandlers() {
  InstallHandlerOnce();
}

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
  if (freshSlot_ >= 0) {
    FreshFileEntry& entry = g_freshFiles[freshSlot_];
    ::unlink(entry.name);
    entry.inUse = 0;
  }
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
    // Half a row would read as a row with wrong values: the file ends at the last whole
    // one. Should the cut fail too, the failure already on its way is the one to report.
    const off_t end = ::lseek(file_.get(), 0, SEEK_CUR);
    if (start >= 0 && end >= start) {
      std::size_t whole = 0;
      for (std::size_t pieceEnd : pieceEnds_) {
        if (pieceEnd <= static_cast<std::size_t>(end - start)) whole = pieceEnd;
      }
      if (::ftruncate(file_.get(), start + static_cast<off_t>(whole)) == 0) {
        ::lseek(file_.get(), start + static_cast<off_t>(whole), SEEK_SET);
      }
    }
    throw;
  }
  buffer_.clear();
  pieceEnds_.clear();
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
  SignalsHeldBack held;
  FreshFileEntry& entry = g_freshFiles[freshSlot_];
  if (::rename(entry.name, finalName_.c_str()) != 0) throw IoErrorFromErrno(errno);
  entry.inUse = 0;
  freshSlot_ = -1;
}

}  // namespace trevolo
