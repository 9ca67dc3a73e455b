#pragma once
// The file handling shared by the two small settings files in the working folder
// ("Parameters.txt" and "LastPath"): reading one that may or may not be there, and saving
// one so that a failed save never costs the user what the file held before.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "FileDescriptor.h"
#include "FileReplacement.h"  // SaveSystemCallsForTesting

namespace trevolo {

// Saves `fileName` in one step, by the program's one rule for replacing a file
// (FileReplacement.h): written beside, flushed to the disk, renamed over; a symbolic link
// stays a link, but one that anyone could have planted is refused ("Access denied", as the
// kernel's protected_symlinks would); a file with other hard links, or one in a folder that may not be written,
// is rewritten in place. A failure leaves the previous file whole, except part way through
// such a rewrite in place.
//
// Creating the fresh file is the save's "create" step: when that fails (or the existing
// file may not be written), nothing else happens and `contents` is not called. Otherwise
// `contents` gives the text to write; it runs after the create and before anything is
// written.
//
// With `keepOldAs`, an existing file's bytes are first kept under that name (saved in one
// step itself, replacing an older copy), after the create step and before anything of the
// file is replaced; when the copy cannot be made, the save stops and the file stays as it
// is.
//
// Failures throw IoError with the system's message. Every descriptor is closed either way.
void SaveFileInOneStep(const std::string& fileName, const std::function<std::string()>& contents,
                       const std::string& keepOldAs = {});

// A settings file read byte by byte through a small buffer.
class SettingsFileReader {
 public:
  // Opens `fileName` for reading when a regular file of that name exists (a symbolic link
  // that leads to one counts, a folder does not). Returns false when there is no such file.
  // A file that exists but cannot be opened throws IoError ("Access denied", ...).
  bool OpenIfExists(const std::string& fileName);

  // Opens `fileName` for reading whatever kind of file it is, as long as it is no folder: a
  // named pipe (the open waits for a writer, as any reader's does), a device, /dev/stdin.
  // For a file the user names outright. Throws IoError when it cannot be opened ("File not
  // found", "Access denied", the latter also for a folder).
  void Open(const std::string& fileName);

  // The next byte (0..255) without taking it, or -1 at the end of the file.
  int Peek();
  // Takes the next byte (0..255), or returns -1 at the end of the file.
  int Get();

  // Closes the file; a failing close is an error of the reading. On an error path the
  // file closes as its owner goes, and the error already on its way wins.
  void Close();

 private:
  bool Fill();

  static constexpr std::size_t kBufferSize = 4096;
  FileDescriptor file_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  unsigned char buffer_[kBufferSize];
};

}  // namespace trevolo
