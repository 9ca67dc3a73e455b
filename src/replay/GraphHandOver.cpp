// The build without drawing: a picture is the drawing build's job.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "GraphOutput.h"

namespace trevolo {

std::optional<std::string> HandOverToDrawingBuild(char** argv) {
  // Beside this command in the build tree; in its own folder once installed.
  std::error_code ignored;
  const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
  for (const std::filesystem::path& file :
       {folder / kDrawingCommandFile, folder / DRAWING_COMMAND_FROM_BINDIR / kDrawingCommandFile}) {
    if (::access(file.c_str(), X_OK) != 0) continue;
    argv[0] = const_cast<char*>(file.c_str());
    ::execv(file.c_str(), argv);
    return file.string() + ": " + std::strerror(errno);
  }
  return std::string("the drawing part ") + kDrawingCommandFile + " is not installed";
}

bool GraphPng(const TraceStore&, const TraceVisibility&, std::string&, std::string& error) {
  error = "this build does not draw";
  return false;
}

}  // namespace trevolo
