#pragma once
// The main window TFrmMain: every control of the program, and the handlers that tie
// them to the log processing. How the data flows:
//
//   log file --ReadLogFile--> line values --BlockStep--> block averages
//      (TimerTimer starts each file)            |
//                                               v  (a block closes: BlockClosed)
//   Parameters.txt <--> scale/offset boxes --> TraceStore --LinGraph_Init/Refresh--> PaintBox
//
// The window is the client of its reading (WindowReading.h): it shows each line's time
// stamp and status, every closed block and the line count (WindowDisplay), and processes
// its events between two data lines and while the reader waits (WindowEvents).
// All program state lives here, in plain structs, for the life of the window.
//
// A replay can close hundreds of thousands of blocks a second, far more than a screen
// shows. So the display boxes and the graph take their newest content at most once a
// frame (about every 16 ms) and always at the end of every file; whenever the window is
// painted, or the graph's image is read, everything first catches up, so nobody can see
// a difference to updating at every line.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ErrorReporter.h"
#include "FrameTimer.h"
#include "LineGraph.h"
#include "MemoBox.h"
#include "PaintBox.h"
#include "ParameterFile.h"
#include "TraceStore.h"
#include "Version.h"
#include "WindowReading.h"

namespace trevolo {

// The states of the batch run, driven by the 200 ms timer.
enum T_State { tIdle = 0, tStartProcessing = 1, tProcessing = 2, tStopped = 3 };

struct BatchState {
  T_State TimerState = tIdle;
  int32_t FileCount = 0;  // the file of the run being read, also its memo line
  int32_t NSelected = 0;  // index of the last file chosen in the last Open
};

// The file dialog: given the folder to start in and the filter list, returns the chosen
// full names in the dialog's order, or nothing when the user cancels.
using OpenDialogFunction =
    std::function<std::optional<QStringList>(const QString& initialFolder, const QString& filter)>;

class TFrmMain : public QWidget, public WindowClient {
  Q_OBJECT

 public:
  struct Options {
    ErrorReporter reporter;         // default: the message box
    OpenDialogFunction openDialog;  // default: Qt's own file dialog
    bool runTimer = true;           // tests drive TimerTimer by hand
  };

  TFrmMain();
  explicit TFrmMain(Options options);
  ~TFrmMain() override;

  // ---- the controls, under their names (also their objectName()) ----
  PaintBox* LinGraph = nullptr;
  QPushButton* ButtWriteParameters = nullptr;
  QPushButton* ButtReadParameters = nullptr;
  QPushButton* ButtOpen = nullptr;
  QPushButton* ButtProcess = nullptr;
  QPushButton* ButtRefresh = nullptr;
  QPushButton* ButtClearLinGraph = nullptr;
  MemoBox* Memo = nullptr;
  QLineEdit* TbxTimeStamp = nullptr;
  QLineEdit* TbxTotalLines = nullptr;
  QLineEdit* TbxTest = nullptr;
  QLineEdit* TbxProcessing = nullptr;
  QLineEdit* TbxCompression = nullptr;
  QLineEdit* TbxStatus = nullptr;
  QLineEdit* TbxOS = nullptr;
  QLineEdit* TbxPath = nullptr;
  QLineEdit* TbxHour = nullptr;
  QLineEdit* TbxTPassCenter = nullptr;
  QLineEdit* TbxAPeakCenter = nullptr;
  QLineEdit* TbxTPassRim_1 = nullptr;
  QLineEdit* TbxAPeakRim_1 = nullptr;
  QLineEdit* TbxTPassRim_2 = nullptr;
  QLineEdit* TbxAPeakRim_2 = nullptr;
  QLineEdit* TbxEllipseShortAxis_mm = nullptr;
  QLineEdit* TbxPrecessionAngle_Degrees = nullptr;
  QLineEdit* TbxPrecessionSpeed = nullptr;
  QLineEdit* TbxDrivePulseWidth = nullptr;
  QCheckBox* CbxForceEnd = nullptr;
  QCheckBox* CbxShowNumerals = nullptr;
  QCheckBox* CbxWideScreen = nullptr;
  QTimer* Timer = nullptr;
  // The numbered families, indexed by trace number.
  std::array<QLineEdit*, 12> TbxScale{};    // [2..11]
  std::array<QLineEdit*, 12> TbxOffset{};   // [2..11]
  std::array<QCheckBox*, 12> CbxTrace{};    // [1..11]
  std::array<QLineEdit*, 12> NumeralBox{};  // [1..11]: TbxHour ... TbxDrivePulseWidth

