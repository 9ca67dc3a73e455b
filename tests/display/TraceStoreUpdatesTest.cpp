// The store at the window's widths: its scroll, its clear, and the samples it makes of averages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TraceStore.h"
#include "TraceStoreTestSupport.h"

namespace trevolo {
namespace {

using testing::AverageOf;
using testing::ExpectIndexZeroIsZero;
using testing::PlainStore;
using testing::RunUpdates;
using testing::SampleOfUpdate;
using testing::kInf;
using testing::kNaN;

TEST(TraceStore, StartsNarrowAndZero) {
  TraceStore store;
  EXPECT_EQ(store.NPoints(), 1000);
  EXPECT_EQ(store.Divs(), 10);
  for (int k = 1; k <= 11; ++k) {
    const TTrace t = store.Copy(k);
    for (int i = 0; i <= 1800; ++i) ASSERT_EQ(t[i], 0.0) << "trace " << k << " index " << i;
  }
}

TEST(TraceStore, WidthSettings) {
  TraceStore store;
  store.SetWidth(true);
  EXPECT_EQ(store.NPoints(), 1800);
  EXPECT_EQ(store.Divs(), 18);
  store.SetWidth(false);
  EXPECT_EQ(store.NPoints(), 1000);
  EXPECT_EQ(store.Divs(), 10);
}

TEST(TraceStore, FirstUpdateFillsOnlyTheIncomingSlot) {
  TraceStore store = PlainStore(true);
  RunUpdates(store, 7, 7);
  for (int k = 1; k <= 11; ++k) {
    const TTrace t = store.Copy(k);
    EXPECT_EQ(t[1800], SampleOfUpdate(7, k)) << "trace " << k;
    for (int i = 0; i < 1800; ++i) ASSERT_EQ(t[i], 0.0) << "trace " << k << " index " << i;
  }
}

// After m updates, index NPoints - j holds update m - j and everything below is zero;
// in the narrow width the indices above NPoints are neither scrolled nor written.
TEST(TraceStore, UpdatesScrollOnePlaceEach) {
  struct Case {
    bool wide;
    int m;
  };
  const Case cases[] = {{true, 1}, {true, 5}, {true, 1799}, {false, 3}, {false, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE("wide " + std::to_string(c.wide) + " m " + std::to_string(c.m));
    TraceStore store = PlainStore(c.wide);
    const int n = store.NPoints();
    if (!c.wide) {
      for (int k = 1; k <= 11; ++k) store.SetValue(k, 1400, -k);
    }
    RunUpdates(store, 1, c.m);
    for (int k = 1; k <= 11; ++k) {
      const TTrace t = store.Copy(k);
      for (int j = 0; j < c.m; ++j) ASSERT_EQ(t[n - j], SampleOfUpdate(c.m - j, k)) << k;
      for (int i = 0; i <= n - c.m; ++i) ASSERT_EQ(t[i], 0.0) << "trace " << k << " i " << i;
      if (!c.wide) {
        EXPECT_EQ(t[1400], -k);
        EXPECT_EQ(t[1001], 0.0);
      }
    }
  }
}

TEST(TraceStore, ClearKeepsTheIncomingSlot) {
  TraceStore store = PlainStore(true);
  RunUpdates(store, 1, 3);
  LinGraph_Clear(store);
  for (int k = 1; k <= 11; ++k) {
    for (int i = 0; i < 1800; ++i) ASSERT_EQ(store.Value(k, i), 0.0) << k << " " << i;
    EXPECT_EQ(store.Value(k, 1800), SampleOfUpdate(3, k));
  }
  RunUpdates(store, 4, 4);
  for (int k = 1; k <= 11; ++k) {
    EXPECT_EQ(store.Value(k, 1799), SampleOfUpdate(3, k));
    EXPECT_EQ(store.Value(k, 1800), SampleOfUpdate(4, k));
    EXPECT_EQ(store.Value(k, 1798), 0.0);
  }
  ExpectIndexZeroIsZero(store);
}

TEST(TraceStore, ClearWhileNarrowKeepsTheWideSamples) {
  TraceStore store = PlainStore(true);
  RunUpdates(store, 1, 1800);
  const TTrace before = store.Copy(9);
  store.SetWidth(false);
  LinGraph_Clear(store);
  const TTrace narrow = store.Copy(9);
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(narrow[i], 0.0) << i;
  for (int i = 1000; i <= 1800; ++i) ASSERT_EQ(narrow[i], before[i]) << i;

  store.SetWidth(true);
  for (int i = 1001; i < 1800; ++i) ASSERT_EQ(store.Value(9, i), before[i]) << i;
  ExpectIndexZeroIsZero(store);
}

// 1800 -> 1000 -> 1800: the narrow window scrolls only 1..1000, the rest waits and is
// drawn again after widening.
TEST(TraceStore, WidthSwitchKeepsTheArrays) {
  TraceStore store = PlainStore(true);
  RunUpdates(store, 1, 1800);  // index i now holds update i
  store.SetWidth(false);
  RunUpdates(store, 1801, 1802);
  // The old sample of index 1000 entered the window first, then the first narrow sample.
  EXPECT_EQ(store.Value(2, 998), SampleOfUpdate(1000, 2));
  EXPECT_EQ(store.Value(2, 999), SampleOfUpdate(1801, 2));
  EXPECT_EQ(store.Value(2, 1000), SampleOfUpdate(1802, 2));
  EXPECT_EQ(store.Value(2, 1), SampleOfUpdate(3, 2));
  for (int i = 1001; i <= 1800; ++i) ASSERT_EQ(store.Value(2, i), SampleOfUpdate(i, 2)) << i;

  store.SetWidth(true);
  RunUpdates(store, 1803, 1803);
  EXPECT_EQ(store.Value(2, 999), SampleOfUpdate(1802, 2));   // the last narrow sample
  EXPECT_EQ(store.Value(2, 1000), SampleOfUpdate(1001, 2));  // old wide samples follow
  EXPECT_EQ(store.Value(2, 1798), SampleOfUpdate(1799, 2));
  EXPECT_EQ(store.Value(2, 1799), SampleOfUpdate(1800, 2));  // the old incoming slot
  EXPECT_EQ(store.Value(2, 1800), SampleOfUpdate(1803, 2));
  ExpectIndexZeroIsZero(store);
}

TEST(TraceStore, HourSampleIsIntegerArithmetic) {
  struct Case {
    uint16_t hour;
    double sample;
  };
  const Case cases[] = {{0, 5}, {3, 50}, {12, 185}, {23, 350}, {65535, 983030}};
  for (const Case& c : cases) {
    TraceStore store;
    LogState state;
    state.line.Hour = c.hour;
    StoreSamples(store, state);
    EXPECT_EQ(store.Value(1, 1000), c.sample) << "hour " << c.hour;
  }
}

// Each trace takes its own average, times its own scale, plus its own offset.
TEST(TraceStore, SampleIsOffsetPlusAverageTimesScale) {
  struct Case {
    int k;
    double average;
    double scale;
    int32_t offset;
    double sample;
  };
  const Case cases[] = {
      {2, 1500, 0.5, 20, 770},
      {3, 180, -1, 360, 180},
      {4, 700, 0.25, -5, 170},
      {5, 150, 2, 0, 300},
      {6, 800, 0.125, 1, 101},
      {7, 140, 1.5, -10, 200},
      {8, 95.5, 0, 77, 77},  // scale 0: the offset alone
      {9, 12, 10, 100, 220},
      {10, -0.5, 100, 180, 130},
      {11, 33, 0, -2147483647 - 1, -2147483648.0},
  };
  TraceStore store;
  LogState state;
  for (const Case& c : cases) {
    AverageOf(state, c.k) = c.average;
    store.Scale[c.k] = c.scale;
    store.Offset[c.k] = c.offset;
  }
  StoreSamples(store, state);
  for (const Case& c : cases) EXPECT_EQ(store.Value(c.k, 1000), c.sample) << "trace " << c.k;
}

// (1 + 2^-30)^2 - 1 is 2^-29 only when the product is rounded before the offset is added;
// a fused multiply-add would keep the 2^-60.
TEST(TraceStore, ProductIsRoundedBeforeTheOffsetIsAdded) {
  const double a = 1 + std::ldexp(1.0, -30);
  TraceStore store;
  LogState state;
  for (int k = 2; k <= 11; ++k) {
    AverageOf(state, k) = a;
    store.Scale[k] = a;
    store.Offset[k] = -1;
  }
  StoreSamples(store, state);
  for (int k = 2; k <= 11; ++k) EXPECT_EQ(store.Value(k, 1000), std::ldexp(1.0, -29)) << k;
}

TEST(TraceStore, ScaleZeroGivesTheOffsetForEveryFiniteAverage) {
  TraceStore store;
  store.Offset[4] = 42;
  for (double average : {0.0, -3.5, 1e300, -1e-300}) {
    LogState state;
    state.block.AvTPassRim_1 = average;
    StoreSamples(store, state);
    EXPECT_EQ(store.Value(4, 1000), 42.0) << average;
  }
}

// Non-finite averages are stored as the arithmetic makes them; the drawing deals with
// them.
TEST(TraceStore, NonFiniteAveragesAreStoredAsTheyCome) {
  struct Case {
    double average;
    double scale;
    double sample;  // NaN expected where the arithmetic gives NaN
  };
  const Case cases[] = {
      {kInf, 2, kInf}, {-kInf, 2, -kInf}, {kInf, -1, -kInf},
      {kNaN, 1, kNaN}, {kInf, 0, kNaN},   {1e308, 10, kInf},
  };
  for (const Case& c : cases) {
    TraceStore store;
    LogState state;
    state.block.AvPrecessionSpeed = c.average;
    store.Scale[10] = c.scale;
    store.Offset[10] = 3;
    StoreSamples(store, state);
    const double v = store.Value(10, 1000);
    if (std::isnan(c.sample)) {
      EXPECT_TRUE(std::isnan(v)) << c.average << " x " << c.scale << " gave " << v;
    } else {
      EXPECT_EQ(v, c.sample) << c.average << " x " << c.scale;
    }
  }
}

TEST(TraceStore, LaterScaleChangeLeavesStoredSamples) {
  TraceStore store;
  store.Scale[2] = 2;
  LogState state;
  state.block.AvTPassCenter = 50;
  StoreSamples(store, state);
  store.Scale[2] = 3;
  store.Offset[2] = 7;
  EXPECT_EQ(store.Value(2, 1000), 100.0);
  StoreSamples(store, state);
  EXPECT_EQ(store.Value(2, 999), 100.0);
  EXPECT_EQ(store.Value(2, 1000), 157.0);
}

// Every index but 0 holds a sample, so a scroll or clear that touched index 0 would leave
// a trace there; checked after every single step.
TEST(TraceStore, IndexZeroIsNeverWritten) {
  TraceStore store = PlainStore(true);
  for (int k = 1; k <= 11; ++k) {
    for (int i = 0; i <= 1800; ++i) store.SetValue(k, i, 1 + i + k);
  }
  ExpectIndexZeroIsZero(store);
  int u = 0;
  for (bool wide : {true, false, true}) {
    store.SetWidth(wide);
    ExpectIndexZeroIsZero(store);
    RunUpdates(store, u + 1, u + 2);
    u += 2;
    ExpectIndexZeroIsZero(store);
    LinGraph_Clear(store);
    ExpectIndexZeroIsZero(store);
    for (int k = 1; k <= 11; ++k) store.SetValue(k, 1, 123);
    ++u;
    RunUpdates(store, u, u);
    ExpectIndexZeroIsZero(store);
  }
}

TEST(TraceStore, AccessorsIgnoreWhatIsOutOfRange) {
  TraceStore store;
  store.SetValue(0, 5, 1);
  store.SetValue(12, 5, 1);
  store.SetValue(3, -1, 1);
  store.SetValue(3, 1801, 1);
  store.SetValue(3, 1800, 8);
  EXPECT_EQ(store.Value(3, 1800), 8.0);
  EXPECT_EQ(store.Value(0, 5), 0.0);
  EXPECT_EQ(store.Value(12, 5), 0.0);
  EXPECT_EQ(store.Value(3, 1801), 0.0);
  EXPECT_EQ(store.Value(3, -1), 0.0);
  for (int k = 1; k <= 11; ++k) {
    for (int i = 0; i < 1800; ++i) ASSERT_EQ(store.Value(k, i), 0.0) << k << " " << i;
  }
}

}  // namespace
}  // namespace trevolo
