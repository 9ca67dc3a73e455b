// The alarms' state across runs: its default place by the environment, its text, and a
// followed station restarted after kill -9 that tells each alarm and each end once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AlarmState.h"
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

// ---- the default place ----

struct PlaceCase {
  const char* name;
  std::map<std::string, std::string> env;  // a name absent is unset
  std::optional<std::string> folder;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

class DefaultStatePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(DefaultStatePlace, FollowsTheVariables) {
  const PlaceCase& c = GetParam();
  const auto lookup = [&](const char* name) -> const char* {
    const auto at = c.env.find(name);
    return at == c.env.end() ? nullptr : at->second.c_str();
  };
  EXPECT_EQ(DefaultStateFolder(lookup), c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Report, DefaultStatePlace,
    ::testing::Values(
        // systemd's StateDirectory= may list several folders: the first is ours.
        PlaceCase{"StateDirectoryFirstOfItsList",
                  {{"STATE_DIRECTORY", "/var/lib/trevolo2212:/var/lib/other"},
                   {"XDG_STATE_HOME", "/x"},
                   {"HOME", "/h"}},
                  "/var/lib/trevolo2212"},
        PlaceCase{"StateDirectoryAlone", {{"STATE_DIRECTORY", "/s"}}, "/s"},
        PlaceCase{"XdgStateHomeWithoutStateDirectory",
                  {{"XDG_STATE_HOME", "/x/state"}, {"HOME", "/h"}},
                  "/x/state/trevolo2212"},
        PlaceCase{"EmptyStateDirectoryIsUnset",
                  {{"STATE_DIRECTORY", ""}, {"XDG_STATE_HOME", "/x"}},
                  "/x/trevolo2212"},
        PlaceCase{"HomeWithoutEither", {{"HOME", "/h"}}, "/h/.local/state/trevolo2212"},
        // The XDG rules: a relative XDG_STATE_HOME is to be ignored, an empty one too.
        PlaceCase{"RelativeXdgStateHomeIsIgnored",
                  {{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}},
                  "/h/.local/state/trevolo2212"},
        PlaceCase{"EmptyXdgStateHomeIsIgnored",
                  {{"STATE_DIRECTORY", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "/h"}},
                  "/h/.local/state/trevolo2212"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the text ----

TEST(AlarmStateText, ReadsBackWhatItWrites) {
  const SavedState state{"hall", "/srv/a b\\c\nd.log", {{"silence", 1767520800}, {"drive", 5}}};
  const std::string text = StateText(state);
  EXPECT_EQ(text,
            "trevolo2212-report alarm state 1\n"
            "station hall\n"
            "log /srv/a b\\\\c\\nd.log\n"
            "alarm silence 1767520800\n"
            "alarm drive 5\n");
  std::string error;
  EXPECT_EQ(ParseStateText(text, error), state) << error;
}

TEST(AlarmStateText, RefusesWhatIsNoStateOfThisVersion) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "no state of this version (its first line is not \"trevolo2212-report alarm state 1\")"},
      {"trevolo2212-report alarm state 2\nstation hall\nlog /a\n",
       "no state of this version (its first line is not \"trevolo2212-report alarm state 1\")"},
      {"trevolo2212-report alarm state 1\nlog /a\n", "it names no station or no log"},
      {"trevolo2212-report alarm state 1\nstation hall\nlog /a\nalarm silence\n",
       "line 4 cannot be read"},
      {"trevolo2212-report alarm state 1\nstation hall\nlog /a\\x\n", "line 3 cannot be read"},
      {"trevolo2212-report alarm state 1\nstation hall\nstation hut\nlog /a\n",
       "line 3 cannot be read"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseStateText(text, error).has_value()) << text;
    EXPECT_EQ(error, expected) << text;
  }
}

// ---- a followed station restarted ----

// The hook writes one line per run: TREVOLO_ALARM and TREVOLO_RESUMED.
const std::string kHook = "printf '%s %s\\n' \"$TREVOLO_ALARM\" \"$TREVOLO_RESUMED\" >>hook.txt";

Words FollowArgs(const std::string& silence, const std::string& log, Words more = {}) {
  Words args{"--follow", "--every",   "1",     "--station",  "hall", "--json",
             "r.json",   "--silence", silence, "--on-alarm", kHook};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back(log);
  return args;
}

std::string StateFile(const std::string& folder) {
  return folder + "/hall.state";
}

// Killed while its silence alarm was on, restarted, then heard from again: the hook ran
// exactly twice, once as the silence began and once as it ended. (Before the state was
// kept, the restart told the silence again: three runs.)
TEST(AlarmState, KilledWhileSilentThenHeardToldOnce) {
  TempDir dir, states;
  ASSERT_EQ(::setenv("STATE_DIRECTORY", states.path().c_str(), 1), 0);
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 2");
  dir.Write("a.log", Join(lines, 0, 2000));
  {
    RunningReport first(FollowArgs("0.05", "a.log"), dir);
    ASSERT_TRUE(WaitFor([&] { return FileText(dir / "hook.txt") == "silence \n"; }))
        << first.Errors();
    // Kept right after it was told: the kill comes after that.
    EXPECT_TRUE(WaitFor(
        [&] {
          return FileText(StateFile(states.path())).find("\nalarm silence ") != std::string::npos;
        },
        10))
        << first.Errors();
    EXPECT_EQ(first.Stop(SIGKILL).status, -1);
  }
  std::filesystem::remove(dir / "r.json");
  {
    RunningReport second(FollowArgs("0.05", "a.log"), dir);
    ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, 2000); }));
    Append(dir / "a.log", Join(lines, 2000, 2100));
    ASSERT_TRUE(WaitFor([&] {
      return second.Errors().find("resumed silence: data lines again after") != std::string::npos;
    })) << second.Errors();
    const CommandRun run = second.Stop(SIGTERM);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("alarm silence"), std::string::npos) << run.err;
  }
  EXPECT_EQ(FileText(dir / "hook.txt"), "silence \nresumed silence\n");
  EXPECT_EQ(FileText(StateFile(states.path())).find("\nalarm "), std::string::npos);
  // Once more, long before a new silence: the end is not told again either.
  std::filesystem::remove(dir / "r.json");
  RunningReport third(FollowArgs("60", "a.log"), dir);
  ASSERT_TRUE(WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, 2100); }));
  const CommandRun run = third.Stop(SIGTERM);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << run.err;
  EXPECT_EQ(FileText(dir / "hook.txt"), "silence \nresumed silence\n");
  ::unsetenv("STATE_DIRECTORY");
}

