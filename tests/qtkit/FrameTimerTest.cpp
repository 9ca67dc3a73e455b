// The frame timer both windows pace their pictures with: any number of asks before the
// frame make one call, a cancelled ask makes none, and the frame comes no sooner than a
// frame or the longer wait asked for. The windows' own tests (CoalescedDisplayTest,
// GraphWindowTest) hold what they show to it.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <ostream>
#include <string>

#include "FrameTimer.h"

namespace trevolo {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bounded only so that a frame that never comes fails instead of waiting forever.
constexpr int kPatienceMs = 10000;

TEST(FrameTimer, AsksBeforeTheFrameMakeOneCall) {
  int calls = 0;
  FrameTimer frames([&] { ++calls; });
  for (int k = 0; k < 1000; ++k) frames.Ask();
  EXPECT_TRUE(frames.Asked());
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, kPatienceMs));
  EXPECT_FALSE(frames.Asked());
  QTest::qWait(5 * FrameTimer::kFrame.count());
  EXPECT_EQ(calls, 1);
}

TEST(FrameTimer, ACancelledAskMakesNoCall) {
  int calls = 0;
  FrameTimer frames([&] { ++calls; });
  frames.Ask();
  frames.Cancel();
  EXPECT_FALSE(frames.Asked());
  QTest::qWait(5 * FrameTimer::kFrame.count());
  EXPECT_EQ(calls, 0);
}

TEST(FrameTimer, TheFrameMayAskForTheNextOne) {
  int calls = 0;
  FrameTimer* self = nullptr;
  FrameTimer frames([&] {
    if (++calls < 3) self->Ask();
  });
  self = &frames;
  frames.Ask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 3; }, kPatienceMs));
  EXPECT_FALSE(frames.Asked());
}

// A coarse timer may fire up to 5% early; never sooner than that.
struct WaitCase {
  const char* name;
  milliseconds asked;
  milliseconds atLeast;
};

const WaitCase kWaits[] = {
    {"NoWaitIsAFrame", milliseconds(0), milliseconds(15)},
    {"AWaitInThePastIsAFrame", milliseconds(-500), milliseconds(15)},
    {"ALongerWaitIsKept", milliseconds(200), milliseconds(190)},
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameTimerWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(FrameTimerWait, TheFrameComesNoSoonerThanAFrameOrTheWaitAskedFor) {
  Clock::time_point called{};
  FrameTimer frames([&] { called = Clock::now(); });
  const Clock::time_point asked = Clock::now();
  frames.Ask(GetParam().asked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return called != Clock::time_point{}; }, kPatienceMs));
  EXPECT_GE(called - asked, GetParam().atLeast);
}

INSTANTIATE_TEST_SUITE_P(FrameTimer, FrameTimerWait, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
