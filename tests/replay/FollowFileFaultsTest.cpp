// --follow where the followed file does what files do: a second name, a log that comes and
// goes, one cut short or replaced under its own name, and a start that fails.
// Each case ends with the rows a plain replay of the same lines gives.
//
// Nothing here waits for a fixed time: every step waits for a condition (rows in the CSV,
// a message on standard error) with a generous limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "FollowTestSupport.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandResult;
using testing::CsvRowsOf;
using testing::ExpectRows;
using testing::FileText;
using testing::FirstLines;
using testing::GeneratedLog;
using testing::PlainRows;
using testing::Rows;
using testing::RowsIn;
using testing::RowsNaming;
using testing::RunningCommand;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// ---- an output that cannot be made at the start is said, and the run follows ----

struct FailedStart {
  const char* name;
  Words args;
  const char* csv;  // the rows' file
};

const FailedStart kFailedStarts[] = {
    {"PictureInAMissingFolder",
     {"-c", "5", "--follow", "--csv", "rows.csv", "--png", "no/such/graph.png", "day.log"},
     "rows.csv"},
    {"NewRowsBesideAMissingFolder",
     {"-c", "5", "--follow", "--csv", "new.csv", "--png", "no/such/graph.png", "day.log"},
     "new.csv"},
};

void PrintTo(const FailedStart& c, std::ostream* os) {
  *os << c.name;
}

class FollowFailedStartTest : public ::testing::TestWithParam<FailedStart> {};

// The rows go out all the same, and the picture is tried at each one due; stopped while it
// still cannot be made, the run ends with status 1, saying so once more.
TEST_P(FollowFailedStartTest, SaysItAndFollows) {
  TempDir dir;
  const std::string log = GeneratedLog(200, 1, 8), more = GeneratedLog(50, 2, 9);
  dir.Write("day.log", log);
  dir.Write("rows.csv", "File,Line,Hour\nearlier.log,100,6\n");
  const std::string said = "trevolo2212-replay: no/such/graph.png: no such file or directory\n";
  RunningCommand command(GetParam().args, dir.path());
  const std::size_t rows = PlainRows(dir, {{"day.log", log}}, {"-c", "5"}).size();
  EXPECT_TRUE(WaitFor([&] { return RowsIn(dir / GetParam().csv) == rows; }));
  EXPECT_TRUE(WaitFor([&] { return command.Errors() == said; })) << command.Errors();
  const Rows all = PlainRows(dir, {{"day.log", log + more}}, {"-c", "5"});
  Append(dir / "day.log", more);
  EXPECT_TRUE(WaitFor([&] { return RowsIn(dir / GetParam().csv) == all.size(); }));
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, said + said);
  EXPECT_FALSE(std::filesystem::exists(dir / "no")) << "a folder was made";
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowFailedStartTest, ::testing::ValuesIn(kFailedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the followed file under another name is no newer log ----

enum class SecondName { RenamedTo, SymbolicLink, HardLink };

struct SecondNameCase {
  const char* name;
  SecondName how;
};

const SecondNameCase kSecondNames[] = {
    {"RenamedTo", SecondName::RenamedTo},
    {"SymbolicLink", SecondName::SymbolicLink},
    {"HardLink", SecondName::HardLink},
};

void PrintTo(const SecondNameCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowSecondNameTest : public ::testing::TestWithParam<SecondNameCase> {};

TEST_P(FollowSecondNameTest, IsNotReadAgain) {
  TempDir dir;
  const std::string first = GeneratedLog(60, 1, 8);
  const std::string next = GeneratedLog(30, 2, 9);
  const Words options{"-c", "5"};
  dir.Write("a.log", first);
  RunningCommand command({"-c", "5", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  const std::size_t firstRows = PlainRows(dir, {{"a.log", first}}, options).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == firstRows; }));
  switch (GetParam().how) {
    case SecondName::RenamedTo:
      std::filesystem::rename(dir / "a.log", dir / "b.log");
      break;
    case SecondName::SymbolicLink:
      std::filesystem::create_symlink("a.log", dir / "b.log");
      break;
    case SecondName::HardLink:
      std::filesystem::create_hard_link(dir / "a.log", dir / "b.log");
      break;
  }
  // A real newer log after it: once its rows are there, b.log had its chance.
  dir.Write("c.log", next);
  const Rows expected = PlainRows(dir, {{"a.log", first}, {"c.log", next}}, options);
  ASSERT_TRUE(WaitFor([&] { return RowsNaming(dir / "rows.csv", "c.log") > 0; }))
      << command.Errors();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }));
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RowsNaming(dir / "rows.csv", "b.log"), 0u);
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowSecondNameTest, ::testing::ValuesIn(kSecondNames),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a newer name that holds no line yet is no takeover ----

TEST(FollowFaults, ALogThatComesAndGoesIsNoTakeover) {
  TempDir dir;
  const std::string log = GeneratedLog(90, 3, 8);
  const std::size_t half = log.find('\n', log.size() / 2) + 1;
  const Words options{"-c", "5"};
  dir.Write("a.log", log.substr(0, half));
  RunningCommand command({"-c", "5", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  const std::size_t halfRows = PlainRows(dir, {{"a.log", log.substr(0, half)}}, options).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == halfRows; }));
  for (int round = 0; round < 20; ++round) {
    dir.Write("b.log", "");
    std::filesystem::remove(dir / "b.log");
  }
  Append(dir / "a.log", log.substr(half));
  const Rows expected = PlainRows(dir, {{"a.log", log}}, options);
  EXPECT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }, 10))
      << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