// A state of another log (here through --state) is said and not applied: the silence is
// told afresh.
TEST(AlarmState, StateOfOtherLogsIsNotApplied) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 1");
  dir.Write("a.log", Join(lines, 0, 500));
  dir.Write("b.log", Join(lines, 0, 500));
  const Words state{"--state", "s.state"};
  for (const char* log : {"a.log", "b.log"}) {
    RunningReport report(FollowArgs("0.02", log, state), dir);
    ASSERT_TRUE(WaitFor([&] {
      return FileText(dir / "s.state").find("\nalarm silence ") != std::string::npos &&
             FileText(dir / "s.state").find(std::string("/") + log + "\n") != std::string::npos;
    })) << report.Errors();
    const CommandRun run = report.Stop(SIGTERM);
    ASSERT_EQ(run.status, 0) << run.err;
    const bool other = std::string(log) == "b.log";
    EXPECT_EQ(run.err.find("trevolo2212-report: s.state: the alarms' state of other logs "
                           "(station hall, first log " +
                           std::filesystem::canonical(dir.path()).string() +
                           "/a.log): not applied\n") == 0,
              other)
        << run.err;
  }
  EXPECT_EQ(FileText(dir / "hook.txt"), "silence \nsilence \n");
}

// A state that cannot be read starts the alarms afresh; one that cannot be written is said
// once, and the following goes on. Both said on standard error.
TEST(AlarmState, FaultsOfTheStateAreSaidAndTheRunGoesOn) {
  TempDir dir;
  dir.Write("a.log", Join(PendulumLines(dir, "--hours 1"), 0, 500));
  dir.Write("s.state", "trevolo2212-report alarm state 7\n");
  const struct {
    const char* state;
    std::string said;
  } cases[] = {
      {"s.state",
       "trevolo2212-report: s.state: no state of this version (its first line is not "
       "\"trevolo2212-report alarm state 1\"): the alarms start afresh\n"},
      {"no/such/s.state",
       "trevolo2212-report: no/such/s.state: no such file or directory: the alarms' state is "
       "not kept until it can be written\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "hook.txt");
    RunningReport report(FollowArgs("0.02", "a.log", {"--state", c.state}), dir);
    ASSERT_TRUE(WaitFor([&] { return FileText(dir / "hook.txt") == "silence \n"; }))
        << report.Errors();
    const CommandRun run = report.Stop(SIGTERM);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, c.said), 1u) << run.err;
  }
  // The state that could not be read is replaced by this run's.
  EXPECT_TRUE(FileText(dir / "s.state").starts_with("trevolo2212-report alarm state 1\n"));
  EXPECT_NE(FileText(dir / "s.state").find("\nalarm silence "), std::string::npos);
}

