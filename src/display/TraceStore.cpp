#include "TraceStore.h"

#include <algorithm>

namespace trevolo {

namespace {

bool ValidTrace(int k) {
  return k >= 1 && k <= kTraceCount;
}
bool ValidIndex(int i) {
  return i >= 0 && i < kTraceLength;
}

}  // namespace

TraceStore::TraceStore() {
  for (int k = 1; k <= kTraceCount; ++k) ring_[k].assign(kRingCapacity, 0.0);
}

void TraceStore::SetWidth(bool wide) {
  const int32_t window = wide ? 1800 : 1000;
  Divs_ = wide ? 18 : 10;
  if (window == NPoints_) return;
  // The width changed (rarely): lay every trace out again in index order.
  for (int k = 1; k <= kTraceCount; ++k) {
    TTrace whole = parked_[k];
    std::copy_n(ring_[k].begin() + base_ + 1, NPoints_, whole.begin() + 1);
    std::fill(ring_[k].begin(), ring_[k].end(), 0.0);
    std::copy_n(whole.begin() + 1, window, ring_[k].begin() + 1);
    parked_[k] = whole;
  }
  base_ = 0;
  NPoints_ = window;
}

double TraceStore::Value(int k, int i) const {
  if (!ValidTrace(k) || !ValidIndex(i) || i == 0) return 0;
  return Slot(k, i);
}

void TraceStore::SetValue(int k, int i, double v) {
  if (!ValidTrace(k) || !ValidIndex(i) || i == 0) return;
  Slot(k, i) = v;
}

TTrace TraceStore::Copy(int k) const {
  if (!ValidTrace(k)) return TTrace{};
  TTrace out = parked_[k];
  out[0] = 0;
  std::copy_n(ring_[k].begin() + base_ + 1, NPoints_, out.begin() + 1);
  return out;
}

void TraceStore::SetIncoming(int k, double v) {
  if (!ValidTrace(k)) return;
  ring_[k][base_ + NPoints_] = v;
}

void ScrollTraces(TraceStore& store) {
  const int window = store.NPoints_;
  int& base = store.base_;
  if (base + window + 1 >= TraceStore::kRingCapacity) {
    for (int k = 1; k <= kTraceCount; ++k) {
      std::copy_n(store.ring_[k].begin() + base + 1, window, store.ring_[k].begin() + 1);
    }
    base = 0;
  }
  // Moving the window start by one is the scroll of indices 2..NPoints into 1..NPoints-1;
  // the incoming slot NPoints keeps its sample, as a copying scroll leaves it.
  ++base;
  for (int k = 1; k <= kTraceCount; ++k) store.ring_[k][base + window] = store.ring_[k][base + window - 1];
}

void LinGraph_Clear(TraceStore& store) {
  for (int k = 1; k <= kTraceCount; ++k) {
    std::fill_n(store.ring_[k].begin() + store.base_ + 1, store.NPoints_ - 1, 0.0);
  }
}

void StoreNewSamples(TraceStore& store, const LogState& state) {
  // The hour is worked out in integers, so the sample is exact and hour h meets the
  // grid line of 15 * h.
  const int32_t hourSample = static_cast<int32_t>(state.line.Hour) * 15 + 5;
  store.SetIncoming(1, static_cast<double>(hourSample));

  const BlockState& b = state.block;
  const std::array<double, 12> average = {0,
                                          0,
                                          b.AvTPassCenter,
                                          b.AvAPeakCenter,
                                          b.AvTPassRim_1,
                                          b.AvAPeakRim_1,
                                          b.AvTPassRim_2,
                                          b.AvAPeakRim_2,
                                          b.AvEllipseShortAxis_mm,
                                          b.AvPrecessionAngle_Degrees,
                                          b.AvPrecessionSpeed,
                                          b.AvDrivePulseWidth};
  for (int k = 2; k <= kTraceCount; ++k) {
    // The product is rounded to double before the offset goes on; the library is built
    // with contraction off, so no fused multiply-add can skip that rounding.
    const double product = average[k] * store.Scale[k];
    store.SetIncoming(k, static_cast<double>(store.Offset[k]) + product);
  }
}

void StoreSamples(TraceStore& store, const LogState& state) {
  ScrollTraces(store);
  StoreNewSamples(store, state);
}

}  // namespace trevolo
