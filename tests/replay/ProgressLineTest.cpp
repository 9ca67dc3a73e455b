// The progress line of the command on a terminal: what it shows within a log and after,
// and that it is taken away at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Replay.h"
#include "ReplayTestSupport.h"
#include "TerminalRun.h"

namespace trevolo {
namespace {

using testing::CsvCells;
using testing::GeneratedLog;
using testing::TempDir;

using Words = std::vector<std::string>;

// Reads everything the command writes to the terminal until it ends; returns its status.
int RunOnATerminal(const std::string& folder, const Words& args, std::string& output) {
  testing::OnATerminal command(REPLAY_COMMAND, args, folder);
  if (!command.Started()) return -1;
  const int status = command.Finish();
  output = command.Output();
  return status;
}

TEST(ProgressLine, OnATerminalIsTakenAwayAtTheEnd) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(3000, 61, 1));
  dir.Write("b.log", GeneratedLog(3000, 62, 2));
  std::string output;
  EXPECT_EQ(RunOnATerminal(dir.path(), {"--csv", "rows.csv", "a.log", "b.log"}, output), 0);
  EXPECT_NE(output.find("\r1/2 logs, "), std::string::npos) << output;
  EXPECT_NE(output.find("\r2/2 logs, "), std::string::npos) << output;
  EXPECT_NE(output.find(" lines/s"), std::string::npos) << output;
  const std::string erase = "\r\x1b[K";
  ASSERT_GE(output.size(), erase.size());
  EXPECT_EQ(output.substr(output.size() - erase.size()), erase);
  EXPECT_EQ(output.find("File,Line"), std::string::npos);
  EXPECT_GT(CsvCells(testing::FileText(dir.path() + "/rows.csv")).size(), 50u)
      << "the rows still go to their file";
}

// Within a log that goes on, the line shows how far the reading got before the log ends.
TEST(ProgressLine, OnATerminalTicksWithinALog) {
  TempDir dir;
  const std::string log = GeneratedLog(600, 65, 3);
  std::size_t cut = 0;
  for (int line = 0; line < 300; ++line) cut = log.find('\n', cut) + 1;
  ReplaySettings settings;
  settings.Compression = 5;
  Replay firstPart(settings);
  firstPart.ReadLog(dir.Write("first.log", log.substr(0, cut)));
  ASSERT_GT(firstPart.DataLines(), 0);
  const std::string within = "\r0/1 logs, " + std::to_string(firstPart.DataLines()) + " lines, ";
  const testing::TerminalRun run = testing::RunOnATerminalFedByAPipe(
      REPLAY_COMMAND, {"-c", "5", "--csv", "rows.csv", "a.log"}, dir.path(), "a.log",
      log.substr(0, cut), log.substr(cut), within);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.shownWithin) << "nothing shown while the log went on: " << run.within;
  EXPECT_EQ(run.within.find("\r1/1 logs, "), std::string::npos) << run.within;
  Replay whole(settings);
  whole.ReadLog(dir.Write("whole.log", log));
  EXPECT_NE(run.output.find("\r1/1 logs, " + std::to_string(whole.DataLines()) + " lines, "),
            std::string::npos)
      << run.output;
  const std::string erase = "\r\x1b[K";
  ASSERT_GE(run.output.size(), erase.size());
  EXPECT_EQ(run.output.substr(run.output.size() - erase.size()), erase);
}

}  // namespace
}  // namespace trevolo
