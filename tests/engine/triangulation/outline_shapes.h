#pragma once
// Outlines that once made the triangulator slow or refused them, for its tests, benchmarks and
// fuzzing; each about n points. And a fixed pseudo-random sequence for their tests.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/triangulation/predicates.h"

namespace Zarnith {

// A fixed pseudo-random sequence in [0, 1).
struct Sequence {
  uint64_t state = 1;
  double Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) / double(1ull << 53);
  }
};

// An outline whose points are all on one line (or one point) fails to triangulate, crossing
// itself or not.
inline bool AllOnOneLine(const std::vector<znVector2>& o) {
  for (const znVector2& q : o) {
    if (q == o[0]) continue;
    for (const znVector2& r : o)
      if (Orientation(o[0], q, r) != 0) return false;
    return true;
  }
  return true;
}

// One long edge from (0, 0) to (L, 0) through a thin slot, with zigzags just above and below
// it: the edge crosses about n triangles of the points' Delaunay triangulation, and both its
// ends gather fans of about n triangles while it goes in.
inline std::vector<znVector2> LongEdgeOutline(int n) {
  const int len = std::max((n - 9) / 2, 1);
  const float l = float(len);
  std::vector<znVector2> o = {{0, 0}, {l, 0}};
  for (int i = len; i >= 0; --i) o.push_back({float(i), 0.01f * float(1 + i % 2)});
  o.insert(o.end(), {{-1, 0.02f}, {-1, -2}, {l + 1, -2}, {l + 1, -0.01f}});
  for (int i = len; i >= 0; --i) o.push_back({float(i) + 0.5f, -0.01f * float(1 + i % 2)});
  o.push_back({0, -0.01f});
  return o;
}

// The long edge's outline with its last zigzag corner lifted across the long edge: the two
// crossings are among the last edges, the crossed edge the first.
inline std::vector<znVector2> LongEdgeCrossedAtTheEnd(int n) {
  std::vector<znVector2> o = LongEdgeOutline(n);
  o[o.size() - 2].y = 0.005f;
  return o;
}

// Teeth standing on one long edge, each touching the next at a corner on that edge: regions
// meeting at points inside another edge.
inline std::vector<znVector2> TeethOnAnEdge(int n) {
  const int len = std::max((n - 3) / 2, 1);
  std::vector<znVector2> o = {{0, 0}, {float(len), 0}, {float(len), 1}};
  for (int i = len - 1; i >= 0; --i) {
    o.push_back({float(i) + 0.5f, 0});
    o.push_back({float(i), 1});
  }
  return o;
}

// A first edge from (-100, 0) to (100, 0.5) over a fan of n - 5 points from (1, 0) to (-1, 0)
// under the apex (0, 1): the edge crosses every edge of the fan. Flat, the fan's points lie on
// one line with the edge's first end; bulging, they lie on a lopsided curve that rises toward
// the apex, in general position.
inline std::vector<znVector2> FanUnderAnEdge(int n, bool bulging) {
  const int k = std::max(n - 5, 2);
  std::vector<znVector2> o = {{-100, 0}, {100, 0.5f}};
  for (int i = 0; i < k; ++i) {
    const float x = 1 - 2 * float(i) / float(k - 1);
    o.push_back({x, bulging ? 0.2f * (1 - x * x) * (1 + 0.25f * x) : 0});
  }
  o.insert(o.end(), {{-1000, -1000}, {-1000, 1000}, {0, 1}});
  return o;
}

// A chain of random heights goes in first, then a long edge just below it: the cavity the edge
// leaves above itself is bounded by the chain, deep where it dips. Another chain below, then
// around back to the start.
inline std::vector<znVector2> JaggedChainOverAnEdge(int n) {
  Sequence s{3};
  const int k = std::max((n - 4) / 2, 2);
  const float len = float(k);
  std::vector<znVector2> o = {{0, 0}};
  for (int i = 1; i < k; ++i) o.push_back({float(i), float(0.01 + s.Next())});
  o.insert(o.end(), {{len, 0}, {0, -0.01f}});
  for (int i = 1; i < k; ++i) o.push_back({float(i) + 0.5f, float(-0.02 - s.Next())});
  o.insert(o.end(), {{len + 1, -1.5f}, {-1, -1.5f}, {-1, 0}});
  return o;
}

}  // namespace Zarnith
