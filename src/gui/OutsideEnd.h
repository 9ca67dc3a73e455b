#pragma once
// The ends that come from outside the window: SIGTERM (a desktop that logs out, kill),
// SIGHUP (the terminal gone), SIGINT (Ctrl-C), and the window destroyed by another X
// client (xdotool windowclose). Each ends the program as the close button does, so the
// window's destruction writes the parameter file and the status is 0. The X server gone
// ends it too, as far as a close can be done without a display: the parameter file is
// written from what the boxes last held (TFrmMain::EndWithoutDisplay).
#include <QObject>
#include <memory>

#include "DestroyedElsewhere.h"
#include "DisplayLoss.h"

class QSocketNotifier;

namespace trevolo {

class TFrmMain;

// From now on until an OutsideEnd goes, SIGTERM, SIGHUP and SIGINT no longer end the
// process at once: each is noted for the OutsideEnd to act on, even one that comes before
// it is made (the self-pipe, SelfPipe.h). Call it before the application is made.
void CatchEndSignals();

class OutsideEnd : public QObject {
 public:
  // Ends `window` (TFrmMain::EndFromOutside) at a caught signal, or when its X window is
  // destroyed; when the X server goes, TFrmMain::EndWithoutDisplay says the last word. Needs the
  // application; lives no longer than the window. Its going gives the signals back the handling
  // they had before CatchEndSignals.
  explicit OutsideEnd(TFrmMain& window);
  ~OutsideEnd() override;

 private:
  void SignalsArrived();

  TFrmMain& window_;
  std::unique_ptr<QSocketNotifier> notifier_;
  DestroyedElsewhere destroyedElsewhere_;
  DisplayLoss displayLoss_;
};

}  // namespace trevolo
