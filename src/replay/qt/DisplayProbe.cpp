#include "DisplayProbe.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace trevolo {
namespace {

// Whether one of Qt's platforms finds its display; empty when it does (or when it needs
// none: offscreen, eglfs, linuxfb, vnc, ...).
std::string PlatformProblem(const QString& platform) {
  if (platform == QLatin1String("xcb")) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return "no display (DISPLAY is not set)";
    // DISPLAY may name a server that is gone (an old ssh session, a stopped Xvfb), and
    // the connection itself is the only way to know.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "cannot connect to the display '" + display.toStdString() + "'";
    return {};
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    // Without WAYLAND_DISPLAY a Wayland client tries the socket wayland-0.
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty()) return {};
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    if (!runtime.isEmpty() &&
        std::filesystem::exists(std::filesystem::path(runtime.toStdString()) / "wayland-0",
                                ignored)) {
      return {};
    }
    return "no display (WAYLAND_DISPLAY is not set)";
  }
  return {};
}

}  // namespace

std::string NoDisplayReason() {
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
  }
  std::string first;
  for (const QString& platform : platforms) {
    const std::string problem = PlatformProblem(platform);
    if (problem.empty()) return {};
    if (first.empty()) first = problem;
  }
  return first.empty() ? "no display" : first;
}

}  // namespace trevolo
