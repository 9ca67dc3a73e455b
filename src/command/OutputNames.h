#pragma once
// The command's own outputs as names in a folder the follower watches: an output's own
// name, the file its link leads to, and the fresh files a replacement makes beside either
// (FileReplacement.h). What the command writes under those names is its own doing, and
// wakes nothing.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace trevolo {

// The folder of `path` as it is spelled there: "" or ending in '/'.
std::string FolderOfPath(const std::string& path);

class OutputNames {
 public:
  OutputNames() = default;
  // The outputs among `outputs` that are written in `folder` ("" for the working folder).
  OutputNames(const std::string& folder, const std::vector<std::string>& outputs);

  // Whether `name` in the folder is an output or a fresh file of one.
  bool Contains(std::string_view name) const;

 private:
  std::set<std::string> names_;
};

}  // namespace trevolo
