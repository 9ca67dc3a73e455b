#pragma once
// A folder shared as /tmp is (sticky, anyone may write it), with a file beside it that only
// its owner may read: the stage of a link planted by another user, which the program must
// not follow, and of the links it still follows.
//
// The tests run as root; the other user is "nobody". Where links cannot be handed to another
// user (a test run without root), staging says why, and the test skips.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "TestFiles.h"

namespace trevolo::testing {

inline constexpr uid_t kOtherUser = 65534;
inline constexpr char kPrecious[] = "precious\n";

struct SharedFolder {
  std::string shared;  // mode 1777, the caller's
  std::string victim;  // beside it, mode 0600, holding kPrecious
};

// Makes "shared" (with `mode`) and "victim.txt" in `dir`.
inline SharedFolder MakeSharedFolder(const TempDir& dir, mode_t mode = 01777) {
  SharedFolder folder{dir / "shared", dir / "victim.txt"};
  ::mkdir(folder.shared.c_str(), 0700);
  ::chmod(folder.shared.c_str(), mode);  // past the umask
  WriteBytes(folder.victim, kPrecious);
  ::chmod(folder.victim.c_str(), 0600);
  return folder;
}

// Makes the link `link` -> `target` and hands it to `owner` (the caller: left as made).
// Nothing when that worked, else why it could not be staged.
inline std::optional<std::string> PlantLink(const std::string& target, const std::string& link,
                                            uid_t owner) {
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    return "cannot make the link " + link + ": " + std::strerror(errno);
  }
  if (owner == ::geteuid()) return std::nullopt;
  if (::lchown(link.c_str(), owner, owner) != 0) {
    return "cannot hand a link to uid " + std::to_string(owner) + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

// All of standard error when `command` refuses the output `option` through "shared/out".
inline std::string RefusedLinkMessage(const std::string& command, const std::string& option) {
  return command + ": " + option +
         " 'shared/out': the symbolic link 'shared/out' is not followed: it lies in a sticky "
         "folder that anyone may write, and neither this user nor the folder's owner owns it\n";
}

// How a command's case puts the link "shared/out" in place.
struct LinkStage {
  mode_t sharedMode;
  uid_t linkOwner;  // kOtherUser, or 0 for the caller
  bool folderOfTheLinksOwner = false;
};

// Makes the shared folder in `dir` into `folder` and plants "shared/out" -> `target` as
// `stage` says. Nothing when that worked, else why it could not be staged.
inline std::optional<std::string> StageSharedLink(const TempDir& dir, const LinkStage& stage,
                                                  const std::string& target, SharedFolder& folder) {
  folder = MakeSharedFolder(dir, stage.sharedMode);
  if (stage.folderOfTheLinksOwner) {
    if (::chown(folder.shared.c_str(), kOtherUser, kOtherUser) != 0) {
      return "cannot hand the folder to another user";
    }
    ::chmod(folder.shared.c_str(), stage.sharedMode);  // chown took the sticky bit
  }
  const uid_t owner = stage.linkOwner == 0 ? ::geteuid() : stage.linkOwner;
  return PlantLink(target, folder.shared + "/out", owner);
}

}  // namespace trevolo::testing
