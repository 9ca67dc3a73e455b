// --width all: as many points as the replay closes blocks, by widening the store while they
// come in; more blocks than the widest graph holds stop the command before any output.
#include <gtest/gtest.h>

#include <QImage>
#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "GraphPicture.h"
#include "RecordingHost.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"
#include "WidthTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::CsvCells;
using testing::FolderFiles;
using testing::GeneratedLog;
using testing::PlainLines;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::Words;

// ---- --width all ----

// Scales and offsets that bring the generator's values onto the graph.
ReplaySettings Settings(int32_t compression, int32_t points, bool growing) {
  ReplaySettings settings;
  settings.Compression = compression;
  settings.points = points;
  settings.growing = growing;
  settings.Scale = {0, 0, 0.04, 0.5, 0.01, 0.5, 0.01, 0.5, 2, 1, 50, 0.5};
  settings.Offset = {0, 0, -55760, 200, -3255, 140, -10345, 60, 60, 0, 40, 0};
  return settings;
}

// At every block the growing store is what a store of the final width holds at that
// block: the samples of all blocks so far at the right end, zeros before them, and it is
// as wide as the blocks rounded up to a hundred. At the end both draw the same picture.
TEST(WidthAll, GrowingStoreIsAStoreOfTheFinalWidthAtEveryBlock) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(4000, 74, 5));
  dir.Write("b.log", GeneratedLog(2000, 75, 17));

  Replay growing(Settings(7, 100, true));
  std::vector<std::array<double, 12>> samples;  // the incoming slot of every block
  int checked = 0;
  growing.onBlock = [&](const Replay& r) {
    const TraceStore& store = r.store();
    std::array<double, 12> sample{};
    for (int k = 1; k <= 11; ++k) sample[k] = store.Value(k, store.NPoints());
    samples.push_back(sample);
    const int blocks = static_cast<int>(samples.size());
    ASSERT_EQ(r.BlocksClosed(), blocks);
    ASSERT_EQ(store.NPoints(), std::max(100, (blocks + 99) / 100 * 100));
    ASSERT_EQ(store.Divs(), store.NPoints() / 100);
    // The whole store at some blocks, around each widening and elsewhere.
    if (blocks % 100 > 2 && blocks % 37 != 0) return;
    ++checked;
    for (int k = 1; k <= 11; ++k) {
      for (int j = 0; j < blocks; ++j) {
        ASSERT_EQ(std::bit_cast<uint64_t>(store.Value(k, store.NPoints() - j)),
                  std::bit_cast<uint64_t>(samples[blocks - 1 - j][k]))
            << "block " << blocks << " trace " << k << " j " << j;
      }
      for (int i = 0; i <= store.NPoints() - blocks; ++i) {
        ASSERT_EQ(store.Value(k, i), 0.0) << "block " << blocks << " trace " << k << " i " << i;
      }
    }
  };
  growing.ReadLog(dir / "a.log");
  growing.ReadLog(dir / "b.log");
  ASSERT_GT(samples.size(), 800u);
  EXPECT_GT(checked, 30);
  EXPECT_FALSE(growing.PastWidestGraph());

  const int32_t width = growing.store().NPoints();
  Replay fixed(Settings(7, width, false));
  fixed.ReadLog(dir / "a.log");
  fixed.ReadLog(dir / "b.log");
  for (int k = 1; k <= 11; ++k) {
    for (int i = 0; i <= width; ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(growing.store().Value(k, i)),
                std::bit_cast<uint64_t>(fixed.store().Value(k, i)))
          << "trace " << k << " index " << i;
    }
  }
  TraceVisibility visible = ReplayOptions::AllTracesVisible();
  visible[4] = false;
  const QByteArray grownPng = PngBytes(GraphPicture(growing.store(), visible));
  EXPECT_EQ(GraphPicture(growing.store(), visible).size(), QSize(width + 10, 370));
  EXPECT_GT(grownPng.size(), 1000);
  EXPECT_TRUE(grownPng == PngBytes(GraphPicture(fixed.store(), visible))) << "the pictures differ";
}

