// The layout of the main window: one row per control, in the order of the layout tables
// (the graph, the eleven trace rows, the other controls). Positions are pixels of the
// client area; nothing is anchored, nothing moves when the window is resized.
#include <QFontMetrics>
#include <QPalette>
#include <algorithm>
#include <vector>

#include "MainWindow.h"

namespace trevolo {
namespace {

// Selects the widget class that MakeControl creates for a row. A new kind needs its own case
// there: the switch has no default, so an unhandled kind would hand a null pointer back to
// BuildControls, which uses the result at once.
enum class Kind { Paint, Button, Edit, Check, Label, Memo };

// Written as red-green-blue without an alpha byte. That works because QColor::fromRgb ignores
// alpha and makes the colour opaque; a conversion that honours alpha, such as QColor::fromRgba,
// would make these fully transparent.
constexpr QRgb kBlack = 0x000000, kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kRed = 0xFF0000,
               kLime = 0x00FF00, kFuchsia = 0xFF00FF, kAqua = 0x00FFFF, kCream = 0xFFFBF0;
// Stands in the width column only. BuildControls replaces it with the measured advance of the
// caption, so a negative width never reaches setGeometry.
constexpr int kFit = -1;  // labels are as wide as their captions
// Rows with this value are left out of the explicit tab chain that BuildControls makes; the graph
// and the labels use it.
constexpr int kNoTab = -1;

// One line of the table below. The rows are aggregate-initialised, so the order of these members
// is the order of the table's columns, and moving a member means moving its column in every row.
struct ControlRow {
  // Becomes the Qt object name, by which FindControls looks the control up. It has to be unique
  // among the window's direct children and spelled exactly as in FindControls, or the member
  // pointer gets the wrong control or none.
  const char* name;
  Kind kind;
  // Relative to the window's client area, since the window is the parent of each control. Width
  // may be kFit, while height is always taken as given.
  int left, top, width, height;
  // Read as Latin-1, and not used for Kind::Paint. For kFit rows it also determines the width.
  const char* text;        // caption or initial text
  // Goes to a palette role that depends on the kind, see MakeControl; the Paint kind ignores it.
  QRgb color;              // font colour
  bool checked;            // check boxes only
  // Must be unique: BuildControls sorts by this number with std::sort, which leaves the order of
  // equal numbers unspecified. The table uses 0 to 59 once each, so inserting a control in the
  // middle means renumbering those after it.
  int tab;                 // keyboard tab order, from 0
  // Must point to a string, since BuildControls reads its first character; the empty string means
  // that no name is set.
  const char* accessible;  // the name a screen reader reads
};

// clang-format off
const ControlRow kLayout[] = {
  // name                        kind          left top  w     h    text            colour    chk   tab    accessible name
  {"LinGraph",                   Kind::Paint,    5,   5, 1000, 370, "",             kBlack,   false, kNoTab, "Line graph"},
  // trace 1: the hour
  {"CbxTrace1",                  Kind::Check,  360, 400,   70,  22, "Show 1",       kYellow,  true,  21, "Show trace 1, hour"},
  {"Label2",                     Kind::Label,  436, 406, kFit,  13, "Hour",         kWhite,   false, kNoTab, ""},
  {"TbxHour",                    Kind::Edit,   512, 400,   40,  24, "Hour",         kBlack,   false,  7, "Hour"},
  // trace 2
  {"TbxScale_2",                 Kind::Edit,   200, 425,   64,  24, "1",            kBlack,   false, 44, "Scale of trace 2"},
  {"TbxOffset_2",                Kind::Edit,   280, 424,   64,  24, "0",            kBlack,   false, 36, "Offset of trace 2"},
  {"CbxTrace2",                  Kind::Check,  360, 425,   70,  22, "Show 2",       kRed,     true,  22, "Show trace 2, TPassCenter"},
  {"Label4",                     Kind::Label,  436, 431, kFit,  13, "TPassCenter",  kWhite,   false, kNoTab, ""},
  {"TbxTPassCenter",             Kind::Edit,   512, 425,   96,  24, "TPassCenter",  kBlack,   false,  9, "TPassCenter"},
  // trace 3
  {"TbxScale_3",                 Kind::Edit,   200, 450,   64,  24, "1",            kBlack,   false, 45, "Scale of trace 3"},
  {"TbxOffset_3",                Kind::Edit,   280, 450,   64,  24, "0",            kBlack,   false, 37, "Offset of trace 3"},
  {"CbxTrace3",                  Kind::Check,  360, 450,   70,  22, "Show 3",       kLime,    true,  23, "Show trace 3, APeakCenter"},
  {"Label5",                     Kind::Label,  436, 456, kFit,  13, "APeakCenter",  kWhite,   false, kNoTab, ""},
  {"TbxAPeakCenter",             Kind::Edit,   512, 450,   88,  24, "APeakCenter",  kBlack,   false, 10, "APeakCenter"},
  // trace 4
  {"TbxScale_4",                 Kind::Edit,   200, 475,   64,  24, "1",            kBlack,   false, 46, "Scale of trace 4"},
  {"TbxOffset_4",                Kind::Edit,   280, 475,   64,  24, "0",            kBlack,   false, 38, "Offset of trace 4"},
  {"CbxTrace4",                  Kind::Check,  360, 475,   70,  22, "Show 4",       kFuchsia, true,  24, "Show trace 4, TPassRim_1"},
  {"Label6",                     Kind::Label,  436, 481, kFit,  13, "TPassRim_1",   kWhite,   false, kNoTab, ""},
  {"TbxTPassRim_1",              Kind::Edit,   512, 475,   88,  24, "TPassRim_1",   kBlack,   false, 11, "TPassRim_1"},
  // trace 5
  {"TbxScale_5",                 Kind::Edit,   200, 500,   64,  24, "1",            kBlack,   false, 47, "Scale of trace 5"},
  {"TbxOffset_5",                Kind::Edit,   280, 500,   64,  24, "0",            kBlack,   false, 39, "Offset of trace 5"},
  {"CbxTrace5",                  Kind::Check,  360, 500,   70,  22, "Show 5",       kWhite,   true,  25, "Show trace 5, APeakRim_1"},
  {"Label7",                     Kind::Label,  436, 506, kFit,  13, "APeakRim_1",   kWhite,   false, kNoTab, ""},
  {"TbxAPeakRim_1",              Kind::Edit,   512, 500,   88,  24, "APeakRim_1",   kBlack,   false, 12, "APeakRim_1"},
  // trace 6
  {"TbxScale_6",                 Kind::Edit,   200, 525,   64,  24, "1",            kBlack,   false, 48, "Scale of trace 6"},
  {"TbxOffset_6",                Kind::Edit,   280, 525,   64,  24, "0",            kBlack,   false, 40, "Offset of trace 6"},
  {"CbxTrace6",                  Kind::Check,  360, 525,   70,  22, "Show 6",       kAqua,    true,  26, "Show trace 6, TPassRim_2"},
  {"Label10",                    Kind::Label,  436, 531, kFit,  13, "TPassRim_2",   kWhite,   false, kNoTab, ""},
  {"TbxTPassRim_2",              Kind::Edit,   512, 525,   88,  24, "TPassRim_2",   kBlack,   false, 14, "TPassRim_2"},
  // trace 7
  {"TbxScale_7",                 Kind::Edit,   200, 550,   64,  24, "1",            kBlack,   false, 49, "Scale of trace 7"},
  {"TbxOffset_7",                Kind::Edit,   280, 550,   64,  24, "0",            kBlack,   false, 41, "Offset of trace 7"},
  {"CbxTrace7",                  Kind::Check,  360, 550,   70,  22, "Show7",        kLime,    true,  34, "Show trace 7, APeakRim_2"},
  {"Label14",                    Kind::Label,  436, 556, kFit,  13, "APeakRim_2",   kWhite,   false, kNoTab, ""},
  {"TbxAPeakRim_2",              Kind::Edit,   512, 550,   88,  24, "APeakRim_2",   kBlack,   false, 33, "APeakRim_2"},
  // trace 8
  {"TbxScale_8",                 Kind::Edit,   200, 575,   64,  24, "1",            kBlack,   false, 50, "Scale of trace 8"},
  {"TbxOffset_8",                Kind::Edit,   280, 575,   64,  24, "0",            kBlack,   false, 42, "Offset of trace 8"},
  {"CbxTrace8",                  Kind::Check,  360, 575,   70,  22, "Show 8",       kWhite,   true,  27, "Show trace 8, ellipse short axis"},
  {"Label9",                     Kind::Label,  436, 581, kFit,  13, "EllipsShort",  kWhite,   false, kNoTab, ""},
  {"TbxEllipseShortAxis_mm",     Kind::Edit,   512, 575,   80,  24, "EllipseShort", kBlack,   false, 13, "Ellipse short axis, mm"},
  // trace 9
  {"TbxScale_9",                 Kind::Edit,   200, 600,   64,  24, "1",            kBlack,   false, 51, "Scale of trace 9"},
  {"TbxOffset_9",                Kind::Edit,   280, 600,   64,  24, "0",            kBlack,   false, 43, "Offset of trace 9"},
  {"CbxTrace9",                  Kind::Check,  360, 600,   70,  22, "Show 9",       kAqua,    true,  28, "Show trace 9, precession angle"},
  {"Label11",                    Kind::Label,  436, 606, kFit,  13, "Angle",        kWhite,   false, kNoTab, ""},
  {"TbxPrecessionAngle_Degrees", Kind::Edit,   512, 600,   72,  24, "Angle",        kBlack,   false,  6, "Precession angle, degrees"},
  // trace 10
  {"TbxScale_10",                Kind::Edit,   200, 625,   64,  24, "1",            kBlack,   false, 53, "Scale of trace 10"},
  {"TbxOffset_10",               Kind::Edit,   280, 625,   64,  24, "0",            kBlack,   false, 52, "Offset of trace 10"},
  {"CbxTrace10",                 Kind::Check,  360, 625,   70,  22, "Show 10",      kCream,   true,  29, "Show trace 10, precession speed"},
  {"Speed",                      Kind::Label,  436, 631, kFit,  13, "Speed",        kWhite,   false, kNoTab, ""},
  {"TbxPrecessionSpeed",         Kind::Edit,   512, 625,   72,  24, "Speed",        kBlack,   false, 17, "Precession speed"},
  // trace 11
  {"TbxScale_11",                Kind::Edit,   200, 650,   64,  24, "1",            kBlack,   false, 59, "Scale of trace 11"},
  {"TbxOffset_11",               Kind::Edit,   280, 650,   64,  24, "0",            kBlack,   false, 58, "Offset of trace 11"},
  {"CbxTrace11",                 Kind::Check,  360, 650,   70,  22, "Show 11",      kCream,   true,  57, "Show trace 11, drive pulse width"},
  {"Label17",                    Kind::Label,  436, 656, kFit,  13, "Drive",        kWhite,   false, kNoTab, ""},
  {"TbxDrivePulseWidth",         Kind::Edit,   512, 650,   72,  24, "Drive",        kBlack,   false, 56, "Drive pulse width"},
  // column heads
  {"Label15",                    Kind::Label,  216, 407, kFit,  13, "Scale",        kWhite,   false, kNoTab, ""},
  {"Label16",                    Kind::Label,  291, 408, kFit,  13, "Offset",       kWhite,   false, kNoTab, ""},
  // the other controls
  {"ButtWriteParameters",        Kind::Button, 208, 381,   48,  22, "Save",         kBlack,   false, 54, "Save the scales and offsets"},
  {"ButtReadParameters",         Kind::Button, 288, 381,   48,  22, "Read",         kBlack,   false, 55, "Read the scales and offsets"},
  {"Memo",                       Kind::Memo,     9, 384,  127, 268, "Memo",         kBlack,   false,  4, "Log files"},
  {"TbxTimeStamp",               Kind::Edit,   456, 375,  144,  24, "TimeStamp",    kBlack,   false,  8, "Time stamp"},
  {"ButtOpen",                   Kind::Button, 704, 377,   48,  22, "Open",         kBlack,   false,  0, "Open log files"},
  {"ButtProcess",                Kind::Button, 704, 416,   48,  22, "Process",      kBlack,   false, 19, "Process the log files"},
  {"TbxTotalLines",              Kind::Edit,   760, 375,   80,  24, "TotalLines",   kBlack,   false,  2, "Total lines"},
  {"TbxTest",                    Kind::Edit,   760, 416,   80,  24, "TotalLines",   kBlack,   false,  5, "Test"},
  {"ButtRefresh",                Kind::Button, 904, 375,   56,  22, "Refresh",      kBlack,   false, 15, "Refresh the graph"},
  {"ButtClearLinGraph",          Kind::Button, 904, 416,   56,  22, "Clear",        kBlack,   false, 16, "Clear the graph"},
  {"CbxForceEnd",                Kind::Check,  771, 448,   74,  22, "Force end",    kWhite,   false,  3, "Force end"},
  {"TbxProcessing",              Kind::Edit,   704, 472,  248,  24, "Processing",   kBlack,   false, 20, "Processing state"},
  {"TbxCompression",             Kind::Edit,   856, 504,   72,  24, "100",          kBlack,   false, 30, "Compression"},
  {"CbxShowNumerals",            Kind::Check,  624, 536,   71,  22, "Numerals",     kWhite,   false, 32, "Numerals"},
  {"TbxStatus",                  Kind::Edit,   608, 580,   64,  24, "TbxStatus",    kBlack,   false, 35, "Status"},
  {"TbxOS",                      Kind::Edit,   832, 602,  134,  24, "TbxOS",        kBlack,   false,  1, "Operating system"},
  {"CbxWideScreen",              Kind::Check,  744, 606,   83,  22, "WideScreen",   kWhite,   false, 31, "WideScreen"},
  {"TbxPath",                    Kind::Edit,   600, 630,  368,  24, "Path",         kBlack,   false, 18, "Folder of the log files"},
  {"Label3",                     Kind::Label,  384, 381, kFit,  13, "TimeStamp",    kWhite,   false, kNoTab, ""},
  {"Label13",                    Kind::Label,  776, 504, kFit,  13, "Compression",  kWhite,   false, kNoTab, ""},
};
// clang-format on

// The window's own colour, 8421440 as a blue-green-red value: red 64, green 128, blue 128.
constexpr QRgb kWindowColor = 0x408080;

// Sizes are in pixels rather than points, so the text does not grow with the screen's logical
// resolution and keeps fitting the fixed pixel boxes of the table.
QFont PixelFont(const char* family, int pixels) {
  QFont font{QString::fromLatin1(family)};
  font.setPixelSize(pixels);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

// Changes one role and keeps the rest of the widget's palette. QPalette::setColor without a colour
// group sets the active, inactive and disabled groups together, so the text has the same colour
// whether or not the window has the focus.
void SetTextColor(QWidget* w, QPalette::ColorRole role, QRgb color) {
  QPalette palette = w->palette();
  palette.setColor(role, QColor::fromRgb(color));
  w->setPalette(palette);
}

// Looks up a control by type and object name together, so T has to agree with the row's kind:
// asking for a QLineEdit under the name of a check box finds nothing.
template <class T>
T* Find(const QWidget* window, const char* name) {
  // The controls are made with the window as their parent, so a search one level deep suffices and
  // passes over the inner widgets that controls such as the memo have of their own.
  T* w = window->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  // Stops a debug build at a misspelled name or a wrong type. With assertions compiled out, the
  // null pointer is returned to the caller.
  Q_ASSERT(w);
  return w;
}

// One control of the layout table, of its kind, with its font, text and colour.
QWidget* MakeControl(const ControlRow& row, QWidget* window) {
  // A caption with characters beyond ASCII would have to be stored as Latin-1 bytes; in a UTF-8
  // source file it would show as garbled text.
  const QString text = QString::fromLatin1(row.text);
  QWidget* w = nullptr;
  switch (row.kind) {
    case Kind::Paint: {
      // The new widget belongs to the window through Qt's parent link, as in the other cases, so
      // nothing here or in the callers deletes it.
      auto* box = new PaintBox(window);
      box->setFont(PixelFont("Sans", 8));
      w = box;
      break;
    }
    case Kind::Button: {
      auto* button = new QPushButton(text, window);
      button->setFont(PixelFont("Sans", 11));
      // The role has to be the one the widget draws its text with: ButtonText for push buttons,
      // Text for the edits and the memo, WindowText for check boxes and labels. Another role would
      // leave the caption in the theme's colour.
      SetTextColor(button, QPalette::ButtonText, row.color);
      w = button;
      break;
    }
    case Kind::Edit: {
      auto* edit = new QLineEdit(text, window);
      edit->setFont(PixelFont("Sans", 11));
      SetTextColor(edit, QPalette::Text, row.color);
      // A line edit built with a text has its cursor at the end and scrolls there when the text is
      // wider than the box; moving it to 0 shows the beginning.
      edit->setCursorPosition(0);
      w = edit;
      break;
    }
    case Kind::Check: {
      auto* check = new QCheckBox(text, window);
      check->setFont(PixelFont("Arial", 11));
      check->setLayoutDirection(Qt::RightToLeft);  // the caption left of the box
      // Happens while the box is being built, before BuildControls returns, so code that connects
      // to it afterwards gets no signal for this initial state and has to read it.
      check->setChecked(row.checked);
      SetTextColor(check, QPalette::WindowText, row.color);
      w = check;
      break;
    }
    case Kind::Label: {
      auto* label = new QLabel(text, window);
      label->setFont(PixelFont("Arial", 11));
      SetTextColor(label, QPalette::WindowText, row.color);
      w = label;
      break;
    }
    case Kind::Memo: {
      auto* memo = new MemoBox(window);
      memo->setFont(PixelFont("Arial", 11));
      // Goes straight to the document and not through the input handlers of MemoBox, so it does
      // not depend on the limit set on the next line.
      memo->setPlainText(text);
      memo->setMaxTypedLength(5000);
      SetTextColor(memo, QPalette::Text, row.color);
      w = memo;
      break;
    }
  }
  // The control still has no object name, position, accessible name or tab place; BuildControls
  // adds these.
  return w;
}

}  // namespace

// Builds the window in a fixed order: its own look first, then a control per table row, then the
// tab chain, and then the member pointers, which can be found only once the controls exist and
// have names. It is meant to run once, as a second run would add a second set of controls under
// the same names.
void TFrmMain::BuildControls() {
  setObjectName(QStringLiteral("FrmMain"));
  move(893, 18);
  // Has to enclose the whole table, since nothing moves or scrolls. The graph reaches x = 5 + 1000
  // = 1005, and the lowest row, trace 11, reaches y = 650 + 24 = 674.
  resize(1017, 717);
  QPalette palette = this->palette();
  // Controls inherit palette roles that they do not set themselves, so this colour also becomes
  // their Window role. The edits and the memo fill their fields with the Base role and are not
  // affected.
  palette.setColor(QPalette::Window, QColor::fromRgb(kWindowColor));
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(PixelFont("Sans", 8));

  // Pairs of tab number and control, gathered in table order and sorted afterwards, because the
  // table is arranged by place on the screen and not by tab order.
  std::vector<std::pair<int, QWidget*>> tabOrder;
  for (const ControlRow& row : kLayout) {
    const QString text = QString::fromLatin1(row.text);
    QWidget* w = MakeControl(row, this);
    // Needed before FindControls runs, which knows the controls by these names alone.
    w->setObjectName(QString::fromLatin1(row.name));
    // Measured with the control's own font, which MakeControl has already set; the window's font
    // is smaller and would give too narrow a label. The width is fixed here, so a longer caption
    // set later would be cut off unless the label is resized too.
    const int width =
        row.width == kFit ? QFontMetrics(w->font()).horizontalAdvance(text) : row.width;
    w->setGeometry(row.left, row.top, width, row.height);
    if (*row.accessible) w->setAccessibleName(QString::fromLatin1(row.accessible));
    if (row.tab != kNoTab) tabOrder.emplace_back(row.tab, w);
  }
  // After sorting, the chain starts with ButtOpen (0), TbxOS (1), TbxTotalLines (2) and
  // CbxForceEnd (3), although these rows are far apart in the table.
  std::sort(tabOrder.begin(), tabOrder.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Each call puts the second control directly behind the first, so the pairs must be linked from
  // front to back: 0 to 1, then 1 to 2, and so on. Sixty controls give 59 calls; starting at 1
  // keeps i - 1 valid.
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }

  FindControls();

  // Owned by the window. The timer is only prepared here and does not run until something starts
  // it.
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  // Milliseconds, so a running timer fires about five times a second.
  Timer->setInterval(200);
}

// The members that name the controls, found by their object names.
void TFrmMain::FindControls() {
  // These pointers do not own the controls, which die with the window. A control renamed in the
  // table has to be renamed here as well, since the compiler cannot check the strings.
  LinGraph = Find<PaintBox>(this, "LinGraph");
  ButtWriteParameters = Find<QPushButton>(this, "ButtWriteParameters");
  ButtReadParameters = Find<QPushButton>(this, "ButtReadParameters");
  ButtOpen = Find<QPushButton>(this, "ButtOpen");
  ButtProcess = Find<QPushButton>(this, "ButtProcess");
  ButtRefresh = Find<QPushButton>(this, "ButtRefresh");
  ButtClearLinGraph = Find<QPushButton>(this, "ButtClearLinGraph");
  Memo = Find<MemoBox>(this, "Memo");
  TbxTimeStamp = Find<QLineEdit>(this, "TbxTimeStamp");
  TbxTotalLines = Find<QLineEdit>(this, "TbxTotalLines");
  TbxTest = Find<QLineEdit>(this, "TbxTest");
  TbxProcessing = Find<QLineEdit>(this, "TbxProcessing");
  TbxCompression = Find<QLineEdit>(this, "TbxCompression");
  TbxStatus = Find<QLineEdit>(this, "TbxStatus");
  TbxOS = Find<QLineEdit>(this, "TbxOS");
  TbxPath = Find<QLineEdit>(this, "TbxPath");
  TbxHour = Find<QLineEdit>(this, "TbxHour");
  TbxTPassCenter = Find<QLineEdit>(this, "TbxTPassCenter");
  TbxAPeakCenter = Find<QLineEdit>(this, "TbxAPeakCenter");
  TbxTPassRim_1 = Find<QLineEdit>(this, "TbxTPassRim_1");
  TbxAPeakRim_1 = Find<QLineEdit>(this, "TbxAPeakRim_1");
  TbxTPassRim_2 = Find<QLineEdit>(this, "TbxTPassRim_2");
  TbxAPeakRim_2 = Find<QLineEdit>(this, "TbxAPeakRim_2");
  TbxEllipseShortAxis_mm = Find<QLineEdit>(this, "TbxEllipseShortAxis_mm");
  TbxPrecessionAngle_Degrees = Find<QLineEdit>(this, "TbxPrecessionAngle_Degrees");
  TbxPrecessionSpeed = Find<QLineEdit>(this, "TbxPrecessionSpeed");
  TbxDrivePulseWidth = Find<QLineEdit>(this, "TbxDrivePulseWidth");
  CbxForceEnd = Find<QCheckBox>(this, "CbxForceEnd");
  CbxShowNumerals = Find<QCheckBox>(this, "CbxShowNumerals");
  CbxWideScreen = Find<QCheckBox>(this, "CbxWideScreen");
  // Counts from 1 so that the index is the trace number in the control's name; entry 0 of these
  // arrays is not set here.
  for (int k = 1; k <= kTraceCount; ++k) {
    const QByteArray n = QByteArray::number(k);
    // For k = 3 this looks for "CbxTrace3". The joined name is a temporary that lives until the
    // whole statement ends, so the pointer from constData() stays valid during the call.
    CbxTrace[k] = Find<QCheckBox>(this, ("CbxTrace" + n).constData());
    // Trace 1, the hour, has no scale or offset box in the table, so looking for one would trip
    // the assertion in Find. TbxScale[1] and TbxOffset[1] are not set here.
    if (k >= 2) {
      TbxScale[k] = Find<QLineEdit>(this, ("TbxScale_" + n).constData());
      TbxOffset[k] = Find<QLineEdit>(this, ("TbxOffset_" + n).constData());
    }
  }
  // Indexed by trace number, hence the null entry in front: NumeralBox[1] is the hour and
  // NumeralBox[8] the ellipse short axis. The order must match the trace rows of the table, and
  // code that walks the array has to skip entry 0.
  NumeralBox = {nullptr,
                TbxHour,
                TbxTPassCenter,
                TbxAPeakCenter,
                TbxTPassRim_1,
                TbxAPeakRim_1,
                TbxTPassRim_2,
                TbxAPeakRim_2,
                TbxEllipseShortAxis_mm,
                TbxPrecessionAngle_Degrees,
                TbxPrecessionSpeed,
                TbxDrivePulseWidth};
  // The hour row's box carries the window's colour as its own background colour; it is
  // not filled, so the window shows through in exactly that colour.
  QPalette hourPalette = CbxTrace[1]->palette();
  // Changing a copy of the box's own palette keeps the yellow caption that MakeControl gave it.
  hourPalette.setColor(QPalette::Window, QColor::fromRgb(kWindowColor));
  CbxTrace[1]->setPalette(hourPalette);
}

}  // namespace trevolo
