// Arbitrary outlines for the triangulator: points mostly on a small grid, so that they
// coincide, line up, lie on common circles and cross; a raw float now and then (huge, tiny,
// not finite). Every call must end; an accepted outline gives counter-clockwise triangles of
// its own points, each edge used once per side; the sweep for crossings agrees with the
// crossings found while edges go in; and on small outlines, forcing the edges in by flips
// accepts the same outlines and gives as many triangles.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/triangulation/crossings.h"
#include "engine/triangulation/outline.h"
#include "engine/triangulation/predicates.h"
#include "tests/engine/triangulation/outline_shapes.h"

using namespace Zarnith;

namespace {

float Coordinate(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    float f;
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  return float(in.ConsumeIntegralInRange<int>(-8, 8));
}

// Finite, and not all on one line: such an outline fails to triangulate exactly when two of
// its edges cross or overlap.
bool Checkable(const std::vector<znVector2>& outline) {
  for (const znVector2& p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return !AllOnOneLine(outline);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<znVector2> outline;
  while (in.remaining_bytes() > 0 && outline.size() < 4096) {
    const float x = Coordinate(in);
    outline.push_back({x, Coordinate(in)});
  }
  std::vector<std::array<uint32_t, 3>> tris, plain;
  const bool accepted = TriangulateOutline(outline, tris);
  // The sweep for crossings only refuses sooner: without it, the same answer.
  if (TriangulateOutlinePlain(outline, plain) != accepted || plain != tris) __builtin_trap();
  if (Checkable(outline) && OutlineCrossesItself(outline) == accepted) __builtin_trap();
  // Flipping takes time quadratic in the edges an edge crosses.
  if (outline.size() <= 256) {
    std::vector<std::array<uint32_t, 3>> flips;
    if (TriangulateOutlineByFlips(outline, flips) != accepted || flips.size() != tris.size()) __builtin_trap();
  }
  if (!accepted) {
    if (!tris.empty()) __builtin_trap();
    return 0;
  }
  std::set<std::pair<uint32_t, uint32_t>> sides;
  for (const auto& t : tris) {
    for (uint32_t v : t)
      if (v >= outline.size()) __builtin_trap();
    if (Orientation(outline[t[0]], outline[t[1]], outline[t[2]]) <= 0) __builtin_trap();
    for (int k = 0; k < 3; ++k)
      if (!sides.insert({t[k], t[(k + 1) % 3]}).second) __builtin_trap();
  }
  return 0;
}
