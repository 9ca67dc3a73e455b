#pragma once
// The eleven traces of the line graph and the numbers that shape them: the drawn width
// (NPoints, Divs) and the scale and offset that turn a block average into a graph value.
//
// Index rules, for the current NPoints:
//   0              never written; every trace starts its polyline there at value 0
//   1 .. NPoints-1 the scrolling window, oldest sample at 1
//   NPoints        the incoming slot: the newest sample, drawn only after the next scroll
//   above NPoints  (narrow width only) left alone, so widening again shows them
//
// Readers go through Value() and Copy() only: the storage is a ring (see below), and
// every index rule above holds through these accessors exactly as for plain arrays. The
// width is set through SetWidth(), which lays the storage out for it at once, so reading
// never changes anything.
#include <array>
#include <cstdint>
#include <vector>

#include "LogState.h"

namespace trevolo {

inline constexpr int kTraceCount = 11;
inline constexpr int kTraceLength = 1801;

using TTrace = std::array<double, kTraceLength>;

// [1..11]: whether trace k is drawn (the window's check boxes). It lives with the traces,
// not the drawing, so that code which only chooses traces needs no Qt.
using TraceVisibility = std::array<bool, 12>;

class TraceStore {
 public:
  // The narrow width (1000 points, 10 divisions), every sample 0.
  TraceStore();

  std::array<double, 12> Scale{};    // Scale[2..11]
  std::array<int32_t, 12> Offset{};  // Offset[2..11]

  int32_t NPoints() const { return NPoints_; }
  int32_t Divs() const { return Divs_; }
  // The two widths of the graph: 1800 points in 18 divisions, or 1000 in 10. No sample is
  // moved or cleared as far as the index rules can tell; the next drawing just looks at
  // the traces through the new window.
  void SetWidth(bool wide);

  // Trace k (1..11) at index i (0..1800); 0 outside those ranges.
  double Value(int k, int i) const;
  // Writes one sample; index 0 and anything out of range are ignored, so no caller can
  // break the rule that every trace starts at 0.
  void SetValue(int k, int i, double v);
  // The whole trace k in index order; all zeros for a k outside 1..11.
  TTrace Copy(int k) const;
  // Index NPoints of trace k: the incoming slot.
  void SetIncoming(int k, double v);

  // Step 1 of the update: every trace moves one place to the left (index i+1 into i, for
  // i = 1 .. NPoints-1).
  friend void ScrollTraces(TraceStore& store);
  // Indices 1 .. NPoints-1 of every trace to 0.
  friend void LinGraph_Clear(TraceStore& store);

 private:
  // The scrolling window 1..NPoints of trace k lives at ring_[k][base_ + 1 .. base_ + NPoints]
  // in a buffer with room to spare, so a scroll moves base_ by one instead of copying
  // every sample; when the room is used up the window is moved back to the front once.
  // Indices above NPoints (narrow width only) wait in parked_ until the width grows again.
  static constexpr int kRingCapacity = 8 * kTraceLength;
  double& Slot(int k, int i) { return i <= NPoints_ ? ring_[k][base_ + i] : parked_[k][i]; }
  double Slot(int k, int i) const { return i <= NPoints_ ? ring_[k][base_ + i] : parked_[k][i]; }

  int32_t NPoints_ = 1000;
  int32_t Divs_ = 10;
  int base_ = 0;
  std::array<std::vector<double>, 12> ring_;
  std::array<TTrace, 12> parked_{};
};

// Step 3 of the update: the block's samples into the incoming slot.
void StoreNewSamples(TraceStore& store, const LogState& state);
// Steps 1 and 3 together, for callers that draw separately (or not at all).
void StoreSamples(TraceStore& store, const LogState& state);

}  // namespace trevolo
