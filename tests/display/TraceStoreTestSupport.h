#pragma once
// Common ground of the store's tests: which average feeds which trace, a plain store, and
// updates whose every sample names its update and its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TraceStore.h"

namespace trevolo::testing {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The block average that feeds trace k (2..11).
inline double& AverageOf(LogState& state, int k) {
  BlockState& b = state.block;
  double* averages[] = {nullptr,
                        nullptr,
                        &b.AvTPassCenter,
                        &b.AvAPeakCenter,
                        &b.AvTPassRim_1,
                        &b.AvAPeakRim_1,
                        &b.AvTPassRim_2,
                        &b.AvAPeakRim_2,
                        &b.AvEllipseShortAxis_mm,
                        &b.AvPrecessionAngle_Degrees,
                        &b.AvPrecessionSpeed,
                        &b.AvDrivePulseWidth};
  return *averages[k];
}

// A store with scale 1 and offset 0 on every trace, so a sample equals its average.
inline TraceStore PlainStore(bool wide) {
  TraceStore store;
  store.SetWidth(wide);
  for (int k = 2; k <= 11; ++k) store.Scale[k] = 1;
  return store;
}

// Update number u: hour u % 24 on trace 1, u + k/100 on trace k, so every sample names
// its update and its trace.
inline LogState StateForUpdate(int u) {
  LogState state;
  state.line.Hour = static_cast<uint16_t>(u % 24);
  for (int k = 2; k <= 11; ++k) AverageOf(state, k) = u + k / 100.0;
  return state;
}

inline double SampleOfUpdate(int u, int k) {
  return k == 1 ? (u % 24) * 15 + 5 : u + k / 100.0;
}

inline void RunUpdates(TraceStore& store, int first, int last) {
  for (int u = first; u <= last; ++u) StoreSamples(store, StateForUpdate(u));
}

inline void ExpectIndexZeroIsZero(const TraceStore& store) {
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(store.Value(k, 0), 0.0) << "trace " << k;
}

}  // namespace trevolo::testing
