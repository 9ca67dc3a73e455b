#pragma once
// The paint box LinGraph: shows the graph's image. The drawing itself happens on the
// image (LineGraph.h); this widget only copies it to the screen, so the graph survives
// being covered and uncovered. Until the first drawing it paints nothing at all and the
// window background shows through.
#include <QWidget>

#include "LineGraph.h"

namespace trevolo {

class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent = nullptr);

  GraphCanvas& canvas() { return canvas_; }
  const GraphCanvas& canvas() const { return canvas_; }

  // Call after drawing on the canvas: takes on the image's size once it has one and
  // schedules a repaint.
  void afterDraw();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GraphCanvas canvas_;
};

}  // namespace trevolo
