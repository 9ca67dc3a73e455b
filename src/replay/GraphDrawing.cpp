// The command's picture through the window's own drawing code, in a process that has no
// window: the application object and the environment it is made in.
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "GraphPicture.h"

namespace trevolo {
namespace {

// Qt's own chatter (a missing runtime folder and the like) is no error of the command.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "trevolo2212-replay: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace

void KeepQtQuiet() {
  // Once: a handler that the window puts over it later stays in place.
  static const bool installed = (qInstallMessageHandler(QuietQtMessages), true);
  (void)installed;
}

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

bool GraphPngMaker::Encode(const TraceStore& store, const TraceVisibility& visible,
                           std::string& png, std::string& error) {
  // The label font needs a GUI application; a headless command has no screen to talk to.
  // A window's application (--follow --show) is used as it is.
  if (!app_ && !QGuiApplication::instance()) {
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

void GraphPngMaker::Release() {
  // The application first: the environment comes back only once it is gone.
  app_.reset();
  environment_.reset();
}

GraphPngMaker::GraphPngMaker() = default;
GraphPngMaker::~GraphPngMaker() {
  Release();
}

}  // namespace trevolo
