#include "GraphWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "GraphPicture.h"
#include "QtGraphSide.h"

namespace trevolo {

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
  // A frame from now, or the time the pace still asks for.
  frames_.Ask(nextDrawing_ - now_());
}

void GraphWindow::OnFrame() {
  if (!due_ || store_ == nullptr) return;
  if (now_() < nextDrawing_) {
    frames_.Ask(nextDrawing_ - now_());  // the timer fired a little early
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
  frames_.Cancel();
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
  frames_.Cancel();
  event->accept();
  emit closedByUser();
}

// ---- GraphWindowView ----

GraphWindowView::GraphWindowView(QtGraphSide& qt) : qt_(qt) {}
GraphWindowView::~GraphWindowView() = default;

bool GraphWindowView::Open(const std::string& title, const TraceStore& store,
                           const TraceVisibility& visible, std::string& error) {
  if (!qt_.ApplicationForWindow(error)) return false;
  window_ = std::make_unique<GraphWindow>();
  SetTitle(title);
  window_->StoreChanged(store, visible);
  window_->ShowFitted();
  qt_.WindowShown();
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    // For the command it is a close, as by the user; not from within Qt's own event
    // handling, though.
    destroyedElsewhere_ = std::make_unique<DestroyedElsewhere>(*window_, [window = window_.get()] {
      if (window->closed()) return;
      QMetaObject::invokeMethod(
          window, [window] { window->close(); }, Qt::QueuedConnection);
    });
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

}  // namespace trevolo
