// When the command began, and which logs count as made while it started (StartMoment.h).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>

#include "StartMoment.h"

namespace trevolo {
namespace {

constexpr WallTime kMs = 1'000'000;

struct StatCase {
  const char* name;
  const char* stat;
  std::optional<uint64_t> ticks;
};

const StatCase kStats[] = {
    {"Plain",
     "13129 (cat) R 13123 13123 14672 0 -1 4194304 101 0 0 0 0 0 0 0 20 0 1 0 700450 6184960 407",
     700450},
    // A process may name itself with blanks and parentheses.
    {"NameWithBlanksAndParentheses",
     "7 (a) b (c)) S 1 7 7 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 123 4096 10", 123},
    {"CutShort", "7 (cat) S 1 7 7 0 -1", std::nullopt},
    {"NoName", "7 cat S 1 7 7 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 123", std::nullopt},
    {"NotANumber", "7 (cat) S 1 7 7 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 x 4096", std::nullopt},
};

class StartTicksTest : public ::testing::TestWithParam<StatCase> {};

TEST_P(StartTicksTest, ReadsTheTwentySecondField) {
  EXPECT_EQ(StartTicks(GetParam().stat), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(StartMoment, StartTicksTest, ::testing::ValuesIn(kStats),
                         [](const auto& info) { return std::string(info.param.name); });

WallTime RealNow() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<WallTime>(t.tv_sec) * 1000 * kMs + t.tv_nsec;
}

// A child's start lies between the moments before its fork and after its end, to within
// a clock tick, the grain the system counts process starts in.
TEST(StartMoment, AProcessBeganBetweenItsForkAndItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const WallTime beforeFork = RealNow();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::optional<WallTime> began = ProcessBegan();
    const WallTime value = began.value_or(-1);
    _exit(::write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const WallTime afterEnd = RealNow();
  WallTime began = -1;
  ASSERT_EQ(::read(fds[0], &began, sizeof began), static_cast<ssize_t>(sizeof began));
  ::close(fds[0]);
  ::close(fds[1]);
  const WallTime tick = 1000 * kMs / ::sysconf(_SC_CLK_TCK);
  EXPECT_GE(began, beforeFork - tick - kMs);
  EXPECT_LE(began, afterEnd);
}

struct MadeCase {
  const char* name;
  WallTime made;  // from the process's start, at 0; the listing is at 300 ms
  bool whileStarting;
};

const MadeCase kMade[] = {
    {"BetweenTheStartAndTheListing", 5 * kMs, true},
    {"AtTheStart", 0, true},
    // The grain of the clocks: a second before the start, and a second after the listing.
    {"JustUnderASecondBefore", -999 * kMs, true},
    {"ASecondBefore", -1000 * kMs, true},
    {"JustOverASecondBefore", -1001 * kMs, false},
    {"TwoSecondsBefore", -2000 * kMs, false},
    {"ASecondAfterTheListing", 1300 * kMs, true},
    // A file whose times come from a clock far ahead is judged by what it is.
    {"FarAfterTheListing", 1301 * kMs, false},
    {"LongBefore", -86400'000 * kMs, false},
};

class MadeWhileStartingTest : public ::testing::TestWithParam<MadeCase> {};

TEST_P(MadeWhileStartingTest, TrustsTheTimesOnlyAroundTheStart) {
  const WallTime began = 1'700'000'000'000 * kMs;
  EXPECT_EQ(MadeWhileStarting(began + GetParam().made, began, began + 300 * kMs),
            GetParam().whileStarting);
}

INSTANTIATE_TEST_SUITE_P(StartMoment, MadeWhileStartingTest, ::testing::ValuesIn(kMade),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
