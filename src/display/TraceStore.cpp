#include "TraceStore.h"

#include <algorithm>

namespace trevolo {

namespace {

bool ValidTrace(int k) {
  return k >= 1 && k <= kTraceCount;
}

}  // namespace

int TraceStore::RingLength(int32_t capacity) {
  // The window's 1801 slots get seven times as many to spare; a wider graph at least as
  // many as it has, so moving the window back to the front still costs no more than one
  // copied sample per scroll.
  const int window = capacity + 1;
  return window + std::max(7 * kTraceLength, window);
}

TraceStore::TraceStore() : TraceStore(kTraceLength - 1) {
  NPoints_ = 1000;
  Divs_ = 10;
}

TraceStore::TraceStore(int32_t points) {
  if (!ValidWidth(points)) points = kTraceLength - 1;
  NPoints_ = points;
  Divs_ = points / 100;
  capacity_ = points;
  ringLength_ = RingLength(points);
  for (int k = 1; k <= kTraceCount; ++k) {
    ring_[k].assign(ringLength_, 0.0);
    parked_[k].assign(capacity_ + 1, 0.0);
  }
}

bool TraceStore::ValidWidth(int32_t points) {
  return points >= 100 && points <= kMaxPoints && points % 100 == 0;
}

void TraceStore::Reserve(int32_t capacity) {
  ringLength_ = RingLength(capacity);
  for (int k = 1; k <= kTraceCount; ++k) {
    std::vector<double> ring(ringLength_, 0.0);
    std::copy_n(ring_[k].begin() + base_ + 1, NPoints_, ring.begin() + 1);
    ring_[k] = std::move(ring);
    parked_[k].resize(capacity + 1, 0.0);
  }
  base_ = 0;
  capacity_ = capacity;
}

void TraceStore::SetWidth(bool wide) {
  SetPoints(wide ? 1800 : 1000);
}

void TraceStore::SetPoints(int32_t points) {
  if (!ValidWidth(points)) return;
  Divs_ = points / 100;
  if (points == NPoints_) return;
  if (points > capacity_) Reserve(points);
  // The width changed (rarely): lay every trace out again in index order.
  std::vector<double> whole;
  for (int k = 1; k <= kTraceCount; ++k) {
    whole = parked_[k];
    std::copy_n(ring_[k].begin() + base_ + 1, NPoints_, whole.begin() + 1);
    std::fill(ring_[k].begin(), ring_[k].end(), 0.0);
    std::copy_n(whole.begin() + 1, points, ring_[k].begin() + 1);
    parked_[k].swap(whole);
  }
  base_ = 0;
  NPoints_ = points;
}

void TraceStore::GrowLeft(int32_t points) {
  if (!ValidWidth(points) || points <= NPoints_) return;
  // Room is made in doubling steps, so a graph that grows by 100 points at a time is laid
  // out afresh only a few times.
  if (points > capacity_) Reserve(std::min(kMaxPoints, std::max(points, 2 * capacity_)));
  const int added = points - NPoints_;
  if (base_ < added) {
    // No room left of the window: it moves right, to start at the front once widened.
    for (int k = 1; k <= kTraceCount; ++k) {
      const auto window = ring_[k].begin() + base_ + 1;
      std::copy_backward(window, window + NPoints_, ring_[k].begin() + 1 + points);
    }
    base_ = added;
  }
  // The window now starts `added` places further left, over slots that held nothing it
  // shows.
  base_ -= added;
  for (int k = 1; k <= kTraceCount; ++k) std::fill_n(ring_[k].begin() + base_ + 1, added, 0.0);
  NPoints_ = points;
  Divs_ = points / 100;
}

double TraceStore::Value(int k, int i) const {
  if (!ValidTrace(k) || i <= 0 || i > capacity_) return 0;
  return Slot(k, i);
}

void TraceStore::SetValue(int k, int i, double v) {
  if (!ValidTrace(k) || i <= 0 || i > capacity_) return;
  Slot(k, i) = v;
}

TTrace TraceStore::Copy(int k) const {
  TTrace out{};
  if (!ValidTrace(k)) return out;
  const int32_t last = std::min(capacity_, kTraceLength - 1);
  std::copy_n(parked_[k].begin() + 1, last, out.begin() + 1);
  std::copy_n(ring_[k].begin() + base_ + 1, std::min(NPoints_, last), out.begin() + 1);
  return out;
}

void TraceStore::CopyWindow(int k, std::vector<double>& out) const {
  out.resize(NPoints_ + 1);
  out[0] = 0;
  if (!ValidTrace(k)) {
    std::fill(out.begin(), out.end(), 0.0);
    return;
  }
  std::copy_n(ring_[k].begin() + base_ + 1, NPoints_, out.begin() + 1);
}

void TraceStore::SetIncoming(int k, double v) {
  if (!ValidTrace(k)) return;
  ring_[k][base_ + NPoints_] = v;
}

void ScrollTraces(TraceStore& store) {
  const int window = store.NPoints_;
  int& base = store.base_;
  if (base + window + 1 >= store.ringLength_) {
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
