#include "LineGraph.h"

#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace trevolo {

namespace {

const QRgb kBlack = qRgb(0x00, 0x00, 0x00);
const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);

// One pixel wide, no antialiasing, square caps: Qt then paints both end points of a line,
// which closes the grid at its corners.
QPen GraphPen(QRgb color) {
  QPen pen{QColor::fromRgb(color)};
  pen.setWidth(0);
  pen.setCosmetic(true);
  pen.setStyle(Qt::SolidLine);
  pen.setCapStyle(Qt::SquareCap);
  return pen;
}

void PrepareImage(GraphCanvas& canvas, int points) {
  const int width = std::max(kGraphWidth, points + 10);
  if (canvas.image.width() >= width && canvas.image.height() == kGraphHeight) return;
  // Premultiplied ARGB so that whatever the drawing never touches (right of a narrow
  // plotting area) stays transparent and the window background shows there.
  canvas.image = QImage(width, kGraphHeight, QImage::Format_ARGB32_Premultiplied);
  canvas.image.fill(Qt::transparent);
}

// Rounds half to even without relying on the current rounding mode of the FPU. Only
// used for 0 < v < 360, so the integer part fits an int.
int RoundHalfEven(double v) {
  const double down = std::floor(v);
  const double fraction = v - down;
  const int whole = static_cast<int>(down);
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return whole + (whole & 1);
}

}  // namespace

QFont GraphCanvas::DefaultGraphFont() {
  QFont font(QStringLiteral("Sans"));
  font.setPixelSize(8);
  // Labels in plain white pixels like the lines; smoothed glyphs would smear grey into
  // the grid.
  font.setStyleStrategy(QFont::NoAntialias);
  // Hinting named, not left to the application: Qt turns it off by default whenever the
  // screen is scaled (QT_SCALE_FACTOR, a high-resolution display), and the labels would
  // then change shape with the screen the program happens to run on. Vertical hinting is
  // what fontconfig's usual setting gives an unscaled screen.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

int TraceRow(double v) {
  int value;
  if (std::isnan(v) || v <= 0) {
    value = 0;
  } else if (v >= 360) {
    value = 360;  // also +infinity; everything from 360 on rounds to 360 or is clamped
  } else {
    value = RoundHalfEven(v);
  }
  return kGraphHeight - value;
}

QRgb TraceColor(int k) {
  static constexpr std::array<QRgb, 12> kColors = {
      0xFF000000,  // unused
      0xFFFFFF00,  // 1 yellow
      0xFFFF0000,  // 2 red
      0xFF00FF00,  // 3 lime
      0xFFFF00FF,  // 4 fuchsia
      0xFFFFFFFF,  // 5 white
      0xFF00FFFF,  // 6 aqua
      0xFF00FF00,  // 7 lime
      0xFFFFFFFF,  // 8 white
      0xFF00FFFF,  // 9 aqua
      0xFFFFFBF0,  // 10 cream
      0xFFFFFBF0,  // 11 cream
  };
  if (k < 1 || k > kTraceCount) return kColors[0];
  return kColors[k];
}

void LinGraph_Init(const TraceStore& store, GraphCanvas& canvas) {
  const int p = store.NPoints();
  PrepareImage(canvas, p);
  canvas.drawn = true;

  QPainter painter(&canvas.image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(QColor::fromRgb(kBlack));
  painter.setPen(GraphPen(kWhite));
  painter.setFont(canvas.font);

  // Right of a narrow plotting area the image may still hold an older, wider drawing. That
  // is not part of this picture: cleared, it lets the window's background show there when
  // the window is widened again, until the next wide drawing.
  if (p + 10 < canvas.image.width()) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(p + 10, 0, canvas.image.width() - (p + 10), kGraphHeight), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  // Qt strokes a QRect one pixel past its size, so the framed box of P+10 by 370 pixels
  // is the QRect one smaller.
  painter.drawRect(QRect(0, 0, p + 10 - 1, kGraphHeight - 1));

  for (int i = 0; i <= store.Divs(); ++i) {
    const int x = 100 * i + 5;
    painter.drawLine(x, 5, x, 365);
  }
  const QFontMetrics metrics(canvas.font);
  for (int j = 0; j <= 8; ++j) {
    const int y = 365 - 45 * j;
    painter.drawLine(5, y, p + 5, y);
    // "%3d": right-aligned in three characters, blanks in front, drawn as they are.
    const QString label = QString::number(45 * j).rightJustified(3, QLatin1Char(' '));
    // The box's top edge is the glyphs' ascent line, so (8, y - 5) is the corner of the
    // text box and not its baseline.
    const QRect box(8, y - 5, metrics.horizontalAdvance(label), metrics.height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, label);
  }
}

void LinGraph_DispTrace(TTrace Trace, QRgb Color, int32_t NPoints, GraphCanvas& canvas) {
  LinGraph_DispTrace(std::span<const double>(Trace), Color, NPoints, canvas);
}

void LinGraph_DispTrace(std::span<const double> Trace, QRgb Color, int32_t NPoints,
                        GraphCanvas& canvas) {
  if (canvas.image.isNull() || Trace.empty()) return;
  const int count = std::clamp<int64_t>(NPoints, 0, static_cast<int64_t>(Trace.size()) - 1);
  if (count == 0) return;

  // The window's widths fit a buffer on the stack; only a wider graph asks for memory.
  std::array<QPoint, kTraceLength - 1> local;
  std::vector<QPoint> wide;
  QPoint* points = local.data();
  if (count > static_cast<int>(local.size())) {
    wide.resize(count);
    points = wide.data();
  }
  for (int i = 0; i < count; ++i) points[i] = QPoint(i + 5, TraceRow(Trace[i]));

  QPainter painter(&canvas.image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(GraphPen(Color));
  if (count == 1) {
    painter.drawPoint(points[0]);
  } else {
    painter.drawPolyline(points, count);
  }
}

void LinGraph_Refresh(const TraceStore& store, const TraceVisibility& visible,
                      GraphCanvas& canvas) {
  std::vector<double> trace;
  // In trace order, so a later trace covers an earlier one where they meet.
  for (int k = 1; k <= kTraceCount; ++k) {
    if (!visible[k]) continue;
    store.CopyWindow(k, trace);
    LinGraph_DispTrace(trace, TraceColor(k), store.NPoints(), canvas);
  }
}

void LinGraph_Update(TraceStore& store, const LogState& state, const TraceVisibility& visible,
                     GraphCanvas& canvas) {
  ScrollTraces(store);
  LinGraph_Init(store, canvas);
  StoreNewSamples(store, state);
  LinGraph_Refresh(store, visible, canvas);
}

}  // namespace trevolo
