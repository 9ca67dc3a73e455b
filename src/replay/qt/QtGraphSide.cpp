// The command's Qt side: the application it draws and shows in, the environment that keeps
// the picture the same everywhere, and the picture as PNG bytes.
#include "QtGraphSide.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "DisplayProbe.h"
#include "GraphPicture.h"
#include "GraphWindow.h"
#include "ReplayOptions.h"

namespace trevolo {
namespace {

// Qt's own chatter (a missing runtime folder and the like) is no error of the command:
// only its errors reach standard error.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s: %s\n", kReplayCommandName, message.toLocal8Bit().constData());
  }
}

// An application of the command, named after it, with Qt kept quiet. Its arguments
// outlive it.
// Once: the window's handler, put over it later, stays in place.
void KeepQtQuiet() {
  static const bool quiet = (qInstallMessageHandler(QuietQtMessages), true);
  (void)quiet;
}

template <typename Application>
std::unique_ptr<Application> MakeCommandApplication() {
  KeepQtQuiet();
  static int argc = 1;
  static char name[] = "trevolo2212-replay";
  static char* argv[] = {name, nullptr};
  return std::make_unique<Application>(argc, argv);
}

// ---- what Qt would end the process for ----
//
// Where its platform cannot start (no such plugin, no framebuffer, no EGL device), Qt calls
// qFatal and the process aborts with a core file. While the window is being opened the
// command says why in its own words instead and ends with status 1: a plain run has its
// outputs in place by then, a followed one has not touched them yet.
//
// When the X server goes away, Qt warns and ends the process with exit(1) at once, the
// outputs as they are (a plain run's in place, a followed run's rows written out before
// each wait). The command names the cause and ends so itself; the warning would not be shown.

QByteArray g_platformAsked;  // QT_QPA_PLATFORM as the window was opened with it
bool g_windowOpening = false;
QtMessageHandler g_earlierHandler = nullptr;

void WindowMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && g_windowOpening) {
    std::fprintf(stderr, "%s: cannot open the window on the platform '%s'\n", kReplayCommandName,
                 g_platformAsked.constData());
    std::fflush(stderr);
    ::_exit(1);
  }
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
    // Qt ends the process with status 1 right after this warning; ended here, Xlib's own
    // report of the broken connection, which may come first, does not follow the message.
    std::fprintf(stderr, "%s: the display went away\n", kReplayCommandName);
    std::fflush(stderr);
    ::_exit(1);
  }
  if (g_earlierHandler) g_earlierHandler(type, context, message);
}

}  // namespace

// The picture is the window's in every environment: always drawn offscreen, so no display
// is needed or asked, and without the settings by which Qt lets its caller pick other
// plugins, scale, change the font resolution or rendering, theme, or abort on a warning. Qt
// reads them when the application object is made, so they are set for the process before;
// they come back once the picture is made, for a window (--show) that the user's own
// platform and settings show afterwards.
class DrawingEnvironment {
 public:
  DrawingEnvironment() {
    Set("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"QT_QPA_PLATFORM_PLUGIN_PATH",
                             "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORMTHEME",
                             "QT_QPA_GENERIC_PLUGINS",
                             "QT_QPA_SYSTEM_ICON_THEME",
                             "QT_STYLE_OVERRIDE",
                             "QT_QPA_FONTDIR",
                             "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DEVICE_PIXEL_RATIO",
                             "QT_USE_PHYSICAL_DPI",
                             "QT_DPI_ADJUSTMENT_POLICY",
                             "QT_FONT_DPI",
                             "QT_SUBPIXEL_AA_TYPE",
                             "QT_NO_SYNTHESIZED_BOLD",
                             "QT_NO_SYNTHESIZED_ITALIC",
                             "QT_LAYOUT_DIRECTION",
                             "QT_FATAL_WARNINGS",
                             "QT_FATAL_CRITICALS",
                             "FONTCONFIG_FILE",
                             "FONTCONFIG_PATH",
                             "FONTCONFIG_SYSROOT"}) {
      Set(name, std::nullopt);
    }
  }
  DrawingEnvironment(const DrawingEnvironment&) = delete;
  DrawingEnvironment& operator=(const DrawingEnvironment&) = delete;
  ~DrawingEnvironment() {
    for (const auto& [name, value] : earlier_) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }

 private:
  void Set(const char* name, std::optional<QByteArray> value) {
    earlier_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }

  std::vector<std::pair<const char*, std::optional<QByteArray>>> earlier_;
};

QtGraphSide::QtGraphSide() = default;
QtGraphSide::~QtGraphSide() {
  ReleasePictureApplication();
}

void QtGraphSide::ReleasePictureApplication() {
  // The application first: the environment comes back only once it is gone.
  app_.reset();
  environment_.reset();
}

bool QtGraphSide::PictureAsPng(const TraceStore& store, const TraceVisibility& visible,
                               std::string& png, std::string& error) {
  // The label font needs a GUI application; a headless command has no screen to talk to.
  if (!QGuiApplication::instance()) {
    environment_ = std::make_unique<DrawingEnvironment>();
    app_ = MakeCommandApplication<QGuiApplication>();
  }
  const QByteArray bytes = PngBytes(GraphPicture(store, visible));
  if (bytes.isEmpty()) {
    error = "the image could not be encoded";
    return false;
  }
  png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

std::unique_ptr<GraphView> QtGraphSide::MakeView() {
  return std::make_unique<GraphWindowView>(*this);
}

bool QtGraphSide::ApplicationForWindow(std::string& error) {
  // The picture's application is offscreen and without the user's settings: not for a
  // window to look at.
  if (environment_) ReleasePictureApplication();
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QApplication*>(existing) != nullptr) return true;
    error = "cannot open the window: the program runs without widgets";
    return false;
  }
  // The user's own platform, never offscreen. Qt would abort on a display it cannot
  // reach, so that is found out first.
  if (std::string problem = PrepareWindowPlatform(); !problem.empty()) {
    error = std::move(problem);
    return false;
  }
  g_platformAsked = qgetenv("QT_QPA_PLATFORM");
  if (g_platformAsked.isEmpty()) g_platformAsked = "xcb";
  g_windowOpening = true;
  KeepQtQuiet();
  if (g_earlierHandler == nullptr) g_earlierHandler = qInstallMessageHandler(WindowMessages);
  auto app = MakeCommandApplication<QApplication>();
  ReleaseDisplayProbe();
  // The command, not the last window, decides when it ends.
  app->setQuitOnLastWindowClosed(false);
  app_ = std::move(app);
  return true;
}

void QtGraphSide::WindowShown() {
  g_windowOpening = false;
}

}  // namespace trevolo
