#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "IoError.h"

namespace trevolo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

OutputFile::OutputFile(const std::string& name) : name_(name) {
  if (name == "-") {
    fd_ = STDOUT_FILENO;
  } else {
    do {
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw IoErrorFromErrno(errno);
    ownsFd_ = true;
  }
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);  // only on the error path
}

void OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void OutputFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::Close() {
  Flush();
  if (ownsFd_) {
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    if (::close(fd) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
  }
}

}  // namespace trevolo
