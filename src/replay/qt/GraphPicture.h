#pragma once
// The graph of a replay as an image, drawn by the window's own drawing code: the picture
// that the PNG holds and the window of --show shows.
#include <QByteArray>
#include <QImage>

#include "LineGraph.h"
#include "TraceStore.h"

namespace trevolo {

// The graph as the window shows it with this store and these visibility boxes: one whole
// drawing (LinGraph_Init, then LinGraph_Refresh), cut to the plotting area: NPoints + 10 by
// 370 pixels, so 1810 x 370 at the window's wide width and 1010 x 370 at its narrow one.
// Needs a QGuiApplication for the label font (QtGraphSide.h makes it).
QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible);

// The image as a PNG file's bytes; empty if it could not be encoded.
QByteArray PngBytes(const QImage& image);

}  // namespace trevolo
