#pragma once
// Files for tests: a private temporary folder, and whole-file reads and writes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace trevolo::testing {

// A fresh folder under /tmp, removed with everything in it at the end of the test. It lives
// in /tmp (not $TMPDIR) so that an unprivileged user can reach it once it is opened up.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/trevolo-test-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // A test may have taken the owner's rights away to stage a fault.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `bytes` as the file `name` in the folder; returns its full name.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// The whole file, or nothing when it cannot be read.
inline std::optional<std::string> ReadBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return text;
}

// The whole file as text; empty when it cannot be read.
inline std::string FileText(const std::string& path) { return ReadBytes(path).value_or(""); }

inline void WriteBytes(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!whole) throw std::runtime_error("cannot write " + path);
}

inline std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string full = *this / name;
  WriteBytes(full, bytes);
  return full;
}

}  // namespace trevolo::testing
