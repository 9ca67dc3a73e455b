/*
 * Starts the main window on a test folder and checks it from the outside: a test clicks a control
 * or writes a file, then compares the boxes, the trace store and the pixels of the graph. Start()
 * runs the start-up steps, so a Parameters.txt meant for them has to be written before it. Stop()
 * ends the window, and that is when the file is saved. Error texts collect in messages, and choice
 * is the answer the error box gets. Pixels are read through GraphImage(), which has any redraw
 * that is due already in it.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::WindowTest;

// Both are opaque. Pixels that a redraw has cleared outside the plotting area read as qRgba(0, 0,
// 0, 0), so black and cleared differ only in their alpha.
constexpr QRgb kBlackPixel = 0xFF000000, kWhitePixel = 0xFFFFFFFF;

TEST_F(WindowTest, RightAfterStart) {
  TFrmMain& w = Start();
  EXPECT_EQ(w.windowTitle(), "Trevolo_2212: 2023-01-10 (no file)");
  EXPECT_EQ(w.TbxOS->text(), "Linux");
  EXPECT_EQ(w.width(), 1820);
  EXPECT_EQ(w.height(), 717);
  EXPECT_EQ(w.pos(), QPoint(893, 18));
  // Wide setting: 1800 points in 18 divisions, 100 points each. The narrow setting keeps the same
  // 100 with 1000 points in 10 divisions.
  EXPECT_EQ(w.store.NPoints(), 1800);
  EXPECT_EQ(w.store.Divs(), 18);
  for (QPushButton* b : w.findChildren<QPushButton*>()) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  for (int k = 1; k <= 11; ++k) EXPECT_TRUE(w.CbxTrace[k]->isChecked()) << k;
  EXPECT_FALSE(w.CbxForceEnd->isChecked());
  EXPECT_FALSE(w.CbxShowNumerals->isChecked());
  EXPECT_TRUE(w.CbxWideScreen->isChecked());
  EXPECT_EQ(w.TbxProcessing->text(), "Processing");  // until the first tick
  EXPECT_EQ(w.Memo->toPlainText(), "Memo");
  EXPECT_FALSE(w.LinGraph->canvas().drawn);  // nothing drawn yet
  EXPECT_EQ(w.LinGraph->size(), QSize(1000, 370));
  EXPECT_TRUE(messages.isEmpty());
}

// Every control where the layout puts it, with its initial text.
TEST_F(WindowTest, EveryControlAtItsPlace) {
  // A null text marks a control whose text is not compared, only its geometry.
  struct Place {
    const char* name;
    int left, top, width, height;
    const char* text;
  };
  // The rows of traces 2 to 11 are 25 pixels apart: the scale box of trace k has its top at 425 +
  // 25 * (k - 2), so trace 11 is at 650. Irregular entries are expected exactly as they stand,
  // such as TbxOffset_2 at 424 and the caption "Show7" without a space. Trace 1 has no scale or
  // offset box.
  const Place places[] = {
      {"LinGraph", 5, 5, 1000, 370, nullptr},
      {"ButtWriteParameters", 208, 381, 48, 22, "Save"},
      {"ButtReadParameters", 288, 381, 48, 22, "Read"},
      {"Memo", 9, 384, 127, 268, nullptr},
      {"TbxTimeStamp", 456, 375, 144, 24, "TimeStamp"},
      {"ButtOpen", 704, 377, 48, 22, "Open"},
      {"ButtProcess", 704, 416, 48, 22, "Process"},
      {"TbxTotalLines", 760, 375, 80, 24, "TotalLines"},
      {"TbxTest", 760, 416, 80, 24, "TotalLines"},
      {"ButtRefresh", 904, 375, 56, 22, "Refresh"},
      {"ButtClearLinGraph", 904, 416, 56, 22, "Clear"},
      {"CbxForceEnd", 771, 448, 74, 22, "Force end"},
      {"TbxProcessing", 704, 472, 248, 24, "Processing"},
      {"TbxCompression", 856, 504, 72, 24, "100"},
      {"CbxShowNumerals", 624, 536, 71, 22, "Numerals"},
      {"TbxStatus", 608, 580, 64, 24, "TbxStatus"},
      {"TbxOS", 832, 602, 134, 24, "Linux"},
      {"CbxWideScreen", 744, 606, 83, 22, "WideScreen"},
      {"TbxPath", 600, 630, 368, 24, "Path"},
      {"CbxTrace1", 360, 400, 70, 22, "Show 1"},
      {"TbxHour", 512, 400, 40, 24, "Hour"},
      {"TbxScale_2", 200, 425, 64, 24, "1"},
      {"TbxOffset_2", 280, 424, 64, 24, "0"},
      {"CbxTrace2", 360, 425, 70, 22, "Show 2"},
      {"TbxTPassCenter", 512, 425, 96, 24, "TPassCenter"},
      {"TbxScale_3", 200, 450, 64, 24, "1"},
      {"TbxOffset_3", 280, 450, 64, 24, "0"},
      {"CbxTrace3", 360, 450, 70, 22, "Show 3"},
      {"TbxAPeakCenter", 512, 450, 88, 24, "APeakCenter"},
      {"TbxScale_4", 200, 475, 64, 24, "1"},
      {"TbxOffset_4", 280, 475, 64, 24, "0"},
      {"CbxTrace4", 360, 475, 70, 22, "Show 4"},
      {"TbxTPassRim_1", 512, 475, 88, 24, "TPassRim_1"},
      {"TbxScale_5", 200, 500, 64, 24, "1"},
      {"TbxOffset_5", 280, 500, 64, 24, "0"},
      {"CbxTrace5", 360, 500, 70, 22, "Show 5"},
      {"TbxAPeakRim_1", 512, 500, 88, 24, "APeakRim_1"},
      {"TbxScale_6", 200, 525, 64, 24, "1"},
      {"TbxOffset_6", 280, 525, 64, 24, "0"},
      {"CbxTrace6", 360, 525, 70, 22, "Show 6"},
      {"TbxTPassRim_2", 512, 525, 88, 24, "TPassRim_2"},
      {"TbxScale_7", 200, 550, 64, 24, "1"},
      {"TbxOffset_7", 280, 550, 64, 24, "0"},
      {"CbxTrace7", 360, 550, 70, 22, "Show7"},
      {"TbxAPeakRim_2", 512, 550, 88, 24, "APeakRim_2"},
      {"TbxScale_8", 200, 575, 64, 24, "1"},
      {"TbxOffset_8", 280, 575, 64, 24, "0"},
      {"CbxTrace8", 360, 575, 70, 22, "Show 8"},
      {"TbxEllipseShortAxis_mm", 512, 575, 80, 24, "EllipseShort"},
      {"TbxScale_9", 200, 600, 64, 24, "1"},
      {"TbxOffset_9", 280, 600, 64, 24, "0"},
      {"CbxTrace9", 360, 600, 70, 22, "Show 9"},
      {"TbxPrecessionAngle_Degrees", 512, 600, 72, 24, "Angle"},
      {"TbxScale_10", 200, 625, 64, 24, "1"},
      {"TbxOffset_10", 280, 625, 64, 24, "0"},
      {"CbxTrace10", 360, 625, 70, 22, "Show 10"},
      {"TbxPrecessionSpeed", 512, 625, 72, 24, "Speed"},
      {"TbxScale_11", 200, 650, 64, 24, "1"},
      {"TbxOffset_11", 280, 650, 64, 24, "0"},
      {"CbxTrace11", 360, 650, 70, 22, "Show 11"},
      {"TbxDrivePulseWidth", 512, 650, 72, 24, "Drive"},
  };
  TFrmMain& w = Start();
  for (const Place& p : places) {
    // The lookup goes by object name, so renaming a control in the window breaks this table as
    // well.
    QWidget* c = w.findChild<QWidget*>(p.name);
    ASSERT_NE(c, nullptr) << p.name;
    EXPECT_EQ(c->geometry(), QRect(p.left, p.top, p.width, p.height)) << p.name;
    if (!p.text) continue;
    QString text;
    // At most one of the two casts succeeds. A control that is neither an edit box nor a button
    // leaves text empty and fails if its row expects a text.
    if (auto* e = qobject_cast<QLineEdit*>(c)) text = e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
    EXPECT_EQ(text.toStdString(), p.text) << p.name;
  }
  struct LabelPlace {
    const char* name;
    int left, top;
    const char* caption;
  };
  // Label captions are separate from the initial texts of the boxes beside them: Label9 reads
  // "EllipsShort" while its box starts with "EllipseShort".
  const LabelPlace labels[] = {
      {"Label2", 436, 406, "Hour"},        {"Label4", 436, 431, "TPassCenter"},
      {"Label5", 436, 456, "APeakCenter"}, {"Label6", 436, 481, "TPassRim_1"},
      {"Label7", 436, 506, "APeakRim_1"},  {"Label10", 436, 531, "TPassRim_2"},
      {"Label14", 436, 556, "APeakRim_2"}, {"Label9", 436, 581, "EllipsShort"},
      {"Label11", 436, 606, "Angle"},      {"Speed", 436, 631, "Speed"},
      {"Label17", 436, 656, "Drive"},      {"Label15", 216, 407, "Scale"},
      {"Label16", 291, 408, "Offset"},     {"Label3", 384, 381, "TimeStamp"},
      {"Label13", 776, 504, "Compression"},
  };
  for (const LabelPlace& l : labels) {
    auto* label = w.findChild<QLabel*>(l.name);
    ASSERT_NE(label, nullptr) << l.name;
    EXPECT_EQ(label->pos(), QPoint(l.left, l.top)) << l.name;
    EXPECT_EQ(label->height(), 13) << l.name;
    EXPECT_EQ(label->text().toStdString(), l.caption) << l.name;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << l.name;
  }
  // The caption colour of each trace box is its trace's colour.
  for (int k = 1; k <= 11; ++k) {
    // Building a QColor from a plain colour number ignores the alpha bits, so both sides are
    // compared as opaque colours.
    EXPECT_EQ(w.CbxTrace[k]->palette().color(QPalette::WindowText).rgb(), QColor(TraceColor(k)).rgb()) << k;
    EXPECT_EQ(w.CbxTrace[k]->layoutDirection(), Qt::RightToLeft) << k;  // caption on the left
  }
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(64, 128, 128));
  EXPECT_EQ(w.TbxScale[2]->font().pixelSize(), 11);
  EXPECT_EQ(w.CbxTrace[2]->font().family(), "Arial");
  EXPECT_EQ(w.TbxScale[2]->accessibleName(), "Scale of trace 2");
}

TEST_F(WindowTest, TabOrderFromOpenToTheLastScale) {
  // The order does not follow the trace numbers throughout: CbxTrace7 comes after TbxAPeakRim_2,
  // not between CbxTrace6 and CbxTrace8.
  const char* order[] = {
      "ButtOpen", "TbxOS", "TbxTotalLines", "CbxForceEnd", "Memo", "TbxTest",
      "TbxPrecessionAngle_Degrees", "TbxHour", "TbxTimeStamp", "TbxTPassCenter",
      "TbxAPeakCenter", "TbxTPassRim_1", "TbxAPeakRim_1", "TbxEllipseShortAxis_mm",
      "TbxTPassRim_2", "ButtRefresh", "ButtClearLinGraph", "TbxPrecessionSpeed", "TbxPath",
      "ButtProcess", "TbxProcessing", "CbxTrace1", "CbxTrace2", "CbxTrace3", "CbxTrace4",
      "CbxTrace5", "CbxTrace6", "CbxTrace8", "CbxTrace9", "CbxTrace10", "TbxCompression",
      "CbxWideScreen", "CbxShowNumerals", "TbxAPeakRim_2", "CbxTrace7", "TbxStatus",
      "TbxOffset_2", "TbxOffset_3", "TbxOffset_4", "TbxOffset_5", "TbxOffset_6",
      "TbxOffset_7", "TbxOffset_8", "TbxOffset_9", "TbxScale_2", "TbxScale_3", "TbxScale_4",
      "TbxScale_5", "TbxScale_6", "TbxScale_7", "TbxScale_8", "TbxScale_9", "TbxOffset_10",
      "TbxScale_10", "ButtWriteParameters", "ButtReadParameters", "TbxDrivePulseWidth",
      "CbxTrace11", "TbxOffset_11", "TbxScale_11"};
  TFrmMain& w = Start();
  QWidget* at = w.ButtOpen;
  // Starts at 1 because the walk already stands on order[0], the Open button. The entry before i
  // serves only to say where a failure happened.
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Qt's focus chain is a ring that also holds widgets which take no focus. They are stepped
    // over, as the Tab key does.
    QWidget* next = at->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
    ASSERT_EQ(next->objectName().toStdString(), order[i]) << "after " << order[i - 1];
    at = next;
  }
}

TEST_F(WindowTest, WideScreenSwitchesWidthAndDrawsNothingUntilRefresh) {
  TFrmMain& w = Start();
  w.ButtRefresh->click();
  // A deep copy, so that later drawing on the canvas cannot change the picture it is compared
  // with.
  const QImage wide = w.GraphImage().copy();
  // The wide plotting area is 1810 pixels across, so its last column is 1809.
  EXPECT_EQ(wide.pixel(1809, 100), kWhitePixel);  // the frame of the wide plotting area

  w.CbxWideScreen->setChecked(false);
  EXPECT_EQ(w.width(), 1020);
  EXPECT_EQ(w.store.NPoints(), 1000);
  EXPECT_EQ(w.store.Divs(), 10);
  EXPECT_EQ(w.GraphImage(), wide);  // nothing drawn by the switch

  w.ButtRefresh->click();
  const QImage& narrow = w.GraphImage();
  EXPECT_EQ(narrow.pixel(1009, 100), kWhitePixel);  // frame of the 1010-wide area
  // Vertical lines stand at 5 + 100 * n. Ten divisions need eleven lines, n = 0 to 10, and the
  // last is at 5 + 1000 = 1005.
  EXPECT_EQ(narrow.pixel(1005, 5), kWhitePixel);    // the eleventh vertical line
  EXPECT_EQ(narrow.pixel(1005, 100), kWhitePixel);
  EXPECT_EQ(narrow.pixel(1008, 100), kBlackPixel);  // no line at 1105 inside the area
  // Column 1105 is where n = 11 puts a line in the wide drawing, so anything left over from it
  // would show here as white.
  EXPECT_EQ(narrow.pixel(1105, 100), qRgba(0, 0, 0, 0));  // right of it: not the old drawing

  w.CbxWideScreen->setChecked(true);
  EXPECT_EQ(w.width(), 1820);
  EXPECT_EQ(w.store.NPoints(), 1800);
  EXPECT_EQ(w.store.Divs(), 18);
}

// Each of the eleven boxes redraws when it really changes, and only then.
TEST_F(WindowTest, VisibilityBoxesRedrawOnRealChanges) {
  TFrmMain& w = Start();
  // Value v is drawn on row 370 - v. The loop stops before 1800, the slot for the incoming sample.
  for (int i = 1; i < 1800; ++i) w.store.SetValue(7, i, 100);   // trace 7 on row 270
  for (int i = 1; i < 1800; ++i) w.store.SetValue(11, i, 200);  // trace 11 on row 170
  w.ButtRefresh->click();
  for (int k = 1; k <= 11; ++k) {
    // Blue serves as a marker: it survives as long as nothing is drawn, and a redraw paints over
    // it. Pixel (310, 60) lies off the line at 305 and off both traces, so it turns black.
    w.LinGraph->canvas().image.fill(Qt::blue);
    // Qt emits the toggled signal only when the state differs, so setting the same state again
    // must leave the marker alone.
    w.CbxTrace[k]->setChecked(true);  // already checked: no change, no redraw
    EXPECT_EQ(w.GraphImage().pixel(310, 60), QColor(Qt::blue).rgb()) << k;
    w.CbxTrace[k]->setChecked(false);
    EXPECT_EQ(w.GraphImage().pixel(310, 60), kBlackPixel) << "box " << k << " did not redraw";
    w.CbxTrace[k]->setChecked(true);
  }
  // The redraw honours the boxes: trace 7 gone when unchecked, trace 11 likewise.
  w.CbxTrace[7]->setChecked(false);
  EXPECT_EQ(w.GraphImage().pixel(300, 270), kBlackPixel);
  // Pixels come back opaque, so the alpha bits are forced on in the expected colour too.
  EXPECT_EQ(w.GraphImage().pixel(300, 170), TraceColor(11) | 0xFF000000u);
  w.CbxTrace[11]->setChecked(false);
  EXPECT_EQ(w.GraphImage().pixel(300, 170), kBlackPixel);
  w.CbxTrace[7]->setChecked(true);
  EXPECT_EQ(w.GraphImage().pixel(300, 270), TraceColor(7) | 0xFF000000u);
}

TEST_F(WindowTest, RefreshDrawsStoredPointsUnchangedAndClearZeroes) {
  TFrmMain& w = Start();
  w.TbxScale[2]->setText("2");
  w.TbxOffset[2]->setText("10");
  // Fills slot 1800 as well, so that the clear further down can show that it spares this one.
  for (int i = 1; i <= 1800; ++i) w.store.SetValue(2, i, 60);
  w.ButtRefresh->click();
  // Scale and offset are applied when a sample enters the store, not when it is drawn. Applied
  // while drawing, 60 would become 60 * 2 + 10 = 130 and move from row 310 to row 240.
  EXPECT_EQ(w.store.Scale[2], 2);  // taken from the boxes for the samples to come
  EXPECT_EQ(w.store.Offset[2], 10);
  EXPECT_EQ(w.GraphImage().pixel(500, 310), TraceColor(2) | 0xFF000000u);  // 370 - 60

  w.TbxScale[2]->setText("3");
  w.ButtRefresh->click();
  EXPECT_EQ(w.GraphImage().pixel(500, 310), TraceColor(2) | 0xFF000000u);  // unchanged points

  w.ButtClearLinGraph->click();
  EXPECT_EQ(w.store.Value(2, 500), 0);
  EXPECT_EQ(w.store.Value(2, 1800), 60);  // the incoming slot keeps its sample
  EXPECT_EQ(w.GraphImage().pixel(500, 310), kBlackPixel);  // redrawn at once
}

TEST_F(WindowTest, ForceEndAndNumeralsFollowTheirBoxes) {
  TFrmMain& w = Start();
  w.CbxForceEnd->setChecked(true);
  EXPECT_TRUE(w.log.reader.ForceEnd);
  w.CbxShowNumerals->setChecked(true);
  EXPECT_TRUE(w.log.block.ShowNumerals);
  // A real mouse click on the centre of the box, which setChecked() would bypass. The box was
  // checked, so the click clears it.
  QTest::mouseClick(w.CbxForceEnd, Qt::LeftButton);
  EXPECT_FALSE(w.log.reader.ForceEnd);
  w.CbxShowNumerals->setChecked(false);
  EXPECT_FALSE(w.log.block.ShowNumerals);
}

TEST_F(WindowTest, WithoutParameterFileTheBoxesKeepTheirTextsAndClosingWritesIt) {
  TFrmMain& w = Start();
  for (int k = 2; k <= 11; ++k) {
    EXPECT_EQ(w.TbxScale[k]->text(), "1");
    EXPECT_EQ(w.TbxOffset[k]->text(), "0");
  }
  // The store still holds 0 while the box says 1. The file written at closing has 1.0, so the box
  // texts are what gets saved.
  EXPECT_EQ(w.store.Scale[5], 0);  // the values wait for the first read of the boxes
  EXPECT_FALSE(std::filesystem::exists(Path("Parameters.txt")));
  // The file appears only when the window ends, so this has to come before it is read.
  Stop();
  const std::string file = testing::FileText(Path("Parameters.txt"));
  // Ten scales of 25 bytes each, line end included, and ten offsets of "0" plus line end: 250 + 20
  // = 270.
  EXPECT_EQ(file.size(), 270u);
  EXPECT_EQ(file.substr(0, 25), " 1.0000000000000000E+000\n");
}

TEST_F(WindowTest, BrokenParameterFileAtStartSkipsTheRestOfStartUp) {
  // The first number is good and the second is not, so the read stops after the scale of trace 2.
  dir.Write("Parameters.txt", " 2.5\nletters\n");
  TFrmMain& w = Start();
  EXPECT_EQ(messages, QStringList{"Invalid input"});
  EXPECT_FALSE(w.CbxWideScreen->isChecked());
  // Not the 1020 that unchecking the box sets: start-up stops before it switches to wide, so the
  // switch has never run and the window keeps its initial width.
  EXPECT_EQ(w.width(), 1017);
  EXPECT_EQ(w.store.NPoints(), 1000);
  EXPECT_EQ(w.store.Scale[2], 2.5);  // read before the failure
  EXPECT_EQ(w.TbxScale[2]->text(), "1");  // the boxes are not updated
  EXPECT_EQ(w.TbxOS->text(), "Linux");    // the steps before the failure ran
}

TEST_F(WindowTest, ParameterFileAtStartFillsTheBoxes) {
  std::string text;
  // The file holds the ten scales of traces 2 to 11 first, then their ten offsets. Trace k has its
  // scale on line k - 1 and its offset on line k + 9.
  for (int k = 2; k <= 11; ++k) text += std::to_string(k) + ".5\n";
  for (int k = 2; k <= 11; ++k) text += std::to_string(-k) + "\n";
  dir.Write("Parameters.txt", text);
  TFrmMain& w = Start();
  EXPECT_TRUE(messages.isEmpty());
  // Scales are shown with two decimals, padded to 5 characters; whole offsets are padded to 6.
  EXPECT_EQ(w.TbxScale[2]->text(), " 2.50");
  EXPECT_EQ(w.TbxScale[11]->text(), "11.50");
  EXPECT_EQ(w.TbxOffset[3]->text(), "    -3");
  EXPECT_TRUE(w.CbxWideScreen->isChecked());
}

TEST_F(WindowTest, SaveAndReadGoThroughTheBoxesAndReportFailures) {
  TFrmMain& w = Start();
  w.TbxScale[4]->setText("0.5");
  w.TbxOffset[9]->setText("  -7");
  w.ButtWriteParameters->click();
  const std::string saved = testing::FileText(Path("Parameters.txt"));
  // The line ends on both sides make the search match a whole line, not part of a longer number.
  EXPECT_NE(saved.find("\n 5.0000000000000000E-001\n"), std::string::npos);
  EXPECT_NE(saved.find("\n-7\n"), std::string::npos);
  w.TbxScale[4]->setText("9");
  w.ButtReadParameters->click();
  EXPECT_EQ(w.TbxScale[4]->text(), " 0.50");
  EXPECT_EQ(w.TbxOffset[9]->text(), "    -7");
  EXPECT_TRUE(messages.isEmpty());

  // An empty file fails at the first number, and the boxes keep the texts of the last good read.
  dir.Write("Parameters.txt", "");
  w.ButtReadParameters->click();
  EXPECT_EQ(messages, QStringList{"Invalid input"});
  EXPECT_EQ(w.TbxScale[4]->text(), " 0.50");
}

TEST_F(WindowTest, EndingTheProgramFromTheErrorBoxClosesTheWindow) {
  TFrmMain& w = Start();
  // A window that was never shown is not visible either, so without this the last check would
  // prove nothing.
  w.show();
  dir.Write("Parameters.txt", "letters\n");
  // Has to be set before the click, because the error box is answered while the click is still
  // being handled.
  choice = ErrorChoice::EndProgram;
  w.ButtReadParameters->click();
  EXPECT_EQ(messages, QStringList{"Invalid input"});
  EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowTest, MemoTakesAtMost5000TypedCharacters) {
  TFrmMain& w = Start();
  w.Memo->clear();
  w.Memo->setFocus();
  QTest::keyClicks(w.Memo, QString(4990, 'a'));
  // Of these 15 letters only 10 still fit, 4990 + 10 = 5000, so the text ends with "k" and the
  // last five are dropped.
  QTest::keyClicks(w.Memo, "bcdefghijklmnop");
  EXPECT_EQ(w.Memo->toPlainText().size(), 5000);
  EXPECT_TRUE(w.Memo->toPlainText().endsWith("abcdefghijk"));
  // What the program writes is not limited.
  w.Memo->setLine(1, QString(200, 'x'));
  // Line numbers count from 0, so setLine(1, ...) adds a second line: 5000 + 1 line break + 200 =
  // 5201.
  EXPECT_EQ(w.Memo->toPlainText().size(), 5201);
}

TEST_F(WindowTest, EveryEditBoxCanBeTypedInto) {
  TFrmMain& w = Start();
  // Includes the boxes that show results, such as the time stamp: none may be read-only or refuse
  // digits.
  for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
    e->clear();
    QTest::keyClicks(e, "42");
    EXPECT_EQ(e->text(), "42") << e->objectName().toStdString();
    // Screen readers announce this name, so a new box needs one too.
    EXPECT_FALSE(e->accessibleName().isEmpty()) << e->objectName().toStdString();
  }
  for (QCheckBox* c : w.findChildren<QCheckBox*>()) {
    EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
  }
}

}  // namespace
}  // namespace trevolo