// The command: --width all gives the picture and the rows of the width it rounds up to,
// with the rows on standard output (held back until the end) as in a file.
TEST(WidthAll, CommandDrawsTheRoundedWidth) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(5000, 76, 9));
  const CommandResult all = RunReplayCommand(
      {"-c", "9", "--width", "all", "--csv", "all.csv", "--png", "all.png", "a.log"}, dir.path());
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  const std::string rows = testing::FileText(dir / "all.csv");
  const long blocks = static_cast<long>(CsvCells(rows).size()) - 1;
  ASSERT_GT(blocks, 500);
  const long width = (blocks + 99) / 100 * 100;
  ASSERT_NE(width, blocks) << "choose a log whose blocks do not fill the width";

  const CommandResult fixed =
      RunReplayCommand({"-c", "9", "--width", std::to_string(width), "--csv", "fixed.csv", "--png",
                        "fixed.png", "a.log"},
                       dir.path());
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  const std::string png = testing::FileText(dir / "all.png");
  EXPECT_EQ(QImage(QString::fromStdString(dir / "all.png")).size(), QSize(width + 10, 370));
  EXPECT_TRUE(png == testing::FileText(dir / "fixed.png")) << "the pictures differ";
  EXPECT_TRUE(rows == testing::FileText(dir / "fixed.csv")) << "the rows differ";

  const CommandResult toOutput =
      RunReplayCommand({"-c", "9", "--width", "all", "a.log"}, dir.path());
  EXPECT_EQ(toOutput.status, 0);
  EXPECT_TRUE(toOutput.out == rows) << "the rows on standard output differ";
}

