// The store at widths other than the window's: which it takes, and growing to the left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TraceStore.h"
#include "TraceStoreTestSupport.h"

namespace trevolo {
namespace {

using testing::ExpectIndexZeroIsZero;
using testing::RunUpdates;
using testing::SampleOfUpdate;

// ---- widths other than the window's ----

TEST(TraceStore, ValidWidths) {
  struct Case {
    int32_t points;
    bool valid;
  };
  const Case cases[] = {{100, true},    {1000, true},  {1800, true},    {2500, true},
                        {100000, true}, {0, false},    {-100, false},   {50, false},
                        {150, false},   {1801, false}, {100100, false}, {200000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(TraceStore::ValidWidth(c.points), c.valid) << c.points;
    TraceStore store(2500);
    store.SetPoints(c.points);
    EXPECT_EQ(store.NPoints(), c.valid ? c.points : 2500) << c.points;
  }
}

TEST(TraceStore, StoreOfAnyWidthStartsZeroWithItsDivisions) {
  for (int32_t points : {100, 1000, 2500, 100000}) {
    SCOPED_TRACE(points);
    TraceStore store(points);
    EXPECT_EQ(store.NPoints(), points);
    EXPECT_EQ(store.Divs(), points / 100);
    EXPECT_EQ(store.Capacity(), points);
    std::vector<double> window;
    for (int k = 1; k <= 11; ++k) {
      store.CopyWindow(k, window);
      ASSERT_EQ(window.size(), static_cast<std::size_t>(points + 1));
      for (double v : window) ASSERT_EQ(v, 0.0);
    }
  }
}

// After m updates of a W-store, index W - j holds update m - j, as at the window's widths.
TEST(TraceStore, WideStoreScrollsOnePlaceEach) {
  TraceStore store(2500);
  for (int k = 2; k <= 11; ++k) store.Scale[k] = 1;
  RunUpdates(store, 1, 2600);  // more than the store holds: update 101 is at index 1
  for (int k = 1; k <= 11; ++k) {
    for (int i = 1; i <= 2500; ++i) ASSERT_EQ(store.Value(k, i), SampleOfUpdate(100 + i, k)) << i;
  }
  ExpectIndexZeroIsZero(store);
}

// GrowLeft keeps every sample's distance from the incoming slot and opens zeros at the left.
TEST(TraceStore, GrowLeftMovesEverySampleRight) {
  struct Case {
    int start;
    int updates;  // before the widening
    int points;   // the new width
  };
  const Case cases[] = {{100, 100, 200}, {100, 40, 1000}, {2500, 3000, 2600}, {1800, 1800, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.points));
    TraceStore store(c.start);
    for (int k = 2; k <= 11; ++k) store.Scale[k] = 1;
    RunUpdates(store, 1, c.updates);
    store.GrowLeft(c.points);
    EXPECT_EQ(store.NPoints(), c.points);
    EXPECT_EQ(store.Divs(), c.points / 100);
    const int kept = std::min(c.updates, c.start);
    for (int k = 1; k <= 11; ++k) {
      for (int j = 0; j < kept; ++j) {
        ASSERT_EQ(store.Value(k, c.points - j), SampleOfUpdate(c.updates - j, k)) << k << " " << j;
      }
      for (int i = 0; i <= c.points - kept; ++i) ASSERT_EQ(store.Value(k, i), 0.0) << k << " " << i;
    }
    // And it scrolls on at the new width.
    RunUpdates(store, c.updates + 1, c.updates + 1);
    EXPECT_EQ(store.Value(2, c.points), SampleOfUpdate(c.updates + 1, 2));
    EXPECT_EQ(store.Value(2, c.points - kept), SampleOfUpdate(c.updates - kept + 1, 2));
  }
}

TEST(TraceStore, GrowLeftIgnoresWidthsItCannotTake) {
  for (int32_t points : {1000, 900, 1050, 100100, -100}) {
    TraceStore store(1000);
    store.SetValue(3, 1000, 5);
    store.GrowLeft(points);
    EXPECT_EQ(store.NPoints(), 1000) << points;
    EXPECT_EQ(store.Value(3, 1000), 5.0) << points;
  }
}

TEST(TraceStore, WideStoreIgnoresIndicesBeyondItsRoom) {
  TraceStore store(2500);
  store.SetValue(3, 2500, 8);
  store.SetValue(3, 2501, 9);
  EXPECT_EQ(store.Value(3, 2500), 8.0);
  EXPECT_EQ(store.Value(3, 2501), 0.0);
  TraceStore narrow(100);
  narrow.SetValue(3, 101, 9);
  narrow.SetValue(3, 1800, 9);
  EXPECT_EQ(narrow.Value(3, 101), 0.0);
  EXPECT_EQ(narrow.Copy(3)[1800], 0.0);
  EXPECT_EQ(narrow.Capacity(), 100);
}

}  // namespace
}  // namespace trevolo
