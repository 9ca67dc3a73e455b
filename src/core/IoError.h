#pragma once
// The one error type of the program: a failing file operation, carrying the message the
// user sees ("Access denied", "File not found", "Disk Full", "Invalid input", ...).
#include <stdexcept>
#include <string>

namespace trevolo {

class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  // The system error number behind the message, 0 when there is none.
  int code() const { return code_; }

 private:
  int code_;
};

// The message for a system error number.
std::string MessageForErrno(int err);

// An IoError for a system error number.
IoError IoErrorFromErrno(int err);

// The error of a value in a text file that cannot be read.
IoError InvalidInputError();

}  // namespace trevolo
