#include "GraphWindow.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStringList>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "GraphPicture.h"

namespace trevolo {
namespace {

bool WaylandAnswers(const std::string& socketPath);
bool PlatformPluginInstalled(const QString& platform);

// Whether one of Qt's platforms finds its display; empty when it does (or when it needs
// none: offscreen, eglfs, linuxfb, vnc, ...).
std::string PlatformProblem(const QString& platform) {
  if (platform == QLatin1String("xcb")) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return "no display (DISPLAY is not set)";
    // DISPLAY may name a server that is gone (an old ssh session, a stopped Xvfb), and
    // the connection itself is the only way to know.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return "cannot connect to the display '" + display.toStdString() + "'";
    return {};
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    // Without WAYLAND_DISPLAY a Wayland client tries the socket wayland-0.
    std::string display = qgetenv("WAYLAND_DISPLAY").toStdString();
    const std::string runtime = qgetenv("XDG_RUNTIME_DIR").toStdString();
    if (display.empty()) {
      std::error_code ignored;
      if (runtime.empty() || !std::filesystem::exists(runtime + "/wayland-0", ignored)) {
        return "no display (WAYLAND_DISPLAY is not set)";
      }
      display = "wayland-0";
    }
    if (!WaylandAnswers(display[0] == '/' ? display : runtime + "/" + display)) {
      return "cannot connect to the Wayland display '" + display + "'";
    }
    if (!PlatformPluginInstalled(platform)) {
      return "the Qt Wayland plugin is not installed (package qt6-wayland)";
    }
    return {};
  }
  return {};
}

// Whether the compositor's socket takes a connection; as for X, asking is the only way.
bool WaylandAnswers(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

// Whether Qt finds the plugin of `platform` (wayland, wayland-egl, ...) where it looks.
bool PlatformPluginInstalled(const QString& platform) {
  const QString file = platform == QLatin1String("wayland")
                           ? QStringLiteral("libqwayland-generic.so")
                           : QStringLiteral("libq") + platform + QStringLiteral(".so");
  QStringList folders = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
                            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
  const QStringList paths =
      QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)
      << QLibraryInfo::path(QLibraryInfo::PluginsPath);
  for (const QString& path : paths) folders << path + QStringLiteral("/platforms");
  return std::any_of(folders.begin(), folders.end(),
                     [&](const QString& folder) { return QFile::exists(folder + '/' + file); });
}

// ---- what Qt would end the process for ----
//
// Where its platform cannot start (no such plugin, no framebuffer, no EGL device), Qt calls
// qFatal and the process aborts with a core file. While the window is being opened the
// command says why in its own words instead and ends with status 1: a plain run has its
// outputs in place by then, a followed one has not touched them yet.
//
// When the X server goes away, Qt warns and ends the process with exit(1) at once, the
// outputs as they are (a plain run's in place, a followed run's rows written out before
// each wait). The command names the cause; the warning itself would not be shown.

QByteArray g_platformAsked;  // QT_QPA_PLATFORM as the window was opened with it
bool g_windowOpening = false;
QtMessageHandler g_earlierHandler = nullptr;

void WindowMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && g_windowOpening) {
    std::fprintf(stderr, "trevolo2212-replay: cannot open the window on the platform '%s'\n",
                 g_platformAsked.constData());
    std::fflush(stderr);
    ::_exit(1);
  }
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) {
    std::fprintf(stderr, "trevolo2212-replay: the display went away\n");
    return;
  }
  if (g_earlierHandler) g_earlierHandler(type, context, message);
}

