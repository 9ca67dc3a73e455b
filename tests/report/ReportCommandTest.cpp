// trevolo2212-report from the outside: its figures against logs of a known truth, its CSV,
// usage errors, logs that cannot be read, outputs that are inputs or cannot be written,
// standard input, and its option list as --help and the manual page show it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "OptionListText.h"
#include "OptionTable.h"
#include "ReportOptions.h"
#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using testing::Truth;
using Words = std::vector<std::string>;

// Runs the program named by REPORT_COMMAND to its end and returns its status and both output
// texts. The command works inside `folder`, so a plain "r.json" among the arguments is the file a
// test later reads as dir / "r.json". `input` is the path of a file to use as standard input, not
// the text itself.
CommandRun Report(const Words& args, const TempDir& folder, const std::string& input = {}) {
  return testing::RunCommand(REPORT_COMMAND, args, folder, input);
}

// The number after `"key": ` (from `from` on), or nothing for null or no such key.
std::optional<double> JsonNumber(const std::string& json, const std::string& key,
                                 std::size_t from = 0) {
  // The quotes, colon and space are part of the search, so "lines" cannot match inside a longer
  // key. The first match at or after `from` wins, whatever object it sits in.
  const std::size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return std::nullopt;
  // The 4 covers two quotes, the colon and the space: for the key hours found at 10, the number
  // starts at 10 + 5 + 4 = 19.
  const char* start = json.c_str() + at + key.size() + 4;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // strtod leaves `end` at `start` when it finds no number, which is how null becomes nothing
  // instead of 0.
  if (end == start) return std::nullopt;
  return value;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Smallest angle in degrees between two directions of a line, where 0 and 180 are the same. For
// 175 and 5 the difference is 170, and the smaller of 170 and 10 gives 10.
double AngleApart180(double x, double y) {
  const double d = std::fmod(std::fabs(x - y), 180.0);
  return std::min(d, 180.0 - d);
}

// Files other than `expected` in the folder: a fresh file left behind would show here.
Words FilesIn(const TempDir& dir) {
  // Holds the name of each entry directly in the folder, logs and pipes included, so a test
  // compares it with the full list it expects.
  Words names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator promises no order; sorting lets the result be compared with a literal
  // list, which must then be in sorted order too.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- against the truth ----

struct TruthCase {
  // Also becomes the last part of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::string options;  // "{dir}" stands for the test's folder
  double latitude;
  // When empty, both the amplitude and the phase check are skipped, and theta0 is not looked at.
  std::optional<double> a;  // the direction dependence written, when checked
  double theta0 = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TruthCase; a failure then shows the options that made the log.
void PrintTo(const TruthCase& c, std::ostream* out) {
  *out << c.name << ": " << c.options;
}

class CommandAgainstTruth : public ::testing::TestWithParam<TruthCase> {};

// WritePendulum makes the logs and returns the figures they were made from; the command then reads
// those logs, and its JSON and CSV are held against the returned figures.
TEST_P(CommandAgainstTruth, JsonAndCsvHoldTheTruth) {
  const TruthCase& c = GetParam();
  TempDir dir;
  std::string options = c.options;
  if (const auto at = options.find("{dir}"); at != std::string::npos) {
    // 5 is the length of "{dir}". Only the first occurrence is replaced, so a case can name the
    // folder once.
    options.replace(at, 5, dir.path());
  }
  Words logs;
  const Truth truth = testing::WritePendulum(dir, options, logs);
  Words args{"--latitude", std::to_string(c.latitude), "--json", "r.json", "--csv", "r.csv",
             "--station", "hall"};
  args.insert(args.end(), logs.begin(), logs.end());
  const CommandRun run = Report(args, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Mean rate:"), std::string::npos) << run.out;
  const std::string json = FileText(dir / "r.json");

  // An optional is compared with a plain number here: a missing key is unequal to any number, so
  // it fails even where 0 is expected, as on the next line.
  EXPECT_EQ(JsonNumber(json, "lines"), truth.lines);
  EXPECT_EQ(JsonNumber(json, "unreadable_stamps"), 0);
  // The fallback -1 lies far outside the tolerance, so a missing key fails the check instead of
  // slipping through.
  EXPECT_NEAR(JsonNumber(json, "hours").value_or(-1), truth.hours, 1e-6);
  const std::optional<double> rate = JsonNumber(json, "value");
  ASSERT_TRUE(rate) << json;
  // The tolerance is relative, 0.25 %: a true rate of 11.18 allows about 0.028 either way. The
  // sign counts, so a plane reported as turning the wrong way fails.
  EXPECT_NEAR(*rate, truth.rate, 0.0025 * std::fabs(truth.rate)) << json;
  // The expected rate has no sign, whichever the hemisphere: latitude 48 gives 15.0411 * 0.74314 =
  // 11.178, and -40 gives about 9.668.
  const double expected = 15.0411 * std::fabs(std::sin(c.latitude * M_PI / 180));
  EXPECT_NEAR(JsonNumber(json, "expected_deg_per_hour").value_or(-1), expected, 1e-9);
  // Magnitudes are compared, so -9.67 against 9.668 is a deviation of about +0.02 %, not -200 %.
  // The fallback is -1e9 because -1 could be a real deviation.
  EXPECT_NEAR(JsonNumber(json, "deviation_percent").value_or(-1e9),
              (std::fabs(*rate) - expected) / expected * 100, 1e-6);
  // Hours for a turn of 180 degrees at the measured rate: 180 / 11.18 is about 16.1.
  EXPECT_NEAR(JsonNumber(json, "half_period_hours").value_or(-1), 180 / std::fabs(*rate), 1e-6);

  // Every pause, with its length; every clock set back.
  ASSERT_EQ(Count(json, "\"from\": "), truth.gaps.size()) << json;
  // Starting at the gaps, and searching "hours" from each gap's own position, keeps the log's
  // total "hours" from being taken for a pause.
  std::size_t at = json.find("\"gaps\"");
  for (const auto& [from, to] : truth.gaps) {
    at = json.find("\"from\": ", at + 1);
    // The true times are in milliseconds: a pause of 7,200,000 / 3.6e6 is 2 hours.
    EXPECT_NEAR(JsonNumber(json, "hours", at).value_or(-1), (to - from) / 3.6e6, 1e-6);
  }
  EXPECT_EQ(Count(json, "\"at\": "), truth.backs.size()) << json;
  if (c.a) {
    // This tolerance is absolute: a true 0.05 accepts 0.03 to 0.07.
    EXPECT_NEAR(JsonNumber(json, "relative_amplitude").value_or(-1), *c.a, 0.02) << json;
    // The phase is compared as a line's direction, so 30 and 210 agree. A missing phase, taken as
    // -1000, lies 50 degrees from 30 and 40 from 120, so it fails in both cases that check it.
    EXPECT_LE(AngleApart180(JsonNumber(json, "phase_deg").value_or(-1000), c.theta0), 10) << json;
  }

  // The CSV: its header, and a row for each interval the JSON counts.
  std::istringstream csv(FileText(dir / "r.csv"));
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header,
            "start,end,lines,rate_deg_per_hour,direction_deg,ellipse_mm,a_center,a_rim_1,"
            "a_rim_2,t_pass_center,drive_pulse_width,amplitude_mm,airy_deg_per_hour,"
            "corrected_rate_deg_per_hour");
  int rows = 0;
  for (std::string row; std::getline(csv, row);) ++rows;
  // Without this, an empty CSV and an interval count of 0 would agree and pass.
  EXPECT_GT(rows, 0);
  EXPECT_EQ(JsonNumber(json, "intervals"), rows);
  std::printf("[ %s ] rate %.5f, truth %.5f (%+.3f %%)\n", c.name, *rate, truth.rate,
              (*rate - truth.rate) / std::fabs(truth.rate) * 100);
}

// In the southern case the pause turns the plane by 9.67 * 10 = 96.7 degrees, so the shorter way
// between the directions before and after it points the wrong way round.
INSTANTIATE_TEST_SUITE_P(
    Report, CommandAgainstTruth,
    ::testing::Values(
        TruthCase{"NorthAFilePerDay",
                  "--hours 72 --rate 11.18 --a 0.05 --theta0 30 --noise 1 --pause 20:2 "
                  "--per-day {dir}",
                  48, 0.05, 30},
        // Turning the other way, south of the equator; a 10-hour pause turns the plane by
        // more than 90 degrees unseen, and the clock is set back an hour.
        TruthCase{"SouthTurningBackWithLongPause",
                  "--hours 72 --rate -9.67 --a 0.08 --theta0 120 --noise 1 --pause 30:10 "
                  "--back 50:3600",
                  -40, 0.08, 120},
        TruthCase{"HalfCircleAngles", "--hours 40 --rate 11.18 --half --noise 1", 48.0,
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- wrong usage: status 2, the message, and nothing read or written ----

struct UsageCase {
  const char* name;
  Words args;
  // Only the beginning of what follows the program's name, so a case may stop in the middle of the
  // message.
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, SaysWhatAndEndsWithStatus2) {
  const UsageCase& c = GetParam();
  TempDir dir;
  // The log exists, so a complaint about a.log being absent cannot stand in for the usage error.
  dir.Write("a.log", "");
  const CommandRun run = Report(c.args, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 can match only at the start, so 0 means that standard error begins with
  // this text.
  EXPECT_EQ(run.err.rfind(std::string("trevolo2212-report: ") + c.message, 0), 0u) << run.err;
  EXPECT_NE(run.err.find("\nUsage: trevolo2212-report [--latitude DEG]"), std::string::npos)
      << run.err;
  EXPECT_EQ(FilesIn(dir), Words{"a.log"});
}

// Several values lie just past a limit, such as 90.5, 1000.5 and 1441. Others, such as 1e1, nan
// and inf, are forms a general number parser would take but the command must refuse.
INSTANTIATE_TEST_SUITE_P(
    Report, UsageError,
    ::testing::Values(
        UsageCase{"NoLog", {"--csv", "r.csv"}, "missing log file operand"},
        UsageCase{"UnknownOption", {"--bogus", "a.log"}, "unrecognized option '--bogus'"},
        UsageCase{
            "ValueMissing", {"a.log", "--latitude"}, "option '--latitude' requires an argument"},
        UsageCase{"LatitudeWithLetters",
                  {"--latitude", "12abc", "a.log"},
                  "invalid latitude '12abc' for --latitude (decimal degrees from -90 to 90"},
        UsageCase{
            "LatitudeBeyondThePole", {"--latitude", "90.5", "a.log"}, "invalid latitude '90.5'"},
        UsageCase{
            "LatitudeWithComma", {"--latitude", "47,38", "a.log"}, "invalid latitude '47,38'"},
        UsageCase{"LatitudeNotANumber", {"--latitude=nan", "a.log"}, "invalid latitude 'nan'"},
        UsageCase{"LengthZero",
                  {"--length", "0", "a.log"},
                  "invalid length '0' for --length (metres above 0 and at most 1000"},
        UsageCase{"LengthNegative", {"--length=-3", "a.log"}, "invalid length '-3'"},
        UsageCase{"LengthBeyond", {"--length", "1000.5", "a.log"}, "invalid length '1000.5'"},
        UsageCase{"LengthWithExponent", {"--length", "1e1", "a.log"}, "invalid length '1e1'"},
        UsageCase{"LengthWithUnit", {"--length", "10m", "a.log"}, "invalid length '10m'"},
        UsageCase{"LengthNotANumber", {"--length", "inf", "a.log"}, "invalid length 'inf'"},
        UsageCase{"IntervalTooShort",
                  {"--interval", "5", "a.log"},
                  "invalid interval '5' for --interval (whole minutes from 10 to 1440)"},
        UsageCase{"IntervalTooLong", {"--interval", "1441", "a.log"}, "invalid interval '1441'"},
        UsageCase{"IntervalNotWhole", {"--interval", "60.5", "a.log"}, "invalid interval '60.5'"},
        UsageCase{"IntervalWithUnit", {"--interval", "60m", "a.log"}, "invalid interval '60m'"},
        UsageCase{"TimeFormatWithoutDate",
                  {"--time-format", "%H:%M", "a.log"},
                  "invalid time format '%H:%M' for --time-format: the format needs a day"},
        UsageCase{"TimeFormatUnknownConversion",
                  {"--time-format", "%d.%m.%Y %q", "a.log"},
                  "invalid time format '%d.%m.%Y %q' for --time-format: unknown conversion"},
        UsageCase{"CsvOnStandardOutput",
                  {"--csv", "-", "a.log"},
                  "--csv cannot write to standard output: the summary goes there"},
        UsageCase{"MetricsOnStandardOutput",
                  {"--metrics", "-", "a.log"},
                  "--metrics cannot write to standard output: the summary goes there"},
        UsageCase{"EmptyJsonName", {"--json=", "a.log"}, "empty file name for --json"},
        UsageCase{"EmptyLogName", {"a.log", ""}, "empty log file name"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files ----

class ReportFiles : public ::testing::Test {
 protected:
  // Leaves exactly a.log and b.log in the folder under fixed names, which the tests below rely on
  // when they compare the whole folder listing.
  void SetUp() override {
    Words logs;
    testing::WritePendulum(dir, "--hours 3 --noise 1 --per-day " + dir.path(), logs);
    // Only logs[0] is renamed, so a run that spread over two daily files would leave a stray one
    // behind.
    ASSERT_EQ(logs.size(), 1u);
    std::filesystem::rename(logs[0], dir / "a.log");
    testing::WritePendulum(dir, "--hours 2 --start 2023-01-12T08:00:00 --per-day " + dir.path(),
                           logs);
    std::filesystem::rename(logs[0], dir / "b.log");
    std::filesystem::remove(dir / "truth.txt");
  }
  TempDir dir;
};

// The missing log stands between two good ones, so the equal JSON and summary show that reading
// goes on after the failure and that only status and standard error tell of it.
TEST_F(ReportFiles, AnUnreadableLogIsSaidAndTheOthersAreRead) {
  const CommandRun both = Report({"--json", "both.json", "--station", "hall", "a.log", "b.log"}, dir);
  ASSERT_EQ(both.status, 0) << both.err;
  const CommandRun run =
      Report({"--json", "r.json", "--station", "hall", "a.log", "missing.log", "b.log"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "trevolo2212-report: missing.log: no such file or directory\n");
  EXPECT_EQ(FileText(dir / "r.json"), FileText(dir / "both.json"));
  // Guards the comparison above: two reports without any lines would also be equal.
  EXPECT_GT(JsonNumber(FileText(dir / "r.json"), "lines").value_or(0), 0);
  EXPECT_EQ(run.out, both.out);
}

TEST_F(ReportFiles, StandardInputIsALog) {
  const CommandRun named = Report({"--json", "named.json", "--station", "hall", "a.log"}, dir);
  const CommandRun piped =
      Report({"--json", "piped.json", "--station", "hall", "-"}, dir, dir / "a.log");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(FileText(dir / "piped.json"), FileText(dir / "named.json"));
  EXPECT_EQ(piped.out, named.out);
}

struct ClashCase {
  const char* name;
  Words args;
  // The whole message this time: the test compares it exactly, so no usage text may follow it.
  const char* message;
};

void PrintTo(const ClashCase& c, std::ostream* os) {
  *os << c.name;
}

// ReportFiles supplies the two logs and WithParamInterface adds the parameter; TestWithParam would
// bring in a second Test base.
class SameFileRefusal : public ReportFiles, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(SameFileRefusal, RefusedBeforeAnythingIsReadOrWritten) {
  const ClashCase& c = GetParam();
  // An r.csv already in place gives the clash cases an existing output, whose content then shows
  // whether it was touched. The "./" spellings show that files are compared, not names as typed.
  dir.Write("r.csv", "earlier");
  const std::string log = FileText(dir / "a.log");
  const CommandRun run = Report(c.args, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, std::string("trevolo2212-report: ") + c.message + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(FileText(dir / "a.log"), log);
  EXPECT_EQ(FileText(dir / "r.csv"), "earlier");
  EXPECT_EQ(FilesIn(dir), (Words{"a.log", "b.log", "r.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Report, SameFileRefusal,
    ::testing::Values(ClashCase{"OutputIsALog",
                                {"--csv", "./a.log", "a.log"},
                                "--csv './a.log' is the same file as the log 'a.log'"},
                      ClashCase{"TwoOutputsOneFile",
                                {"--csv", "r.csv", "--html", "r.csv", "a.log"},
                                "--html 'r.csv' is the same file as --csv 'r.csv'"},
                      ClashCase{"MetricsIsALog",
                                {"--metrics", "b.log", "a.log", "b.log"},
                                "--metrics 'b.log' is the same file as the log 'b.log'"},
                      ClashCase{"MetricsIsTheCsv",
                                {"--csv", "r.csv", "--metrics", "./r.csv", "a.log"},
                                "--metrics './r.csv' is the same file as --csv 'r.csv'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both failures end with status 1, not the 2 of wrong usage, and neither leaves a half-made file
// in the folder.
TEST_F(ReportFiles, AnOutputThatCannotBeWrittenLeavesTheEarlierFiles) {
  dir.Write("r.csv", "earlier");
  // /dev/full takes the JSON in place and fails it at the end, once the CSV is written
  // beside its final name: the CSV must not take the earlier file's place then.
  const CommandRun run =
      Report({"--csv", "r.csv", "--json", "/dev/full", "--station", "hall", "a.log"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "trevolo2212-report: /dev/full: no space left on device\n") << run.err;
  EXPECT_EQ(FileText(dir / "r.csv"), "earlier");
  EXPECT_EQ(FilesIn(dir), (Words{"a.log", "b.log", "r.csv"}));
  // One that cannot even be opened costs no reading.
  const CommandRun early = Report({"--csv", "r.csv", "--json", "no/such/r.json", "a.log"}, dir);
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.out, "");
  EXPECT_NE(early.err.find("trevolo2212-report: no/such/r.json: "), std::string::npos);
  EXPECT_EQ(FileText(dir / "r.csv"), "earlier");
  EXPECT_EQ(FilesIn(dir), (Words{"a.log", "b.log", "r.csv"}));
}

TEST_F(ReportFiles, ASignalLeavesTheEarlierFilesAndNoFreshOne) {
  dir.Write("r.csv", "earlier");
  const std::string fifo = dir / "station";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The station is still writing: the command reads a pipe that has not ended. Both ends
  // are open before the command starts (a spawn waits for the child's opens).
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  // The order of the two opens matters: a non-blocking open for reading returns at once, and the
  // writer then finds a reader. A blocking open of either end first would wait forever.
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  ::fcntl(reader, F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy shares its status flags with `reader`, which is why O_NONBLOCK is cleared before the
  // spawn: otherwise an empty pipe would give the command an error instead of making it wait.
  posix_spawn_file_actions_adddup2(&actions, reader, 0);
  // A command holding its own writing end would keep the pipe from ever reaching its end.
  posix_spawn_file_actions_addclose(&actions, writer);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  const std::string program = REPORT_COMMAND;
  std::vector<std::string> words{program, "--csv", "r.csv", "--json", "r.json", "-"};
  std::vector<char*> argv;
  // argv points into the strings of `words`, so that vector must stay unchanged until the spawn
  // returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Spawned directly because the test needs the process id while the command is still running.
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(reader);
  const std::string log = FileText(dir / "a.log");
  ASSERT_EQ(::write(writer, log.data(), log.size()), static_cast<ssize_t>(log.size()));
  // Once the pipe is empty the command has read the lines and waits for more. The outputs
  // were tried before the first line, but no fresh file waits beside them while the
  // reading goes on: each is made only when its output is written, at the end.
  int waiting = 1;
  // At most 3000 waits of 10 ms, about 30 seconds. FIONREAD gives the bytes still unread in the
  // pipe, and `waiting` starts at 1 so that the loop asks at least once.
  for (int i = 0; i < 3000 && waiting > 0; ++i) {
    if (::ioctl(writer, FIONREAD, &waiting) != 0) break;
    if (waiting > 0) ::usleep(10000);
  }
  EXPECT_EQ(waiting, 0) << "the command did not read the pipe";
  EXPECT_EQ(FilesIn(dir), (Words{"a.log", "b.log", "r.csv", "station"}));
  ::kill(pid, SIGTERM);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ::close(writer);
  // The command must die of the signal itself, so that its parent sees SIGTERM and not an ordinary
  // exit status.
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM) << wstatus;
  EXPECT_EQ(FileText(dir / "r.csv"), "earlier");
  EXPECT_EQ(FilesIn(dir), (Words{"a.log", "b.log", "r.csv", "station"}));
}

// ---- help, version, one option list ----

TEST(ReportHelp, HelpAndVersionEndWithStatus0) {
  TempDir dir;
  const CommandRun help = Report({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, ReportHelpText());
  const CommandRun version = Report({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Trevolo_2212: ", 0), 0u) << version.out;
}

TEST(ReportOptionList, HelpListsTheParsersOptions) {
  EXPECT_EQ(testing::HelpOptionList(ReportHelpText()), ReportOptionSynopses());
}

TEST(ReportOptionList, ReadmeShowsTheUsageLine) {
  // The option table is built around a ReportOptions object; nothing is parsed into it here.
  ReportOptions unused;
  const std::string usage = ReportOptionTable(unused).UsageText();
  // "Usage: " is 7 characters long, so the text from there up to the first line break is the bare
  // command line. The README must show it alone on a line, indented by four spaces.
  const std::string line = usage.substr(7, usage.find('\n') - 7);  // after "Usage: "
  EXPECT_NE(FileText(README_FILE).find("\n    " + line + "\n"), std::string::npos) << line;
}

TEST(ReportOptionList, ManualPageListsTheParsersOptions) {
  EXPECT_EQ(testing::ManualOptionList(FileText(REPORT_MANUAL_PAGE)), ReportOptionSynopses());
}

}  // namespace
}  // namespace trevolo
