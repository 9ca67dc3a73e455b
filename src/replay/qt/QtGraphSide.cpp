// The command's Qt side: the application it draws and shows in, the environment that keeps
// the picture the same everywhere, and the picture as PNG bytes.
#include "QtGraphSide.h"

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
template <typename Application>
std::unique_ptr<Application> MakeCommandApplication() {
  qInstallMessageHandler(QuietQtMessages);
  static int argc = 1;
  static char name[] = "trevolo2212-replay";
  static char* argv[] = {name, nullptr};
  return std::make_unique<Application>(argc, argv);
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
  if (const std::string reason = NoDisplayReason(); !reason.empty()) {
    error = "cannot open the window: " + reason;
    return false;
  }
  auto app = MakeCommandApplication<QApplication>();
  // The command, not the last window, decides when it ends.
  app->setQuitOnLastWindowClosed(false);
  app_ = std::move(app);
  return true;
}

}  // namespace trevolo
