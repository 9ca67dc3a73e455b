// The station's name from the outside: --station and its rule, the name taken from the last
// log's folder when it is not given (said on standard error), and the name in every output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using Words = std::vector<std::string>;

constexpr char kRule[] = "letters, digits, \"_\", \"-\" and \".\", 1 to 64 characters";

// Two hours of a station's log in `folder` (made where missing) under the folder `dir`.
std::string WriteLog(const TempDir& dir, const std::string& folder) {
  std::filesystem::create_directories(dir / folder);
  Words logs;
  testing::WritePendulum(dir, "--hours 2", logs);
  const std::string log = folder + "/pendulum.log";
  std::filesystem::rename(logs.front(), dir / log);
  return log;
}

std::string RealFolder(const TempDir& dir, const std::string& folder) {
  return std::filesystem::canonical(dir / folder).string();
}

struct NameCase {
  std::string name;
  bool taken;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "'" << c.name << "'";
}

class StationOption : public ::testing::TestWithParam<NameCase> {};

TEST_P(StationOption, TakesANameOfTheRuleAndRefusesAnyOther) {
  const NameCase& c = GetParam();
  TempDir dir;
  const std::string log = WriteLog(dir, "hall");
  const CommandRun run = testing::RunCommand(REPORT_COMMAND, {"--station", c.name, log}, dir);
  if (c.taken) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Station " + c.name + ": The plane turned ", 0), 0u) << run.out;
  } else {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("trevolo2212-report: invalid station name '" + c.name +
                                "' for --station (" + kRule + ")\nUsage: ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Report, StationOption,
                         ::testing::Values(NameCase{"hall", true}, NameCase{"x", true},
                                           NameCase{"Tower.2_north-side", true},
                                           NameCase{std::string(64, 'a'), true},
                                           NameCase{"...", true}, NameCase{"", false},
                                           NameCase{std::string(65, 'a'), false},
                                           NameCase{"Hall 2", false}, NameCase{"hall/2", false},
                                           NameCase{"S\xC3\xBC"
                                                    "d",
                                                    false},
                                           NameCase{"a\"b", false}, NameCase{"hall\n", false}),
                         [](const auto& info) { return std::to_string(info.index); });

// Without --station: the folder of the last log, from its real path, said before the
// reading; standard input is "stdin".
struct FolderCase {
  const char* name;
  Words args;
  const char* in;      // the folder (under the test's) the command runs in
  const char* folder;  // whose real path the message names; empty: standard input
  const char* station;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class StationFromTheFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StationFromTheFolder, IsNamedAndSaidSo) {
  const FolderCase& c = GetParam();
  TempDir dir;
  WriteLog(dir, "logs/hall");
  WriteLog(dir, "crypt");
  std::filesystem::create_directories(dir / "links");
  std::filesystem::create_symlink(dir / "logs/hall/pendulum.log", dir / "links/today.log");
  std::string input;
  if (std::string(c.folder).empty()) input = dir / "logs/hall/pendulum.log";
  // RunCommand starts in the test's folder; a case that starts below it goes there first.
  Words args{"-c",          "cd \"$0\" && exec \"$@\"", dir / c.in, REPORT_COMMAND, "--json",
             dir / "r.json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandRun run = testing::RunCommand("/bin/sh", args, dir, input);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string named =
      std::string(c.folder).empty() ? "standard input" : "the folder " + RealFolder(dir, c.folder);
  EXPECT_EQ(run.err, std::string("trevolo2212-report: station \"") + c.station +
                         "\", named after " + named + " (--station names it)\n");
  EXPECT_EQ(run.out.rfind(std::string("Station ") + c.station + ": ", 0), 0u) << run.out;
  EXPECT_NE(FileText(dir / "r.json").find(std::string("\"station\": \"") + c.station + "\""),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Report, StationFromTheFolder,
    ::testing::Values(
        FolderCase{"ALogInItsFolder", {"pendulum.log"}, "logs/hall", "logs/hall", "hall"},
        FolderCase{
            "ThroughDotAndDotDot", {"./../hall/./pendulum.log"}, "logs/hall", "logs/hall", "hall"},
        FolderCase{"ALogInAFolderBelow", {"hall/pendulum.log"}, "logs", "logs/hall", "hall"},
        FolderCase{"TheLastOfTwoLogs",
                   {"logs/hall/pendulum.log", "crypt/pendulum.log"},
                   ".",
                   "crypt",
                   "crypt"},
        FolderCase{"ALinkToALogElsewhere", {"today.log"}, "links", "logs/hall", "hall"},
        FolderCase{"StandardInput", {"-"}, ".", "", "stdin"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder whose name breaks the rule is not mended into another name: the run is refused
// before anything is read, and told to name the station.
TEST(StationFromTheFolder, ThatBreaksTheRuleIsRefused) {
  TempDir dir;
  const std::string log = WriteLog(dir, "my hall");
  const CommandRun run = testing::RunCommand(REPORT_COMMAND, {"--csv", "r.csv", log}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("trevolo2212-report: the folder of my hall/pendulum.log, '" +
                              RealFolder(dir, "my hall") + "', is no station name (" + kRule +
                              "): name the station with --station\nUsage: ",
                          0),
            0u)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "r.csv"));
  const CommandRun named =
      testing::RunCommand(REPORT_COMMAND, {"--station", "hall", "--csv", "r.csv", log}, dir);
  EXPECT_EQ(named.status, 0) << named.err;
}

// Every output says which station it is of.
TEST(StationName, IsInEveryOutput) {
  TempDir dir;
  const std::string log = WriteLog(dir, "logs");
  const CommandRun run = testing::RunCommand(
      REPORT_COMMAND,
      {"--station", "tower.2", "--json", "r.json", "--metrics", "r.prom", "--html", "r.html", log},
      dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Station tower.2: The plane turned ", 0), 0u) << run.out;
  EXPECT_EQ(FileText(dir / "r.json").rfind("{\n  \"station\": \"tower.2\",\n", 0), 0u);
  const std::string metrics = FileText(dir / "r.prom");
  std::size_t samples = 0, labelled = 0;
  for (std::size_t at = 0; (at = metrics.find('\n', at)) != std::string::npos; ++at) {
    if (at + 1 >= metrics.size() || metrics[at + 1] == '#') continue;
    ++samples;
    const std::size_t end = metrics.find('\n', at + 1);
    // The station's label first; the build's version and a followed run's alarm follow it.
    const std::string sample = metrics.substr(at + 1, end - at - 1);
    labelled += sample.find("{station=\"tower.2\"} ") != std::string::npos ||
                sample.find("{station=\"tower.2\",") != std::string::npos;
  }
  EXPECT_GT(samples, 10u) << metrics;
  EXPECT_EQ(labelled, samples) << metrics;
  const std::string page = FileText(dir / "r.html");
  EXPECT_NE(page.find("<title>Station tower.2: report of logs/pendulum.log</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h1>Station report: tower.2</h1>"), std::string::npos);
}

}  // namespace
}  // namespace trevolo
