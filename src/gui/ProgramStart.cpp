#include "ProgramStart.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "Version.h"

namespace trevolo {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether one of Qt's platforms finds its display; empty when it does or needs none.
std::string PlatformProblem(const std::string& platform) {
  if (platform == "xcb") {
    const std::string display = Environment("DISPLAY");
    if (display.empty()) return "no display could be opened: DISPLAY is not set";
    // DISPLAY may name a server that is gone (an old ssh session, a stopped Xvfb); only
    // the connection itself can tell.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
      return "no display could be opened: the X display '" + display + "' does not answer";
    return {};
  }
  if (platform.rfind("wayland", 0) == 0) {
    const std::string socket = Environment("WAYLAND_DISPLAY");
    if (!socket.empty()) return {};
    // Without WAYLAND_DISPLAY a Wayland client tries the socket wayland-0.
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    std::error_code ignored;
    if (!runtime.empty() &&
        std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", ignored)) {
      return {};
    }
    return "no display could be opened: WAYLAND_DISPLAY is not set and no Wayland display "
           "'wayland-0' was found";
  }
  return {};
}

}  // namespace

std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      out << WindowHelpText();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      out << VersionString << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

std::string WindowDisplayProblem() {
  // The platforms Qt tries, in its order: QT_QPA_PLATFORM (a list separated by ';', each
  // perhaps with ":options"), or else the session's kind (Qt stays on X11 under GNOME's
  // Wayland), or else X11.
  std::vector<std::string> platforms;
  const std::string chosen = Environment("QT_QPA_PLATFORM");
  if (!chosen.empty()) {
    std::istringstream list(chosen);
    for (std::string entry; std::getline(list, entry, ';');) {
      if (!entry.empty()) platforms.push_back(entry.substr(0, entry.find(':')));
    }
  } else {
    const std::string desktop =
        Lower(Environment("XDG_CURRENT_DESKTOP") + Environment("XDG_SESSION_DESKTOP"));
    const bool wayland =
        Environment("XDG_SESSION_TYPE") == "wayland" && desktop.find("gnome") == std::string::npos;
    platforms.push_back(wayland ? "wayland" : "xcb");
  }
  std::string first;
  for (const std::string& platform : platforms) {
    const std::string problem = PlatformProblem(platform);
    if (problem.empty()) return {};
    if (first.empty()) first = problem;
  }
  return first.empty() ? "no display could be opened" : first;
}

std::string WindowHelpText() {
  std::string text = "Usage: trevolo2212 [--help | --version]\n\n";
  text += VersionString;
  text += R"( replays the measurement logs of a driven pendulum
whose swing plane precesses as an eleven-trace scrolling line graph, in one
window. Everything is chosen in the window: Open picks the logs, Compression
says how many lines make one sample, Process replays them. It takes no other
options; arguments other than these two are ignored.

  --help      show this help and exit
  --version   show the version and exit

Files, in the folder the window is started in (from the desktop's menu:
~/.local/share/trevolo2212, or trevolo2212 inside $XDG_DATA_HOME when that is
an absolute folder):
  Parameters.txt      scales and offsets of traces 2 to 11; read at start and
                      by Read, written by Save and when the window closes
  Parameters.txt.bak  a parameter file that could not be read, kept by the
                      next save
  LastPath            the folder of the last chosen logs

Example logs and their Parameters.txt: )";
  text += TREVOLO_EXAMPLES_DIR;
  text += R"(
(copy them into a folder of your own and start trevolo2212 there).

Without a display the window cannot open: trevolo2212 then says so on standard
error and ends with status 1.

Manual: man trevolo2212
Replays without a window (CSV, PNG, following a running log): trevolo2212-replay,
see man trevolo2212-replay
)";
  return text;
}

}  // namespace trevolo