// Another X client may destroy the window (xdotool windowclose, XDestroyWindow). Qt takes
// no notice and the command would run on without a window: for the command it is a close,
// as by the user.
class DestroyedElsewhere final : public QAbstractNativeEventFilter {
 public:
  explicit DestroyedElsewhere(GraphWindow* window) : window_(window) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window == static_cast<xcb_window_t>(window_->winId()) && !window_->closed()) {
      // Not from within Qt's own event handling.
      QMetaObject::invokeMethod(
          window_, [window = window_] { window->close(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  GraphWindow* window_;
};

}  // namespace

std::string NoDisplayReason(std::string* platformFound) {
  // The platforms Qt tries, in its order: QT_QPA_PLATFORM (a list separated by ';', each
  // perhaps with ":options"), or else the session's kind (Qt stays on X11 under GNOME's
  // Wayland), or else X11.
  QStringList platforms;
  const QString chosen = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
  if (!chosen.isEmpty()) {
    for (const QString& p : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      platforms << p.section(QLatin1Char(':'), 0, 0);
    }
  } else {
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    const QByteArray desktop =
        (qgetenv("XDG_CURRENT_DESKTOP") + qgetenv("XDG_SESSION_DESKTOP")).toLower();
    const bool wayland = session == "wayland" && !desktop.contains("gnome");
    platforms << QString::fromLatin1(wayland ? "wayland" : "xcb");
    // A Wayland session may offer nothing but its X server (XWayland forced): the window
    // opens there then.
    if (wayland) platforms << QStringLiteral("xcb");
    // WAYLAND_DISPLAY alone: the X server first, as Qt chooses, then Wayland.
    if (!wayland && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      platforms << QStringLiteral("wayland");
    }
  }
  std::string first, missingPlugin;
  for (const QString& platform : platforms) {
    const std::string problem = PlatformProblem(platform);
    if (problem.empty()) {
      if (platformFound) *platformFound = platform.toStdString();
      return {};
    }
    if (first.empty()) first = problem;
    if (problem.find("plugin") != std::string::npos) missingPlugin = problem;
  }
  // A display that is there but that Qt lacks the plugin for says more than one not set.
  if (!missingPlugin.empty()) return missingPlugin;
  return first.empty() ? "no display" : first;
}

// ---- GraphImage ----

GraphImage::GraphImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);  // every pixel of the picture is opaque
  setAttribute(Qt::WA_StaticContents, true);
  setAccessibleName(QStringLiteral("Graph"));
}

void GraphImage::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  setFixedSize(picture_.size());
  update();
}

void GraphImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), picture_, event->rect());
}

// ---- GraphWindow ----

GraphWindow::GraphWindow() : graph_(new GraphImage) {
  setWidget(graph_);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  frameTimer_.setSingleShot(true);
  frameTimer_.setInterval(16);
  connect(&frameTimer_, &QTimer::timeout, this, &GraphWindow::OnFrame);

  // The view sticks to the right end while it is there. A wider graph moves the end away
  // from the view (the range grows, the value stays), so that alone is no scroll by the
  // user: the range's change brings the view back to the end first. Away from the end the
  // value stays where the user put it: Home stays at the left end, with the oldest blocks,
  // however far the graph grows (--width all grows it at its left, 100 points at a time,
  // so the blocks in view come back to within 100 pixels of where they were). QAbstractSlider
  // reports the new range before it bounds the value into it, so a graph that got
  // narrower than where the user stood leaves them at the end, following again.
  QScrollBar* bar = horizontalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (followsEnd_) bar->setValue(maximum);
  });
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followsEnd_ = value == bar->maximum(); });
}

void GraphWindow::StoreChanged(const TraceStore& store, const TraceVisibility& visible) {
  store_ = &store;
  visible_ = visible;
  due_ = true;
  if (!frameTimer_.isActive()) StartFrameTimer();
}

void GraphWindow::StartFrameTimer() {
  // Milliseconds rounded up; a coarse timer may still fire a little early, and OnFrame
  // looks at the clock again.
  const double left = std::chrono::duration<double, std::milli>(nextDrawing_ - now_()).count();
  const double frame = static_cast<double>(kFrame.count());
  frameTimer_.start(static_cast<int>(std::ceil(std::clamp(left, frame, 3600e3))));
}

void GraphWindow::OnFrame() {
  if (!due_ || store_ == nullptr) return;
  if (now_() < nextDrawing_) {
    StartFrameTimer();
    return;
  }
  DrawIfDue();
}

void GraphWindow::SetPaceClock(std::function<Clock::time_point()> now, Clock::duration addedCost) {
  now_ = std::move(now);
  addedCost_ = addedCost;
  nextDrawing_ = now_();
}

void GraphWindow::DrawIfDue() {
  if (!due_ || store_ == nullptr) return;
  due_ = false;
  frameTimer_.stop();
  // A window that shows the whole graph grows with it (--width all while following starts
  // at 100 points), up to the screen's width; one its user made narrower stays so.
  const bool showsAll = isVisible() && width() >= graph_->width() + 2 * frameWidth();
  const Clock::time_point start = now_();
  graph_->SetPicture(GraphPicture(*store_, visible_));
  const Clock::duration cost = now_() - start + addedCost_;
  nextDrawing_ = start + std::max<Clock::duration>(kFrame, kPaceFactor * cost);
  ++drawings_;
  setMaximumWidth(graph_->width() + 2 * frameWidth());
  if (showsAll && FittedWidth() > width()) resize(FittedWidth(), height());
}

int GraphWindow::FittedWidth() const {
  const int width = graph_->width() + 2 * frameWidth();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    return std::min(width, screen->availableGeometry().width());
  }
  return width;
}

