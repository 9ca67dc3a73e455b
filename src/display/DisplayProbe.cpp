#include "DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QFile>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <filesystem>

namespace trevolo {
namespace {

// The probe's connection to the X server, kept until Qt has its own: an X server whose last
// client goes resets itself (Xvfb, xvfb-run), and a connection made during the reset is
// refused, so Qt's would fail (and abort) right after a probe that found the display.
xcb_connection_t* g_heldConnection = nullptr;

// Whether the compositor's socket takes a connection; as for X, asking is the only way.
bool WaylandAnswers(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

// Whether Qt finds the plugin of `platform` (wayland, wayland-egl, ...) where it looks.
bool PlatformPluginInstalled(const QString& platform) {
  const QString file = platform == QLatin1String("wayland")
                           ? QStringLiteral("libqwayland-generic.so")
                           : QStringLiteral("libq") + platform + QStringLiteral(".so");
  QStringList folders = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
                            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
  const QStringList paths =
      QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)
      << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& path : paths) folders << path + QStringLiteral("/platforms");
  return std::any_of(folders.begin(), folders.end(),
                     [&](const QString& folder) { return QFile::exists(folder + '/' + file); });
}

// Whether one of Qt's platforms finds its display; empty when it does (or when it needs
// none: offscreen, eglfs, linuxfb, vnc, ...).
std::string PlatformProblem(const QString& platform) {
  if (platform == QLatin1String("xcb")) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return "no display (DISPLAY is not set)";
    // DISPLAY may name a server that is gone (an old ssh session, a stopped Xvfb), and
    // the connection itself is the only way to know.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      return "cannot connect to the display '" + display.toStdString() + "'";
    }
    ReleaseDisplayProbe();
    g_heldConnection = connection;
    return {};
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    // Without WAYLAND_DISPLAY a Wayland client tries the socket wayland-0.
    std::string display = qgetenv("WAYLAND_DISPLAY").toStdString();
    const std::string runtime = qgetenv("XDG_RUNTIME_DIR").toStdString();
    if (display.empty()) {
      std::error_code ignored;
      if (runtime.empty() || !std::filesystem::exists(runtime + "/wayland-0", ignored)) {
        return "no display (WAYLAND_DISPLAY is not set)";
      }
      display = "wayland-0";
    }
    if (!WaylandAnswers(display[0] == '/' ? display : runtime + "/" + display)) {
      return "cannot connect to the Wayland display '" + display + "'";
    }
    if (!PlatformPluginInstalled(platform)) {
      return "the Qt Wayland plugin is not installed (package qt6-wayland)";
    }
    return {};
  }
  return {};
}

// Why Qt could not open a window here, or empty when it can; then `platformFound`
// receives the first of the platforms tried that finds its display. An X display found
// stays connected until ReleaseDisplayProbe.
std::string NoDisplayReason(std::string* platformFound) {
  // The platforms Qt tries, in its order: QT_QPA_PLATFORM (a list separated by ';', each
  // perhaps with ":options"), or else the session's kind (Qt stays on X11 under GNOME's
  // Wayland), or else X11.
  QStringList platforms;
  const QString chosen = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
  if (!chosen.isEmpty()) {
    for (const QString& p : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      platforms << p.section(QLatin1Char(':'), 0, 0);
    }
  } else {
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    const QByteArray desktop =
        (qgetenv("XDG_CURRENT_DESKTOP") + qgetenv("XDG_SESSION_DESKTOP")).toLower();
    const bool wayland = session == "wayland" && !desktop.contains("gnome");
    platforms << QString::fromLatin1(wayland ? "wayland" : "xcb");
    // A Wayland session may offer nothing but its X server (XWayland forced): the window
    // opens there then.
    if (wayland) platforms << QStringLiteral("xcb");
    // WAYLAND_DISPLAY alone: the X server first, as Qt chooses, then Wayland.
    if (!wayland && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      platforms << QStringLiteral("wayland");
    }
  }
  std::string first, missingPlugin;
  for (const QString& platform : platforms) {
    const std::string problem = PlatformProblem(platform);
    if (problem.empty()) {
      if (platformFound) *platformFound = platform.toStdString();
      return {};
    }
    if (first.empty()) first = problem;
    if (problem.find("plugin") != std::string::npos) missingPlugin = problem;
  }
  // A display that is there but that Qt lacks the plugin for says more than one not set.
  if (!missingPlugin.empty()) return missingPlugin;
  return first.empty() ? "no display" : first;
}

}  // namespace

void ReleaseDisplayProbe() {
  if (g_heldConnection != nullptr) xcb_disconnect(g_heldConnection);
  g_heldConnection = nullptr;
}

std::string PrepareWindowPlatform() {
  std::string platform;
  if (const std::string reason = NoDisplayReason(&platform); !reason.empty()) {
    return "cannot open the window: " + reason;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
  }
  return {};
}

}  // namespace trevolo
