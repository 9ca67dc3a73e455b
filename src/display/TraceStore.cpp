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

int TraceStore::Window() const { return std::clamp<int32_t>(NPoints, 1, kTraceLength - 1); }

void TraceStore::FollowWidth() const {
  if (ring_[1].empty()) {
    for (int k = 1; k <= kTraceCount; ++k) ring_[k].assign(kRingCapacity, 0.0);
    layoutWindow_ = Window();
    base_ = 0;
    return;
  }
  const int window = Window();
  if (window == layoutWindow_) return;
  // The width changed (rarely): lay every trace out again in index order.
  for (int k = 1; k <= kTraceCount; ++k) {
    TTrace whole = parked_[k];
    std::copy_n(ring_[k].begin() + base_ + 1, layoutWindow_, whole.begin() + 1);
    std::fill(ring_[k].begin(), ring_[k].end(), 0.0);
    std::copy_n(whole.begin() + 1, window, ring_[k].begin() + 1);
    parked_[k] = whole;
  }
  base_ = 0;
  layoutWindow_ = window;
}

double& TraceStore::Slot(int k, int i) const {
  return i <= layoutWindow_ ? ring_[k][base_ + i] : parked_[k][i];
}

double TraceStore::Value(int k, int i) const {
  if (!ValidTrace(k) || !ValidIndex(i) || i == 0) return 0;
  FollowWidth();
  return Slot(k, i);
}

void TraceStore::SetValue(int k, int i, double v) {
  if (!ValidTrace(k) || !ValidIndex(i) || i == 0) return;
  FollowWidth();
  Slot(k, i) = v;
}

TTrace TraceStore::Copy(int k) const {
  if (!ValidTrace(k)) return TTrace{};
  FollowWidth();
  TTrace out = parked_[k];
  out[0] = 0;
  std::copy_n(ring_[k].begin() + base_ + 1, layoutWindow_, out.begin() + 1);
  return out;
}

void TraceStore::ScrollLeft() {
  FollowWidth();
  const int window = layoutWindow_;
  if (base_ + window + 1 >= kRingCapacity) {
    for (int k = 1; k <= kTraceCount; ++k) {
      std::copy_n(ring_[k].begin() + base_ + 1, window, ring_[k].begin() + 1);
    }
    base_ = 0;
  }
  // Moving the window start by one is the scroll of indices 2..NPoints into 1..NPoints-1;
  // the incoming slot NPoints keeps its sample, as a copying scroll leaves it.
  ++base_;
  for (int k = 1; k <= kTraceCount; ++k) ring_[k][base_ + window] = ring_[k][base_ + window - 1];
}

void TraceStore::SetIncoming(int k, double v) {
  if (!ValidTrace(k)) return;
  FollowWidth();
  ring_[k][base_ + layoutWindow_] = v;
}

void TraceStore::ClearWindow() {
  FollowWidth();
  for (int k = 1; k <= kTraceCount; ++k) {
    std::fill_n(ring_[k].begin() + base_ + 1, layoutWindow_ - 1, 0.0);
  }
}

void ScrollTraces(TraceStore& store) {
  store.ScrollLeft();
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

void LinGraph_Clear(TraceStore& store) {
  store.ClearWindow();
}

void SetWidth(TraceStore& store, bool wide) {
  store.NPoints = wide ? 1800 : 1000;
  store.Divs = wide ? 18 : 10;
}

}  // namespace trevolo
