/*
 * Feeds made-up log lines through the block averaging and checks when a block closes and what it
 * then holds. The Replay tests write log text to a temporary folder, read it with ReadLogFile and
 * compare the snapshots kept by the RecordingHost at each closed block with the state left at the
 * end. That leftover state matters, since an open block keeps its sums and its line count there
 * and the next read goes on from it. Other tests fill a LogState by hand and call BlockStep or
 * NumeralTexts directly.
 */
#include "BlockAverage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LogReader.h"
#include "RecordingHost.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::RecordingHost;
using testing::TempDir;

// A line whose angle field (11) is `angle` and whose centre pass time (field 2) is `t`.
std::string Line(int t, int angle, int status = 0) {
  // The constants 10, 30 and 4 come back as AvAPeakCenter, AvAPeakRim_2 and AvEllipseShortAxis_mm
  // in the first test, so changing them here changes expectations further down.
  return DataLine(8, std::to_string(status) + "," + std::to_string(t) + ",0,10,0,20,0,30,0,4," +
                         std::to_string(angle));
}

// The pass times run on by one per line, so a block's average is the middle of its range: Lines(7,
// 1) holds 1 to 7, and its first three lines average 2.
std::string Lines(int count, int firstT, int angle = 0) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Line(firstT + i, angle) + "\n";
  return out;
}

// One state and one host serve all reads, which lets a block stay open from one file to the next.
// The state must be declared before the host, because members are initialised in that order and
// the host is built on it. Compression is set anew before each read, so a test can change it
// between files.
struct Replay {
  LogState state;
  RecordingHost host{state};
  TempDir dir;
  int files = 0;
  void Read(const std::string& bytes, int compression) {
    state.block.Compression = compression;
    ReadLogFile(dir.Write("f" + std::to_string(files++) + ".log", bytes), state, host);
  }
};

// The marker after every 40th data line must not count towards the 100: if it did, the first block
// would close early and its average would fall below 50.5.
TEST(BlockAverage, Compression100ClosesOnTheHundredthDataLine) {
  Replay run;
  std::string log;
  for (int i = 1; i <= 250; ++i) {
    log += Line(i, 0) + "\n";
    if (i % 40 == 0) log += "10.01.23 08:00:00.000* marker\n";
  }
  run.Read(log, 100);
  ASSERT_EQ(run.host.blocks.size(), 2u);
  EXPECT_EQ(run.host.blocks[0].state.block.AvTPassCenter, 50.5);   // (1 + ... + 100) / 100
  EXPECT_EQ(run.host.blocks[1].state.block.AvTPassCenter, 150.5);
  EXPECT_EQ(run.host.blocks[0].state.block.AvAPeakCenter, 10);
  EXPECT_EQ(run.host.blocks[0].state.block.AvAPeakRim_2, 30);
  EXPECT_EQ(run.host.blocks[0].state.block.AvEllipseShortAxis_mm, 4);
  EXPECT_EQ(run.state.block.NAverage, 50);
  EXPECT_EQ(run.state.block.AvTPassCenter, 11275);  // the open block's sum: 201 + ... + 250
}

// With one line per block the speed is the angle minus the previous block's angle: 10 - 0, 25 -
// 10, 20 - 25.
TEST(BlockAverage, CompressionOneGivesLineValuesAndLineToLineSpeed) {
  Replay run;
  run.Read(Line(5, 10) + "\n" + Line(6, 25) + "\n" + Line(7, 20) + "\n", 1);
  ASSERT_EQ(run.host.blocks.size(), 3u);
  EXPECT_EQ(run.host.blocks[1].state.block.AvTPassCenter, 6);
  EXPECT_EQ(run.host.blocks[0].state.block.PrecessionSpeed, 10);  // first block: minus 0
  EXPECT_EQ(run.host.blocks[0].state.block.AvPrecessionSpeed, 3);  // 0.3 times it
  EXPECT_EQ(run.host.blocks[1].state.block.PrecessionSpeed, 15);
  EXPECT_EQ(run.host.blocks[2].state.block.PrecessionSpeed, -5);
  EXPECT_EQ(run.state.block.PrevAvPrecessionAngle_Degrees, 20);
}

