#pragma once
// Another X client may destroy a window (xdotool windowclose, XDestroyWindow). Qt takes no
// notice, and the program would run on without its window: this filter of the X events
// notices. For the window TFrmMain it is an end from outside (gui/OutsideEnd), for the
// replay's graph window a close by the user.
#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

namespace trevolo {

class DestroyedElsewhere final : public QAbstractNativeEventFilter {
 public:
  // From now until this goes, calls `destroyed` once when the X server tells that
  // `window`'s native window is destroyed; it runs inside Qt's event handling. Needs the
  // application; `window` has to outlive this.
  DestroyedElsewhere(const QWidget& window, std::function<void()> destroyed);
  ~DestroyedElsewhere() override;
  DestroyedElsewhere(const DestroyedElsewhere&) = delete;
  DestroyedElsewhere& operator=(const DestroyedElsewhere&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  const QWidget& window_;
  std::function<void()> destroyed_;
  bool gone_ = false;
};

}  // namespace trevolo
