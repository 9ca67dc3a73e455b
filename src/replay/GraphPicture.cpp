#include "GraphPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace trevolo {

QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible) {
  GraphCanvas canvas;
  LinGraph_Init(store, canvas);
  LinGraph_Refresh(store, visible, canvas);
  // Right of a narrow plotting area the window shows its own background, not the graph.
  const int width = std::clamp(store.NPoints() + 10, 1, kGraphWidth);
  // Every pixel of the plotting area is opaque, so nothing is lost without the alpha
  // channel, and the file gets smaller.
  return canvas.image.copy(0, 0, width, kGraphHeight).convertToFormat(QImage::Format_RGB32);
}

QByteArray PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return bytes;
}

}  // namespace trevolo
