// The pace of a followed command's rewrites (--every), on times the test chooses: a command
// that rewrites whenever there is something new and the pace says it is due, as the report
// does, and a follower that wakes it for each line and for the pace's deadline. No clock is
// read, so the rewrites' times are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <vector>

#include "FollowedRun.h"

namespace trevolo {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = Pace::Clock;

struct PaceCase {
  const char* name;
  double everySeconds;
  Pace::First first;
  std::vector<milliseconds> lines;     // when each line arrives, from the start of following
  std::vector<microseconds> costs;     // how long each rewrite takes; the last one for the rest
  microseconds wakeLate;               // how late the follower wakes for a deadline
  std::vector<microseconds> rewrites;  // when each rewrite begins, as expected
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<milliseconds> LinesEvery(milliseconds apart, milliseconds until) {
  std::vector<milliseconds> lines;
  for (milliseconds t{0}; t <= until; t += apart) lines.push_back(t);
  return lines;
}

std::vector<microseconds> Beats(microseconds first, microseconds apart, int count) {
  std::vector<microseconds> beats;
  for (int i = 0; i < count; ++i) beats.push_back(first + i * apart);
  return beats;
}

constexpr microseconds Ms(double ms) {
  return microseconds(static_cast<int64_t>(ms * 1000));
}

// The command of the case, run until its last line is written: when each rewrite began.
std::vector<microseconds> Rewrites(const PaceCase& c) {
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  Pace pace(c.everySeconds, c.first);
  pace.Start(start);
  std::vector<microseconds> began;
  std::size_t read = 0, written = 0;
  Clock::time_point now = start + c.lines.front();
  for (;;) {
    while (read < c.lines.size() && start + c.lines[read] <= now) ++read;
    IdleWait idle;
    if (read != written && pace.Due(now, idle)) {
      began.push_back(std::chrono::duration_cast<microseconds>(now - start));
      written = read;
      now += c.costs[std::min(began.size(), c.costs.size()) - 1];
      pace.Done(now);
    }
    // Asleep until the next line or the pace's deadline; a line that came during the rewrite
    // wakes the follower at once.
    Clock::time_point wake = Clock::time_point::max();
    if (read < c.lines.size()) wake = start + c.lines[read];
    if (idle.deadline) wake = std::min(wake, *idle.deadline + c.wakeLate);
    if (wake == Clock::time_point::max()) return began;
    now = std::max(now, wake);
  }
}

const PaceCase kPaceCases[] = {
    // Lines three times a second (none on a beat), each rewrite 3 ms: the beat stays a whole
    // second, however late the wake-up for it comes.
    {"EachRewriteOnItsBeat",
     1,
     Pace::First::AfterEvery,
     LinesEvery(milliseconds(333), milliseconds(99'900)),
     {Ms(3)},
     Ms(0.7),
     Beats(Ms(1000.7), Ms(1000), 100)},
    {"TheFirstAtOnce",
     2,
     Pace::First::AtOnce,
     LinesEvery(milliseconds(333), milliseconds(19'980)),
     {Ms(3)},
     Ms(0.5),
     [] {
       std::vector<microseconds> beats{Ms(0)};
       for (const microseconds t : Beats(Ms(2000.5), Ms(2000), 10)) beats.push_back(t);
       return beats;
     }()},
    // Two rewrites of 2.5 s at a pace of 1 s: the beats they ran over are skipped, and the
    // quick ones after them come one a beat, not in a burst that makes them up.
    {"SlowRewritesSkipTheirBeats",
     1,
     Pace::First::AfterEvery,
     LinesEvery(milliseconds(250), milliseconds(10'000)),
     {Ms(2500), Ms(2500), Ms(3)},
     Ms(0),
     {Ms(1000), Ms(4000), Ms(7000), Ms(8000), Ms(9000), Ms(10000)}},
    // The line after a silence is written at once, and the beat goes on from then.
    {"ALineAfterASilence",
     1,
     Pace::First::AfterEvery,
     {milliseconds(500), milliseconds(10'300), milliseconds(10'600), milliseconds(11'800),
      milliseconds(12'100)},
     {Ms(3)},
     Ms(0),
     {Ms(1000), Ms(10'300), Ms(11'300), Ms(12'300)}},
    // A rewrite that took exactly a period: the next beat is the one after its end.
    {"ARewriteOfAWholePeriod",
     1,
     Pace::First::AfterEvery,
     LinesEvery(milliseconds(250), milliseconds(5'000)),
     {Ms(1000), Ms(3)},
     Ms(0),
     {Ms(1000), Ms(3000), Ms(4000), Ms(5000)}},
};

class PaceRule : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceRule, RewritesFallOnTheBeatOfWhenTheyWereDue) {
  EXPECT_EQ(Rewrites(GetParam()), GetParam().rewrites);
}

INSTANTIATE_TEST_SUITE_P(Pace, PaceRule, ::testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Not due yet: the follower is to wake for the beat itself, not later.
TEST(Pace, NotDueYetWakesForTheBeat) {
  const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
  Pace pace(1.5, Pace::First::AfterEvery);
  pace.Start(start);
  IdleWait idle;
  idle.WakeBy(start + std::chrono::seconds(5));
  EXPECT_FALSE(pace.Due(start + milliseconds(200), idle));
  ASSERT_TRUE(idle.deadline);
  EXPECT_EQ(*idle.deadline, start + milliseconds(1500));
  // An earlier deadline of the command's own stays the one to wake for.
  IdleWait sooner;
  sooner.WakeBy(start + milliseconds(300));
  EXPECT_FALSE(pace.Due(start + milliseconds(200), sooner));
  EXPECT_EQ(*sooner.deadline, start + milliseconds(300));
}

}  // namespace
}  // namespace trevolo
