// The rows the built command writes: worked out by hand, every number read back exactly,
// under a comma locale, from standard input, and with the parameters from any source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "Conversions.h"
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
using testing::WaitFor;

using Words = std::vector<std::string>;

// ---- the rows ----

// Two small logs worked out by hand, compression 3: a marker line, a status with drive
// bits, a block that carries over from a.log into the second log, and a line left open.
void WriteHandLogs(const TempDir& dir) {
  dir.Write("a.log", DataLine(6, "256,10,0,1,20,2,30,3,0,4,5") + "\n" +  // drive 10
                         DataLine(6, "0,11,0,1,20,2,30,3,0,4,6") + "\n" +
                         "10.01.23 06:15:00.000* drive change\n" +
                         DataLine(7, "512,12,0,1,20,2,30,3,0,4,7") + "\n" +  // drive 20
                         DataLine(7, "0,13,0,1,20,2,30,3,0,4,8") + "\n");
  dir.Write("b,2.log", DataLine(8, "0,14,0,1,20,2,30,3,0,4,9") + "\n" +
                           DataLine(8, "0,15,0,1,20,2,30,3,0,4,10") + "\n" +
                           DataLine(9, "0,16,0,1,20,2,30,3,0,4,11") + "\n");
}

TEST(Command, RowsWorkedOutByHand) {
  TempDir dir;
  WriteHandLogs(dir);
  const CommandResult r = RunReplayCommand({"-c", "3", "a.log", "b,2.log"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto rows = CsvCells(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 25u);
  // Block 1: lines 1, 2 and 4 of a.log (3 is the marker). Averages 11, ..., angle 6, drive
  // (10 + 0 + 20) / 3; the first speed is the angle itself, smoothed 0.3 x 6.
  EXPECT_EQ(rows[1],
            (Words{"a.log", "4",   "7",  "11", "1",  "20", "2",  "30", "3", "4", "6",   "10", "6",
                   "1.8",   "110", "11", "1",  "20", "2",  "30", "3",  "4", "6", "1.8", "10"}));
  // Block 2: line 5 of a.log and lines 1 and 2 of the second log; angle 9, speed 3.
  Words second = rows[2];
  const double smoothed = std::strtod(second.at(13).c_str(), nullptr);
  EXPECT_NEAR(smoothed, 0.7 * 1.8 + 0.3 * 3, 1e-12);
  EXPECT_EQ(second.at(23), second.at(13));  // Trace_10 is the smoothed speed at scale 1
  second[13] = second[23] = "*";
  EXPECT_EQ(second,
            (Words{"b,2.log", "2",   "8",  "14", "1",  "20", "2",  "30", "3", "4", "9", "0", "3",
                   "*",       "125", "14", "1",  "20", "2",  "30", "3",  "4", "9", "*", "0"}));
  EXPECT_NE(r.out.find("\n\"b,2.log\",2,8,"), std::string::npos);  // quoted in the file
}

struct RoundTripCase {
  const char* name;
  const char* compression;
  long lines;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Every number of every row reads back to exactly the double the window's own code
// computes: the reader and block step through a recording host, samples through the
// trace store.
TEST_P(RoundTripTest, EveryNumberReadsBackExactly) {
  const RoundTripCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(c.lines, 21, 7));
  dir.Write("b.log", GeneratedLog(c.lines / 2, 22, 23));
  // Two decimals at most, so that the values the boxes show are the values read.
  const double scale[12] = {0, 0, 0.04, 0.5, 0.01, 0.5, 0.01, 0.5, 2, 1, 50, 0.5};
  const int32_t offset[12] = {0, 0, -55760, 200, -3255, 140, -10345, 60, 60, 0, 40, 0};
  std::string parameters;
  for (int k = 2; k <= 11; ++k) parameters += ScaleFileText(scale[k]) + "\n";
  for (int k = 2; k <= 11; ++k) parameters += std::to_string(offset[k]) + "\n";
  dir.Write("P.txt", parameters);

  const CommandResult r = RunReplayCommand(
      {"-p", "P.txt", "-c", c.compression, "--csv", "-", "a.log", "b.log"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const auto rows = CsvCells(r.out);

  LogState state;
  state.block.Compression = FiVal(c.compression);
  testing::RecordingHost host(state);
  std::vector<std::string> files;
  for (const char* name : {"a.log", "b.log"}) {
    ReadLogFile(dir.path() + "/" + name, state, host);
    files.resize(host.blocks.size(), name);
  }
  ASSERT_GT(host.blocks.size(), 10u);
  ASSERT_EQ(rows.size(), host.blocks.size() + 1);

  TraceStore store;
  store.SetWidth(true);
  for (int k = 2; k <= 11; ++k) store.Scale[k] = scale[k], store.Offset[k] = offset[k];
  int nonFiniteCells = 0;
  for (std::size_t b = 0; b < host.blocks.size(); ++b) {
    const LogState& s = host.blocks[b].state;
    StoreSamples(store, s);
    const Words& row = rows[b + 1];
    ASSERT_EQ(row.size(), 25u);
    EXPECT_EQ(row[0], files[b]);
    EXPECT_EQ(row[1], std::to_string(s.reader.LineCount));
    EXPECT_EQ(row[2], std::to_string(s.line.Hour));
    std::vector<double> expected = {
        s.block.AvTPassCenter,         s.block.AvAPeakCenter,
        s.block.AvTPassRim_1,          s.block.AvAPeakRim_1,
        s.block.AvTPassRim_2,          s.block.AvAPeakRim_2,
        s.block.AvEllipseShortAxis_mm, s.block.AvPrecessionAngle_Degrees,
        s.block.AvDrivePulseWidth,     s.block.PrecessionSpeed,
        s.block.AvPrecessionSpeed};
    for (int k = 1; k <= 11; ++k) expected.push_back(store.Value(k, store.NPoints()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::string& cell = row[3 + i];
      char* end = nullptr;
      const double read = std::strtod(cell.c_str(), &end);
      ASSERT_EQ(*end, '\0') << cell;
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(read)) << "row " << b + 1 << " column " << 3 + i << ": " << cell;
      } else {
        EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected[i]))
            << "row " << b + 1 << " column " << 3 + i << ": " << cell;
      }
      nonFiniteCells += !std::isfinite(expected[i]);
    }
  }
  if (FiVal(c.compression) == 0) {
    EXPECT_GT(nonFiniteCells, 0);
  }
}

const RoundTripCase kRoundTrips[] = {
    {"Compression7", "7", 6000},
    {"CompressionZeroGivesInfinitiesAndNan", "0", 40},
};

INSTANTIATE_TEST_SUITE_P(Command, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that waits for input ticks the host every 50 ms, and each tick reaches the command,
// whatever number of lines came before: the ticks of a wait are not thinned out by lines.
TEST(Command, EveryTickOfAWaitReachesTheCommand) {
  TempDir dir;
  const std::string pipe = dir / "station.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ReplaySettings settings;
  settings.Compression = 2;
  Replay replay(settings);
  std::atomic<int> ticks{0};
  replay.onProgress = [&](const Replay&) { ++ticks; };
  // The writer's end is open before the reader comes, so the reader meets a writer.
  const int fd = ::open(pipe.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::thread writer([&] {
    const std::string lines = GeneratedLog(5, 3, 8);
    EXPECT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Five lines in, the reader waits for more: its ticks come while it does.
    const int before = ticks;
    WaitFor([&] { return ticks >= before + 3; }, 10);
    ::close(fd);
  });
  const auto started = ticks.load();
  replay.ReadLog(pipe);
  writer.join();
  EXPECT_EQ(replay.DataLines(), 5);
  EXPECT_GE(ticks - started, 3) << "the waits' ticks did not reach the command";
}

TEST(Command, DecimalPointUnderACommaLocale) {
  locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (!german) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  char text[16];
  const locale_t previous = uselocale(german);
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  uselocale(previous);
  freelocale(german);
  ASSERT_STREQ(text, "1,5");  // the locale really writes a comma

  TempDir dir;
  WriteHandLogs(dir);
  const Words args = {"-c", "3", "--png", "graph.png", "--csv", "-", "a.log", "b,2.log"};
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C");
  const CommandResult plain = RunReplayCommand(args, dir.path(), env);
  env.insert("LC_ALL", "de_DE.UTF-8");
  env.insert("LANG", "de_DE.UTF-8");
  const CommandResult inGerman = RunReplayCommand(args, dir.path(), env);
  EXPECT_EQ(inGerman.status, 0);
  EXPECT_EQ(inGerman.err, "");
  EXPECT_NE(inGerman.out.find(",1.8,"), std::string::npos);
  EXPECT_EQ(inGerman.out, plain.out);
}

TEST(Command, StandardInputIsALogLikeAnyOther) {
  TempDir dir;
  const std::string log = GeneratedLog(3000, 31, 4);
  dir.Write("day.log", log);
  const CommandResult fromFile = RunReplayCommand({"-c", "30", "day.log"}, dir.path());
  const CommandResult fromInput = RunReplayCommand({"-c", "30", "-"}, dir.path(),
                                                   QProcessEnvironment::systemEnvironment(), log);
  EXPECT_EQ(fromInput.status, 0);
  EXPECT_EQ(fromInput.err, "");
  auto fileRows = CsvCells(fromFile.out);
  auto inputRows = CsvCells(fromInput.out);
  ASSERT_GT(fileRows.size(), 90u);
  ASSERT_EQ(inputRows.size(), fileRows.size());
  for (std::size_t i = 1; i < fileRows.size(); ++i) {
    EXPECT_EQ(inputRows[i][0], "-");
    inputRows[i][0] = fileRows[i][0];
    EXPECT_EQ(inputRows[i], fileRows[i]);
  }
}

// "-" is named in a message as the report names it: a closed standard input is no file
// called "-".
TEST(Command, AStandardInputThatCannotBeReadIsNamedAsSuch) {
  TempDir dir;
  QProcess shell;
  shell.setWorkingDirectory(QString::fromStdString(dir.path()));
  shell.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("exec \"$0\" - <&-"),
               QStringLiteral(REPLAY_COMMAND)});
  ASSERT_TRUE(shell.waitForFinished(120000));
  EXPECT_EQ(shell.exitCode(), 1);
  EXPECT_EQ(shell.readAllStandardError().toStdString(),
            "trevolo2212-replay: standard input: no such file or directory\n");
}

// A parameter file need not be a regular file: "-p <(...)", "-p /dev/stdin" and a named
// pipe give the same rows as the file itself.
struct ParameterSourceCase {
  const char* name;
  const char* parameterFile;
  bool onStandardInput;  // the text comes on standard input, else through the named pipe
};

const ParameterSourceCase kParameterSources[] = {
    {"StandardInputByName", "/dev/stdin", true},
    {"DescriptorByName", "/dev/fd/0", true},
    {"NamedPipe", "P.fifo", false},
};

void PrintTo(const ParameterSourceCase& c, std::ostream* os) {
  *os << c.name;
}

class ParameterSourceTest : public ::testing::TestWithParam<ParameterSourceCase> {};

TEST_P(ParameterSourceTest, ReadLikeTheFileItself) {
  const ParameterSourceCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(3000, 32, 6));
  const std::string parameters =
      "0.04\n0.5\n0.01\n0.5\n0.01\n0.5\n2\n1\n50\n0.5\n"
      "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";
  dir.Write("P.txt", parameters);
  const CommandResult fromFile = RunReplayCommand({"-c", "50", "-p", "P.txt", "a.log"}, dir.path());
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;

  const std::string fifo = dir.path() + "/P.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The pipe takes a writer only once the command opens it for reading.
  std::thread writer([&] {
    if (c.onStandardInput) return;
    for (int round = 0; round < 3000; ++round) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        EXPECT_EQ(::write(fd, parameters.data(), parameters.size()),
                  static_cast<ssize_t>(parameters.size()));
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the command never opened the named pipe";
  });
  const CommandResult r = RunReplayCommand({"-c", "50", "-p", c.parameterFile, "a.log"}, dir.path(),
                                           QProcessEnvironment::systemEnvironment(),
                                           c.onStandardInput ? parameters : "");
  writer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_GT(CsvCells(r.out).size(), 50u);
  EXPECT_TRUE(r.out == fromFile.out) << "the rows differ from those with the file itself";
}

INSTANTIATE_TEST_SUITE_P(Command, ParameterSourceTest, ::testing::ValuesIn(kParameterSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
