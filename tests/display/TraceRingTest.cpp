// The store keeps its samples in a ring that is moved instead of copied. This checks it
// against the plain model of eleven arrays over long mixed sequences: far more scrolls
// than the ring has room for, width switches, clears and direct writes.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "TraceStore.h"

namespace trevolo {
namespace {

// The plain model: eleven arrays of 1801 values, scrolled by copying.
struct PlainModel {
  std::array<TTrace, 12> trace{};
  int n = 1000;
  void Scroll() {
    for (int k = 1; k <= 11; ++k)
      for (int i = 1; i <= n - 1; ++i) trace[k][i] = trace[k][i + 1];
  }
  void Incoming(int k, double v) { trace[k][n] = v; }
  void Clear() {
    for (int k = 1; k <= 11; ++k)
      for (int i = 1; i <= n - 1; ++i) trace[k][i] = 0;
  }
};

void ExpectSame(const TraceStore& store, const PlainModel& model, int step) {
  for (int k = 1; k <= 11; ++k) {
    const TTrace copy = store.Copy(k);
    for (int i = 0; i <= 1800; ++i) {
      ASSERT_EQ(copy[i], model.trace[k][i]) << "step " << step << " trace " << k << " index " << i;
      ASSERT_EQ(store.Value(k, i), model.trace[k][i]) << "step " << step << " trace " << k << " index " << i;
    }
  }
}

TEST(TraceRing, BehavesLikePlainArraysOverLongMixedSequences) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    TraceStore store;
    PlainModel model;
    double next = 1;
    for (int step = 0; step < 90000; ++step) {
      // Long stretches without a width switch let the ring run out of room and move back.
      const bool calm = (step / 30000) % 2 == 0;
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
        const bool wide = store.NPoints() == 1000;
        store.SetWidth(wide);
        model.n = wide ? 1800 : 1000;
      } else if (pick < 985) {
        LinGraph_Clear(store);
        model.Clear();
      } else if (pick < 995) {
        const int k = 1 + static_cast<int>(rng() % 11);
        const int i = static_cast<int>(rng() % 1801);
        store.SetValue(k, i, -next);
        if (i != 0) model.trace[k][i] = -next;
        next += 1;
      } else {
        ExpectSame(store, model, step);
        if (HasFatalFailure()) return;
      }
    }
    ExpectSame(store, model, -1);
  }
}

TEST(TraceRing, ACopyOfTheStoreIsIndependent) {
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
