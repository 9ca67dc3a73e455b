#pragma once
// Drawing of the line graph onto the paint box's image: the black plotting area with its
// white frame, the grid with the labels 0 to 360, and the visible traces in their
// colours. A redraw is always LinGraph_Init followed by LinGraph_Refresh; everything is
// painted again each time, nothing incrementally, and what lies right of a narrow plotting
// area is cleared to transparent. The window's image is always 1810 x 370; a graph of more
// than 1800 points (the replay command's) is drawn on an image as wide as its plotting
// area, by the same rules.
//
// Pixel rules, with P = NPoints:
//   - the plotting area (0,0)-(P+10,370) is a half-open box: P+10 columns by 370 rows,
//     so its frame lies on x = 0 and P+9, y = 0 and 369 and all four sides show;
//   - lines paint both their end points, so the grid is closed at every corner and the
//     last trace point at x = P+4 is painted;
//   - a trace value v lands on row 370 - v; row 370 is just below the image, which is
//     where a value of 0 (and every trace's first point) goes unseen.
#include <QFont>
#include <QImage>
#include <QRgb>
#include <array>
#include <cstdint>
#include <span>

#include "LogState.h"
#include "TraceStore.h"

namespace trevolo {

inline constexpr int kGraphWidth = 1810;
inline constexpr int kGraphHeight = 370;

// The drawing surface of the paint box. The image keeps the last drawing, so the widget
// can show it again whenever the screen needs it.
struct GraphCanvas {
  QImage image;        // 1810 x 370 once drawn (wider for a graph of more points); null before
  bool drawn = false;  // nothing may be shown before the first LinGraph_Init
  QFont font = DefaultGraphFont();

  static QFont DefaultGraphFont();
};

// Makes the image at least NPoints + 10 wide (and never narrower than the window's).
void LinGraph_Init(const TraceStore& store, GraphCanvas& canvas);
// Draws indices 0 .. NPoints-1 of Trace. Trace is taken by value on purpose: drawing works
// on its own copy of the samples.
void LinGraph_DispTrace(TTrace Trace, QRgb Color, int32_t NPoints, GraphCanvas& canvas);
// The same at any width: indices 0 .. NPoints-1 of the NPoints + 1 values of a trace (as
// TraceStore::CopyWindow gives them), as far as Trace reaches.
void LinGraph_DispTrace(std::span<const double> Trace, QRgb Color, int32_t NPoints,
                        GraphCanvas& canvas);
void LinGraph_Refresh(const TraceStore& store, const TraceVisibility& visible, GraphCanvas& canvas);
// One closed block: scroll, background and grid, the new samples, the traces.
void LinGraph_Update(TraceStore& store, const LogState& state, const TraceVisibility& visible,
                     GraphCanvas& canvas);

// The pen colour of trace k (1..11), the same as its check box caption.
QRgb TraceColor(int k);

// The pixel row of a trace value: rounded half to even, clamped to 0..360, not-a-number
// taken as 0; the result is 370 minus that, so 10..370.
int TraceRow(double v);

}  // namespace trevolo
