// A followed station's health in its metrics: written at the start, before the logs are
// read, with the catch-up and the alarms known then and no figure of the logs; each alarm's
// state in them as it begins and ends, though no line comes to rewrite them; and when the
// last line came, by the machine's clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ReportFollowTestSupport.h"
#include "RunCommand.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandRun;
using testing::Count;
using testing::FileText;
using testing::Join;
using testing::PendulumLines;
using testing::RunningReport;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// The value of `sample` (its name and labels, as "trevolo_catching_up{station=\"hall\"}")
// in a metrics file, or nothing.
std::optional<double> Value(const std::string& path, const std::string& sample) {
  const std::string text = "\n" + FileText(path);
  const std::size_t at = text.find("\n" + sample + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(text.c_str() + at + sample.size() + 2, nullptr);
}

std::string Alarm(const char* alarm) {
  return std::string("trevolo_alarm_active{station=\"hall\",alarm=\"") + alarm + "\"}";
}

const std::string kReceived = "trevolo_last_line_received_timestamp_seconds{station=\"hall\"}";

// A first log, a named pipe, whose writer comes late: the run waits before its first line,
// with the metrics of its start in place and no other output made yet.
TEST(ReportFollowHealth, AtTheStartTheMetricsSayCatchingUpAndHoldNoFigure) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 2 --rate 11.18");
  ASSERT_EQ(::mkfifo((dir / "early.log").c_str(), 0600), 0);
  dir.Write("a.log", Join(lines, 0, lines.size()));
  RunningReport report({"--follow", "--station", "hall", "--silence", "15", "--metrics",
                        "r.prom", "--csv", "r.csv", "--json", "r.json", "early.log", "a.log"},
                       dir);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir / "r.prom"); }))
      << report.Errors();
  const std::string metrics = FileText(dir / "r.prom");
  EXPECT_EQ(Value(dir / "r.prom", "trevolo_catching_up{station=\"hall\"}"), 1.0) << metrics;
  EXPECT_EQ(Value(dir / "r.prom", Alarm("silence")), 0.0) << metrics;
  EXPECT_EQ(Value(dir / "r.prom", Alarm("output")), 0.0) << metrics;
  EXPECT_NE(metrics.find("\ntrevolo_build_info{station=\"hall\",version=\"Trevolo_2212: "),
            std::string::npos)
      << metrics;
  // The followed log's modification time stands for the last line until one comes.
  EXPECT_TRUE(Value(dir / "r.prom", kReceived).has_value()) << metrics;
  EXPECT_EQ(metrics.find("trevolo_data_lines_total"), std::string::npos) << metrics;
  EXPECT_EQ(Count(metrics, "\n# TYPE "), 4u) << metrics;
  EXPECT_FALSE(std::filesystem::exists(dir / "r.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "r.json"));
  // The writer comes and goes at once; the run catches up with a.log. Opened without
  // waiting, so that a run that ended already fails the test instead of hanging it.
  int writer = -1;
  ASSERT_TRUE(WaitFor([&] {
    return (writer = ::open((dir / "early.log").c_str(), O_WRONLY | O_NONBLOCK)) >= 0;
  })) << report.Errors();
  ::close(writer);
  EXPECT_TRUE(WaitFor([&] { return Value(dir / "r.prom", "trevolo_catching_up{station=\"hall\"}") == 0.0; }))
      << FileText(dir / "r.prom") << report.Errors();
  const CommandRun stopped = report.Stop(SIGTERM);
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out.rfind("Caught up:    1 closed intervals read\n", 0), 0u) << stopped.out;
}