TEST(WidthAll, NoBlockGivesTheNarrowestEmptyGrid) {
  TempDir dir;
  dir.Write("a.log", PlainLines(5));
  const CommandResult r =
      RunReplayCommand({"-c", "10", "--width", "all", "--png", "g.png", "a.log"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(QImage(QString::fromStdString(dir / "g.png")).size(), QSize(110, 370));
}

// ---- more blocks than the widest graph ----

TEST(WidthAll, CompressionThatFits) {
  struct Case {
    int64_t lines;
    int64_t compression;
  };
  const Case cases[] = {{0, 1},          {1, 1},         {100000, 1}, {100001, 2},
                        {200001, 2},     {200002, 3},    {250000, 3}, {10000000, 100},
                        {10000099, 100}, {10000100, 101}};
  for (const Case& c : cases) {
    EXPECT_EQ(CompressionThatFits(c.lines), c.compression) << c.lines;
    // It fits, and one less does not (a compression of 0 closes a block every line).
    EXPECT_LE(c.lines / c.compression, kMaxPoints) << c.lines;
    if (c.compression > 1) {
      EXPECT_GT(c.lines / (c.compression - 1), kMaxPoints) << c.lines;
    } else {
      EXPECT_LE(c.lines, kMaxPoints) << c.lines;
    }
  }
}

// The replay counts the lines that went through the block step exactly, whatever the
// compression, also with a block carried over from one log into the next.
TEST(WidthAll, DataLinesAreTheLinesOfTheBlockStep) {
  TempDir dir;
  dir.Write("a.log", PlainLines(1234) + "10.01.23 06:15:00.000* marker\n");
  dir.Write("b.log", PlainLines(567));
  for (int32_t compression : {1, 7, 100, 5000, 0, -3}) {
    Replay replay(Settings(compression, 100, true));
    replay.ReadLog(dir / "a.log");
    replay.ReadLog(dir / "b.log");
    EXPECT_EQ(replay.DataLines(), 1234 + 567) << compression;
    EXPECT_EQ(replay.BlocksClosed(), compression >= 1 ? (1234 + 567) / compression : 1234 + 567)
        << compression;
  }
}

struct TooManyCase {
  const char* name;
  std::vector<long> logLines;  // data lines of each log
  const char* compression;
  long blocks;     // closed by the replay
  int suggestion;  // 0: they fit
};

void PrintTo(const TooManyCase& c, std::ostream* os) {
  *os << c.name;
}

// clang-format off
const TooManyCase kTooMany[] = {
  // name, data lines of each log, compression, blocks, suggested compression
  {"OneBlockPerLineJustFits", {100000}, "1", 100000, 0},
  {"OneBlockTooMany", {100001}, "1", 100001, 2},
  {"CarriedOverBlockJustFits", {150000, 50001}, "2", 100000, 0},
  {"CarriedOverBlockTooMany", {150001, 50001}, "2", 100001, 3},
  {"CompressionZeroClosesABlockEveryLine", {100001}, "0", 100001, 2},
  {"NegativeCompressionClosesABlockEveryLine", {60000, 40001}, "-4", 100001, 2},
};
// clang-format on

class TooManyBlocksTest : public ::testing::TestWithParam<TooManyCase> {};

// More blocks than the widest graph: status 1 before any output, and the message names the
// blocks and the smallest compression that fits; that one fits and one less does not.
TEST_P(TooManyBlocksTest, StopsBeforeAnyOutputAndSuggestsACompression) {
  const TooManyCase& c = GetParam();
  TempDir dir;
  Words logs;
  for (std::size_t i = 0; i < c.logLines.size(); ++i) {
    logs.push_back("log" + std::to_string(i));
    dir.Write(logs.back(), PlainLines(c.logLines[i]));
  }
  auto run = [&](const std::string& compression, const Words& outputs) {
    Words words = {"--width", "all", "-c", compression};
    words.insert(words.end(), outputs.begin(), outputs.end());
    words.insert(words.end(), logs.begin(), logs.end());
    return RunReplayCommand(words, dir.path());
  };

  if (c.suggestion == 0) {
    const CommandResult r = run(c.compression, {"--csv", "rows.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(static_cast<long>(CsvCells(testing::FileText(dir / "rows.csv")).size()),
              c.blocks + 1);
    return;
  }

  const std::string message =
      "trevolo2212-replay: --width all: the logs close " + std::to_string(c.blocks) +
      " blocks, more than the 100000 points of the widest graph; -c " +
      std::to_string(c.suggestion) + " is the smallest compression that fits them\n";
  // Rows to standard output: not one of them is printed.
  const CommandResult toOutput = run(c.compression, {});
  EXPECT_EQ(toOutput.status, 1);
  EXPECT_EQ(toOutput.out, "");
  EXPECT_EQ(toOutput.err, message);
  // Files: the earlier ones stay as they were, no new one is left.
  dir.Write("rows.csv", "earlier rows\n");
  const auto before = FolderFiles(dir.path());
  const CommandResult toFiles = run(c.compression, {"--csv", "rows.csv", "--png", "graph.png"});
  EXPECT_EQ(toFiles.status, 1);
  EXPECT_EQ(toFiles.out, "");
  EXPECT_EQ(toFiles.err, message);
  EXPECT_TRUE(FolderFiles(dir.path()) == before) << "the folder changed";

  // The suggestion fits, and one less does not.
  const CommandResult suggested = run(std::to_string(c.suggestion), {"--csv", "fits.csv"});
  EXPECT_EQ(suggested.status, 0) << suggested.err;
  const long rows = static_cast<long>(CsvCells(testing::FileText(dir / "fits.csv")).size()) - 1;
  EXPECT_LE(rows, kMaxPoints);
  EXPECT_GT(rows, 0);
  if (c.suggestion > 1) {
    const CommandResult less = run(std::to_string(c.suggestion - 1), {"--csv", "less.csv"});
    EXPECT_EQ(less.status, 1);
    EXPECT_NE(less.err.find(" -c " + std::to_string(c.suggestion) + " is the smallest"),
              std::string::npos)
        << less.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Width, TooManyBlocksTest, ::testing::ValuesIn(kTooMany),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
