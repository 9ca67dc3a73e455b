#include "OutsideEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <iterator>

#include "MainWindow.h"

namespace trevolo {
namespace {

// The self-pipe: the handler only writes a byte, the event loop reads it. Nothing of Qt
// may run inside a signal handler.
int g_pipe[2] = {-1, -1};

void OnEndSignal(int signal) {
  const int savedErrno = errno;
  const char byte = static_cast<char>(signal);
  // A full pipe already holds an end to act on.
  [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
  errno = savedErrno;
}

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// How each of them was handled before CatchEndSignals, for ~OutsideEnd to restore.
struct sigaction g_before[std::size(kEndSignals)];
bool g_caught = false;

void DrainPipe() {
  char bytes[16];
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void CatchEndSignals() {
  if (g_caught) return;
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  DrainPipe();  // what came in an earlier catch was acted on then
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t k = 0; k < std::size(kEndSignals); ++k) {
    if (::sigaction(kEndSignals[k], nullptr, &g_before[k]) != 0) continue;
    // A signal ignored by whoever started the program (nohup) stays ignored.
    if (g_before[k].sa_handler == SIG_IGN) continue;
    ::sigaction(kEndSignals[k], &action, nullptr);
  }
  g_caught = true;
}

OutsideEnd::OutsideEnd(TFrmMain& window) : window_(window) {
  if (g_pipe[0] >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { SignalsArrived(); });
  }
  QCoreApplication::instance()->installNativeEventFilter(this);
}

OutsideEnd::~OutsideEnd() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  // From the window's destruction on, the signals act as they always do: one that comes
  // while an error box says the parameter file could not be written ends the program.
  if (g_caught) {
    for (std::size_t k = 0; k < std::size(kEndSignals); ++k) {
      ::sigaction(kEndSignals[k], &g_before[k], nullptr);
    }
    g_caught = false;
  }
}

void OutsideEnd::SignalsArrived() {
  DrainPipe();
  window_.EndFromOutside();
}

bool OutsideEnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7f;
  const xcb_window_t window = static_cast<xcb_window_t>(window_.internalWinId());
  if (type == XCB_DESTROY_NOTIFY && window != 0 && !windowGone_) {
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window != window) return false;
    windowGone_ = true;
    window_.EndFromOutside();
    return false;
  }
  // Once the window is gone, Qt's own requests on it (hiding, destroying) find no window;
  // that is no fault worth a word on standard error.
  if (type == 0 && windowGone_) {
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    return error->error_code == XCB_WINDOW && error->resource_id == window;
  }
  return false;
}

}  // namespace trevolo
