#pragma once
// The readers take file names; a fuzz input becomes an anonymous in-memory file that they
// open through /proc/self/fd, so no run ever touches the disk or leaves a file behind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace trevolo::fuzz {

// Stops the run with the broken property; libFuzzer keeps the input that did it.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "property broken: %s %s\n", what, detail.c_str());
  std::abort();
}

class MemoryFile {
 public:
  MemoryFile() {
    fd_ = ::memfd_create("trevolo-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) Fail("memfd_create failed");
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  // Replaces the contents by `head` followed by `tail` and returns a name under which the
  // file can be opened.
  std::string Hold(std::string_view head, std::string_view tail = {}) {
    if (::ftruncate(fd_, 0) != 0) Fail("ftruncate failed");
    Put(head, 0);
    Put(tail, head.size());
    size_ = head.size() + tail.size();
    return "/proc/self/fd/" + std::to_string(fd_);
  }

  // Adds `bytes` at the end, as a writer that appends does.
  void Append(std::string_view bytes) {
    Put(bytes, size_);
    size_ += bytes.size();
  }

 private:
  void Put(std::string_view bytes, std::size_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
      if (n <= 0) Fail("pwrite failed");
      done += static_cast<std::size_t>(n);
    }
  }

  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace trevolo::fuzz
