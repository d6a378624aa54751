/*
 * Times two pieces of level geometry work as their input grows: finding what a ball touches on a
 * floor of separate segments, and splitting a rounded star outline into triangles. Each benchmark
 * builds its input before the timed loop, so only the query or the decomposition is measured.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "engine/collision/world.h"
#include "engine/triangulation/triangulation.h"

using namespace Zarnith;

namespace {

// A layer of static terrain: a floor of unit segments, one body each, and a ball resting on it.
struct TerrainLayer {
  // Deques, because emplace_back leaves earlier elements where they are: each segment is given its
  // body's address, and each wrapper its segment's.
  std::deque<Physical> bodies;
  std::deque<CSSegment> segments;
  std::deque<CSWrapper> wrappers;
  Physical ball_body{nullptr, 4, 1, {0, 0}};
  CSSphere ball{&ball_body, 0.5f, 0.05f};
  CSWrapper player{&ball};
  World world;

  explicit TerrainLayer(int count) {
    for (int i = 0; i < count; ++i) {
      bodies.emplace_back(nullptr, 1, 0, znVector2(float(i), 0));
      segments.emplace_back(&bodies.back(), znVector2(0, 0), znVector2(1, 0), 0.05f);
      wrappers.emplace_back(&segments.back());
      world.Add(&wrappers.back());
    }
    world.Add(&player);
    // Mid-floor and mid-segment: 100 segments put the ball at x = 50.5, halfway along the one from
    // 50 to 51.
    ball_body.pos = {count / 2.0f + 0.5f, 0.45f};
  }
};

void BM_DetectCollisions(benchmark::State& state) {
  TerrainLayer layer(int(state.range(0)));
  for (auto _ : state) {
    auto hits = layer.world.DetectCollisions(&layer.player, 1);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DetectCollisions)->Arg(100)->Arg(1000)->Arg(10000);

// A clockwise star: corners alternate between two circles, so roundings turn both ways.
std::vector<gePolylineNode> StarRing(int corners) {
  std::vector<gePolylineNode> ring;
  const float step = 2 * 3.14159265f / corners;
  // The radius grows with the corner count, so sides keep their length: neighbours stay about pi
  // apart on the outer circle.
  const float outer = corners * 0.5f, inner = outer * 0.9f;
  const float edge = 2 * inner * std::sin(step / 2);
  for (int i = 0; i < corners; ++i) {
    float radius = i % 2 ? inner : outer;
    float angle = -i * step;
    ring.push_back({radius * std::cos(angle), radius * std::sin(angle), 0.25f * edge});
  }
  ring.push_back(ring.front());
  return ring;
}

void BM_DecomposePolyline(benchmark::State& state) {
  std::vector<gePolylineNode> ring = StarRing(int(state.range(0)));
  size_t triangles = 0;
  for (auto _ : state) {
    // The count is that of the corners, one less than the nodes in the ring, whose last repeats
    // the first.
    geTriangulation t = DecomposePolyline(ring.data(), int(state.range(0)));
    triangles = t.triangles.size();
    benchmark::DoNotOptimize(t.points.data());
  }
  if (triangles == 0) state.SkipWithError("the ring did not triangulate");
  state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_DecomposePolyline)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
