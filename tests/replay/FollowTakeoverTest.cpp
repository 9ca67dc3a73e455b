// --follow where the followed log ends and another takes over: the old log's last line,
// whole or held, written before or just after the newer log appeared, and which logs count
// as newer when they appear while the command starts.
//
// Nothing here waits for a fixed time but the files that are to be there before the start,
// which grow old for two seconds: every step waits for a condition, or is taken while the
// follow loop waits (a stand-in window).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FollowTestSupport.h"

namespace trevolo {
namespace {

using testing::Append;
using testing::CommandResult;
using testing::CsvRowsOf;
using testing::ExpectRows;
using testing::FirstLines;
using testing::FollowedRows;
using testing::GeneratedLog;
using testing::PlainRows;
using testing::Rows;
using testing::RowsIn;
using testing::RowTexts;
using testing::RunningCommand;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// A newer log that is still empty, then holds less than a line, while the station still
// writes the followed log: the followed log is read on until the newer one has a line.
TEST(FollowFaults, AnEmptyNewerLogTakesOverWithItsFirstWholeLine) {
  TempDir dir;
  const std::string log = GeneratedLog(90, 3, 8);
  const std::string next = GeneratedLog(40, 4, 9);
  const std::size_t half = log.find('\n', log.size() / 2) + 1;
  const std::string a = dir.Write("a.log", log.substr(0, half));
  const std::string b = dir / "b.log";
  const std::vector<std::string> rows =
      FollowedRows(a, 5,
                   {[&] { testing::WriteBytes(b, ""); }, [&] { Append(b, next.substr(0, 30)); },
                    [&] { Append(a, log.substr(half)); }, [&] { Append(b, next.substr(30)); }});
  EXPECT_EQ(rows, RowTexts(PlainRows(dir, {{"a.log", log}, {"b.log", next}}, {"-c", "5"})));
}

// ---- the end of the followed log at a takeover ----

// When the rest of the old log's last line comes.
enum class Rest {
  Never,
  AtTheTakeover,  // once the takeover is decided, before the old log is looked at again
  InTheGrace,     // while the old log's unfinished line has its grace (the follower waits)
};

struct TakeoverCase {
  const char* name;
  std::size_t wholeLines;  // of the followed log, when the newer one appears
  std::size_t heldBytes;   // of the next line, written without its line end
  Rest rest;
  std::chrono::milliseconds grace;  // for the unfinished line (FollowSettings)
};

constexpr std::chrono::milliseconds kNoGrace{0};
const std::chrono::milliseconds kGrace = FollowSettings{}.lastLineGrace;

const TakeoverCase kTakeovers[] = {
    {"WholeLines", 200, 0, Rest::Never, kGrace},
    // The station's last line without its line end, then the next day's log, and no grace:
    // the line is read as it stands.
    {"HeldLine", 200, 30, Rest::Never, kNoGrace},
    // The old log's last line, flushed after the next day's log was made.
    {"LastLineAtTheTakeover", 21, 0, Rest::AtTheTakeover, kGrace},
    {"HeldLineFinishedAtTheTakeover", 21, 30, Rest::AtTheTakeover, kGrace},
    // A half line, then the newer log, then the rest of the line: the rest is read before
    // the newer log, as a plain replay of the final bytes reads it.
    {"HeldLineFinishedInTheGrace", 200, 30, Rest::InTheGrace, kGrace},
};

void PrintTo(const TakeoverCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowTakeoverTest : public ::testing::TestWithParam<TakeoverCase> {};

// Whatever the old log holds when the newer one takes over is read, as a plain replay of
// both reads it, and the newer log follows.
TEST_P(FollowTakeoverTest, TheOldLogIsReadToItsEndThenTheNewerOne) {
  const TakeoverCase& c = GetParam();
  TempDir dir;
  const std::string whole =
      FirstLines(GeneratedLog(static_cast<long>(c.wholeLines) + 1, 4, 8), c.wholeLines + 1);
  const std::string before = FirstLines(whole, c.wholeLines);
  const std::string line = whole.substr(before.size());
  const std::string old = before + line.substr(0, c.heldBytes);
  const std::string rest = c.rest == Rest::Never ? "" : line.substr(c.heldBytes);
  const std::string next = GeneratedLog(3, 5, 9);
  const std::string a = dir.Write("2023-01-10.log", old);
  int takeovers = 0;
  std::vector<std::function<void()>> steps{[&] { dir.Write("2023-01-11.log", next); }};
  // The follower's next wait after the newer log came is the grace's: a station that
  // writes then finishes the line.
  if (c.rest == Rest::InTheGrace) steps.push_back([&] { Append(a, rest); });
  FollowSettings settings;
  settings.lastLineGrace = c.grace;
  const std::vector<std::string> rows = FollowedRows(
      a, 1, steps,
      [&] {
        if (++takeovers == 1 && c.rest == Rest::AtTheTakeover) Append(a, rest);
      },
      settings);
  EXPECT_GE(takeovers, 1);
  EXPECT_EQ(rows,
            RowTexts(PlainRows(dir, {{"2023-01-10.log", old + rest}, {"2023-01-11.log", next}},
                               {"-c", "1"})));
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowTakeoverTest, ::testing::ValuesIn(kTakeovers),
                         [](const auto& info) { return std::string(info.param.name); });

// A line the station never finishes: once its grace is over, it is read as it stands, the
// command says so, and the newer log takes over.
TEST(FollowFaults, ALineStillUnfinishedAfterItsGraceIsReadAsItStands) {
  TempDir dir;
  const std::string whole = GeneratedLog(201, 4, 8);
  const std::string before = FirstLines(whole, 200);
  const std::string old = before + whole.substr(before.size(), 30);
  const std::string next = GeneratedLog(20, 5, 9);
  dir.Write("a.log", old);
  RunningCommand command({"-c", "1", "--follow", "--csv", "rows.csv", "a.log"}, dir.path());
  const Words options{"-c", "1"};
  const std::size_t wholeRows = PlainRows(dir, {{"a.log", before}}, options).size();
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") == wholeRows; }))
      << RowsIn(dir / "rows.csv") << " of " << wholeRows << " rows; " << command.Errors();
  dir.Write("b.log", next);
  const std::string told = "trevolo2212-replay: a.log: the last line got no line end within 3 s "
                           "of a newer log; it is read as it stands, as a log's last line\n";
  ASSERT_TRUE(WaitFor([&] { return command.Errors().find(told) != std::string::npos; }, 30))
      << command.Errors();
  const Rows expected = PlainRows(dir, {{"a.log", old}, {"b.log", next}}, options);
  ASSERT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }, 10))
      << RowsIn(dir / "rows.csv") << " of " << expected.size() << " rows; " << command.Errors();
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, told);
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

