// --follow with --width all, and --show with a width of its own: the outputs of the
// combination are those of the plain replay of the same bytes, and the window shows them.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a picture of some width) with a generous limit.
#include <signal.h>

#include <filesystem>

#include "CombinedModesTestSupport.h"
#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "Replay.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::BlocksOf;
using testing::CommandResult;
using testing::FileText;
using testing::FirstLines;
using testing::GeneratedLog;
using testing::ImageDifference;
using testing::kParameters;
using testing::PngWidth;
using testing::record;
using testing::RowsIn;
using testing::RunInProcess;
using testing::RunningCommand;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// ---- --follow --width all ----

// The picture written while following widens as blocks close, and follow-then-stop gives
// the plain --width all replay of the same bytes.
TEST(CombinedModes, FollowWidthAllGrowsAndEndsAsThePlainReplay) {
  TempDir dir;
  const std::string log = GeneratedLog(4000, 31, 7);
  dir.Write("day.log", "");
  RunningCommand command({"-c", "2", "--width", "all", "--follow", "--every", "0.1", "--csv",
                          "rows.csv", "--png", "graph.png", "day.log"},
                         dir.path());
  std::vector<int> widths, expectedWidths;
  for (long lines : {700L, 1500L, 2600L, 4000L}) {
    const std::string part = FirstLines(log, lines);
    Append(dir / "day.log", part.substr(FileText(dir / "day.log").size()));
    testing::WriteBytes(dir / "prefix.txt", part);
    const int64_t blocks = BlocksOf({dir / "prefix.txt"}, 2);
    expectedWidths.push_back(static_cast<int>((blocks + 99) / 100 * 100 + 10));
    ASSERT_TRUE(WaitFor([&] { return static_cast<int64_t>(RowsIn(dir / "rows.csv")) == blocks; }))
        << RowsIn(dir / "rows.csv") << " rows of " << blocks << "; " << command.Errors();
    // Picture after picture is put in place; the one of these blocks comes within --every.
    EXPECT_TRUE(WaitFor([&] { return PngWidth(dir / "graph.png") == expectedWidths.back(); }))
        << PngWidth(dir / "graph.png");
    widths.push_back(PngWidth(dir / "graph.png"));
  }
  EXPECT_EQ(widths, expectedWidths);
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()) &&
              std::adjacent_find(widths.begin(), widths.end()) == widths.end())
      << "the picture did not widen at every piece";
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  const CommandResult plain = RunReplayCommand(
      {"-c", "2", "--width", "all", "--csv", "rows.csv", "--png", "graph.png", "day.log"},
      dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  const std::string png = FileText(dir / "graph.png");
  EXPECT_EQ(PngWidth(dir / "graph.png"), expectedWidths.back());
  EXPECT_TRUE(png == FileText(dir / "plain/graph.png")) << "the pictures differ";
}

