#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "ParameterFile.h"
#include "ScreenFit.h"

namespace trevolo {

TFrmMain::TFrmMain() : TFrmMain(Options{}) {}

TFrmMain::TFrmMain(Options options) : options_(std::move(options)) {
  if (!options_.reporter) {
    options_.reporter = [this](const QString& message, const QString& detail) {
      return ShowErrorBox(this, message, detail);
    };
  }
  BuildControls();
  LinGraph->setRenderer([this](GraphCanvas& canvas) {
    LinGraph_Init(store, canvas);
    LinGraph_Refresh(store, Visibility(), canvas);
  });
  ConnectHandlers();
  // An error in a start-up step skips the steps after it; the window opens all the same,
  // unless the user chose to end the program there.
  Guard([this] { FormCreate(); });
  if (options_.runTimer && !endRequested_) Timer->start();
}

TFrmMain::~TFrmMain() {
  // The parameter file is written each time the window goes, changed or not; a failure
  // is shown and the program still ends.
  RunGuarded([this] { FormDestroy(); }, options_.reporter);
}

void TFrmMain::ConnectHandlers() {
  auto bind = [this](auto* sender, auto signal, void (TFrmMain::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
  };
  bind(CbxWideScreen, &QCheckBox::toggled, &TFrmMain::CbxWideScreenChange);
  bind(CbxForceEnd, &QCheckBox::toggled, &TFrmMain::CbxForceEndChange);
  bind(CbxShowNumerals, &QCheckBox::toggled, &TFrmMain::CbxShowNumeralsChange);
  bind(CbxTrace[1], &QCheckBox::toggled, &TFrmMain::CbxTrace1Change);
  bind(CbxTrace[2], &QCheckBox::toggled, &TFrmMain::CbxTrace2Change);
  bind(CbxTrace[3], &QCheckBox::toggled, &TFrmMain::CbxTrace3Change);
  bind(CbxTrace[4], &QCheckBox::toggled, &TFrmMain::CbxTrace4Change);
  bind(CbxTrace[5], &QCheckBox::toggled, &TFrmMain::CbxTrace5Change);
  bind(CbxTrace[6], &QCheckBox::toggled, &TFrmMain::CbxTrace6Change);
  bind(CbxTrace[7], &QCheckBox::toggled, &TFrmMain::CbxTrace8Change);
  bind(CbxTrace[8], &QCheckBox::toggled, &TFrmMain::CbxTrace8Change);
  bind(CbxTrace[9], &QCheckBox::toggled, &TFrmMain::CbxTrace9Change);
  bind(CbxTrace[10], &QCheckBox::toggled, &TFrmMain::CbxTrace10Change);
  bind(CbxTrace[11], &QCheckBox::toggled, &TFrmMain::CbxTrace10Change);
  bind(ButtRefresh, &QPushButton::clicked, &TFrmMain::ButtRefreshClick);
  bind(ButtClearLinGraph, &QPushButton::clicked, &TFrmMain::ButtClearLinGraphClick);
  bind(ButtWriteParameters, &QPushButton::clicked, &TFrmMain::ButtWriteParametersClick);
  bind(ButtReadParameters, &QPushButton::clicked, &TFrmMain::ButtReadParametersClick);
  bind(ButtOpen, &QPushButton::clicked, &TFrmMain::ButtOpenClick);
  bind(ButtProcess, &QPushButton::clicked, &TFrmMain::ButtProcessClick);
  bind(Timer, &QTimer::timeout, &TFrmMain::TimerTimer);
  // The scale and offset texts are kept as they change, from the layout's own texts on.
  auto keep = [this](QLineEdit* box, std::string& text) {
    text = box->text().toStdString();
    connect(box, &QLineEdit::textChanged, this,
            [&text](const QString& t) { text = t.toStdString(); });
  };
  for (int k = kFirstParameterTrace; k <= kLastParameterTrace; ++k) {
    keep(TbxScale[k], scaleTexts_[k]);
    keep(TbxOffset[k], offsetTexts_[k]);
  }
}

void TFrmMain::Guard(const std::function<void()>& handler) {
  ErrorChoice choice = ErrorChoice::GoOn;
  if (!RunGuarded(handler, options_.reporter, &choice) && choice == ErrorChoice::EndProgram) {
    EndProgram();
  }
}

void TFrmMain::EndProgram() {
  endRequested_ = true;
  if (log.reader.Processing) {
    // The box came up between two lines of a file: that file ends at once, and the close
    // follows when its reading has returned.
    log.reader.ForceEnd = true;
    closeRequested_ = true;
    return;
  }
  close();
}

void TFrmMain::EndFromOutside() {
  // The dialogs' own event loops return first (the Open dialog as cancelled, an error box
  // as Ok), so the handler that opened them ends before the window does.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
      dialog->reject();
    }
  }
  EndProgram();
}

