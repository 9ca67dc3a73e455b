#pragma once
// An output file of the command, or standard output for "-". Writes go through a buffer;
// every failure throws IoError with the program's message for the system error.
//
// A file that a run replaces (a regular file, or a name not taken yet) is written into a
// fresh file beside it, and Commit() renames that over it once the run has succeeded. Until
// then the earlier file stays as it was; a failed run removes the fresh file again, and so
// does a run ended by a signal that ends the process (Signals.h). Anything else (a terminal, a
// pipe, a device, /dev/stdout, /proc/self/fd/N) is written in place: it keeps nothing that a run
// could destroy, and a file beside it either cannot be made or would not be the file meant.
//
// A command's output, from the first byte to its place:
//
//   OutputFile json(name);  // throws IoError: say so and end before reading anything
//   WriteOrFail(json, [&](OutputFile& out) { out.Write(text); });  // or OutputFailure
//   WriteOrFail(json, [](OutputFile& out) { out.Close(); });
//   WriteOrFail(json, [](OutputFile& out) { out.Commit(); });  // once the run succeeded
//
// A run that fails before the commit leaves the earlier file as it was: the destructor
// removes the fresh one.
#include <string>
#include <string_view>

#include "CommandMessages.h"
#include "FileDescriptor.h"
#include "IoError.h"
#include "PrettyName.h"

namespace trevolo {

class OutputFile {
 public:
  // Creates the fresh file (or opens the file written in place) at once, so a name that
  // cannot be written is known before any log is read. An existing file that may not be
  // written is refused as before, although its folder would take a fresh file.
  //
  // With `inPlace`, a regular file is emptied and written in place too, as the rows come:
  // the CSV of --follow, which a reader watches grow (tail -f).
  explicit OutputFile(const std::string& name, bool inPlace = false);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes the file if that is still to do, and removes a fresh file that was not committed.
  ~OutputFile();

  const std::string& name() const { return name_; }
  // Whether the bytes land where the name leads as they are written (standard output, a
  // terminal, a pipe, a device), rather than in a fresh file that only a commit puts there.
  bool WrittenInPlace() const { return finalName_.empty(); }
  void Write(std::string_view bytes);
  // Writes out whatever is buffered.
  void Flush();
  // Writes out whatever is buffered and closes the file (standard output stays open).
  void Close();
  // After Close: puts the fresh file in place of the earlier one. Nothing to do for a file
  // written in place.
  void Commit();

 private:
  std::string name_;
  std::string finalName_;  // where a fresh file goes on Commit; a symbolic link's target
  FileDescriptor file_;    // standard output is borrowed, never closed
  int freshSlot_ = -1;     // the fresh file's entry in the list the signal handler removes
  std::string buffer_;
};

// An output that failed while a command ran; it ends the command, naming the output.
struct OutputFailure {
  std::string file;  // as messages show it
  std::string message;
};

// Runs `write` on `out`; a failure becomes an OutputFailure that names the output.
template <typename Write>
void WriteOrFail(OutputFile& out, Write&& write) {
  try {
    write(out);
  } catch (const IoError& e) {
    throw OutputFailure{PrettyOutputName(out.name()), MessageOf(e)};
  }
}

}  // namespace trevolo
