/*
 * Reduces output paths to bare names within one folder, matching folders by identity rather than
 * spelling, so that a name seen there can be tested against them.
 */
#include "OutputNames.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "FileReplacement.h"
#include "IoError.h"
#include "LogFileLooks.h"

namespace trevolo {

std::string FolderOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The slash stays: "/a.csv" gives "/", not the "" that stands for the working folder.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

OutputNames::OutputNames(const std::string& folder, const std::vector<std::string>& outputs) {
  const auto folderId = IdentityOf(AT_FDCWD, folder.empty() ? "." : folder.c_str());
  // The set stays empty, so Contains answers false for every name.
  if (!folderId) return;
  for (const std::string& output : outputs) {
    std::vector<std::string> paths{output};
    try {
      if (std::optional<std::string> target = FileToReplace(output)) {
        paths.push_back(std::move(*target));
      }
    } catch (const IoError&) {
      // A link that is not followed: the command writes no file there.
    }
    for (const std::string& path : paths) {
      const std::string in = FolderOfPath(path);
      // folderId holds a value here, so a folder without an identity never matches.
      if (IdentityOf(AT_FDCWD, in.empty() ? "." : in.c_str()) == folderId) {
        names_.insert(path.substr(in.size()));
      }
    }
  }
}

bool OutputNames::Contains(std::string_view name) const {
  // A plain set lookup would miss fresh names, which must be tested against each output.
  return std::any_of(names_.begin(), names_.end(), [&](const std::string& output) {
    return name == output || IsFreshNameOf(name, output);
  });
}

}  // namespace trevolo
