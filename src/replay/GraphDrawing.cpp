// The drawing build: the picture through the window's own drawing code.
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "GraphOutput.h"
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

std::optional<std::string> HandOverToDrawingBuild(char**) {
  return std::nullopt;
}

bool GraphPng(const TraceStore& store, const TraceVisibility& visible, std::string& png,
              std::string& error) {
  // The label font needs a GUI application; a headless command has no screen to talk to.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietQtMessages);
  static int argc = 1;
  static char name[] = "trevolo2212-replay";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);

  const QByteArray bytes = PngBytes(GraphPicture(store, visible));
  if (bytes.isEmpty()) {
    error = "the image could not be encoded";
    return false;
  }
  png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

}  // namespace trevolo