// Past the widest graph a followed run goes on: one message, every row, and the picture of
// the newest 100,000 blocks, which is what a graph of that width from the start shows (the
// store grew one step ahead of its samples, then scrolled as a fixed one does).
TEST(CombinedModes, FollowWidthAllPastTheWidestGraphKeepsTheNewestBlocks) {
  constexpr long kDataLines = 100050;  // at compression 1 a block each
  TempDir dir;
  std::string log;
  {
    // The generator's marker lines close no block: they are left out.
    const std::string generated = GeneratedLog(kDataLines + kDataLines / 900, 41, 3);
    long lines = 0;
    for (std::size_t at = 0; at < generated.size() && lines < kDataLines; ++lines) {
      std::size_t end = generated.find('\n', at) + 1;
      while (generated[at + 21] == '*') {
        at = end;
        end = generated.find('\n', at) + 1;
      }
      log.append(generated, at, end - at);
      at = end;
    }
    ASSERT_EQ(lines, kDataLines);
  }
  const std::string belowLimit = FirstLines(log, 99990);
  dir.Write("day.log", belowLimit);
  RunningCommand command({"-c", "1", "--width", "all", "--follow", "--csv", "rows.csv", "--png",
                          "graph.png", "day.log"},
                         dir.path());
  // Some 100,000 rows and a picture every two seconds that grows with them: under load this
  // takes minutes, so the wait is bounded by the rows' progress, not by the clock.
  const auto rows = [&] { return RowsIn(dir / "rows.csv"); };
  ASSERT_TRUE(testing::WaitWhileGrowing(rows, 99990)) << rows() << "; " << command.Errors();
  EXPECT_EQ(command.Errors(), "");
  Append(dir / "day.log", log.substr(belowLimit.size()));
  ASSERT_TRUE(testing::WaitWhileGrowing(rows, kDataLines)) << rows() << "; " << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "trevolo2212-replay: --width all: more than 100000 blocks; the picture keeps the "
            "newest 100000\n");
  EXPECT_EQ(RowsIn(dir / "rows.csv"), static_cast<std::size_t>(kDataLines));
  EXPECT_EQ(PngWidth(dir / "graph.png"), kMaxPoints + 10);

  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  const CommandResult plain = RunReplayCommand(
      {"-c", "1", "--width", "100000", "--csv", "rows.csv", "--png", "graph.png", "day.log"},
      dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  EXPECT_TRUE(FileText(dir / "graph.png") == FileText(dir / "plain/graph.png"))
      << "the pictures differ";
}

// ---- --show with a width, without --follow ----

struct ShowWidthCase {
  const char* name;
  Words options;
  long lines;
  int pictureWidth;
};

const ShowWidthCase kShowWidthCases[] = {
    {"Width4000", {"-c", "1", "--width", "4000"}, 5000, 4010},
    // 2997 data lines (the generator writes three marker lines among 3000).
    {"WidthAll", {"-c", "1", "--width", "all"}, 3000, 3010},
};

void PrintTo(const ShowWidthCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowWidthTest : public ::testing::TestWithParam<ShowWidthCase> {};

// A picture wider than the window: it opens at the right end, Home shows the left end, and
// what it shows at either is that part of the PNG.
TEST_P(ShowWidthTest, TheWindowShowsThePngFromEitherEnd) {
  const ShowWidthCase& c = GetParam();
  TempDir dir;
  const std::string parameters = dir.Write("Parameters.txt", kParameters);
  const std::string log = dir.Write("day.log", GeneratedLog(c.lines, 51, 4));
  const std::string png = dir / "graph.png";
  Words words = {"--show", "-p", parameters, "--png", png};
  words.insert(words.end(), c.options.begin(), c.options.end());
  words.push_back(log);
  record = {};
  ASSERT_EQ(RunInProcess(words), 0);

  const QImage picture(QString::fromStdString(png));
  ASSERT_EQ(picture.size(), QSize(c.pictureWidth, kGraphHeight));
  EXPECT_EQ(ImageDifference(picture, record.lastDrawing), "");
  ASSERT_LT(record.visibleAtStart.width(), picture.width()) << "the window shows it all";
  EXPECT_TRUE(record.startedAtRightEnd);
  EXPECT_TRUE(record.homeAtLeftEnd);
  const int shownWidth = record.visibleAtStart.width();
  EXPECT_EQ(ImageDifference(picture.copy(picture.width() - shownWidth, 0, shownWidth, kGraphHeight),
                            record.visibleAtStart),
            "");
  EXPECT_EQ(ImageDifference(record.expectedAtStart, record.visibleAtStart), "");
  EXPECT_EQ(ImageDifference(picture.copy(0, 0, shownWidth, kGraphHeight), record.visibleAfterHome),
            "");
  EXPECT_EQ(ImageDifference(record.expectedAfterHome, record.visibleAfterHome), "");
}

INSTANTIATE_TEST_SUITE_P(CombinedModes, ShowWidthTest, ::testing::ValuesIn(kShowWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
