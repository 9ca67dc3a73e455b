// Cost of the graph's two hot paths, which every closed block pays: a full redraw
// (background, grid, labels, eleven traces of 1800 points) and one whole update (scroll,
// redraw, new samples).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "LineGraph.h"
#include "TraceStore.h"

namespace {

using namespace trevolo;

// A wide store whose traces wander over the whole value range, so every polyline has
// long diagonal and vertical runs like real data.
TraceStore BusyStore() {
  TraceStore store;
  store.SetWidth(true);
  for (int k = 1; k <= 11; ++k) {
    for (int i = 1; i <= 1800; ++i) {
      store.SetValue(k, i, 180 + 170 * std::sin(i * 0.01 * k + k));
    }
  }
  for (int k = 2; k <= 11; ++k) store.Scale[k] = 1;
  return store;
}

TraceVisibility AllVisible() {
  TraceVisibility visible{};
  for (int k = 1; k <= 11; ++k) visible[k] = true;
  return visible;
}

void BM_FullRedraw(benchmark::State& state) {
  const TraceStore store = BusyStore();
  const TraceVisibility visible = AllVisible();
  GraphCanvas canvas;
  for (auto _ : state) {
    LinGraph_Init(store, canvas);
    LinGraph_Refresh(store, visible, canvas);
    benchmark::DoNotOptimize(canvas.image.constBits());
  }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_Update(benchmark::State& state) {
  TraceStore store = BusyStore();
  const TraceVisibility visible = AllVisible();
  GraphCanvas canvas;
  LogState log;
  int n = 0;
  for (auto _ : state) {
    ++n;
    log.line.Hour = static_cast<uint16_t>(n % 24);
    // Fresh samples on every trace keep the polylines as busy as the store they start from.
    BlockState& b = log.block;
    int k = 2;
    for (double* av : {&b.AvTPassCenter, &b.AvAPeakCenter, &b.AvTPassRim_1, &b.AvAPeakRim_1,
                       &b.AvTPassRim_2, &b.AvAPeakRim_2, &b.AvEllipseShortAxis_mm,
                       &b.AvPrecessionAngle_Degrees, &b.AvPrecessionSpeed, &b.AvDrivePulseWidth}) {
      *av = 180 + 170 * std::sin(n * 0.05 + k++);
    }
    LinGraph_Update(store, log, visible, canvas);
    benchmark::DoNotOptimize(canvas.image.constBits());
  }
}
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);

// The scroll and the new samples alone, to tell store cost from drawing cost.
void BM_StoreSamplesOnly(benchmark::State& state) {
  TraceStore store = BusyStore();
  LogState log;
  for (auto _ : state) {
    StoreSamples(store, log);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StoreSamplesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The labels need fonts, so a GUI application; without a display run it with
  // QT_QPA_PLATFORM=offscreen.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
