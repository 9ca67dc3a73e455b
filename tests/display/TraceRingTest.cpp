// The store keeps its samples in a ring that is moved instead of copied. This checks it
// against the plain model of eleven arrays over long mixed sequences: far more scrolls
// than the ring has room for, width switches, widening at the left, clears and direct
// writes, at the window's widths and at the replay command's wider and narrower ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "TraceStore.h"

namespace trevolo {
namespace {

// The plain model: eleven arrays, scrolled and widened by copying.
struct PlainModel {
  std::array<std::vector<double>, 12> trace;
  int n = 1000;
  PlainModel(int points, int highestIndex) : n(points) {
    for (auto& t : trace) t.assign(highestIndex + 1, 0.0);
  }
  void Scroll() {
    for (int k = 1; k <= 11; ++k)
      for (int i = 1; i <= n - 1; ++i) trace[k][i] = trace[k][i + 1];
  }
  void Incoming(int k, double v) { trace[k][n] = v; }
  void Clear() {
    for (int k = 1; k <= 11; ++k)
      for (int i = 1; i <= n - 1; ++i) trace[k][i] = 0;
  }
  void GrowLeft(int points) {
    const int added = points - n;
    for (int k = 1; k <= 11; ++k) {
      for (int i = n; i >= 1; --i) trace[k][i + added] = trace[k][i];
      for (int i = 1; i <= added; ++i) trace[k][i] = 0;
    }
    n = points;
  }
};

void ExpectSame(const TraceStore& store, const PlainModel& model, int step) {
  ASSERT_EQ(store.NPoints(), model.n) << "step " << step;
  ASSERT_EQ(store.Divs(), model.n / 100) << "step " << step;
  std::vector<double> window;
  for (int k = 1; k <= 11; ++k) {
    const std::vector<double>& expected = model.trace[k];
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      ASSERT_EQ(store.Value(k, i), expected[i])
          << "step " << step << " trace " << k << " index " << i;
    }
    const TTrace copy = store.Copy(k);
    for (int i = 0; i <= 1800; ++i) {
      const double e = i < static_cast<int>(expected.size()) ? expected[i] : 0;
      ASSERT_EQ(copy[i], e) << "step " << step << " trace " << k << " index " << i;
    }
    store.CopyWindow(k, window);
    ASSERT_EQ(window.size(), static_cast<std::size_t>(model.n + 1));
    ASSERT_TRUE(std::equal(window.begin(), window.end(), expected.begin()))
        << "step " << step << " trace " << k << ": CopyWindow";
  }
}

struct RingCase {
  const char* name;
  int start;                // 0: the window's store, at 1000 of its 1800 points
  std::vector<int> widths;  // a width switch goes to the next of these, round and round
  int growStep;             // else a width switch widens at the left by this much, and
  int widest;               // from this width on goes back to widths[0]
  int steps;
};

void PrintTo(const RingCase& c, std::ostream* os) {
  *os << c.name;
}

// clang-format off
const RingCase kRingCases[] = {
  // name, start, widths, grow step, widest, steps
  {"WindowWidths", 0, {1800, 1000}, 0, 0, 90000},
  {"ReplayWidthsWideAndNarrow", 2500, {100, 4000, 2500}, 0, 0, 60000},
  // Widening from 100 points, as --width all does, and narrowing again now and then.
  {"GrowingFromTheNarrowest", 100, {100}, 100, 3000, 60000},
  // The window's store widened past its room: it is laid out again, larger.
  {"GrowingTheWindowsStore", 0, {1000}, 300, 2500, 40000},
};
// clang-format on

class TraceRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(TraceRing, BehavesLikePlainArraysOverLongMixedSequences) {
  const RingCase& c = GetParam();
  int highest = std::max(c.widest, *std::max_element(c.widths.begin(), c.widths.end()));
  highest = std::max(highest, c.start == 0 ? 1800 : c.start);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TraceStore store = c.start == 0 ? TraceStore() : TraceStore(c.start);
    PlainModel model(store.NPoints(), highest);
    std::size_t nextWidth = 0;
    double next = 1;
    for (int step = 0; step < c.steps; ++step) {
      // Long stretches without a width switch let the ring run out of room and move back.
      const bool calm = (step / 30000) % 2 == 0 && c.growStep == 0;
      int pick = static_cast<int>(rng() % 1000);
      if (calm && pick >= 960 && pick < 975) pick = 0;
      if (pick < 960) {
        ScrollTraces(store);
        model.Scroll();
        for (int k = 1; k <= 11; ++k) {
          if (rng() % 8 == 0) continue;  // a scroll alone keeps the incoming sample
          store.SetIncoming(k, next);
          model.Incoming(k, next);
          next += 1;
        }
      } else if (pick < 975) {
        if (c.growStep != 0 && model.n + c.growStep <= c.widest) {
          store.GrowLeft(model.n + c.growStep);
          model.GrowLeft(model.n + c.growStep);
        } else {
          const int width = c.widths[nextWidth++ % c.widths.size()];
          if (c.start == 0 && (width == 1000 || width == 1800)) {
            store.SetWidth(width == 1800);
          } else {
            store.SetPoints(width);
          }
          model.n = width;
        }
      } else if (pick < 985) {
        LinGraph_Clear(store);
        model.Clear();
      } else if (pick < 995) {
        const int k = 1 + static_cast<int>(rng() % 11);
        const int i = static_cast<int>(rng() % (highest + 1));
        store.SetValue(k, i, -next);
        // Beyond its room the store takes nothing; its room only grows.
        if (i != 0 && i <= store.Capacity()) model.trace[k][i] = -next;
        next += 1;
      } else {
        ExpectSame(store, model, step);
        if (HasFatalFailure()) return;
      }
    }
    ExpectSame(store, model, -1);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, TraceRing, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TraceRingCopy, ACopyOfTheStoreIsIndependent) {
  TraceStore a;
  ScrollTraces(a);
  a.SetIncoming(3, 7);
  TraceStore b = a;
  ScrollTraces(b);
  b.SetIncoming(3, 9);
  EXPECT_EQ(a.Value(3, 1000), 7);
  EXPECT_EQ(a.Value(3, 999), 0);
  EXPECT_EQ(b.Value(3, 1000), 9);
  EXPECT_EQ(b.Value(3, 999), 7);
}

}  // namespace
}  // namespace trevolo
