#pragma once
// An output file of the command, or standard output for "-". Writes go through a buffer;
// every failure throws IoError with the program's message for the system error.
//
// A file that a run replaces (a regular file, or a name not taken yet) is replaced by the
// program's one rule (FileReplacement.h): written into a fresh file beside it, which
// Close() flushes to the disk and Commit() renames over it once the run has succeeded; a
// symbolic link stays a link, unless anyone could have planted it (LinkNotToFollow, refused
// like a file that may not be written). Until then the earlier file stays as it was; a failed run removes the
// fresh file again, and so does a run ended by any signal whose default ends the process
// (Signals.h). So a reader of the file (a web server, a followed run's watcher) only ever
// sees it whole. A file with other hard links, or one whose folder may not be written, is
// rewritten in place instead, as the user set it up: a run that fails part way through the
// writing leaves it part old, part new.
//
// Anything else (a terminal, a pipe, a device, /dev/stdout, /proc/self/fd/N) is written in
// place: it keeps nothing that a run could destroy, and a file beside it either cannot be
// made or would not be the file meant.
//
// A command's output, from the first byte to its place:
//
//   OutputFile json(name, OutputFile::Way::kReplacedLater);  // throws IoError: say so and
//                                                            // end before reading anything
//   WriteOrFail(json, [&](OutputFile& out) { out.Write(text); });  // or OutputFailure
//   WriteOrFail(json, [](OutputFile& out) { out.Close(); });
//   WriteOrFail(json, [](OutputFile& out) { out.Commit(); });  // once the run succeeded
//
// A run that fails before the commit leaves the earlier file as it was (but for a file
// rewritten in place, above): the destructor removes the fresh one. The fresh file lives
// only while its output is written: from the first bytes that go out (kReplacedLater) or
// from the construction (kReplacedAtOnce, for an output made, filled and put in place in
// one go) to the commit. A run killed meanwhile (SIGKILL) leaves it behind, one per output
// at most, for the next run's RemoveStaleFreshFiles.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandMessages.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "IoError.h"
#include "PrettyName.h"

namespace trevolo {

class OutputFile {
 public:
  // How a regular file, or a name not taken yet, is written.
  enum class Way {
    // The fresh file is made now: an output made, filled and put in place in one go.
    kReplacedAtOnce,
    // The name is tried now, so a name that cannot be written is known before any log is
    // read: a fresh file is made and removed again at once (or the file written in place
    // is opened and closed). The fresh file that takes the bytes is made when the first of
    // them go out, so none waits beside the output while the logs are read.
    kReplacedLater,
    // Written in place too, as the rows come: the CSV of --follow, which a reader watches
    // grow (tail -f). It is only opened here, and emptied when the first bytes go out: a
    // run that fails at its start (the other output, the window) leaves the earlier file
    // as it was, and removes one it made.
    kInPlace,
  };

  // Whatever the way, an existing file that may not be written is refused at once,
  // although its folder would take a fresh file; anything but a regular file (above) is
  // opened at once. Throws IoError.
  explicit OutputFile(const std::string& name, Way way = Way::kReplacedAtOnce);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes the file if that is still to do, and removes a fresh file that was not committed.
  ~OutputFile();

  const std::string& name() const { return name_; }
  // Whether the bytes land where the name leads as they are written (standard output, a
  // terminal, a pipe, a device, a file rewritten in place), rather than in a fresh file
  // that only a commit puts there.
  bool WrittenInPlace() const {
    if (replaceLater_) return laterInPlace_;
    return !replacement_ || replacement_->InPlace();
  }
  // Each piece written is a whole (a row): in a regular file written in place, a write
  // that fails (a full disk) leaves the file ending with the last piece it took whole.
  void Write(std::string_view bytes);
  // Writes out whatever is buffered.
  void Flush();
  // Writes out whatever is buffered and closes the file (standard output stays open); a
  // replaced file is flushed to the disk first.
  void Close();
  // After Close: puts the fresh file in place of the earlier one. Nothing to do for a file
  // written in place.
  void Commit();

 private:
  // After a failed write at `start`: the file ends with the last piece it took whole.
  void CutBackToWholePiece(off_t start);
  // kReplacedLater, once the bytes are to go out: the fresh file is made now.
  void MakeFreshFile();

  std::string name_;
  std::unique_ptr<FileReplacement> replacement_;  // a regular file replaced, or else file_
  FileDescriptor file_;                           // standard output is borrowed, never closed
  bool replaceLater_ = false;                     // kReplacedLater: no fresh file made yet
  bool laterInPlace_ = false;                     // ... and its file is one rewritten in place
  bool emptyFirst_ = false;   // a file written in place that still holds the earlier bytes
  bool made_ = false;         // ... and was made by this run, so nothing was there before
  bool wholePieces_ = false;  // a regular file written in place: cut back to a whole piece
  std::vector<std::size_t> pieceEnds_;  // where in buffer_ each piece ends
  std::string buffer_;
};

// A followed run's output that began to fail (`failure`: why) or was written again.
struct OutputChange {
  std::string file;  // as messages name it
  std::optional<std::string> failure;
};

// Following, an output that cannot be written is said once, when it begins to fail, and
// once more when it is written again; what comes between is the same failure.
class OutputHealth {
 public:
  // After a try to write output `name`: why it failed, or none when it was written. The
  // change that makes, if it makes one.
  std::optional<OutputChange> Note(const std::string& name, std::optional<std::string> failure);
  bool Failing() const { return failing_; }

 private:
  bool failing_ = false;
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
