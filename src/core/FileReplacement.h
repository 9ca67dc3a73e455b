#pragma once
// The one way the program replaces a file it writes whole: the settings files and the
// commands' outputs alike.
//
// The new bytes go into a fresh file beside the old one ("name.tmp-XXXXXX"), which is
// flushed to the disk and closed, and only then renamed over the old one. Until the rename
// the old file stays as it was, and the fresh file goes again when the replacement is
// dropped uncommitted; so a reader of the file (a web server, a script, the program itself
// at its next start) only ever sees the old bytes or the new ones, whole, and a power cut
// after the rename cannot leave an empty file behind.
//
// The fresh file exists only from the create step to the rename (or its removal), and is
// locked all that time, so that RemoveStaleFreshFiles (below) can tell a fresh file being
// written from one that a killed run left behind.
//
// A symbolic link stays a link: the file it leads to receives the bytes, and is created
// when it does not exist yet; but not a link that anyone could have planted (below,
// LinkNotToFollow), which is refused.
//
// Where a rename would undo what the user set up, the file is rewritten in place instead,
// with every write, the flush and the close checked all the same:
//   - a file with more than one hard link: a rename would part it from its other names (a
//     page linked into a web server's folder, which the user expects to follow the run);
//   - a file that may be written in a folder that may not: a plain rewrite succeeds there,
//     so the replacement must not fail where it would not.
// The old bytes are written over, not emptied first, and the file is cut to the new length
// at the end: a write refused at once leaves it as it was, but a failure part way leaves it
// part old, part new.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "FileDescriptor.h"

namespace trevolo {

// Where the fresh files live while they exist, for whoever must find them at a bad moment
// (a command's signal handler removes them before the process ends). A name is listed
// before its file is made and taken off once the file is gone or renamed.
class FreshFileList {
 public:
  virtual ~FreshFileList() = default;
  // Lists `name`; returns its entry. Throws IoError when the name does not fit.
  virtual int List(const std::string& name) = 0;
  virtual void Unlist(int entry) = 0;
};

// A symbolic link on the way to `name` that the program does not follow: one in a sticky
// folder that anyone may write (/tmp, a shared drop folder), owned by neither the process
// (its effective user) nor the folder's owner. Anyone could have planted such a link, to
// make the program write a file only its own user may (the rule of the kernel's
// fs.protected_symlinks, which the program must keep itself: FileToReplace follows the
// links without the kernel). Every link on the way counts, of the folders as of the file,
// and so does a link that leads nowhere yet. Returns the link's name, spelled from `name`
// up to it (a link reached through another is named by where that one led); nothing when
// every link may be followed.
std::optional<std::string> LinkNotToFollow(const std::string& name);

// Throws IoError (EACCES, "Access denied", as the kernel refuses such a link) when
// LinkNotToFollow finds one.
void RefuseLinkNotToFollow(const std::string& name);

// The file a replacement writes: `name`, or where its symbolic links lead. Nothing when the
// way leads through /proc, where a process's own descriptors live (/dev/stdout,
// /proc/self/fd/1): what is meant there is the file open now, which only a plain open
// reaches. A link the program does not follow (above) throws IoError.
std::optional<std::string> FileToReplace(const std::string& name);

// Removes the fresh files of `name` that an earlier run left behind when it was killed
// (SIGKILL, a power cut): the entries beside the file a replacement writes (FileToReplace)
// named exactly as FileReplacement names its fresh files for it ("name.tmp-" and six
// letters or digits), that are regular files of the process's own (effective) user and
// that no live replacement holds locked. Anything else is left alone: a link, a folder, a
// file of another user or named otherwise. Nothing is said; what cannot be looked at or
// removed stays.
void RemoveStaleFreshFiles(const std::string& name);

// Whether `entry`, a name in a folder, is one FileReplacement could have drawn for the fresh
// file of the file named `base` in that folder.
bool IsFreshNameOf(std::string_view entry, std::string_view base);

class FileReplacement {
 public:
  // The create step: checks that the file may be written (an existing file that may not
  // is refused, although its folder would take a fresh file; a folder is refused too) and
  // makes the fresh file beside it, or opens the file itself where it is rewritten in
  // place. Nothing is written yet. Throws IoError with the system's message.
  //
  // A new file gets the usual 0666 less the umask; an existing one keeps its mode (and its
  // owner, where the process may hand a file over). `list`, when given, lists the fresh
  // file while it exists.
  explicit FileReplacement(const std::string& name, FreshFileList* list = nullptr);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes a fresh file that was not committed; a file rewritten in place stays as far as
  // it was written.
  ~FileReplacement();

  // The file the bytes are for: a symbolic link's target.
  const std::string& target() const { return target_; }
  // Whether a file was there when the replacement began.
  bool Existed() const { return existed_; }
  // Whether the file itself is rewritten (other hard links, a folder that may not be
  // written) rather than replaced by a fresh one.
  bool InPlace() const { return inPlace_; }

  // Writes all of `bytes` after what was written before.
  void Write(std::string_view bytes);
  // Flushes what was written to the disk and closes the file; in place, the file is first
  // cut where the writing ended.
  void Finish();
  // After Finish: renames the fresh file over the target and makes the rename last.
  // Nothing to do in place.
  void Commit();

 private:
  void CreateFresh(FreshFileList* list);

  std::string target_;
  std::string freshName_;  // empty in place, and once committed or removed
  FileDescriptor file_;
  FreshFileList* list_ = nullptr;
  int entry_ = -1;
  bool existed_ = false;
  bool inPlace_ = false;
};

// The system calls a replacement makes once its file is open. Tests swap them to make the
// disk fail on cue, or to see their order; the program itself never touches them.
struct SaveSystemCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
SaveSystemCalls& SaveSystemCallsForTesting();

// For tests: called once a fresh file is on the disk, before its replacement goes on.
extern void (*g_freshFileMade)();

}  // namespace trevolo