// ---- cut short ----

// copytruncate: the log ends within a line, is emptied and written again from its start.
// The line held back is a last line, as at the end of any log.
TEST(FollowFaults, TruncationFinishesTheHeldLine) {
  TempDir dir;
  const std::string before = GeneratedLog(7, 4, 8);
  const std::string held = before.substr(0, before.size() - 40);  // line 7 without its end
  const std::string after = GeneratedLog(3, 6, 10);
  ASSERT_LT(after.size(), held.size());
  const Words options{"-c", "1"};
  dir.Write("a.log", held);
  RunningCommand command({"-c", "1", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == 6; }));
  testing::WriteBytes(dir / "a.log", after);
  const Rows expected = PlainRows(dir, {{"a.log", held}, {"a.log", after}}, options);
  ASSERT_EQ(expected.size(), 10u);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }, 10))
      << FileText(dir / "rows.csv");
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

// ---- replaced under its own name ----

enum class Replacement { RenamedOver, RemovedAndMadeAgain, LinkTurnedToAnother };

struct ReplacementCase {
  const char* name;
  Replacement how;
  const char* followed;
};

const ReplacementCase kReplacements[] = {
    {"RenamedOver", Replacement::RenamedOver, "a.log"},
    {"RemovedAndMadeAgain", Replacement::RemovedAndMadeAgain, "a.log"},
    {"LinkTurnedToAnother", Replacement::LinkTurnedToAnother, "latest.log"},
};

void PrintTo(const ReplacementCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowReplacedTest : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(FollowReplacedTest, TheNewFileIsFollowedFromItsStart) {
  const ReplacementCase& c = GetParam();
  TempDir dir;
  const std::string old = GeneratedLog(60, 1, 8);
  const std::string fresh = GeneratedLog(40, 2, 9);
  const Words options{"-c", "5"};
  dir.Write("a.log", old);
  if (c.how == Replacement::LinkTurnedToAnother) {
    std::filesystem::create_symlink("a.log", dir / "latest.log");
  }
  RunningCommand command({"-c", "5", "--follow", "--csv", "rows.csv", c.followed}, dir.path());
  const std::size_t oldRows = PlainRows(dir, {{c.followed, old}}, options).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == oldRows; }));
  switch (c.how) {
    case Replacement::RenamedOver:
      dir.Write("a.log.part", fresh);
      std::filesystem::rename(dir / "a.log.part", dir / "a.log");
      break;
    case Replacement::RemovedAndMadeAgain:
      std::filesystem::remove(dir / "a.log");
      dir.Write("a.log", fresh);
      break;
    case Replacement::LinkTurnedToAnother:
      dir.Write("2.dat", fresh);
      std::filesystem::create_symlink("2.dat", dir / "latest.tmp");
      std::filesystem::rename(dir / "latest.tmp", dir / "latest.log");
      break;
  }
  const Rows expected = PlainRows(dir, {{c.followed, old}, {c.followed, fresh}}, options);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }, 10))
      << RowsIn(dir / "rows.csv") << " of " << expected.size() << " rows; " << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
  EXPECT_NE(r.err.find(std::string("trevolo2212-replay: ") + c.followed +
                       ": a new file under this name; it is followed from its start"),
            std::string::npos)
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowReplacedTest, ::testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.name); });

// A sync tool's way: each new version of the log is written whole beside it and renamed
// over it. Each begins with what was read, so the reading goes on where it was: the rows
// are the plain replay's of the last version, not of every version from its start.
TEST(FollowFaults, ACopyRenamedOverThatBeginsWithWhatWasReadIsReadOn) {
  TempDir dir;
  const std::string log = GeneratedLog(6000, 3, 8);
  const Words options{"-c", "5"};
  dir.Write("a.log", FirstLines(log, 3000));
  RunningCommand command({"-c", "5", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  for (const std::size_t lines : {3000, 4000, 5000, 6000}) {
    if (lines > 3000) {
      dir.Write("a.log.part", FirstLines(log, lines));
      std::filesystem::rename(dir / "a.log.part", dir / "a.log");
    }
    // The rows of a version are out once the command waits at its end.
    const std::size_t rows = PlainRows(dir, {{"a.log", FirstLines(log, lines)}}, options).size();
    ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == rows; }))
        << RowsIn(dir / "rows.csv") << " of " << rows << " rows; " << command.Errors();
  }
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectRows(CsvRowsOf(dir / "rows.csv"), PlainRows(dir, {{"a.log", log}}, options));
  // Once for each copy.
  std::istringstream err(r.err);
  int told = 0;
  for (std::string line; std::getline(err, line);) {
    told += line ==
            "trevolo2212-replay: a.log: replaced by a copy that begins with what was read; it is "
            "read on from there";
  }
  EXPECT_EQ(told, 3) << r.err;
}

}  // namespace
}  // namespace trevolo
