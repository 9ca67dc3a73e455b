#include "GraphPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <utility>

namespace trevolo {

QImage GraphPicture(const TraceStore& store, const TraceVisibility& visible) {
  GraphCanvas canvas;
  LinGraph_Init(store, canvas);
  LinGraph_Refresh(store, visible, canvas);
  // Right of a narrow plotting area the window shows its own background, not the graph.
  const int width = std::clamp(store.NPoints() + 10, 1, canvas.image.width());
  // A graph wider than the window's fills its image: that is kept as it is, since at
  // 100,000 points every copy costs some 150 MB.
  QImage picture = width == canvas.image.width() ? std::move(canvas.image)
                                                 : canvas.image.copy(0, 0, width, kGraphHeight);
  // Every pixel of the plotting area is opaque, so nothing is lost without the alpha
  // channel, and the file gets smaller. (Converted in place: same depth, image not shared.)
  return std::move(picture).convertToFormat(QImage::Format_RGB32);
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
