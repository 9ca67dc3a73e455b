#include "SameFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "ParameterFile.h"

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

struct NamedFile {
  std::string shown;  // as the message names it
  std::optional<Place> place;
};

NamedFile Output(const char* option, const std::string& name) {
  return {name == "-" ? "standard output" : std::string(option) + " '" + name + "'",
          PlaceOf(name, STDOUT_FILENO)};
}

}  // namespace

std::string OutputThatIsAnInput(const CommandLine& line) {
  std::vector<NamedFile> inputs;
  for (const std::string& log : line.logs) {
    inputs.push_back(
        {log == "-" ? "standard input" : "the log '" + log + "'", PlaceOf(log, STDIN_FILENO)});
  }
  // The parameter file is read before the first log; without -p only when it is there.
  const std::string parameters = line.parameterFile.value_or(kParameterFileName);
  const std::optional<Place> parameterPlace = PlaceOf(parameters);
  if (line.parameterFile || (parameterPlace && parameterPlace->exists)) {
    inputs.push_back({"the parameter file '" + parameters + "'", parameterPlace});
  }

  std::vector<NamedFile> outputs;
  if (const std::optional<std::string> csv = line.CsvDestination()) {
    outputs.push_back(Output("--csv", *csv));
  }
  if (line.pngFile) outputs.push_back(Output("--png", *line.pngFile));

  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& output = outputs[i];
    if (!output.place) continue;
    // The other output counts as an input here: one of the two would replace the other.
    std::vector<NamedFile> others = inputs;
    others.insert(others.end(), outputs.begin(), outputs.begin() + static_cast<long>(i));
    for (const NamedFile& other : others) {
      if (other.place && *other.place == *output.place) {
        return output.shown + " is the same file as " + other.shown;
      }
    }
  }
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<Place> first = PlaceOf(a), second = PlaceOf(b);
  return first && second && *first == *second;
}

}  // namespace trevolo
