#pragma once
// The eleven traces of the line graph and the numbers that shape them: the drawn width
// (NPoints, Divs) and the scale and offset that turn a block average into a graph value.
//
// Index rules, for the current NPoints:
//   0              never written; every trace starts its polyline there at value 0
//   1 .. NPoints-1 the scrolling window, oldest sample at 1
//   NPoints        the incoming slot: the newest sample, drawn only after the next scroll
//   above NPoints  (after a narrowing only) left alone, so widening again shows them
//
// Readers go through Value(), Copy() and CopyWindow() only: the storage is a ring (see
// below), and every index rule above holds through these accessors exactly as for plain
// arrays. The width is set through SetWidth() or SetPoints(), which lay the storage out
// for it at once, so reading never changes anything.
//
// The window's store has room for its two widths, 1800 and 1000 points, and never more.
// The replay command also draws other widths, from 100 up to kMaxPoints points (always
// Divs = NPoints / 100), and may widen a graph at its left end while blocks come in
// (GrowLeft).
#include <array>
#include <cstdint>
#include <vector>

#include "LogState.h"

namespace trevolo {

inline constexpr int kTraceCount = 11;
inline constexpr int kTraceLength = 1801;
// The widest graph a store is laid out for: 100,000 points in 1000 divisions.
inline constexpr int32_t kMaxPoints = 100000;

using TTrace = std::array<double, kTraceLength>;

// [1..11]: whether trace k is drawn (the window's check boxes). It lives with the traces,
// not the drawing, so that code which only chooses traces needs no Qt.
using TraceVisibility = std::array<bool, 12>;

class TraceStore {
 public:
  // The window's store: room for indices 0..1800, at the narrow width (1000 points, 10
  // divisions), every sample 0.
  TraceStore();
  // A store at `points` points (a width SetPoints takes), every sample 0; its room ends at
  // index `points` until a wider width asks for more.
  explicit TraceStore(int32_t points);

  std::array<double, 12> Scale{};    // Scale[2..11]
  std::array<int32_t, 12> Offset{};  // Offset[2..11]

  int32_t NPoints() const { return NPoints_; }
  int32_t Divs() const { return Divs_; }
  // The highest index the store holds: 1800 for the window's store, else the widest width
  // it was laid out for so far (at least the current one).
  int32_t Capacity() const { return capacity_; }

  // Whether a graph can be `points` wide: a multiple of 100 from 100 to kMaxPoints.
  static bool ValidWidth(int32_t points);

  // The two widths of the window: 1800 points in 18 divisions, or 1000 in 10. No sample is
  // moved or cleared as far as the index rules can tell; the next drawing just looks at
  // the traces through the new window.
  void SetWidth(bool wide);
  // Any width ValidWidth takes (others are ignored), by SetWidth's rule: index i stays
  // index i.
  void SetPoints(int32_t points);
  // Widens the graph to `points` (ValidWidth, above NPoints; others are ignored) at its
  // left end: every sample keeps its distance from the incoming slot, so index i becomes
  // i + points - NPoints, and the new indices 1 .. points - NPoints are 0. A store that
  // grows this way one step ahead of its samples holds what a store of the final width
  // would have held from the start.
  void GrowLeft(int32_t points);

  // Trace k (1..11) at index i (0..Capacity()); 0 outside those ranges.
  double Value(int k, int i) const;
  // Writes one sample; index 0 and anything out of range are ignored, so no caller can
  // break the rule that every trace starts at 0.
  void SetValue(int k, int i, double v);
  // Indices 0..1800 of trace k in index order (0 beyond Capacity()); all zeros for a k
  // outside 1..11. For the window's widths; wider graphs are read with CopyWindow.
  TTrace Copy(int k) const;
  // Indices 0..NPoints of trace k, in index order, into `out` (resized to NPoints + 1):
  // what the drawing reads at any width. All zeros for a k outside 1..11.
  void CopyWindow(int k, std::vector<double>& out) const;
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
  // Indices above NPoints (after a narrowing only) wait in parked_ until the width grows
  // again. Both are laid out for Capacity(): the window's store keeps the sizes it always
  // had (1801 parked values and eight times that in the ring, per trace).
  static int RingLength(int32_t capacity);
  // Room up to index `capacity` (above the current one), the window moved to the front.
  void Reserve(int32_t capacity);
  double& Slot(int k, int i) { return i <= NPoints_ ? ring_[k][base_ + i] : parked_[k][i]; }
  double Slot(int k, int i) const { return i <= NPoints_ ? ring_[k][base_ + i] : parked_[k][i]; }

  int32_t NPoints_ = 1000;
  int32_t Divs_ = 10;
  int32_t capacity_ = kTraceLength - 1;
  int ringLength_ = 0;
  int base_ = 0;
  std::array<std::vector<double>, 12> ring_;
  std::array<std::vector<double>, 12> parked_;
};

// Step 3 of the update: the block's samples into the incoming slot.
void StoreNewSamples(TraceStore& store, const LogState& state);
// Steps 1 and 3 together, for callers that draw separately (or not at all).
void StoreSamples(TraceStore& store, const LogState& state);

}  // namespace trevolo
