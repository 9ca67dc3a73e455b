#include "DestroyedElsewhere.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWidget>

namespace trevolo {

DestroyedElsewhere::DestroyedElsewhere(const QWidget& window, std::function<void()> destroyed)
    : window_(window), destroyed_(std::move(destroyed)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedElsewhere::~DestroyedElsewhere() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool DestroyedElsewhere::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  // Without a native window yet (internalWinId() makes none), nothing of it can go.
  const xcb_window_t window = static_cast<xcb_window_t>(window_.internalWinId());
  if (type == XCB_DESTROY_NOTIFY && window != 0 && !gone_) {
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window != window) return false;
    gone_ = true;
    destroyed_();
    return false;
  }
  // Once the window is gone, Qt's own requests on it (hiding, destroying) find no window;
  // that is no fault worth a word on standard error.
  if (type == 0 && gone_) {
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    return error->error_code == XCB_WINDOW && error->resource_id == window;
  }
  return false;
}

}  // namespace trevolo
