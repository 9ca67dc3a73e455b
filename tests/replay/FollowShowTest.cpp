// --follow with --show: the outputs are still those of the plain replay of the same bytes,
// and the window shows them.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a picture of some width) with a generous limit.
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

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
using testing::closeWhen;
using testing::CommandResult;
using testing::FileText;
using testing::FolderState;
using testing::GeneratedLog;
using testing::ImageDifference;
using testing::kParameters;
using testing::record;
using testing::RowsIn;
using testing::RunInProcess;
using testing::RunningCommand;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// ---- --follow --show ----

struct FollowShowCase {
  const char* name;
  Words options;
};

const FollowShowCase kFollowShowCases[] = {
    {"DefaultWidth", {"-c", "3"}},
    // The graph grows while the window follows it.
    {"WidthAll", {"-c", "2", "--width", "all"}},
};

void PrintTo(const FollowShowCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowShowTest : public ::testing::TestWithParam<FollowShowCase> {};

// A writer appends two logs in pieces, the second a newer log in the same folder; the
// window is closed once every row is written. The outputs are those of the plain replay of
// both logs, and the window's last drawing is the PNG.
TEST_P(FollowShowTest, OutputsOfThePlainReplayAndTheWindowShowsThePng) {
  const FollowShowCase& c = GetParam();
  TempDir dir;
  const std::string parameters = dir.Write("Parameters.txt", kParameters);
  const std::string firstLog = GeneratedLog(3000, 21, 6), secondLog = GeneratedLog(1500, 22, 8);
  const std::string first = dir / "2024-05-01.log", second = dir / "2024-05-02.log";
  const std::string csv = dir / "follow.csv", png = dir / "follow.png";
  const int32_t compression = std::stoi(c.options[1]);

  // The rows to wait for, from copies of the whole logs.
  const std::string whole = dir / "whole";
  std::filesystem::create_directories(whole);
  testing::WriteBytes(whole + "/a.log", firstLog);
  testing::WriteBytes(whole + "/b.log", secondLog);
  const std::size_t firstRows = BlocksOf({whole + "/a.log"}, compression);
  const std::size_t allRows = BlocksOf({whole + "/a.log", whole + "/b.log"}, compression);
  ASSERT_GT(firstRows, 100u);
  ASSERT_GT(allRows, firstRows);

  // Pieces that end within a line; after each the writer waits for rows to come.
  Append(first, firstLog.substr(0, 50000));
  std::atomic<bool> writerDone = false, writerSawRows = true;
  std::thread writer([&] {
    auto piece = [&](const std::string& path, const std::string& bytes) {
      const std::size_t before = RowsIn(csv);
      Append(path, bytes);
      writerSawRows = WaitFor([&] { return RowsIn(csv) > before; }) && writerSawRows;
    };
    // The command has started once the first rows are there.
    writerSawRows = WaitFor([&] { return RowsIn(csv) > 0; });
    piece(first, firstLog.substr(50000, 70001));
    piece(first, firstLog.substr(120001));
    writerSawRows = WaitFor([&] { return RowsIn(csv) == firstRows; }) && writerSawRows;
    piece(second, secondLog.substr(0, 40003));
    piece(second, secondLog.substr(40003));
    writerDone = true;
  });
  std::optional<std::chrono::steady_clock::time_point> writerDoneAt;
  closeWhen = [&] {
    if (!writerDone) return false;
    if (RowsIn(csv) >= allRows) return true;
    // Rows that never come: the window is closed all the same, and the checks below fail.
    if (!writerDoneAt) writerDoneAt = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - *writerDoneAt > std::chrono::seconds(30);
  };
  record = {};
  Words follow = {"--follow", "--show", "-p", parameters, "--csv", csv, "--png", png};
  follow.insert(follow.end(), c.options.begin(), c.options.end());
  follow.push_back(first);
  const int status = RunInProcess(follow);
  writer.join();
  closeWhen = nullptr;
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(writerSawRows) << "the rows did not come while the writer wrote";

  Words plain = {"-p", parameters, "--csv", dir / "plain.csv", "--png", dir / "plain.png"};
  plain.insert(plain.end(), c.options.begin(), c.options.end());
  plain.insert(plain.end(), {first, second});
  const CommandResult plainRun = RunReplayCommand(plain, dir.path());
  ASSERT_EQ(plainRun.status, 0) << plainRun.err;
  EXPECT_EQ(RowsIn(csv), allRows);
  EXPECT_TRUE(FileText(csv) == FileText(dir / "plain.csv")) << "the rows differ";
  const std::string pngBytes = FileText(png);
  EXPECT_GT(pngBytes.size(), 1000u);
  EXPECT_TRUE(pngBytes == FileText(dir / "plain.png")) << "the pictures differ";
  EXPECT_EQ(ImageDifference(QImage(QString::fromStdString(png)), record.lastDrawing), "");

  EXPECT_EQ(record.titles, (Words{ViewTitle(first), ViewTitle(second)}));
  EXPECT_TRUE(record.scrolls) << "the window is as wide as the graph: nothing to follow";
  EXPECT_TRUE(record.followedEnd);
  EXPECT_TRUE(record.atRightEnd);
  EXPECT_EQ(record.waitsAwayFromEnd, 0);
  // Sized for the graph as it grew, up to the screen's width, not for the first one.
  EXPECT_EQ(record.windowWidth, record.fittedWidth);
  if (c.options.back() == "all") {
    EXPECT_LT(record.firstGraphWidth, record.lastDrawing.width());
  }
}

INSTANTIATE_TEST_SUITE_P(CombinedModes, FollowShowTest, ::testing::ValuesIn(kFollowShowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's application has the screen's scale and font resolution, and with --follow
// the pictures are drawn in it: they are still those of the plain replay.
TEST(CombinedModes, FollowShowPngIsThePlainOnesOnAScaledScreen) {
  TempDir dir;
  dir.Write("Parameters.txt", kParameters);
  const std::string log = GeneratedLog(3000, 23, 10);
  dir.Write("day.log", log.substr(0, 60000));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("200"));
  RunningCommand command({"-c", "3", "--follow", "--show", "--every", "0.1", "--csv", "rows.csv",
                          "--png", "graph.png", "day.log"},
                         dir.path(), environment);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") > 0; })) << command.Errors();
  Append(dir / "day.log", log.substr(60000));
  std::filesystem::create_directories(dir / "plain");
  testing::WriteBytes(dir / "plain/day.log", log);
  testing::WriteBytes(dir / "plain/Parameters.txt", kParameters);
  const std::size_t rows = BlocksOf({dir / "plain/day.log"}, 3);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == rows; })) << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const CommandResult plain = RunReplayCommand(
      {"-c", "3", "--csv", "rows.csv", "--png", "graph.png", "day.log"}, dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(FileText(dir / "rows.csv") == FileText(dir / "plain/rows.csv")) << "the rows differ";
  const std::string png = FileText(dir / "graph.png");
  EXPECT_GT(png.size(), 1000u);
  EXPECT_TRUE(png == FileText(dir / "plain/graph.png")) << "the pictures differ";
}

// With --follow the window comes first: without a display the command ends before any
// output is made or touched.
TEST(CombinedModes, FollowShowWithoutADisplayTouchesNoOutput) {
  for (bool outputsThere : {false, true}) {
    SCOPED_TRACE(outputsThere ? "earlier outputs" : "no outputs yet");
    TempDir dir;
    dir.Write("day.log", GeneratedLog(500, 24, 8));
    if (outputsThere) {
      dir.Write("rows.csv", "earlier rows\n");
      dir.Write("graph.png", "earlier picture");
      // Well in the past, so that a file written again would show it.
      for (const char* name : {"rows.csv", "graph.png"}) {
        std::filesystem::last_write_time(
            dir / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
      }
    }
    const auto before = FolderState(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const CommandResult r = RunReplayCommand(
        {"--follow", "--show", "--csv", "rows.csv", "--png", "graph.png", "day.log"}, dir.path(),
        environment);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "trevolo2212-replay: cannot open the window: no display (DISPLAY is not set)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(FolderState(dir.path()) == before) << "the folder changed";
  }
}

}  // namespace
}  // namespace trevolo