// A station dead for two days before the start, its drive off as it died: both alarms are
// in the metrics at the catch-up, the last line's time is the log's; then the station comes
// back, drive and all, and both alarms end in the metrics and in the command.
TEST(ReportFollowHealth, EachAlarmReachesTheMetricsAsItBeginsAndEnds) {
  TempDir dir;
  // At 1.4 s a line: the drive is off from 1.5 h to 2 h; the first part ends at 1.8 h.
  const std::vector<std::string> lines =
      PendulumLines(dir, "--hours 3 --rate 11.18 --drive-off 1.5:0.5");
  const std::size_t first = 4628;
  dir.Write("a.log", Join(lines, 0, first));
  const std::time_t died = std::time(nullptr) - 2 * 86400;
  const timeval times[2] = {{died, 0}, {died, 500000}};
  ASSERT_EQ(::utimes((dir / "a.log").c_str(), times), 0);
  RunningReport report({"--follow", "--every", "1", "--station", "hall", "--silence", "15",
                        "--max-drive-off", "10", "--metrics", "r.prom", "--on-alarm",
                        "echo \"$TREVOLO_ALARM\" >>alarms.txt", "a.log"},
                       dir);
  const std::string prom = dir / "r.prom";
  const auto shows = [&](const std::string& sample, double value) {
    EXPECT_TRUE(WaitFor([&] { return Value(prom, sample) == value; }))
        << sample << " is not " << value << " in\n" << FileText(prom) << report.Errors();
  };
  shows("trevolo_catching_up{station=\"hall\"}", 0);
  shows(Alarm("silence"), 1);
  shows(Alarm("drive"), 1);
  EXPECT_EQ(Value(prom, Alarm("amplitude")), std::nullopt) << "an alarm not asked for";
  EXPECT_EQ(Value(prom, kReceived), died + 0.5) << FileText(prom);
  Append(dir / "a.log", Join(lines, first, lines.size()));
  shows(Alarm("silence"), 0);
  shows(Alarm("drive"), 0);
  const std::optional<double> received = Value(prom, kReceived);
  ASSERT_TRUE(received.has_value());
  EXPECT_NEAR(*received, static_cast<double>(std::time(nullptr)), 60);
  ASSERT_TRUE(WaitFor([&] { return Count(FileText(dir / "alarms.txt"), "\n") == 4; }))
      << FileText(dir / "alarms.txt");
  const CommandRun followed = report.Stop(SIGTERM);
  ASSERT_EQ(followed.status, 0) << followed.err;
  const std::string heard = FileText(dir / "alarms.txt");
  EXPECT_EQ(Count(heard, "drive\n"), 1u) << heard;
  EXPECT_EQ(Count(heard, "silence\n"), 1u) << heard;
  EXPECT_EQ(Count(heard, "resumed\n"), 2u) << heard;
  EXPECT_NE(followed.err.find("trevolo2212-report: alarm drive: drive off since "),
            std::string::npos)
      << followed.err;
  EXPECT_NE(followed.err.find("trevolo2212-report: resumed drive: drive pulses again at "),
            std::string::npos)
      << followed.err;
}

// The station falls silent after the catch-up: no line comes to rewrite the metrics, and
// the silence alarm must reach them all the same, as it must leave them once a line comes.
TEST(ReportFollowHealth, ASilentStationsAlarmReachesTheMetricsThoughNoLineComes) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 2 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, 3000));
  RunningReport report({"--follow", "--station", "hall", "--silence", "0.02", "--metrics",
                        "r.prom", "a.log"},
                       dir);
  const std::string prom = dir / "r.prom";
  ASSERT_TRUE(WaitFor([&] { return Value(prom, Alarm("silence")) == 1.0; }))
      << FileText(prom) << report.Errors();
  // The figures are those of the catch-up: the rewrite is of the alarm, not of new lines.
  EXPECT_TRUE(Value(prom, "trevolo_data_lines_total{station=\"hall\"}").has_value());
  Append(dir / "a.log", Join(lines, 3000, 3010));
  EXPECT_TRUE(WaitFor([&] { return Value(prom, Alarm("silence")) == 0.0; }))
      << FileText(prom) << report.Errors();
  const CommandRun followed = report.Stop(SIGTERM);
  EXPECT_EQ(followed.status, 0) << followed.err;
}

}  // namespace
}  // namespace trevolo
