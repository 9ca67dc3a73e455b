// --follow: the built command following a log that the test writes piece by piece; once
// stopped it leaves the plain replay's rows and picture.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a message on standard error) with a generous limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "CsvRows.h"
#include "GraphSideForTests.h"
#include "Replay.h"
#include "ReplayTestSupport.h"
#include "TerminalRun.h"
#include "Version.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandResult;
using testing::CsvCells;
using testing::FileText;
using testing::GeneratedLog;
using testing::RowsIn;
using testing::RunReplayCommand;
using testing::RunningCommand;
using testing::TempDir;
using testing::WaitFor;

using Words = std::vector<std::string>;

// The log with every line end replaced by `lineEnd`, the last one dropped if asked.
std::string WithLineEnds(const std::string& log, const std::string& lineEnd, bool lastEnd) {
  std::string out;
  for (char c : log) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  if (!lastEnd) out.resize(out.size() - lineEnd.size());
  return out;
}

// The rows (header left out) that a plain replay of `bytes` writes, from the command.
std::vector<std::vector<std::string>> PlainRows(const TempDir& dir, const std::string& name,
                                                const std::string& bytes, const Words& options) {
  const std::string folder = dir / "plain";
  std::filesystem::create_directories(folder);
  testing::WriteBytes(folder + "/" + name, bytes);
  Words args = options;
  args.insert(args.end(), {"--csv", "rows.csv", name});
  const CommandResult r = RunReplayCommand(args, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  auto rows = CsvCells(FileText(folder + "/rows.csv"));
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// The part of `bytes` that a follower may already have replayed: up to the last line end.
std::string CompleteLines(const std::string& bytes) {
  const std::size_t end = bytes.find_last_of("\r\n");
  return end == std::string::npos ? std::string() : bytes.substr(0, end + 1);
}

// ---- following and stopping gives the plain replay ----

enum class Cut { MidLine, InsideLineEnd, AfterLineEnd };

struct FollowCase {
  const char* name;
  const char* lineEnd;
  bool lastLineEnd;  // false: the last line has no line end and is held to the stop
  Cut cut;           // where the pieces the writer appends end
  int signal;
};

// clang-format off
const FollowCase kFollowCases[] = {
  {"LfPiecesEndingMidLine", "\n", true, Cut::MidLine, SIGTERM},
  {"LfHeldLastLine", "\n", false, Cut::AfterLineEnd, SIGINT},
  // A CR at the current end is a whole line end; the LF of the next piece belongs to it.
  {"CrLfSplitBetweenPieces", "\r\n", true, Cut::InsideLineEnd, SIGTERM},
  {"CrLfHeldLastLineMidLinePieces", "\r\n", false, Cut::MidLine, SIGINT},
  {"CrAtTheEndOfEachPiece", "\r", true, Cut::InsideLineEnd, SIGINT},
  {"CrHeldLastLine", "\r", false, Cut::MidLine, SIGTERM},
};
// clang-format on

void PrintTo(const FollowCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowThenStopTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowThenStopTest, SameRowsAndPictureAsThePlainReplay) {
  const FollowCase& c = GetParam();
  TempDir dir;
  const std::string log = WithLineEnds(GeneratedLog(420, 5, 9), c.lineEnd, c.lastLineEnd);
  const Words options{"-c", "7"};

  // Four pieces; each but the last ends where the case says, within line 100, 200, 300.
  std::vector<std::size_t> cuts;
  std::size_t lineStart = 0;
  for (int line = 1, found = 0; found < 3 && lineStart < log.size(); ++line) {
    const std::size_t end = log.find_first_of("\r\n", lineStart);
    const std::size_t endLength = log.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    if (line % 100 == 0) {
      ++found;
      cuts.push_back(c.cut == Cut::MidLine         ? lineStart + 17
                     : c.cut == Cut::InsideLineEnd ? end + 1
                                                   : end + endLength);
    }
    lineStart = end + endLength;
  }
  cuts.push_back(log.size());

  dir.Write("station.log", "");
  RunningCommand command(
      {"-c", "7", "--follow", "--csv", "rows.csv", "--png", "graph.png", "station.log"},
      dir.path());
  std::size_t written = 0;
  for (std::size_t cut : cuts) {
    Append(dir / "station.log", log.substr(written, cut - written));
    written = cut;
    const auto expected = PlainRows(dir, "station.log", CompleteLines(log.substr(0, cut)), options);
    ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }))
        << "rows so far: " << RowsIn(dir / "rows.csv") << " of " << expected.size();
    // No row for a line whose end has not come yet.
    auto rows = CsvCells(FileText(dir / "rows.csv"));
    rows.erase(rows.begin());
    EXPECT_EQ(rows, expected) << "after " << cut << " bytes";
    // The picture is there while the command runs, put in place whole.
    if (!expected.empty()) {
      EXPECT_TRUE(WaitFor([&] { return FileText(dir / "graph.png").rfind("\x89PNG", 0) == 0; }));
    }
  }
  const CommandResult r = command.Stop(c.signal);
  EXPECT_EQ(r.status, 0) << r.err;

  // The plain replay of the same bytes, in another folder under the same log name.
  testing::WriteBytes(dir / "plain/station.log", log);
  const CommandResult plain = RunReplayCommand(
      {"-c", "7", "--csv", "rows.csv", "--png", "graph.png", "station.log"}, dir / "plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(FileText(dir / "rows.csv"), FileText(dir / "plain/rows.csv"));
  const std::string png = FileText(dir / "graph.png");
  EXPECT_FALSE(png.empty());
  EXPECT_TRUE(png == FileText(dir / "plain/graph.png")) << "the pictures differ";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "a fresh file was left: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Follow, FollowThenStopTest, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- newer logs, rewritten and removed logs ----

std::size_t RowsNaming(const std::string& csvPath, const std::string& log) {
  std::size_t n = 0;
  const std::string text = FileText(csvPath);
  for (std::size_t at = 0; (at = text.find("\n" + log + ",", at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(Follow, ANewerLogTakesOverAndNeitherAnOlderOneNorAnOutputIsFollowed) {
  TempDir dir;
  const std::string first = GeneratedLog(200, 1, 8);
  const std::string second = GeneratedLog(150, 2, 9);
  dir.Write("2024-05-01.log", first.substr(0, 3000));
  // Both outputs are named *.log and sort after the followed log.
  RunningCommand command({"-c", "5", "--follow", "--every", "0.05", "--csv", "zz-rows.log", "--png",
                          "zz-graph.log", "2024-05-01.log"},
                         dir.path());
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "zz-rows.log") > 0; }));
  Append(dir / "2024-05-01.log", first.substr(3000));
  dir.Write("2024-04-30.log", GeneratedLog(100, 3, 7));  // earlier: ignored
  const std::string partialOfNext = second.substr(0, 4000);
  dir.Write("2024-05-02.log", partialOfNext);
  ASSERT_TRUE(WaitFor([&] { return RowsNaming(dir / "zz-rows.log", "2024-05-02.log") > 0; }))
      << FileText(dir / "zz-rows.log").size() << " bytes of rows; " << command.Errors();
  Append(dir / "2024-05-02.log", second.substr(4000));
  const std::size_t expectedTotal = PlainRows(dir, "x.log", first + second, {"-c", "5"}).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "zz-rows.log") >= expectedTotal; }));
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;

  // As if both logs had been named on the command line.
  testing::WriteBytes(dir / "plain/2024-05-01.log", first);
  testing::WriteBytes(dir / "plain/2024-05-02.log", second);
  const CommandResult plain = RunReplayCommand(
      {"-c", "5", "--csv", "rows.csv", "--png", "graph.png", "2024-05-01.log", "2024-05-02.log"},
      dir / "plain");
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(FileText(dir / "zz-rows.log"), FileText(dir / "plain/rows.csv"));
  EXPECT_TRUE(FileText(dir / "zz-graph.log") == FileText(dir / "plain/graph.png"));
  EXPECT_EQ(RowsNaming(dir / "zz-rows.log", "2024-04-30.log"), 0u);
}

