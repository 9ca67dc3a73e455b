// The built command from the outside: exit status, usage, help and version, the rows it
// writes, its messages, the decimal point, standard input, and the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <set>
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

// ---- usage, help, version ----

struct UsageCase {
  const char* name;
  Words args;
  const char* message;
};

const UsageCase kUsageCases[] = {
    {"NoLog", {}, "missing log file operand"},
    {"UnknownOption", {"--bogus", "a.log"}, "unrecognized option '--bogus'"},
    {"ValueMissing", {"a.log", "-c"}, "option requires an argument -- 'c'"},
    {"BadTraceList", {"--hide", "0", "a.log"}, "invalid trace list '0'"},
    {"BothOutputsToStandardOutput",
     {"--csv", "-", "--png", "-", "a.log"},
     "--csv and --png cannot both write to standard output"},
    // An empty name is a slip of the shell or the script, never a file.
    {"EmptyCsvName", {"--csv=", "a.log"}, "empty file name for --csv"},
    {"EmptyPngName", {"--png", "", "a.log"}, "empty file name for --png"},
    {"EmptyParameterFileName", {"-p", "", "a.log"}, "empty file name for --parameters"},
    {"EmptyLogName", {"a.log", ""}, "empty log file name"},
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, ShortUsageAndStatusTwo) {
  TempDir dir;
  dir.Write("a.log", DataLine(6, "1,2,3,4,5,6,7,8,9,10,11") + "\n");
  const CommandResult r = RunReplayCommand(GetParam().args, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(std::string("trevolo2212-replay: ") + GetParam().message, 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nUsage: trevolo2212-replay "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try 'trevolo2212-replay --help'"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Command, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, HelpDescribesEveryOption) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: trevolo2212-replay [OPTION]... LOG...\n", 0), 0u);
  for (const char* option :
       {"-c, --compression N", "-p, --parameters FILE", "--width N|all", "--narrow", "--hide LIST",
        "--csv FILE", "--png FILE", "-h, --help", "--version", "Exit status"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

// Words run together, so that a phrase is found across the line breaks of either text.
std::string Flowing(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

struct DocumentedRule {
  const char* name;
  const char* phrase;  // in --help and in the manual page alike
};

// clang-format off
const DocumentedRule kDocumentedRules[] = {
  {"CompressionKeepsTheLow32Bits", "The low 32 bits of the value are kept as a signed number"},
  {"CompressionWrapExample", "4294967301 gives 5"},
  {"CompressionOverlongText", "a text of more than 255 characters, gives 0"},
  {"CompressionNegative", "whose averages are that line's values divided by"},
  {"ParameterFileOfAnyKind", "any file that can be read but a folder"},
  {"ParameterFileShort", "missing offsets are 0"},
  {"OutputThatIsAnInput", "is refused with exit status 2 before anything is read or written"},
  {"OutputsReplacedOnSuccess", "renamed over it only when the run succeeded"},
  {"PictureInEveryEnvironment", "drawn offscreen: it needs no display"},
  {"WidthAllLimit", "more than 100000 blocks is an error (exit status 1) that suggests a compression that fits, and nothing is written then"},
  {"WidthAllHoldsRows", "writes the rows only once the number of blocks is known"},
  {"FollowThenStopIsThePlainReplay", "following and stopping gives the rows and the picture of a plain replay of the same bytes"},
  {"FollowNewerLogsByteOrder", "its name sorts after the followed one (byte order, as date-stamped names do)"},
  {"FollowFlushRule", "whenever the reader has caught up with the writer, before it waits"},
};
// clang-format on

void PrintTo(const DocumentedRule& c, std::ostream* os) {
  *os << c.name;
}

class DocumentedRuleTest : public ::testing::TestWithParam<DocumentedRule> {};

TEST_P(DocumentedRuleTest, InTheHelpAndTheManualPage) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--help"}, dir.path());
  ASSERT_EQ(r.status, 0);
  const std::string manual = testing::FileText(MANUAL_PAGE);
  ASSERT_FALSE(manual.empty());
  EXPECT_NE(Flowing(r.out).find(GetParam().phrase), std::string::npos) << "--help";
  EXPECT_NE(Flowing(manual).find(GetParam().phrase), std::string::npos) << "manual page";
}

INSTANTIATE_TEST_SUITE_P(Command, DocumentedRuleTest, ::testing::ValuesIn(kDocumentedRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Command, VersionIsTheWindowTitlesVersion) {
  TempDir dir;
  const CommandResult r = RunReplayCommand({"--version"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Trevolo_2212: 2023-01-10\n");
  EXPECT_EQ(r.err, "");
}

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
            "trevolo2212-replay: standard input: File not found\n");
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

// ---- failures ----

struct FailureCase {
  const char* name;
  Words args;
  const char* parametersHere;      // Parameters.txt in the working folder, if not null
  bool outputToFullDisk;           // standard output on /dev/full
  const char* err;                 // all of standard error
  std::set<std::string> replayed;  // the logs whose rows reach standard output
};

// clang-format off
const FailureCase kFailures[] = {
  // name, words, Parameters.txt here, output on a full disk, standard error, logs replayed
  {"MissingLogIsSkipped", {"a.log", "missing.log", "b.log"}, nullptr, false,
   "trevolo2212-replay: missing.log: File not found\n", {"a.log", "b.log"}},
  {"FolderAsLog", {"folder", "b.log"}, nullptr, false,
   "trevolo2212-replay: folder: Access denied\n", {"b.log"}},
  // A line end would forge a line of the message, an escape byte steer the terminal.
  {"ControlCharactersInALogName", {"a.log", "new\nline.log", "\x1b[2J.log", "b.log"}, nullptr,
   false,
   "trevolo2212-replay: 'new'$'\\n''line.log': File not found\n"
   "trevolo2212-replay: ''$'\\033''[2J.log': File not found\n", {"a.log", "b.log"}},
  {"NamedParameterFileMissing", {"-p", "none.txt", "a.log"}, nullptr, false,
   "trevolo2212-replay: none.txt: File not found\n", {}},
  {"NamedParameterFileIsAFolder", {"-p", "folder", "a.log"}, nullptr, false,
   "trevolo2212-replay: folder: Access denied\n", {}},
  {"NamedParameterFileUnreadable", {"--parameters=letters.txt", "a.log"}, nullptr, false,
   "trevolo2212-replay: letters.txt: Invalid input\n", {}},
  // Any file that can be read counts; an empty one holds no scales.
  {"NamedParameterFileIsEmptyDevice", {"-p", "/dev/null", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/null: Invalid input\n", {}},
  // Where the window's words name no cause, the system's own words follow.
  {"LogInALoopOfSymbolicLinks", {"loop.log", "b.log"}, nullptr, false,
   "trevolo2212-replay: loop.log: Unknown Run-Time error : 040 "
   "(Too many levels of symbolic links)\n", {"b.log"}},
  {"ParameterFileInALoopOfSymbolicLinks", {"-p", "loop.log", "a.log"}, nullptr, false,
   "trevolo2212-replay: loop.log: Unknown Run-Time error : 040 "
   "(Too many levels of symbolic links)\n", {}},
  {"ParameterFileHereUnreadable", {"a.log"}, "1\n2\nthree\n", false,
   "trevolo2212-replay: Parameters.txt: Invalid input\n", {}},
  {"ParameterFileHereEmpty", {"a.log"}, "", false,
   "trevolo2212-replay: Parameters.txt: Invalid input\n", {}},
  {"CsvInAMissingFolder", {"--csv", "no/such/rows.csv", "a.log"}, nullptr, false,
   "trevolo2212-replay: no/such/rows.csv: File not found\n", {}},
  {"CsvOnAFullDisk", {"--csv", "/dev/full", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/full: Disk Full\n", {}},
  {"PngOnAFullDisk", {"--png", "/dev/full", "a.log"}, nullptr, false,
   "trevolo2212-replay: /dev/full: Disk Full\n", {}},
  {"RowsOnAFullDisk", {"a.log"}, nullptr, true,
   "trevolo2212-replay: standard output: Disk Full\n", {}},
  {"HelpOnAFullDisk", {"--help"}, nullptr, true,
   "trevolo2212-replay: standard output: Disk Full\n", {}},
};
// clang-format on

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, NamesTheFileAndEndsWithStatusOne) {
  const FailureCase& c = GetParam();
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 41, 8));
  dir.Write("b.log", GeneratedLog(500, 42, 9));
  dir.Write("letters.txt", "scale\n");
  std::filesystem::create_directory(dir.path() + "/folder");
  std::filesystem::create_symlink("loop.log", dir.path() + "/loop.log");
  if (c.parametersHere) dir.Write("Parameters.txt", c.parametersHere);

  const CommandResult r =
      RunReplayCommand(c.args, dir.path(), QProcessEnvironment::systemEnvironment(), {},
                       c.outputToFullDisk ? "/dev/full" : "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  std::set<std::string> replayed;
  const auto rows = CsvCells(r.out);
  for (std::size_t i = 1; i < rows.size(); ++i) replayed.insert(rows[i].at(0));
  EXPECT_EQ(replayed, c.replayed);
  if (c.replayed.empty()) {
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Command, FailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- no display, and the progress line ----

// A nightly job has no screen: the command draws offscreen by itself, with the same
// pixels as in the tests' own offscreen application.
TEST(Command, PictureWithoutAnyDisplay) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 51, 22));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
  const CommandResult r =
      RunReplayCommand({"-c", "4", "--png", "graph.png", "a.log"}, dir.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");  // --png alone: no rows

  // The layout values, as the command takes them without a parameter file.
  ReplaySettings settings;
  settings.Compression = 4;
  LoadReplayParameters(std::nullopt, settings.Scale, settings.Offset);
  Replay expected(settings);
  expected.ReadLog(dir.path() + "/a.log");
  const QImage picture(QString::fromStdString(dir.path() + "/graph.png"));
  EXPECT_EQ(testing::ImageDifference(
                GraphPicture(expected.store(), ReplayOptions::AllTracesVisible()), picture),
            "");
}

// The variables by which Qt lets its caller choose the platform, its plugins, the scaling,
// the font resolution and rendering, the theme, and whether a warning aborts.
const char* const kQtEnvironment[] = {
    "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORMTHEME",
    "QT_QPA_GENERIC_PLUGINS",
    "QT_STYLE_OVERRIDE",
    "QT_QPA_FONTDIR",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_FONT_DPI",
    "QT_USE_PHYSICAL_DPI",
    "QT_SUBPIXEL_AA_TYPE",
    "QT_FATAL_WARNINGS",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "DISPLAY",
    "WAYLAND_DISPLAY",
};

struct EnvironmentCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;
};

// clang-format off
const EnvironmentCase kEnvironments[] = {
  {"XcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}},
  {"WaylandWithoutDisplay", {{"QT_QPA_PLATFORM", "wayland"}}},
  {"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}},
  {"Gtk3Theme", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}},
  {"ScaleFactor2", {{"QT_SCALE_FACTOR", "2"}}},
  {"FontDpi200", {{"QT_FONT_DPI", "200"}}},
  {"FontconfigWithoutConfiguration", {{"FONTCONFIG_FILE", "/dev/null"}}},
  {"WarningsAbort", {{"QT_FATAL_WARNINGS", "1"}}},
  {"AllAtOnce", {{"QT_QPA_PLATFORM", "xcb"}, {"QT_QPA_PLATFORMTHEME", "gtk3"},
                 {"QT_SCALE_FACTOR", "2"}, {"QT_FONT_DPI", "200"},
                 {"QT_SCREEN_SCALE_FACTORS", "3"}, {"QT_ENABLE_HIGHDPI_SCALING", "1"}}},
};
// clang-format on

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
  *os << c.name;
}

class PictureEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

// The picture is the window's, whoever calls the command: byte for byte the one made in an
// environment that sets none of Qt's variables.
TEST_P(PictureEnvironmentTest, SamePictureAsInACleanEnvironment) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(2000, 52, 22));
  QProcessEnvironment clean = QProcessEnvironment::systemEnvironment();
  for (const char* name : kQtEnvironment) clean.remove(name);
  const Words args = {"-c", "4", "--hide", "5", "--png", "clean.png", "a.log"};
  const CommandResult reference = RunReplayCommand(args, dir.path(), clean);
  ASSERT_EQ(reference.status, 0) << reference.err;

  QProcessEnvironment odd = clean;
  for (const auto& [name, value] : GetParam().variables) odd.insert(name, value);
  Words oddArgs = args;
  oddArgs[5] = "odd.png";
  const CommandResult r = RunReplayCommand(oddArgs, dir.path(), odd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string picture = testing::FileText(dir.path() + "/odd.png");
  EXPECT_GT(picture.size(), 1000u);
  EXPECT_TRUE(picture == testing::FileText(dir.path() + "/clean.png")) << "the pictures differ";
}

INSTANTIATE_TEST_SUITE_P(Command, PictureEnvironmentTest, ::testing::ValuesIn(kEnvironments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
