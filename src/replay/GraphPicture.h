#pragma once
// The graph of a replay as an image, drawn by the window's own drawing code.
#include <QByteArray>
#include <QImage>
#include <string>

#include "LineGraph.h"
#include "TraceStore.h"

namespace trevolo {

// The graph as the window shows it with this store and these visibility boxes: one whole
// drawing (LinGraph_Init, then LinGraph_Refresh), cut to the plotting area: NPoints + 10 by
// 370 pixels, so 1810 x 370 at the window's wide width and 1010 x 370 at its narrow one.
// Needs a QGuiApplication for the label font.
QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible);

// The image as a PNG file's bytes; empty if it could not be encoded.
QByteArray PngBytes(const QImage& image);

// The command's picture (a GraphEncoder, ReplayCommand.h): GraphPicture as PNG bytes, drawn
// offscreen whatever the environment says; makes the QGuiApplication the font needs.
bool GraphPng(const TraceStore& store, const TraceVisibility& visible, std::string& png,
              std::string& error);

}  // namespace trevolo