TEST(BlockAverage, BlocksCarryOverFromFileToFile) {
  Replay run;
  run.Read(Lines(7, 1), 3);
  EXPECT_EQ(run.host.blocks.size(), 2u);
  EXPECT_EQ(run.state.block.NAverage, 1);
  run.Read(Lines(5, 8), 3);
  ASSERT_EQ(run.host.blocks.size(), 4u);
  EXPECT_EQ(run.host.blocks[2].state.block.AvTPassCenter, 8);   // lines 7, 8, 9
  EXPECT_EQ(run.host.blocks[3].state.block.AvTPassCenter, 11);  // lines 10, 11, 12
  EXPECT_EQ(run.state.block.NAverage, 0);
}

TEST(BlockAverage, LoweredCompressionDividesTheCarriedSumsByTheNewOne) {
  Replay run;
  run.Read(Lines(150, 1), 100);  // one block, 50 lines open
  ASSERT_EQ(run.state.block.NAverage, 50);
  // The next line makes 51 open lines against a limit of 10. The block closes all the same, so
  // reaching or passing the limit is enough; a test for equality would never fire here.
  run.Read(Lines(1, 151), 10);
  ASSERT_EQ(run.host.blocks.size(), 2u);
  // Lines 101..151 summed (51 lines) and divided by 10.
  EXPECT_EQ(run.host.blocks[1].state.block.AvTPassCenter, (101 + 151) * 51 / 2 / 10.0);
}

// One line already reaches a limit of 0 or less. The division still uses that limit, which gives
// NaN or infinity for 0 and flipped signs for -3.
TEST(BlockAverage, ZeroAndNegativeCompressionCloseEveryLine) {
  Replay zero;
  zero.Read(Line(0, 7) + "\n" + Line(5, 7) + "\n", 0);
  ASSERT_EQ(zero.host.blocks.size(), 2u);
  const BlockState& first = zero.host.blocks[0].state.block;
  EXPECT_TRUE(std::isnan(first.AvTPassCenter));   // 0 / 0
  EXPECT_TRUE(std::isinf(first.AvAPeakCenter));   // 10 / 0
  EXPECT_TRUE(std::isinf(first.PrecessionSpeed));
  EXPECT_TRUE(std::isnan(zero.host.blocks[1].state.block.PrecessionSpeed));  // inf - inf
  EXPECT_EQ(zero.host.blocks[1].state.block.AvTPassCenter, INFINITY);

  Replay negative;
  negative.Read(Line(6, 0) + "\n" + Line(9, 0) + "\n", -3);
  ASSERT_EQ(negative.host.blocks.size(), 2u);
  EXPECT_EQ(negative.host.blocks[0].state.block.AvTPassCenter, -2);
  // 9 / -3, not (6 + 9) / -3: the sums start again after each closed block.
  EXPECT_EQ(negative.host.blocks[1].state.block.AvTPassCenter, -3);
}

// Smoothing keeps 0.7 of the old speed and adds 0.3 of the new one: 0.7 * 10 + 0.3 * 20 = 13.
TEST(BlockAverage, SmoothingAndWrapOfAngles) {
  LogState state;
  RecordingHost host(state);
  state.block.Compression = 1;
  state.block.AvPrecessionSpeed = 10;
  state.block.PrevAvPrecessionAngle_Degrees = 5;
  state.line.PrecessionAngle_Degrees = 25;  // speed 20
  BlockStep(state, host);
  EXPECT_EQ(state.block.PrecessionSpeed, 20);
  EXPECT_EQ(state.block.AvPrecessionSpeed, 13);

  state.block.PrevAvPrecessionAngle_Degrees = 359;
  state.line.PrecessionAngle_Degrees = 1;
  BlockStep(state, host);
  EXPECT_EQ(state.block.PrecessionSpeed, -358);  // no wrapping
}

