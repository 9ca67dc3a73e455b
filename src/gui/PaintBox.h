#pragma once
// The paint box LinGraph: shows the graph's image. The drawing itself happens on the
// image (LineGraph.h); this widget only copies it to the screen, so the graph survives
// being covered and uncovered. Until the first drawing it paints nothing at all and the
// window background shows through.
//
// A redraw can be requested instead of done: the box then remembers that the graph is
// due and paints it onto the image with its renderer when the image is next needed (the
// screen paints the box, or someone reads the canvas). A burst of requests during a long
// replay thus costs one drawing per screen frame, and whoever looks sees exactly what
// drawing at every request would have left.
#include <QWidget>
#include <functional>

#include "LineGraph.h"

namespace trevolo {

class PaintBox : public QWidget {
  Q_OBJECT

 public:
  using Renderer = std::function<void(GraphCanvas&)>;

  explicit PaintBox(QWidget* parent = nullptr);

  // Reading the canvas first paints a due redraw, so it always holds the current picture.
  GraphCanvas& canvas() {
    flush();
    return canvas_;
  }
  const GraphCanvas& canvas() const {
    const_cast<PaintBox*>(this)->flush();
    return canvas_;
  }

  // Call after drawing on the canvas: takes on the image's size once it has one and
  // schedules a repaint.
  void afterDraw();

  // The drawing that a requested redraw runs (background, grid, traces).
  void setRenderer(Renderer renderer) { renderer_ = std::move(renderer); }
  // Marks the graph as due; nothing is drawn yet.
  void requestRedraw() { due_ = true; }
  bool redrawDue() const { return due_; }
  // Paints a due redraw onto the image now, and schedules the screen update.
  void flush();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GraphCanvas canvas_;
  Renderer renderer_;
  bool due_ = false;
};

}  // namespace trevolo
