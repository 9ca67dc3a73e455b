#pragma once
// The graph window as the screen shows it, for the tests of --show and of the window.
#include <QImage>

#include "GraphWindow.h"

namespace trevolo::testing {

// The graph widget, whole.
inline QImage Shown(const GraphWindow& window) {
  return window.graph()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace trevolo::testing