TEST(Follow, ALogThatGetsShorterIsReportedAndReadAgain) {
  TempDir dir;
  const std::string before = GeneratedLog(120, 4, 8);
  const std::string after = GeneratedLog(50, 6, 10);  // shorter than what was read
  dir.Write("day.log", before);
  RunningCommand command({"-c", "4", "--follow", "--csv", "rows.csv", "day.log"}, dir.path());
  const std::size_t rowsBefore = PlainRows(dir, "day.log", before, {"-c", "4"}).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= rowsBefore; }));
  testing::WriteBytes(dir / "day.log", after);  // emptied and written from the start
  ASSERT_TRUE(WaitFor([&] { return command.Errors().find("got shorter") != std::string::npos; }));
  EXPECT_NE(command.Errors().find("trevolo2212-replay: day.log: "), std::string::npos)
      << command.Errors();
  // The blocks go on as between two logs: the plain replay of both contents in a row.
  std::filesystem::create_directories(dir / "plain/a");
  std::filesystem::create_directories(dir / "plain/b");
  testing::WriteBytes(dir / "plain/a/day.log", before);
  testing::WriteBytes(dir / "plain/b/day.log", after);
  const CommandResult plain =
      RunReplayCommand({"-c", "4", "--csv", "rows.csv", "a/day.log", "b/day.log"}, dir / "plain");
  auto expected = CsvCells(FileText(dir / "plain/rows.csv"));
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size() - 1; }));
  const CommandResult r = command.Stop(SIGINT);
  EXPECT_EQ(r.status, 0) << r.err;
  auto rows = CsvCells(FileText(dir / "rows.csv"));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], "day.log");
    EXPECT_EQ(std::vector(rows[i].begin() + 1, rows[i].end()),
              std::vector(expected[i].begin() + 1, expected[i].end()))
        << "row " << i;
  }
}

