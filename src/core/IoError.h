#pragma once
// The one error type of the program: a failing file operation, carrying the message the
// user sees ("Access denied", "File not found", "Disk Full", "Invalid input", ...).
#include <cstdint>
#include <stdexcept>
#include <string>

namespace trevolo {

class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  // The system error number behind the message, 0 when there is none.
  int code() const { return code_; }

  // The file the error is about (its full name), and the line of that file for a value
  // that cannot be read; empty and 0 when not known. The message stays as it is: these
  // go beside it, so that a user with fifty files knows which one to look at.
  const std::string& file() const { return file_; }
  int64_t line() const { return line_; }
  // Names the file, unless an inner step already did; a relative name is made full.
  IoError& AboutFile(const std::string& fileName);
  IoError& AtLine(int64_t line) {
    line_ = line;
    return *this;
  }

 private:
  int code_;
  std::string file_;
  int64_t line_ = 0;
};

// Runs `step`; an IoError leaving it is given the name of `fileName` on its way out.
template <typename Step>
decltype(auto) NamingFile(const std::string& fileName, Step&& step) {
  try {
    return step();
  } catch (IoError& e) {
    e.AboutFile(fileName);
    throw;
  }
}

// The message for a system error number, in the window's words ("Disk Full").
std::string MessageForErrno(int err);

// The same in the words of a command-line tool: the system's own, in English whatever the
// locale and in lower case as they follow a name ("no space left on device").
std::string SystemWordsForErrno(int err);

// An IoError for a system error number.
IoError IoErrorFromErrno(int err);

// The error of a value in a text file that cannot be read.
IoError InvalidInputError();

}  // namespace trevolo