// With each variable set in turn (the others empty or unset), a followed run keeps its state
// where the variable says, making the folders it needs for the user alone.
TEST(AlarmState, KeptWhereTheEnvironmentSays) {
  TempDir dir, place;
  dir.Write("a.log", Join(PendulumLines(dir, "--hours 1"), 0, 100));
  struct Setting {
    const char* stateDirectory;  // null: unset
    const char* xdgStateHome;
    std::string file;    // under `place`
    std::string folder;  // made by the run, mode 0700; empty: none to look at
  };
  const Setting settings[] = {
      {"{p}/systemd:{p}/other", nullptr, "systemd/hall.state", "systemd"},
      {"", "{p}/xdg", "xdg/trevolo2212/hall.state", "xdg/trevolo2212"},
      {"", "", "home/.local/state/trevolo2212/hall.state", "home/.local"},
      {nullptr, nullptr, "home/.local/state/trevolo2212/hall.state", "home/.local/state"},
  };
  const auto filled = [&](std::string text) {
    for (std::size_t at; (at = text.find("{p}")) != std::string::npos;)
      text.replace(at, 3, place.path());
    return text;
  };
  const std::string home = place / "home";
  const char* oldHome = ::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  for (const Setting& s : settings) {
    std::filesystem::remove_all(place / "home");
    std::filesystem::create_directory(home);
    ::setenv("HOME", home.c_str(), 1);
    const auto set = [&](const char* name, const char* value) {
      if (value)
        ::setenv(name, filled(value).c_str(), 1);
      else
        ::unsetenv(name);
    };
    set("STATE_DIRECTORY", s.stateDirectory);
    set("XDG_STATE_HOME", s.xdgStateHome);
    // Unset, STATE_DIRECTORY would be the test process's own (RunCommand.h): "" counts
    // as unset for the command all the same.
    if (!s.stateDirectory) ::setenv("STATE_DIRECTORY", "", 1);
    RunningReport report({"--follow", "--station", "hall", "a.log"}, dir);
    EXPECT_TRUE(WaitFor([&] {
      return FileText(place / s.file)
          .starts_with("trevolo2212-report alarm state 1\nstation hall\nlog /");
    })) << s.file
        << "\n"
        << report.Errors();
    EXPECT_EQ(report.Stop(SIGTERM).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat((place / s.folder).c_str(), &info), 0) << s.folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << s.folder;
  }
  ::setenv("HOME", savedHome.c_str(), 1);
  ::unsetenv("STATE_DIRECTORY");
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace trevolo