  // ---- program state ----
  LogState log;
  TraceStore store;
  BatchState batch;
  std::string Title;
  std::string Slash;
  std::string ParameterFileName;

  // ---- handlers ----
  void FormCreate();
  void FormDestroy();
  void CbxWideScreenChange();
  void CbxForceEndChange();
  void CbxShowNumeralsChange();
  void CbxTrace1Change();
  void CbxTrace2Change();
  void CbxTrace3Change();
  void CbxTrace4Change();
  void CbxTrace5Change();
  void CbxTrace6Change();
  void CbxTrace8Change();  // CbxTrace7 and CbxTrace8
  void CbxTrace9Change();
  void CbxTrace10Change();  // CbxTrace10 and CbxTrace11
  void ButtRefreshClick();
  void ButtClearLinGraphClick();
  void ButtWriteParametersClick();
  void ButtReadParametersClick();
  void ButtOpenClick();
  void ButtProcessClick();
  void TimerTimer();

  // ---- the display parameters between the boxes, the store and the file ----
  void ReadParametersFromTextBoxes();
  void WriteParametersToTextBoxes();
  void WriteParametersToFile();
  void ReadParametersFromFile();

  // The checked state of the eleven trace boxes.
  TraceVisibility Visibility() const;
  // The graph's image as it stands (what the screen shows once painted).
  const QImage& GraphImage() const { return LinGraph->canvas().image; }
  // Brings the display boxes and the graph up to date at once.
  void FlushDisplay();
  // Whether the user chose to end the program in an error box. The program body then ends
  // the event loop, or does not start it when the choice fell during the window's creation.
  bool EndRequested() const { return endRequested_; }
  // Ends the program from outside (a signal, the window destroyed by another client) as
  // the close button does: a dialog still open is dismissed, a file being read ends at
  // once, and the window closes, so that its destruction writes the parameter file.
  void EndFromOutside();
  // The X server is gone and the process ends now (DisplayLoss): what the window's
  // destruction would write is written from the boxes' texts as last changed, asking
  // nothing of a widget; a failure goes to standard error. Returns the status to end with:
  // 0, or 1 when the parameter file could not be written.
  int EndWithoutDisplay();

  // ---- WindowDisplay ----
  void ShowLine(std::string_view stamp, uint16_t Status) override;
  void BlockClosed() override;
  void ShowNumerals(const std::array<std::string, 11>& texts) override;
  void ShowTotalLines(const std::string& text) override;
  // ---- WindowEvents ----
  void UncheckForceEnd() override;
  void ProcessEvents() override;
  bool CloseRequested() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();  // the layout table (MainWindowLayout.cpp)
  void FindControls();
  void ConnectHandlers();
  // Runs a handler; an escaping error is reported, and the user may end the program.
  void Guard(const std::function<void()>& handler);
  void EndProgram();
  void Redraw();
  void ClearAndRedraw();
  void RequestGraph();  // the graph is due: drawn at the next frame or painting
  // Moves the window left and up just enough for its screen to show all of it, frame
  // included as far as the window manager has told it.
  void KeepOnScreen();
  // KeepOnScreen again when the window manager tells a frame other than the one the last
  // fit reckoned with (it frames the window only after it is shown).
  void FitAgainForNewFrame();

  // Asks for a frame: the display catches up when the frame timer fires.
  void ScheduleFrame() { frames_.Ask(); }

  void ShowFrame();         // the frame timer: texts now, the graph at its next painting
  void ShowPendingTexts();  // the display box texts that wait for a frame

  Options options_;
  FrameTimer frames_{[this] { ShowFrame(); }};
  // Display box texts that wait for the next frame.
  std::string pendingTimeStamp_;
  uint16_t pendingStatus_ = 0;
  std::array<std::string, 11> pendingNumerals_;
  bool timeStampPending_ = false;
  bool statusPending_ = false;
  bool numeralsPending_ = false;
  bool closeRequested_ = false;  // a close that waits for the file being read
  // The parameter file on disk failed to read: the boxes do not hold what it holds, so the
  // next save keeps its bytes beside it before replacing it.
  bool parameterFileUnread_ = false;
  // The texts of the scale and offset boxes, taken at each change, so that they are known
  // without asking the boxes (EndWithoutDisplay).
  ParameterTexts scaleTexts_, offsetTexts_;
  bool closed_ = false;
  bool endRequested_ = false;
  QMargins fittedFrame_;  // the frame the last KeepOnScreen reckoned with
};

}  // namespace trevolo