TEST(BlockAverage, SmoothingIsFormedInExtendedPrecision) {
  // 0.7 * 1 + 0.3 * 2 in double arithmetic gives 1.2999999999999998; with extended
  // constants and one rounding at the end it is the double nearest to 1.3.
  LogState state;
  RecordingHost host(state);
  state.block.Compression = 1;
  state.block.AvPrecessionSpeed = 1;
  state.line.PrecessionAngle_Degrees = 2;
  BlockStep(state, host);
  const double inDouble = 0.7 * 1.0 + 0.3 * 2.0;
  // Proves that the inputs tell the two ways of calculating apart; without this difference the
  // last check would show nothing.
  EXPECT_NE(inDouble, 1.3);
  EXPECT_EQ(state.block.AvPrecessionSpeed, 1.3);
}

// The lines differ in the status and in fields 3 and 9. The averages must agree, while the status
// text still shows the whole number: $EC01 is 60417.
TEST(BlockAverage, IgnoredFieldsAndStatusBitsChangeNothing) {
  Replay a, b;
  a.Read(DataLine(8, "$0001,100,5,10,200,20,300,30,90,4,50") + "\n", 1);
  b.Read(DataLine(8, "$EC01,100,-77,10,200,20,300,30,12345,4,50") + "\n", 1);
  const BlockState& x = a.host.blocks[0].state.block;
  const BlockState& y = b.host.blocks[0].state.block;
  EXPECT_EQ(x.AvTPassCenter, y.AvTPassCenter);
  EXPECT_EQ(x.AvDrivePulseWidth, y.AvDrivePulseWidth);
  EXPECT_EQ(x.AvPrecessionSpeed, y.AvPrecessionSpeed);
  EXPECT_EQ(a.host.statuses[0], "     1");
  EXPECT_EQ(b.host.statuses[0], " 60417");
}

TEST(BlockAverage, NumeralsOnlyWhileShowNumeralsIsSet) {
  Replay run;
  run.Read(Line(1, 0) + "\n", 1);
  EXPECT_TRUE(run.host.numerals.empty());
  run.state.block.ShowNumerals = true;
  // The two lines form one block, hence one set of texts: the time averages to 1234.5 and the
  // angle to 12.5. The speed is also 12.5, because the first read left a previous angle of 0.
  run.Read(Line(1234, 12) + "\n" + Line(1235, 13) + "\n", 2);
  ASSERT_EQ(run.host.numerals.size(), 1u);
  const std::array<std::string, 11> expected = {
      " 8", "1234.50", "10.00", "  0.00", "20.00", "  0.00", "30.00", "  4.00", " 12.5", " 12.5", "  0.0"};
  EXPECT_EQ(run.host.numerals[0], expected);
}

// Widths are minimums: 1234.57 is not cut, while Inf and Nan are padded on the left like numbers.
TEST(BlockAverage, NumeralTextsForAverages) {
  LogState state;
  state.line.Hour = 7;
  state.block.AvTPassCenter = 1234.5678;
  state.block.AvAPeakCenter = 5;
  state.block.AvPrecessionAngle_Degrees = 12.34;
  state.block.PrecessionSpeed = INFINITY;
  state.block.AvDrivePulseWidth = NAN;
  const auto texts = NumeralTexts(state);
  EXPECT_EQ(texts[0], " 7");
  EXPECT_EQ(texts[1], "1234.57");
  EXPECT_EQ(texts[2], "5.00");
  EXPECT_EQ(texts[8], " 12.3");
  EXPECT_EQ(texts[9], "  Inf");
  EXPECT_EQ(texts[10], "  Nan");
}

}  // namespace
}  // namespace trevolo
