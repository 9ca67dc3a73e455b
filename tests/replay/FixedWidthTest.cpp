// The graph's width as a number: --width N draws N points by the window's rules, the widths
// the window knows give its very outputs, and what is no width writes nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <cctype>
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
using testing::kBlack;
using testing::kWhite;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::Words;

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

}  // namespace
}  // namespace trevolo
