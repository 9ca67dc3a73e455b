#include "StationName.h"

#include <filesystem>
#include <system_error>

namespace trevolo {

bool IsStationName(std::string_view name) {
  constexpr std::size_t kLongest = 64;
  if (name.empty() || name.size() > kLongest) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

FolderStation FolderStationOf(const std::vector<std::string>& logs) {
  if (logs.empty()) return {};
  const std::string& last = logs.back();
  if (last == "-") return {.folder = {}, .name = "stdin"};
  namespace fs = std::filesystem;
  std::error_code error;
  // A log that is not there yet (the reading then says so) still has its folder's name.
  const fs::path folder = fs::weakly_canonical(fs::absolute(last, error), error).parent_path();
  if (error) return {};
  return {.folder = folder.string(), .name = folder.filename().string()};
}

}  // namespace trevolo
