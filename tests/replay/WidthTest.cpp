// The graph's width: --width N draws N points by the window's rules, --width all as many
// as the replay closes blocks, by widening the store while they come in; more blocks than
// the widest graph holds stop the command before any output.
#include <gtest/gtest.h>

#include <QImage>
#include <bit>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GraphPicture.h"
#include "RecordingHost.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::CsvCells;
using testing::DataLine;
using testing::GeneratedLog;
using testing::RunReplayCommand;
using testing::TempDir;

using Words = std::vector<std::string>;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

// `lines` data lines of plain numbers, hour 6.
std::string PlainLines(long lines) {
  const std::string line = DataLine(6, "0,150,0,100,200,90,300,77,9,10,45") + "\n";
  std::string text;
  text.reserve(line.size() * lines);
  for (long i = 0; i < lines; ++i) text += line;
  return text;
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files[e.path().filename().string()] = testing::FileText(e.path().string());
  }
  return files;
}

// ---- widths that name what the window draws ----

struct SameOutputCase {
  const char* name;
  Words width;      // these words ...
  Words reference;  // ... give byte for byte the outputs of these
};

// clang-format off
const SameOutputCase kSameOutputs[] = {
  {"Width1800IsTheDefault", {"--width", "1800"}, {}},
  {"Width1000IsNarrow", {"--width=1000"}, {"--narrow"}},
  {"NarrowIsWidth1000", {"--narrow"}, {"--width", "1000"}},
};
// clang-format on

void PrintTo(const SameOutputCase& c, std::ostream* os) {
  *os << c.name;
}

class SameOutputTest : public ::testing::TestWithParam<SameOutputCase> {};

TEST_P(SameOutputTest, PictureAndRowsByteForByte) {
  const SameOutputCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(30000, 71, 3));  // some 3000 blocks: both widths are full
  auto run = [&](const Words& width, const std::string& stem) {
    Words words = {"-c", "10", "--csv", stem + ".csv", "--png", stem + ".png", "a.log"};
    words.insert(words.begin(), width.begin(), width.end());
    const CommandResult r = RunReplayCommand(words, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  };
  run(c.width, "width");
  run(c.reference, "reference");
  const std::string png = testing::FileText(dir / "width.png");
  EXPECT_GT(png.size(), 1000u);
  EXPECT_TRUE(png == testing::FileText(dir / "reference.png")) << "the pictures differ";
  const std::string csv = testing::FileText(dir / "width.csv");
  EXPECT_GT(CsvCells(csv).size(), 2500u);
  EXPECT_TRUE(csv == testing::FileText(dir / "reference.csv")) << "the rows differ";
}

INSTANTIATE_TEST_SUITE_P(Width, SameOutputTest, ::testing::ValuesIn(kSameOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- widths that are no width ----

class WrongWidthTest : public ::testing::TestWithParam<const char*> {};

// A usage error: the outputs are neither made nor touched.
TEST_P(WrongWidthTest, UsageErrorThatWritesNothing) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 72, 8));
  dir.Write("rows.csv", "earlier rows\n");
  const auto before = FolderFiles(dir.path());
  const std::string value = GetParam();
  for (const Words& outputs : {Words{"--csv", "rows.csv", "--png", "graph.png"}, Words{}}) {
    Words words = {"--width", value, "a.log"};
    words.insert(words.end(), outputs.begin(), outputs.end());
    const CommandResult r = RunReplayCommand(words, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("trevolo2212-replay: invalid width '" + value + "' for --width", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("\nUsage: "), std::string::npos) << r.err;
    EXPECT_TRUE(FolderFiles(dir.path()) == before) << "the folder changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Width, WrongWidthTest,
                         ::testing::Values("150", "0", "100100", "abc", "-100", "99", "1e3"),
                         [](const auto& info) {
                           std::string name = "Width_";
                           for (char ch : std::string(info.param)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// ---- the picture at other widths ----

struct GridCase {
  const char* name;
  int points;
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.name;
}

class WideGridTest : public ::testing::TestWithParam<GridCase> {};

// With every trace hidden the picture is frame and grid alone: the frame on columns 0 and
// N + 9, a grid line every 100 points from x = 5 to N + 5, and the nine horizontal lines
// from x = 5 to N + 5. With the traces shown it is the in-process drawing of the replay.
TEST_P(WideGridTest, FrameAndGridAtTheirPlaces) {
  const int n = GetParam().points;
  TempDir dir;
  dir.Write("a.log", GeneratedLog(3000, 73, 10));
  const std::string width = std::to_string(n);
  const CommandResult bare =
      RunReplayCommand({"-c", "10", "--width", width, "--hide", "1,2,3,4,5,6,7,8,9,10,11", "--png",
                        "bare.png", "a.log"},
                       dir.path());
  ASSERT_EQ(bare.status, 0) << bare.err;
  const QImage image(QString::fromStdString(dir / "bare.png"));
  ASSERT_EQ(image.size(), QSize(n + 10, 370));

  auto white = [&](int x, int y) { return image.pixel(x, y) == kWhite; };
  for (int y = 0; y < 370; ++y) {
    ASSERT_TRUE(white(0, y) && white(n + 9, y)) << "frame, row " << y;
  }
  for (int x = 0; x < n + 10; ++x) {
    ASSERT_TRUE(white(x, 0) && white(x, 369)) << "frame, column " << x;
  }
  for (int i = 0; i <= n / 100; ++i) {
    const int x = 100 * i + 5;
    for (int y = 5; y <= 365; ++y) ASSERT_TRUE(white(x, y)) << "grid line " << i << ", row " << y;
    EXPECT_EQ(image.pixel(x, 4), kBlack) << "grid line " << i;
    EXPECT_EQ(image.pixel(x, 366), kBlack) << "grid line " << i;
    if (x + 50 < n + 9) {
      EXPECT_EQ(image.pixel(x + 50, 200), kBlack) << "between grid lines " << i << " and " << i + 1;
    }
  }
  for (int j = 0; j <= 8; ++j) {
    const int y = 365 - 45 * j;
    for (int x = 5; x <= n + 5; ++x) ASSERT_TRUE(white(x, y)) << "row " << y << ", column " << x;
    for (int x = n + 6; x <= n + 8; ++x) EXPECT_EQ(image.pixel(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(image.pixel(4, y), kBlack) << y;
  }

  // With the traces: what the window's drawing code makes of the same replay.
  const CommandResult drawn =
      RunReplayCommand({"-c", "10", "--width", width, "--png", "graph.png", "a.log"}, dir.path());
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  ReplaySettings settings;
  settings.Compression = 10;
  settings.points = n;
  LoadReplayParameters(std::nullopt, settings.Scale, settings.Offset);
  Replay replay(settings);
  replay.ReadLog(dir / "a.log");
  EXPECT_EQ(
      testing::ImageDifference(GraphPicture(replay.store(), ReplayOptions::AllTracesVisible()),
                               QImage(QString::fromStdString(dir / "graph.png"))),
      "");
}

INSTANTIATE_TEST_SUITE_P(Width, WideGridTest,
                         ::testing::Values(GridCase{"Points100", 100},
                                           GridCase{"Points2500", 2500}),
                         [](const auto& info) { return std::string(info.param.name); });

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
