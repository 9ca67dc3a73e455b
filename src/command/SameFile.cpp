#include "SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "PrettyName.h"

namespace trevolo {
namespace {

// Where a name leads: a file that exists, or the place a new file of that name would take.
struct Place {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;

  bool operator==(const Place& other) const {
    if (exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
  }
};

// Nothing when the name cannot clash with another (a terminal, /dev/null, a stream that
// was closed). "-" stands for `standardFd` where that is given.
std::optional<Place> PlaceOf(const std::string& name, int standardFd = -1) {
  const bool standard = name == "-" && standardFd >= 0;
  struct stat info;
  const int found = standard ? ::fstat(standardFd, &info) : ::stat(name.c_str(), &info);
  if (found == 0) {
    if (S_ISCHR(info.st_mode)) return std::nullopt;
    return Place{true, info.st_dev, info.st_ino, {}};
  }
  if (standard) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  if (error) return std::nullopt;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return Place{false, 0, 0, (error ? absolute.lexically_normal() : resolved).string()};
}

struct NamedPlace {
  std::string shown;  // as the message names it
  std::optional<Place> place;
};

NamedPlace Named(const FileUse& use, int standardFd) {
  if (use.dashIsStandard && use.name == "-") {
    return {standardFd == STDIN_FILENO ? PrettyInputName(use.name) : PrettyOutputName(use.name),
            PlaceOf(use.name, standardFd)};
  }
  return {use.role + " " + QuotedName(use.name),
          PlaceOf(use.name, use.dashIsStandard ? standardFd : -1)};
}

}  // namespace

std::string SameFileClash(const std::vector<FileUse>& inputs, const std::vector<FileUse>& outputs) {
  std::vector<NamedPlace> earlier;
  for (const FileUse& input : inputs) earlier.push_back(Named(input, STDIN_FILENO));
  for (const FileUse& use : outputs) {
    const NamedPlace output = Named(use, STDOUT_FILENO);
    if (output.place) {
      for (const NamedPlace& other : earlier) {
        if (other.place && *other.place == *output.place) {
          return output.shown + " is the same file as " + other.shown;
        }
      }
    }
    // An output counts as an input for the outputs after it: one would replace the other.
    earlier.push_back(output);
  }
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<Place> first = PlaceOf(a), second = PlaceOf(b);
  return first && second && *first == *second;
}

bool FileIsThere(const std::string& name) {
  const std::optional<Place> place = PlaceOf(name);
  return place && place->exists;
}

}  // namespace trevolo
