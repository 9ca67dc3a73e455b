#pragma once
// The graph of a replay as an image, drawn by the window's own drawing code.
#include <QByteArray>
#include <QImage>
#include <memory>
#include <string>

#include "LineGraph.h"
#include "TraceStore.h"

class QGuiApplication;

namespace trevolo {

// The graph as the window shows it with this store and these visibility boxes: one whole
// drawing (LinGraph_Init, then LinGraph_Refresh), cut to the plotting area, so 1810 x 370,
// or 1010 x 370 at the narrow width. Needs a QGuiApplication for the label font.
QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible);

// The image as a PNG file's bytes; empty if it could not be encoded.
QByteArray PngBytes(const QImage& image);

// The command's picture (a GraphEncoder, ReplayCommand.h): GraphPicture as PNG bytes, drawn
// offscreen whatever the environment says; makes the QGuiApplication the font needs for
// this one picture.
bool GraphPng(const TraceStore& store, const TraceVisibility& visible, std::string& png,
              std::string& error);

// The same for a whole run that draws many pictures (--follow): the application object is
// made at the first picture and kept until the maker goes, instead of once per picture.
class GraphPngMaker {
 public:
  GraphPngMaker();
  ~GraphPngMaker();
  GraphPngMaker(const GraphPngMaker&) = delete;
  GraphPngMaker& operator=(const GraphPngMaker&) = delete;
  bool operator()(const TraceStore& store, const TraceVisibility& visible, std::string& png,
                  std::string& error);

 private:
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace trevolo
