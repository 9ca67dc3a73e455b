#include "OutsideEnd.h"

#include <QSocketNotifier>
#include <optional>

#include "IoError.h"
#include "MainWindow.h"
#include "SelfPipe.h"

namespace trevolo {
namespace {

// Nothing of Qt may run inside a signal handler: the event loop reads the self-pipe.
std::optional<SelfPipe>& CaughtEnds() {
  static std::optional<SelfPipe> pipe;
  return pipe;
}

}  // namespace

void CatchEndSignals() {
  if (CaughtEnds()) return;
  try {
    CaughtEnds().emplace();
  } catch (const IoError&) {
    // No pipe: the signals end the program at once, as they would without the window.
  }
}

OutsideEnd::OutsideEnd(TFrmMain& window)
    : window_(window),
      destroyedElsewhere_(window, [this] { window_.EndFromOutside(); }),
      displayLoss_([this] { return window_.EndWithoutDisplay(); }) {
  if (const std::optional<SelfPipe>& pipe = CaughtEnds()) {
    notifier_ = std::make_unique<QSocketNotifier>(pipe->ReadDescriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { SignalsArrived(); });
  }
}

// From the window's destruction on, the signals act as they always do: one that comes
// while an error box says the parameter file could not be written ends the program.
OutsideEnd::~OutsideEnd() {
  CaughtEnds().reset();
}

void OutsideEnd::SignalsArrived() {
  CaughtEnds()->Drain();
  window_.EndFromOutside();
}

}  // namespace trevolo
