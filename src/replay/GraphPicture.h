#pragma once
// The graph of a replay as an image, drawn by the window's own drawing code.
#include <QByteArray>
#include <QImage>
#include <memory>
#include <string>

#include "LineGraph.h"
#include "ReplayCommand.h"
#include "TraceStore.h"

class QGuiApplication;

namespace trevolo {

// The graph as the window shows it with this store and these visibility boxes: one whole
// drawing (LinGraph_Init, then LinGraph_Refresh), cut to the plotting area: NPoints + 10 by
// 370 pixels, so 1810 x 370 at the window's wide width and 1010 x 370 at its narrow one.
// Needs a QGuiApplication for the label font.
QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible);

// The image as a PNG file's bytes; empty if it could not be encoded.
QByteArray PngBytes(const QImage& image);

// From now on only Qt's errors reach standard error: its other chatter (a missing runtime
// folder and the like) is no error of the command. Installed once; a later call keeps
// whatever handler was put over it.
void KeepQtQuiet();

// A Qt application of the command (QGuiApplication for the pictures, QApplication for the
// window of --show), named after it, with Qt kept quiet. Its arguments outlive it.
template <typename Application>
std::unique_ptr<Application> MakeCommandApplication() {
  KeepQtQuiet();
  static int argc = 1;
  static char name[] = "trevolo2212-replay";
  static char* argv[] = {name, nullptr};
  return std::make_unique<Application>(argc, argv);
}

class DrawingEnvironment;

// The command's picture (GraphEncoder, ReplayCommand.h): GraphPicture as PNG bytes. Without
// an application in the process it makes one for the label font, offscreen whatever the
// environment says, and keeps it for the rest of the run (--follow draws many pictures)
// until Release.
class GraphPngMaker final : public GraphEncoder {
 public:
  GraphPngMaker();
  ~GraphPngMaker() override;
  GraphPngMaker(const GraphPngMaker&) = delete;
  GraphPngMaker& operator=(const GraphPngMaker&) = delete;

  bool Encode(const TraceStore& store, const TraceVisibility& visible, std::string& png,
              std::string& error) override;
  void Release() override;

 private:
  // Declared first, so it is put back after the application is gone.
  std::unique_ptr<DrawingEnvironment> environment_;
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace trevolo