TEST(Follow, ARemovedLogIsReportedAndANewerOneIsFollowed) {
  TempDir dir;
  const std::string first = GeneratedLog(60, 1, 8);
  const std::string second = GeneratedLog(30, 2, 9);
  const std::size_t firstRows = PlainRows(dir, "a.log", first, {"-c", "10"}).size();
  const std::size_t bothRows = PlainRows(dir, "a.log", first + second, {"-c", "10"}).size();
  ASSERT_GT(bothRows, firstRows);
  dir.Write("a.log", first);
  RunningCommand command({"-c", "10", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == firstRows; }));
  std::filesystem::remove(dir / "a.log");
  ASSERT_TRUE(WaitFor([&] { return command.Errors().find("removed") != std::string::npos; }));
  EXPECT_NE(command.Errors().find("a.log: the log was removed; waiting for a newer log"),
            std::string::npos)
      << command.Errors();
  dir.Write("b.log", second);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == bothRows; }));
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RowsNaming(dir / "rows.csv", "b.log"), bothRows - firstRows);
}

TEST(Follow, StandardInputEndsAtItsEnd) {
  TempDir dir;
  const std::string log = GeneratedLog(300, 8, 8);
  const CommandResult followed = RunReplayCommand({"-c", "9", "--follow", "-"}, dir.path(),
                                                  QProcessEnvironment::systemEnvironment(), log);
  const CommandResult plain =
      RunReplayCommand({"-c", "9", "-"}, dir.path(), QProcessEnvironment::systemEnvironment(), log);
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(followed.out, plain.out);
  EXPECT_GT(followed.out.size(), CsvHeader().size());
}

// ---- the progress line ----

TEST(Follow, ProgressLineOnATerminalNamesTheLogAndShowsTheWait) {
  TempDir dir;
  const std::string path = dir.Write("a.log", GeneratedLog(300, 12, 8));
  ReplaySettings settings;
  settings.Compression = 8;
  Replay plain(settings);
  int blocks = 0;
  plain.onBlock = [&](const Replay&) { ++blocks; };
  plain.ReadLog(path);
  const std::string expected = "\rfollowing a.log: " + std::to_string(plain.DataLines()) +
                               " lines, " + std::to_string(blocks) + " blocks, waiting";

  testing::OnATerminal command(REPLAY_COMMAND, {"-c", "8", "--follow", "--csv", "rows.csv", "a.log"},
                               dir.path());
  ASSERT_TRUE(command.Started());
  EXPECT_TRUE(command.AwaitShown(expected, 20)) << command.Output();
  command.Signal(SIGTERM);
  EXPECT_EQ(command.Finish(20), 0) << command.Output();
  const std::string& output = command.Output();
  const std::string erase = "\r\x1b[K";
  ASSERT_GE(output.size(), erase.size());
  EXPECT_EQ(output.substr(output.size() - erase.size()), erase) << output;
}

// ---- options ----

struct OptionError {
  const char* name;
  Words args;
  const char* message;
};

const OptionError kOptionErrors[] = {
    {"EveryNegative", {"--follow", "--every", "-1", "a.log"}, "invalid interval '-1' for --every"},
    {"EveryZero", {"--follow", "--every", "0", "a.log"}, "invalid interval '0' for --every"},
    {"EveryNotANumber", {"--follow", "--every=abc", "a.log"}, "invalid interval 'abc' for --every"},
    {"FollowWithoutLog", {"--follow", "--csv", "rows.csv"}, "missing log file operand"},
    {"EveryWithoutFollow",
     {"--every", "2", "--csv", "rows.csv", "a.log"},
     "--every needs --follow"},
};

void PrintTo(const OptionError& c, std::ostream* os) {
  *os << c.name;
}

class FollowOptionTest : public ::testing::TestWithParam<OptionError> {};

TEST_P(FollowOptionTest, StatusTwoAndNothingWritten) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(20, 1, 8));
  const CommandResult r =
      RunReplayCommand(GetParam().args, dir.path(), QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(std::string("trevolo2212-replay: ") + GetParam().message, 0), 0u) << r.err;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
    ++files;
  EXPECT_EQ(files, 1u) << "only the log";
}

INSTANTIATE_TEST_SUITE_P(Follow, FollowOptionTest, ::testing::ValuesIn(kOptionErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
