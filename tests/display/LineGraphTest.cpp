#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LineGraph.h"

namespace trevolo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kTransparent = 0x00000000;

// The trace colours as the check box captions show them.
constexpr std::array<QRgb, 12> kTraceColors = {
    0,          0xFFFFFF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF00FF, 0xFFFFFFFF,
    0xFF00FFFF, 0xFF00FF00, 0xFFFFFFFF, 0xFF00FFFF, 0xFFFFFBF0, 0xFFFFFBF0,
};

struct Graph {
  TraceStore store;
  GraphCanvas canvas;
  TraceVisibility visible{};

  explicit Graph(bool wide) { store.SetWidth(wide); }
  explicit Graph(TraceStore s) : store(std::move(s)) {}

  // Value v on every drawn index of trace k except index 0, which stays 0.
  void Fill(int k, double v) {
    for (int i = 1; i < store.NPoints(); ++i) store.SetValue(k, i, v);
  }
  void Draw() {
    LinGraph_Init(store, canvas);
    LinGraph_Refresh(store, visible, canvas);
  }
  QRgb At(int x, int y) const { return canvas.image.pixel(x, y); }
  // In `area`, or in the whole image.
  int Count(QRgb color, QRect area = QRect()) const {
    if (area.isNull()) area = canvas.image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += At(x, y) == color;
    }
    return n;
  }
  std::vector<int> RowsOf(QRgb color, int x) const {
    std::vector<int> rows;
    for (int y = 0; y < kGraphHeight; ++y) {
      if (At(x, y) == color) rows.push_back(y);
    }
    return rows;
  }
};

// The window's two widths on the window's store, and widths only the replay command draws,
// on stores of their own: narrower, wider, and wider than the 32767 pixels up to which
// Qt's raster engine takes coordinates in its fast paths.
struct Width {
  const char* name;
  bool windowStore;  // TraceStore() with SetWidth, else TraceStore(p)
  int p;
  int divs;
  int imageWidth;  // never narrower than the window's image
};

void PrintTo(const Width& w, std::ostream* os) {
  *os << "NPoints " << w.p << ", Divs " << w.divs;
}

Graph GraphOf(const Width& w) {
  if (w.windowStore) return Graph(w.p == 1800);
  return Graph(TraceStore(w.p));
}

class LineGraphWidth : public testing::TestWithParam<Width> {};