// ---- a log made while the command starts ----

enum class AtTheStart { Made, MovedIn, LinkedIn, PresentOneRenamed, MadeJustBefore };

struct StartCase {
  const char* name;
  AtTheStart what;
  bool isNewer;  // b.log is a newer log
};

// A log is newer when it was not in the folder as a log at the start, whatever the times it
// carries: one moved or linked in from a file made long before is newer; one that was there
// and only took another name is not. One made less than a second before the command began
// counts as made while it starts, and is newer too.
const StartCase kStarts[] = {
    {"Made", AtTheStart::Made, true},
    {"MovedIn", AtTheStart::MovedIn, true},
    {"LinkedIn", AtTheStart::LinkedIn, true},
    {"PresentOneRenamed", AtTheStart::PresentOneRenamed, false},
    {"MadeJustBefore", AtTheStart::MadeJustBefore, true},
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowStartTest : public ::testing::TestWithParam<StartCase> {};

// The parameter file is a named pipe that the test fills only after b.log appeared, so b.log
// appears while the command is starting, before it reads any log. c.log was there two seconds
// before the command started: it is no newer log, although its name sorts after.
TEST_P(FollowStartTest, OnlyALogThatWasNotThereIsANewerLog) {
  const StartCase& c = GetParam();
  TempDir dir;
  const std::string first = GeneratedLog(50, 1, 8);
  const std::string second = GeneratedLog(30, 2, 9);
  dir.Write("a.log", first);
  dir.Write("c.log", GeneratedLog(20, 3, 9));
  // Made well before the start, as far as its times tell.
  dir.Write(c.what == AtTheStart::PresentOneRenamed ? "0.log" : "b.part", second);
  // A file's times cannot be set back: the files grow old by waiting.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (c.what == AtTheStart::MadeJustBefore) dir.Write("b.log", second);
  const std::string fifo = dir / "P.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string parameters = "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  dir.Write("P.txt", parameters);
  RunningCommand command({"-c", "5", "-p", "P.fifo", "--follow", "--csv", "rows.csv", "a.log"},
                         dir.path());
  // The pipe takes a writer once the command opens it for reading.
  int fd = -1;
  ASSERT_TRUE(WaitFor([&] {
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
  }));
  switch (c.what) {
    case AtTheStart::Made:
      dir.Write("b.log", second);
      break;
    case AtTheStart::MovedIn:
      std::filesystem::rename(dir / "b.part", dir / "b.log");
      break;
    case AtTheStart::LinkedIn:
      std::filesystem::create_hard_link(dir / "b.part", dir / "b.log");
      break;
    case AtTheStart::PresentOneRenamed:
      std::filesystem::rename(dir / "0.log", dir / "b.log");
      break;
    case AtTheStart::MadeJustBefore:
      break;
  }
  ASSERT_EQ(::write(fd, parameters.data(), parameters.size()),
            static_cast<ssize_t>(parameters.size()));
  ::close(fd);
  const Words options{"-c", "5", "-p", dir / "P.txt"};
  const Rows expected = c.isNewer ? PlainRows(dir, {{"a.log", first}, {"b.log", second}}, options)
                                  : PlainRows(dir, {{"a.log", first}}, options);
  EXPECT_TRUE(WaitFor([&] { return RowsIn(dir / "rows.csv") >= expected.size(); }, 10))
      << RowsIn(dir / "rows.csv") << " of " << expected.size() << " rows; " << command.Errors();
  // The rows go out when the command has read all there is, after it looked for a newer
  // log: a wrong takeover would already show in them.
  const CommandResult r = command.Stop(SIGTERM);
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectRows(CsvRowsOf(dir / "rows.csv"), expected);
}

INSTANTIATE_TEST_SUITE_P(FollowFaults, FollowStartTest, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
