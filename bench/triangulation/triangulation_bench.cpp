#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/triangulation/outline.h"
#include "tests/engine/triangulation/outline_shapes.h"

using namespace Zarnith;

namespace {

// A star-shaped outline whose radius wanders at random: every point is a corner, as on a
// long terrain outline, and no four points are cocircular.
std::vector<znVector2> WobblyOutline(int n) {
  std::vector<znVector2> outline;
  uint64_t state = 12345;
  for (int i = 0; i < n; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double wobble = double(state >> 11) / double(1ull << 53);
    const double angle = 2 * 3.14159265358979 * i / n, radius = n * (0.8 + 0.2 * wobble);
    outline.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle))});
  }
  return outline;
}

void Run(benchmark::State& state, const std::vector<znVector2>& outline, bool want) {
  std::vector<std::array<uint32_t, 3>> tris;
  for (auto _ : state) {
    if (TriangulateOutline(outline, tris) != want) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(tris.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(outline.size()));
  state.counters["triangles"] = double(tris.size());
}

// The sizes the fans are held to against the star, and doublings up to a million points.
void FanSizes(benchmark::internal::Benchmark* b) {
  b->Arg(20000)->Arg(140000)->RangeMultiplier(2)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
}

void BM_TriangulateOutline(benchmark::State& state) {
  Run(state, WobblyOutline(int(state.range(0))), true);
}
BENCHMARK(BM_TriangulateOutline)->Arg(10000)->Arg(100000)->Apply(FanSizes);

// One edge across a fan of all the other points: its cost next to the star's of the same size.
void BM_TriangulateFlatFan(benchmark::State& state) {
  Run(state, FanUnderAnEdge(int(state.range(0)), false), true);
}
BENCHMARK(BM_TriangulateFlatFan)->Apply(FanSizes);

void BM_TriangulateBulgingFan(benchmark::State& state) {
  Run(state, FanUnderAnEdge(int(state.range(0)), true), true);
}
BENCHMARK(BM_TriangulateBulgingFan)->Apply(FanSizes);

// The cavity above the long edge is bounded by a chain of random heights that went in first.
void BM_TriangulateJaggedChain(benchmark::State& state) {
  Run(state, JaggedChainOverAnEdge(int(state.range(0))), true);
}
BENCHMARK(BM_TriangulateJaggedChain)->Arg(20000)->Arg(140000)->Unit(benchmark::kMillisecond);

// Two corners near the end change places: edges going in one by one meet the crossing only
// when nearly every one is in.
void BM_TriangulateOutlineCrossingItself(benchmark::State& state) {
  std::vector<znVector2> outline = WobblyOutline(int(state.range(0)));
  std::swap(outline[outline.size() - 10], outline[outline.size() - 3]);
  Run(state, outline, false);
}
BENCHMARK(BM_TriangulateOutlineCrossingItself)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TriangulateLongEdge(benchmark::State& state) {
  Run(state, LongEdgeOutline(int(state.range(0))), true);
}
BENCHMARK(BM_TriangulateLongEdge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TriangulateLongEdgeCrossedAtTheEnd(benchmark::State& state) {
  Run(state, LongEdgeCrossedAtTheEnd(int(state.range(0))), false);
}
BENCHMARK(BM_TriangulateLongEdgeCrossedAtTheEnd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TriangulateTeethOnAnEdge(benchmark::State& state) {
  Run(state, TeethOnAnEdge(int(state.range(0))), true);
}
BENCHMARK(BM_TriangulateTeethOnAnEdge)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The plain baseline: sorting the same points, the least an n log n triangulator does.
void BM_SortOutlinePoints(benchmark::State& state) {
  const std::vector<znVector2> outline = WobblyOutline(int(state.range(0)));
  for (auto _ : state) {
    std::vector<znVector2> sorted = outline;
    std::sort(sorted.begin(), sorted.end(), [](const znVector2& a, const znVector2& b) {
      return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(outline.size()));
}
BENCHMARK(BM_SortOutlinePoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