INSTANTIATE_TEST_SUITE_P(AllWidths, LineGraphWidth,
                         testing::Values(Width{"Wide", true, 1800, 18, 1810},
                                         Width{"Narrow", true, 1000, 10, 1810},
                                         Width{"Points100", false, 100, 1, 1810},
                                         Width{"Points2500", false, 2500, 25, 2510},
                                         Width{"Points40000", false, 40000, 400, 40010}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text box of label j: three digit widths from its top-left corner (8, 360 - 45 j).
QRect LabelBox(const GraphCanvas& canvas, int j) {
  const QFontMetrics metrics(canvas.font);
  return QRect(8, 360 - 45 * j, metrics.horizontalAdvance(QStringLiteral("000")), metrics.height());
}

// Every pixel of a fresh drawing without traces, against the geometry: white frame and
// grid, black area, labels only inside their boxes, nothing right of the plotting area.
TEST_P(LineGraphWidth, BackgroundFrameGridAndLabels) {
  const Width w = GetParam();
  Graph g = GraphOf(w);
  EXPECT_FALSE(g.canvas.drawn);
  g.Draw();
  ASSERT_TRUE(g.canvas.drawn);
  ASSERT_EQ(g.canvas.image.size(), QSize(w.imageWidth, 370));
  EXPECT_EQ(g.canvas.image.depth(), 32);

  std::array<QRect, 9> labels;
  for (int j = 0; j <= 8; ++j) labels[j] = LabelBox(g.canvas, j);

  int wrong = 0;
  std::string firstWrong;
  for (int y = 0; y < 370; ++y) {
    for (int x = 0; x < w.imageWidth; ++x) {
      const bool inArea = x < w.p + 10;
      const bool frame = inArea && (x == 0 || x == w.p + 9 || y == 0 || y == 369);
      const bool vertical =
          x >= 5 && (x - 5) % 100 == 0 && (x - 5) / 100 <= w.divs && y >= 5 && y <= 365;
      const bool horizontal = y <= 365 && (365 - y) % 45 == 0 && x >= 5 && x <= w.p + 5;
      bool inLabel = false;
      for (const QRect& box : labels) inLabel = inLabel || box.contains(x, y);

      const QRgb pixel = g.At(x, y);
      bool ok;
      if (!inArea) {
        ok = pixel == kTransparent;
      } else if (frame || vertical || horizontal) {
        ok = pixel == kWhite;
      } else if (inLabel) {
        ok = pixel == kWhite || pixel == kBlack;
      } else {
        ok = pixel == kBlack;
      }
      if (!ok && wrong++ == 0) {
        firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                     QString::number(pixel, 16).toStdString();
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel " << firstWrong;
}

// The labels "  0", " 45", ..., "360": white ink inside each box, blanks in front of the
// short numbers, and nine different pictures.
TEST_P(LineGraphWidth, LabelsAreRightAlignedNumbers) {
  Graph g = GraphOf(GetParam());
  g.Draw();
  const QFontMetrics metrics(g.canvas.font);
  std::set<std::vector<bool>> pictures;
  for (int j = 0; j <= 8; ++j) {
    const QRect box = LabelBox(g.canvas, j);
    const int gridRow = 365 - 45 * j;
    std::vector<bool> picture;
    int ink = 0;
    int leftmost = box.right() + 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const bool white = g.At(x, y) == kWhite && y != gridRow;
        picture.push_back(white);
        if (white) {
          ++ink;
          leftmost = std::min(leftmost, x);
        }
      }
    }
    SCOPED_TRACE("label " + std::to_string(45 * j));
    EXPECT_GE(ink, 8);
    const int digits = j == 0 ? 1 : j <= 2 ? 2 : 3;
    const int blanks = 3 - digits;
    EXPECT_GE(leftmost, 8 + metrics.horizontalAdvance(QString(blanks, QLatin1Char(' '))));
    if (blanks == 0) {
      EXPECT_LT(leftmost, 8 + metrics.horizontalAdvance(QLatin1Char('0')));
    }
    pictures.insert(picture);
  }
  EXPECT_EQ(pictures.size(), 9u);
}

// The last drawn point is index P - 1 at x = P + 4; the incoming slot is not drawn.
TEST_P(LineGraphWidth, TraceEndsAtTheLastDrawnIndex) {
  const Width w = GetParam();
  Graph g = GraphOf(w);
  g.visible[2] = true;
  g.Fill(2, 200);
  g.store.SetValue(2, w.p - 1, 300);
  g.store.SetValue(2, w.p, 100);
  g.Draw();
  EXPECT_EQ(g.At(w.p + 4, 70), kRed);
  if (w.p > 100) {
    EXPECT_EQ(g.At(w.p + 3, 170), kRed);
    EXPECT_EQ(g.At(w.p / 2, 170), kRed);
  }
  EXPECT_EQ(g.Count(kRed, QRect(w.p + 5, 0, w.imageWidth - w.p - 5, 370)), 0);
  // Row 270 would hold the incoming sample; only the first climb from x = 5 crosses it.
  EXPECT_EQ(g.Count(kRed, QRect(7, 270, w.imageWidth - 7, 1)), 0);
}

// Rounding half to even, clamping to 0..360, not-a-number as 0; row = 370 - value, and
// row 370 lies below the image.
TEST(LineGraph, ValueToRow) {
  struct Case {
    double value;
    int row;
  };
  const Case cases[] = {
      {2.5, 368},   {3.5, 366},  {-0.4, 370},  {0.5, 370},  {1.5, 368}, {0.51, 369},
      {180.5, 190}, {359.5, 10}, {360.5, 10},  {361.5, 10}, {1e12, 10}, {kInf, 10},
      {kNaN, 370},  {-7, 370},   {-kInf, 370}, {50, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value));
    Graph g(true);
    g.visible[2] = true;
    g.Fill(2, c.value);
    g.Draw();
    if (c.row == 370) {
      EXPECT_EQ(g.Count(kRed), 0);
    } else {
      EXPECT_EQ(g.RowsOf(kRed, 500), std::vector<int>{c.row});
      EXPECT_EQ(g.RowsOf(kRed, 1500), std::vector<int>{c.row});
    }
  }
}

// Every trace starts at (5, 370): the first segment climbs from the bottom edge in column
// 5. The colours are checked on the way.
TEST(LineGraph, EveryTraceStartsAtTheBottomEdge) {
  for (int k = 1; k <= 11; ++k) {
    SCOPED_TRACE("trace " + std::to_string(k));
    Graph g(true);
    g.visible[k] = true;
    g.Fill(k, 200);
    g.Draw();
    EXPECT_EQ(g.At(5, 369), kTraceColors[k]);
    EXPECT_EQ(g.At(5, 367), kTraceColors[k]);
    EXPECT_EQ(g.At(6, 170), kTraceColors[k]);
    EXPECT_EQ(g.At(900, 170), kTraceColors[k]);
    EXPECT_EQ(g.Count(kTraceColors[k], QRect(1, 1, 4, 368)), 0);

    // With index 1 at 0 the trace stays below the image at first.
    g.store.SetValue(k, 1, 0);
    g.Draw();
    EXPECT_EQ(g.At(5, 367), kBlack);
  }
}

TEST(LineGraph, HiddenTraceLeavesNoPixel) {
  for (int hidden : {1, 2, 4}) {
    SCOPED_TRACE("hidden trace " + std::to_string(hidden));
    Graph g(true);
    for (int k = 1; k <= 11; ++k) {
      g.Fill(k, 20 * k);
      g.visible[k] = k != hidden;
    }
    g.Draw();
    EXPECT_EQ(g.Count(kTraceColors[hidden]), 0);
    g.visible[hidden] = true;
    g.Draw();
    EXPECT_EQ(g.At(500, 370 - 20 * hidden), kTraceColors[hidden]);
  }
}

TEST(LineGraph, LaterTraceCoversEarlierOne) {
  struct Case {
    int earlier;
    int later;
  };
  const Case cases[] = {{2, 4}, {1, 11}, {4, 5}, {3, 6}, {1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.earlier) + " under " + std::to_string(c.later));
    Graph g(true);
    g.Fill(c.earlier, 100);
    g.Fill(c.later, 100);
    g.visible[c.earlier] = true;
    g.Draw();
    EXPECT_EQ(g.At(500, 270), kTraceColors[c.earlier]);
    g.visible[c.later] = true;
    g.Draw();
    EXPECT_EQ(g.At(500, 270), kTraceColors[c.later]);
  }
}

// A redraw starts from a clean background: traces of the last drawing do not stay.
TEST(LineGraph, InitPaintsOverOldTraces) {
  Graph g(true);
  g.visible[2] = true;
  g.Fill(2, 100);
  g.Draw();
  ASSERT_GT(g.Count(kRed), 0);
  LinGraph_Init(g.store, g.canvas);
  EXPECT_EQ(g.Count(kRed), 0);
}

// Narrow drawings leave the image right of the plotting area as it was.
// Regression: a narrow drawing left the older wide one standing right of its area, and
// widening the window showed both states of the data side by side.
TEST(LineGraph, NarrowRedrawClearsTheOldWideDrawingRightOfIt) {
  Graph g(true);
  g.visible[2] = true;
  g.Fill(2, 100);
  g.Draw();
  g.store.SetWidth(false);
  g.Draw();
  EXPECT_EQ(g.At(1009, 200), kWhite);  // the new frame
  EXPECT_EQ(g.At(1000, 270), kRed);    // the new trace
  const QRgb kClear = qRgba(0, 0, 0, 0);
  for (const QPoint p : {QPoint(1010, 200), QPoint(1105, 200), QPoint(1500, 270), QPoint(1809, 200),
                         QPoint(1809, 0), QPoint(1010, 369)}) {
    EXPECT_EQ(g.canvas.image.pixel(p), kClear) << p.x() << "," << p.y();
  }
  g.store.SetWidth(true);
  g.Draw();
  EXPECT_EQ(g.At(1500, 270), kRed);  // wide again: the strip is drawn anew
  EXPECT_EQ(g.At(1809, 200), kWhite);
}

TEST(LineGraph, TraceBeforeAnyInitDrawsNothing) {
  GraphCanvas canvas;
  TTrace trace{};
  trace.fill(100);
  LinGraph_DispTrace(trace, kRed, 1800, canvas);
  EXPECT_FALSE(canvas.drawn);
  EXPECT_TRUE(canvas.image.isNull());
}

// An update draws the store as it was after the scroll plus the sample that just moved
// in; the sample it stores shows one update later.
TEST(LineGraph, UpdateDrawsTheNewSampleOneUpdateLater) {
  Graph g(true);
  g.visible[2] = true;
  g.store.Scale[2] = 1;
  LogState state;
  state.block.AvTPassCenter = 200;
  LinGraph_Update(g.store, state, g.visible, g.canvas);
  EXPECT_TRUE(g.canvas.drawn);
  EXPECT_EQ(g.Count(kRed), 0);
  EXPECT_EQ(g.store.Value(2, 1800), 200.0);

  state.block.AvTPassCenter = 100;
  LinGraph_Update(g.store, state, g.visible, g.canvas);
  EXPECT_EQ(g.At(1804, 170), kRed);
  EXPECT_EQ(g.Count(kRed, QRect(1805, 0, 5, 370)), 0);
  EXPECT_EQ(g.store.Value(2, 1799), 200.0);
  EXPECT_EQ(g.store.Value(2, 1800), 100.0);
  EXPECT_EQ(g.At(1805, 200), kWhite);  // the grid was drawn again under the trace
}

}  // namespace
}  // namespace trevolo
