#include "DisplayLoss.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace trevolo {
namespace {

// The one on watch; exit() may come at any moment of the event loop, long after the
// registration, so the handler finds it here.
DisplayLoss* g_watching = nullptr;

}  // namespace

DisplayLoss::DisplayLoss(std::function<int()> lost) : lost_(std::move(lost)) {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  connection_ = x11->connection();
  // atexit() takes no removal: registered once, and a handler with nobody on watch does
  // nothing, as at the program's own end, after this has gone.
  static const bool registered = std::atexit(&DisplayLoss::AtExit) == 0;
  if (registered) g_watching = this;
}

DisplayLoss::~DisplayLoss() {
  if (g_watching == this) g_watching = nullptr;
}

void DisplayLoss::AtExit() {
  DisplayLoss* watching = g_watching;
  if (watching == nullptr || xcb_connection_has_error(watching->connection_) == 0) return;
  g_watching = nullptr;
  const int status = watching->lost_();
  std::cout.flush();
  std::fflush(nullptr);
  // Returning would let exit() go on to destroy Qt's statics under live widgets, and end
  // with the toolkit's status rather than ours.
  ::_exit(status);
}

}  // namespace trevolo
