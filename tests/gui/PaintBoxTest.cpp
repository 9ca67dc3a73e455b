#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <string>

#include "PaintBox.h"

namespace trevolo {
namespace {

const QRgb kBackground = qRgb(0x40, 0x80, 0x80);

// A window with a coloured background and the paint box at (5, 5) in its layout size.
struct Window {
  QWidget window;
  PaintBox* box;

  Window() {
    window.resize(1820, 380);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    box = new PaintBox(&window);
    box->setObjectName(QStringLiteral("LinGraph"));
    box->setGeometry(5, 5, 1000, 370);
  }

  // What the screen shows.
  QImage Screen() { return window.grab().toImage(); }
};

TEST(PaintBox, ShowsNothingBeforeTheFirstDrawing) {
  Window w;
  w.box->afterDraw();
  EXPECT_EQ(w.box->size(), QSize(1000, 370));
  const QImage screen = w.Screen();
  int wrong = 0;
  for (int y = 5; y < 375; ++y) {
    for (int x = 5; x < 1005; ++x) wrong += screen.pixel(x, y) != kBackground;
  }
  EXPECT_EQ(wrong, 0);
}

// After drawing, the screen shows the image; where the image has no paint (right of a
// narrow plotting area) the window background shows.
TEST(PaintBox, ShowsTheImageAfterDrawing) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    Window w;
    TraceStore store;
    store.SetWidth(wide);
    TraceVisibility visible{};
    visible[2] = true;
    for (int i = 1; i <= 1800; ++i) store.SetValue(2, i, i % 360);
    LinGraph_Init(store, w.box->canvas());
    LinGraph_Refresh(store, visible, w.box->canvas());
    w.box->afterDraw();
    EXPECT_EQ(w.box->size(), QSize(1810, 370));
    EXPECT_EQ(w.box->objectName(), QStringLiteral("LinGraph"));

    const QImage& image = w.box->canvas().image;
    const QImage screen = w.Screen();
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < 370; ++y) {
      for (int x = 0; x < 1810; ++x) {
        const QRgb drawn = image.pixel(x, y);
        const QRgb expected = qAlpha(drawn) == 0 ? kBackground : drawn;
        if (screen.pixel(x + 5, y + 5) != expected && wrong++ == 0) {
          firstWrong = std::to_string(x) + ", " + std::to_string(y);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "first difference at " << firstWrong;
    // Spot checks that the comparison saw a real graph.
    EXPECT_EQ(screen.pixel(5 + 5, 5 + 5), qRgb(255, 255, 255));
    EXPECT_EQ(screen.pixel(5 + 500, 5 + 200), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(5 + 1809, 5 + 200), wide ? qRgb(255, 255, 255) : kBackground);
  }
}

}  // namespace
}  // namespace trevolo