void GraphWindow::ShowFitted() {
  DrawIfDue();
  const int frames = 2 * frameWidth();
  const int barHeight = horizontalScrollBar()->sizeHint().height();
  // The graph's 370 rows and the scroll bar under them, whether it shows or not.
  setFixedHeight(graph_->height() + frames + barHeight);
  resize(FittedWidth(), height());
  show();
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void GraphWindow::keyPressEvent(QKeyEvent* event) {
  const bool ctrlQ = event->key() == Qt::Key_Q && event->modifiers() == Qt::ControlModifier;
  if (event->key() == Qt::Key_Escape || ctrlQ) {
    close();
    return;
  }
  QScrollBar* bar = horizontalScrollBar();
  switch (event->key()) {
    case Qt::Key_Home:
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      bar->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    case Qt::Key_Left:
      bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    // The scroll area would page its vertical bar, which this window has not.
    case Qt::Key_PageUp:
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    default:
      QScrollArea::keyPressEvent(event);
  }
}

void GraphWindow::wheelEvent(QWheelEvent* event) {
  // The graph never scrolls up or down, so the wheel of a plain mouse scrolls it sideways
  // (the scroll area would hand a vertical turn to its vertical bar, which has no range).
  QCoreApplication::sendEvent(horizontalScrollBar(), event);
}

void GraphWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  frameTimer_.stop();
  event->accept();
  emit closedByUser();
}

// ---- GraphWindowView ----

GraphWindowView::GraphWindowView() = default;

GraphWindowView::~GraphWindowView() {
  if (destroyedElsewhere_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(destroyedElsewhere_.get());
  }
}

bool GraphWindowView::Open(const std::string& title, const TraceStore& store,
                           const TraceVisibility& visible, std::string& error) {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QApplication*>(existing) == nullptr) {
      error = "cannot open the window: the program runs without widgets";
      return false;
    }
  } else {
    // The user's own platform, never offscreen: this is a window to look at. Qt would
    // abort on a display it cannot reach, so that is found out first.
    std::string platform;
    if (const std::string reason = NoDisplayReason(&platform); !reason.empty()) {
      error = "cannot open the window: " + reason;
      return false;
    }
    // Qt is told the platform found, so that it does not try one that finds no display
    // (Qt 6.4 takes Wayland alone in a Wayland session).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));
    }
    KeepQtQuiet();
    g_platformAsked = qgetenv("QT_QPA_PLATFORM");
    if (g_platformAsked.isEmpty()) g_platformAsked = "xcb";
    g_earlierHandler = qInstallMessageHandler(WindowMessages);
    g_windowOpening = true;
    app_ = MakeCommandApplication<QApplication>();
    // The command, not the last window, decides when it ends.
    app_->setQuitOnLastWindowClosed(false);
  }
  window_ = std::make_unique<GraphWindow>();
  SetTitle(title);
  window_->StoreChanged(store, visible);
  window_->ShowFitted();
  g_windowOpening = false;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    destroyedElsewhere_ = std::make_unique<DestroyedElsewhere>(window_.get());
    QCoreApplication::instance()->installNativeEventFilter(destroyedElsewhere_.get());
  }
  return true;
}

// Before Open there is no window: these calls have nothing to act on.
void GraphWindowView::SetTitle(const std::string& title) {
  if (window_) window_->setWindowTitle(QString::fromStdString(title));
}

void GraphWindowView::StoreChanged(const TraceStore& store, const TraceVisibility& visible) {
  if (window_) window_->StoreChanged(store, visible);
}

void GraphWindowView::ProcessEvents() {
  QCoreApplication::processEvents();
}

bool GraphWindowView::WaitReadable(const std::vector<int>& fds, int timeoutMs) {
  if (!window_ || window_->closed()) return false;
  QEventLoop loop;
  bool ready = false;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  for (int fd : fds) {
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&] {
      ready = true;
      loop.quit();
    });
    notifiers.push_back(std::move(notifier));
  }
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (timeoutMs >= 0) timeout.start(timeoutMs);
  QObject::connect(window_.get(), &GraphWindow::closedByUser, &loop, &QEventLoop::quit);
  loop.exec();
  return ready && !window_->closed();
}

void GraphWindowView::RunUntilClosed() {
  if (!window_ || window_->closed()) return;
  QEventLoop loop;
  QObject::connect(window_.get(), &GraphWindow::closedByUser, &loop, &QEventLoop::quit);
  loop.exec();
}

bool GraphWindowView::Closed() const {
  return window_ != nullptr && window_->closed();
}

std::unique_ptr<GraphView> MakeGraphWindow() {
  return std::make_unique<GraphWindowView>();
}

}  // namespace trevolo
