// The alarms of a followed station left alone: each begins and ends with its command, a
// command that hangs holds up nothing, and the deviation alarm judges the last day's rate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFollowTestSupport.h"
#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandRun;
using testing::Count;
using testing::DataLines;
using testing::FileText;
using testing::Join;
using testing::JsonLines;
using testing::PendulumLines;
using testing::RunningReport;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// ---- the alarms of a station left alone ----


TEST(ReportFollow, AlarmsBeginAndEndWithTheirCommand) {
  TempDir dir;
  // The amplitude's mean is 110.5 mm in the first hour, 118.5 mm in the second.
  const std::vector<std::string> lines =
      PendulumLines(dir, "--hours 3 --rate 11.18 --amplitude 100:20:5.3");
  const std::size_t first = 3000;  // past the first hour: it closes while caught up with
  dir.Write("a.log", Join(lines, 0, first));
  const Words args{"--follow", "--every", "1", "--latitude", "48", "--json", "r.json",
                   "--station", "hall", "--silence", "0.02", "--min-amplitude", "115",
                   "--on-alarm",
                   "printf '%s|%s|%s|%s\\n' \"$TREVOLO_ALARM\" \"$TREVOLO_MESSAGE\" \"$TREVOLO_LOG\" "
                   "\"$TREVOLO_STATION\" >>alarms.txt; exit 3",
                   "a.log"};
  RunningReport report(args, dir);
  const auto said = [&](const std::string& what) {
    EXPECT_TRUE(WaitFor([&] { return report.Errors().find(what) != std::string::npos; }))
        << "waited for \"" << what << "\"; standard error:\n" << report.Errors();
  };
  said("trevolo2212-report: alarm amplitude: mean amplitude 110.5 mm");
  // 1.2 s without a data line, by the machine's clock.
  said("trevolo2212-report: alarm silence: no data line for");
  Append(dir / "a.log", Join(lines, first, 6000));
  said("trevolo2212-report: resumed silence:");
  said("trevolo2212-report: resumed amplitude: mean amplitude 118.5 mm");
  ASSERT_TRUE(WaitFor([&] { return Count(FileText(dir / "alarms.txt"), "\n") == 4; }))
      << FileText(dir / "alarms.txt");
  said("alarm command (TREVOLO_ALARM=resumed) failed with exit status 3");
  const CommandRun followed = report.Stop(SIGTERM);
  ASSERT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(Count(followed.err, "failed with exit status 3"), 4u) << followed.err;

  // The command heard each line as standard error says it, with the alarm, the log and the
  // station.
  std::istringstream heard(FileText(dir / "alarms.txt"));
  std::vector<std::string> kinds;
  for (std::string line; std::getline(heard, line);) {
    EXPECT_EQ(line.substr(line.rfind('|')), "|hall") << line;
    line.erase(line.rfind('|'));
    const std::size_t bar = line.find('|'), last = line.rfind('|');
    kinds.push_back(line.substr(0, bar));
    EXPECT_EQ(line.substr(last + 1), "a.log");
    EXPECT_NE(followed.err.find(line.substr(bar + 1, last - bar - 1) + "\n"), std::string::npos)
        << line;
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (Words{"amplitude", "resumed", "resumed", "silence"}));
  // The alarms change nothing in what the outputs hold.
  TempDir plainDir;
  plainDir.Write("a.log", Join(lines, 0, 6000));
  const CommandRun plain =
      testing::RunCommand(REPORT_COMMAND,
                          {"--latitude", "48", "--json", "r.json", "--station", "hall", "a.log"},
                          plainDir);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(FileText(dir / "r.json"), FileText(plainDir / "r.json"));
}

// An alarm command that hangs holds up nothing: the outputs keep up with the log meanwhile.
TEST(ReportFollow, AHangingAlarmCommandHoldsUpNothing) {
  TempDir dir;
  const std::vector<std::string> lines =
      PendulumLines(dir, "--hours 3 --rate 11.18 --amplitude 100:20:5.3");
  dir.Write("a.log", Join(lines, 0, 3000));
  RunningReport report({"--follow", "--every", "1", "--json", "r.json", "--min-amplitude", "115",
                        "--on-alarm",
                        "if [ \"$TREVOLO_ALARM\" = amplitude ]; then echo $$ >hung.pid; exec sleep 100; fi",
                        "a.log"},
                       dir);
  long hung = 0;
  ASSERT_TRUE(WaitFor([&] { return (hung = std::atol(FileText(dir / "hung.pid").c_str())) > 0; }))
      << report.Errors();
  Append(dir / "a.log", Join(lines, 3000, lines.size()));
  EXPECT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, lines.size()); }))
      << JsonLines(dir / "r.json") << "\n" << report.Errors();
  EXPECT_EQ(::kill(static_cast<pid_t>(hung), 0), 0) << "the command no longer runs";
  // Ended here rather than after its 30 s; the report says how it ended.
  ::kill(static_cast<pid_t>(hung), SIGKILL);
  const CommandRun run = report.Stop(SIGTERM);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("(TREVOLO_ALARM=amplitude) was killed by signal 9"), std::string::npos)
      << run.err;
}

// A station 3 % fast over 14 hours: off Foucault's rate by more than 2 %, not by more than 5 %.
TEST(ReportFollow, TheDeviationAlarmJudgesTheLastDaysRate) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 14 --rate 11.513 --noise 0.3");
  dir.Write("a.log", Join(lines, 0, lines.size()));
  for (const char* limit : {"2", "5"}) {
    RunningReport report({"--follow", "--latitude", "48", "--json", "r.json", "--station",
                          "hall", "--max-deviation", limit, "a.log"},
                         dir);
    ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, lines.size()); }));
    const CommandRun run = report.Stop(SIGTERM);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("trevolo2212-report: alarm deviation: ") == 0, std::string(limit) == "2")
        << "--max-deviation " << limit << ": " << run.err;
    std::filesystem::remove(dir / "r.json");
  }
}

}  // namespace
}  // namespace trevolo
