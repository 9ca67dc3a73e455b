#include "PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace trevolo {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // Not opaque: before the first drawing, and right of a narrow plotting area, the
  // parent's background has to show.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAttribute(Qt::WA_StaticContents, true);
}

void PaintBox::afterDraw() {
  if (!canvas_.drawn) return;
  if (size() != canvas_.image.size()) resize(canvas_.image.size());
  update();
}

void PaintBox::flush() {
  if (!due_ || !renderer_) return;
  due_ = false;
  renderer_(canvas_);
  afterDraw();
}

void PaintBox::paintEvent(QPaintEvent* event) {
  if (due_ && renderer_) {
    due_ = false;
    renderer_(canvas_);
    // The new picture goes to the screen whole: a first drawing makes the box larger, and
    // a painting of only a part would leave the rest of the old picture showing.
    if (size() != canvas_.image.size()) {
      resize(canvas_.image.size());
      update();
    } else if (!event->region().contains(rect())) {
      update();
    }
  }
  if (!canvas_.drawn) return;
  QPainter painter(this);
  painter.drawImage(event->rect(), canvas_.image, event->rect());
}

}  // namespace trevolo
