// trevolo2212-report's inputs from the outside: a named pipe whose writer comes later, a
// folder named as a log, a recording without one readable stamp, names that hold control
// characters, a latitude of minus zero; and a long recording's CSV, written as it is made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ReportWriters.h"
#include "RunCommand.h"
#include "StationAnalysis.h"
#include "TerminalRun.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using Words = std::vector<std::string>;

CommandRun Report(const Words& args, const TempDir& folder) {
  return testing::RunCommand(REPORT_COMMAND, args, folder);
}

// Writes `bytes` into the named pipe `fifo` once a reader has it open, starting no sooner
// than `delay`; gives up when `stop` is set (the reader went away).
void WritePipeLater(const std::string& fifo, const std::string& bytes,
                    std::chrono::milliseconds delay, const std::atomic<bool>& stop) {
  // A reader that leaves makes the write fail with EPIPE; the signal stays with this thread.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  std::this_thread::sleep_for(delay);
  int fd = -1;
  while (!stop && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < bytes.size() && !stop) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      break;
    }
  }
  ::close(fd);
}

TEST(ReportInput, ANamedPipeIsReadFromItsWriterToItsEnd) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 3 --noise 1", logs);
  const CommandRun named = Report({"--json", "named.json", logs[0]}, dir);
  ASSERT_EQ(named.status, 0) << named.err;
  const std::string fifo = dir / "station";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> stop{false};
  // The writer comes a second after the command started, and writes far more than a
  // pipe holds.
  std::thread writer(WritePipeLater, fifo, FileText(logs[0]), std::chrono::milliseconds(1000),
                     std::cref(stop));
  const CommandRun piped = Report({"--json", "piped.json", "station"}, dir);
  stop = true;
  writer.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(FileText(dir / "piped.json"), FileText(dir / "named.json"));
  EXPECT_EQ(piped.out, named.out);
}

struct InputCase {
  const char* name;
  Words args;
  int status;
  const char* err;  // standard error, whole
};

void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(ReportInputs, SaysWhatItIs) {
  const InputCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 1", logs);
  ASSERT_EQ(::mkdir((dir / "folder.log").c_str(), 0700), 0);
  // Named, so that standard error holds the case's message alone.
  Words args{"--station", "hall"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandRun run = Report(args, dir);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Report, ReportInputs,
    ::testing::Values(
        InputCase{"AFolder",
                  {"folder.log", "pendulum.log"},
                  1,
                  "trevolo2212-report: folder.log: is a directory\n"},
        InputCase{"NoStampInTheFormat",
                  {"--time-format", "%Y-%m-%d %H:%M:%S", "pendulum.log"},
                  1,
                  "trevolo2212-report: no time stamp could be read with the format "
                  "\"%Y-%m-%d %H:%M:%S\"\n"},
        InputCase{"NoStampInTheStationsForm",
                  {"pendulum.log", "--time-format", "%d.%m.%y %H:%M:%S.%f"},
                  0,
                  ""},
        InputCase{"ALineEndInAName",
                  {"pendulum.log", "new\nline.log"},
                  1,
                  "trevolo2212-report: 'new'$'\\n''line.log': no such file or directory\n"},
        InputCase{"AnEscapeInAName",
                  {"pendulum.log", "\x1b[2J.log"},
                  1,
                  "trevolo2212-report: ''$'\\033''[2J.log': no such file or directory\n"},
        InputCase{"QuotesAndControlsTogether",
                  {"pendulum.log", "it's\t\x7f"},
                  1,
                  "trevolo2212-report: 'it'\\''s'$'\\t\\177': no such file or directory\n"},
        InputCase{"AnOutputNamedSo",
                  {"--json", "no/such\r/r.json", "pendulum.log"},
                  1,
                  "trevolo2212-report: 'no/such'$'\\r''/r.json': no such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The progress line on a terminal, within a log that goes on: how far the reading got,
// before the log ends; and after it, as the replay's.
TEST(ReportInput, ProgressLineOnATerminalTicksWithinALog) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 2 --noise 1", logs);
  const std::string log = FileText(logs[0]);
  std::size_t cut = 0;
  for (int line = 0; line < 300; ++line) cut = log.find('\n', cut) + 1;
  report::StationAnalysis firstPart({});
  firstPart.ReadLog(dir.Write("first.txt", log.substr(0, cut)));
  ASSERT_GT(firstPart.Lines(), 0);
  const std::string within = "\r0/1 logs, " + std::to_string(firstPart.Lines()) + " lines, ";
  const testing::TerminalRun run = testing::RunOnATerminalFedByAPipe(
      REPORT_COMMAND, {"--json", "r.json", "station"}, dir.path(), "station",
      log.substr(0, cut), log.substr(cut), within);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.shownWithin) << "nothing shown while the log went on: " << run.within;
  EXPECT_EQ(run.within.find("\r1/1 logs, "), std::string::npos) << run.within;
  report::StationAnalysis whole({});
  whole.ReadLog(logs[0]);
  EXPECT_NE(run.output.find("\r1/1 logs, " + std::to_string(whole.Lines()) + " lines, "),
            std::string::npos)
      << run.output;
  // Taken away before the summary comes.
  const std::size_t erased = run.output.find("\r\x1b[K", run.output.rfind("\r1/1 logs, "));
  ASSERT_NE(erased, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(" logs, ", erased), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Lines:", erased), std::string::npos) << run.output;
}

TEST(ReportInput, MinusZeroLatitudeIsZero) {
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 1", logs);
  const CommandRun run = Report({"--latitude", "-0", "pendulum.log"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("at latitude 0.0000;"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("-0.0000"), std::string::npos) << run.out;
}

TEST(ReportCsv, ALongCsvIsWrittenWholeAsItIsMade) {
  // Some 200 KB of rows: the command writes them into the file as they are made, in pieces
  // of whole rows, and every byte is the writer's.
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 240 --noise 1 --short-axis 1:2:11 --per-day " + dir.path(),
                         logs);
  Words args{"--csv", "r.csv", "--json", "r.json", "--interval", "10", "--length", "67",
             "--station", "hall"};
  args.insert(args.end(), logs.begin(), logs.end());
  const CommandRun run = Report(args, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  report::ReportSettings settings;
  settings.intervalMinutes = 10;
  settings.lengthMetres = 67;
  std::ostringstream expected;
  report::WriteIntervalCsv(expected, report::AnalyseLogs(logs, settings));
  const std::string csv = FileText(dir / "r.csv");
  EXPECT_GT(csv.size(), std::size_t{3} << 16);
  EXPECT_EQ(csv.size(), expected.str().size());
  EXPECT_TRUE(csv == expected.str());
}

}  // namespace
}  // namespace trevolo
