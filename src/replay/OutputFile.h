#pragma once
// An output file of the command, or standard output for "-". Writes go through a buffer;
// every failure throws IoError with the program's message for the system error.
#include <string>
#include <string_view>

namespace trevolo {

class OutputFile {
 public:
  // Creates (or empties) the file at once, so a name that cannot be written is known
  // before any log is read.
  explicit OutputFile(const std::string& name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  const std::string& name() const { return name_; }
  // A name as messages show it: "standard output" for "-".
  static std::string ShownName(const std::string& name) {
    return name == "-" ? "standard output" : name;
  }

  void Write(std::string_view bytes);
  // Writes out whatever is buffered and closes the file (standard output stays open).
  void Close();

 private:
  void Flush();

  std::string name_;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string buffer_;
};

}  // namespace trevolo