int TFrmMain::EndWithoutDisplay() {
  return RunGuarded([this] { FormDestroy(); }, ReportOnStandardError) ? 0 : 1;
}

// ---- life cycle ----

void TFrmMain::FormCreate() {
  Title = VersionString;
  setWindowTitle(QString::fromStdString(Title) + QStringLiteral(" (no file)"));
  const QString OSType = QStringLiteral("Linux");
  Slash = "/";
  TbxOS->setText(OSType);
  ParameterFileName = kParameterFileName;
  ReadParametersFromFile();
  CbxWideScreen->setChecked(true);  // unchecked in the layout: its change handler runs
}

void TFrmMain::FormDestroy() {
  WriteParametersToFile();
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (log.reader.Processing) {
    // The file being read runs to its end first; the close follows from the timer tick.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  closed_ = true;
  Timer->stop();
  event->accept();
}

// ---- the handlers of the window that are not part of a run ----

void TFrmMain::CbxWideScreenChange() {
  // A redraw still due was asked for under the old width: it has to land first, or it
  // would be drawn under the new one.
  LinGraph->flush();
  const bool wide = CbxWideScreen->isChecked();
  store.SetWidth(wide);
  resize(wide ? 1820 : 1020, height());
  KeepOnScreen();
}

// ---- the window on its screen ----

void TFrmMain::KeepOnScreen() {
  const QRect frame = frameGeometry();
  fittedFrame_ = QMargins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                          frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
  // Before it is first shown the window has no screen of its own yet: it will open on the
  // screen under its position.
  QScreen* screen = windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::screenAt(frame.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QPoint corner = FitOnScreen(frame, screen->availableGeometry());
  if (corner != frame.topLeft()) move(corner);  // a window's pos() is its frame's corner
}

void TFrmMain::FitAgainForNewFrame() {
  if (!isVisible()) return;
  const QRect frame = frameGeometry();
  const QMargins told(geometry().left() - frame.left(), geometry().top() - frame.top(),
                      frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
  // A user who drags the window changes no frame, so the window stays where it was put.
  if (told != fittedFrame_) KeepOnScreen();
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  KeepOnScreen();
}

void TFrmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitAgainForNewFrame();
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitAgainForNewFrame();
}

void TFrmMain::CbxForceEndChange() {
  log.reader.ForceEnd = CbxForceEnd->isChecked();
}
void TFrmMain::CbxShowNumeralsChange() {
  log.block.ShowNumerals = CbxShowNumerals->isChecked();
}
void TFrmMain::CbxTrace1Change() {
  Redraw();
}
void TFrmMain::CbxTrace2Change() {
  Redraw();
}
void TFrmMain::CbxTrace3Change() {
  Redraw();
}
void TFrmMain::CbxTrace4Change() {
  Redraw();
}
void TFrmMain::CbxTrace5Change() {
  Redraw();
}
void TFrmMain::CbxTrace6Change() {
  Redraw();
}
void TFrmMain::CbxTrace8Change() {
  Redraw();
}
void TFrmMain::CbxTrace9Change() {
  Redraw();
}
void TFrmMain::CbxTrace10Change() {
  Redraw();
}
void TFrmMain::ButtRefreshClick() {
  Redraw();
}
void TFrmMain::ButtClearLinGraphClick() {
  ClearAndRedraw();
}
void TFrmMain::ButtWriteParametersClick() {
  WriteParametersToFile();
}
void TFrmMain::ButtReadParametersClick() {
  ReadParametersFromFile();
}

void TFrmMain::Redraw() {
  ReadParametersFromTextBoxes();
  RequestGraph();
}

void TFrmMain::ClearAndRedraw() {
  ReadParametersFromTextBoxes();
  LinGraph_Clear(store);
  RequestGraph();
}

// LinGraph_Init and LinGraph_Refresh run when the paint box next needs its picture.
void TFrmMain::RequestGraph() {
  LinGraph->requestRedraw();
  ScheduleFrame();
}

TraceVisibility TFrmMain::Visibility() const {
  TraceVisibility visible{};
  for (int k = 1; k <= kTraceCount; ++k) visible[k] = CbxTrace[k]->isChecked();
  return visible;
}

// ---- display parameters ----

void TFrmMain::ReadParametersFromTextBoxes() {
  ParametersFromTexts(scaleTexts_, offsetTexts_, store.Scale, store.Offset);
}

void TFrmMain::WriteParametersToTextBoxes() {
  ParameterTexts scales, offsets;
  TextsFromParameters(store.Scale, store.Offset, scales, offsets);
  for (int k = kFirstParameterTrace; k <= kLastParameterTrace; ++k) {
    TbxScale[k]->setText(QString::fromStdString(scales[k]));
    TbxOffset[k]->setText(QString::fromStdString(offsets[k]));
  }
}

void TFrmMain::WriteParametersToFile() {
  trevolo::WriteParametersToFile(
      ParameterFileName, [this] { ReadParametersFromTextBoxes(); }, store.Scale, store.Offset,
      parameterFileUnread_);
  parameterFileUnread_ = false;
}

void TFrmMain::ReadParametersFromFile() {
  bool found = false;
  try {
    found = trevolo::ReadParametersFromFile(ParameterFileName, store.Scale, store.Offset);
  } catch (...) {
    parameterFileUnread_ = true;
    throw;
  }
  if (found) {
    parameterFileUnread_ = false;
    WriteParametersToTextBoxes();
  }
}

// ---- what the reading shows, and the events during it ----

void TFrmMain::ShowLine(std::string_view stamp, uint16_t Status) {
  pendingTimeStamp_.assign(stamp);
  timeStampPending_ = true;
  pendingStatus_ = Status;
  statusPending_ = true;
  ScheduleFrame();
}

void TFrmMain::ShowTotalLines(const std::string& text) {
  TbxTotalLines->setText(QString::fromStdString(text));
  FlushDisplay();  // the end of a file: everything shows its final state
}

void TFrmMain::UncheckForceEnd() {
  CbxForceEnd->setChecked(false);
}

bool TFrmMain::CloseRequested() {
  return closeRequested_;
}

void TFrmMain::ProcessEvents() {
  QCoreApplication::processEvents();
}

void TFrmMain::BlockClosed() {
  // The scroll and the new samples happen now; the drawing waits for the next frame.
  StoreSamples(store, log);
  RequestGraph();
}

void TFrmMain::ShowNumerals(const std::array<std::string, 11>& texts) {
  pendingNumerals_ = texts;
  numeralsPending_ = true;
  ScheduleFrame();
}

void TFrmMain::ShowFrame() {
  ShowPendingTexts();
  // The graph is drawn when the paint box is painted, right before the screen shows it.
  if (LinGraph->redrawDue()) LinGraph->update();
}

void TFrmMain::FlushDisplay() {
  ShowPendingTexts();
  LinGraph->flush();
}

void TFrmMain::ShowPendingTexts() {
  frames_.Cancel();
  if (timeStampPending_) {
    timeStampPending_ = false;
    // A character of a log is a byte; Latin-1 shows every byte as one character.
    TbxTimeStamp->setText(QString::fromLatin1(pendingTimeStamp_.data(),
                                              static_cast<qsizetype>(pendingTimeStamp_.size())));
  }
  if (statusPending_) {
    statusPending_ = false;
    TbxStatus->setText(QString::fromStdString(StatusText(pendingStatus_)));
  }
  if (numeralsPending_) {
    numeralsPending_ = false;
    for (int k = 1; k <= kTraceCount; ++k) {
      NumeralBox[k]->setText(QString::fromStdString(pendingNumerals_[k - 1]));
    }
  }
}

bool TFrmMain::event(QEvent* event) {
  // The window is about to be painted: what waits for a frame comes first, so the screen
  // never shows an older state than the program has. The graph is drawn in the paint
  // box's own paint event, which this painting now includes.
  if (event->type() == QEvent::UpdateRequest) {
    ShowFrame();
    // Catching up marks boxes for repainting, and when this request found nothing else
    // marked (a request left over after a button's immediate repaint, say), Qt posts a
    // new one for them. The painting below covers them already; left in the queue, that
    // request would catch up and paint again after the very next line, and so on, line
    // after line, for as long as nothing else asks for a painting. Any request waiting
    // now asks for nothing this painting does not do.
    QCoreApplication::removePostedEvents(this, QEvent::UpdateRequest);
  }
  return QWidget::event(event);
}

}  // namespace trevolo
