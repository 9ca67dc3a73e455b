#pragma once
// Where a window goes so that a screen shows all of it. The layout's start position
// (893, 18) with the wide window of 1820 pixels needs a screen wider than 2713 pixels; on
// a narrower one the right part, where the newest blocks arrive, and the title bar's
// buttons would lie off the screen, and window managers keep the position a program asks for.
#include <QPoint>
#include <QRect>
#include <algorithm>

namespace trevolo {

// The top left corner for `frame` (the window with its frame, as far as it is known) inside
// `area` (the screen's available part): unchanged where it fits; otherwise moved, left and
// up as a rule, just far enough to fit. A window wider or higher than the area starts at
// its left or top edge.
inline QPoint FitOnScreen(const QRect& frame, const QRect& area) {
  const auto fit = [](int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
  };
  return {fit(frame.left(), frame.width(), area.left(), area.width()),
          fit(frame.top(), frame.height(), area.top(), area.height())};
}

}  // namespace trevolo
