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

// The incoming slot must lie inside the arrays whatever a caller put into NPoints.
int IncomingSlot(const TraceStore& store) {
  return std::clamp<int32_t>(store.NPoints, 1, kTraceLength - 1);
}

}  // namespace

double TraceStore::Value(int k, int i) const {
  if (!ValidTrace(k) || !ValidIndex(i)) return 0;
  return Trace[k][i];
}

void TraceStore::SetValue(int k, int i, double v) {
  if (!ValidTrace(k) || !ValidIndex(i) || i == 0) return;
  Trace[k][i] = v;
}

TTrace TraceStore::Copy(int k) const {
  if (!ValidTrace(k)) return TTrace{};
  return Trace[k];
}

void TraceStore::ScrollLeft() {
  const int last = IncomingSlot(*this);
  for (int k = 1; k <= kTraceCount; ++k) {
    TTrace& t = Trace[k];
    std::copy(t.begin() + 2, t.begin() + last + 1, t.begin() + 1);
  }
}

void TraceStore::SetIncoming(int k, double v) {
  if (!ValidTrace(k)) return;
  Trace[k][IncomingSlot(*this)] = v;
}

void TraceStore::ClearWindow() {
  const int last = IncomingSlot(*this);
  for (int k = 1; k <= kTraceCount; ++k) {
    std::fill(Trace[k].begin() + 1, Trace[k].begin() + last, 0.0);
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
