#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

// A corner of a closed polyline with its rounding radius (0 = sharp).
struct gePolylineNode {
  float x = 0, y = 0;
  float r = 0;
};

struct Triple {
  uint32_t i[3] = {0, 0, 0};
  Triple() = default;
  Triple(uint32_t a, uint32_t b, uint32_t c) : i{a, b, c} {}
  uint32_t operator[](int k) const { return i[k]; }
  bool operator==(const Triple& o) const { return i[0] == o.i[0] && i[1] == o.i[1] && i[2] == o.i[2]; }
};

struct geTriangulation {
  std::vector<znVector2> points;
  std::vector<Triple> triangles;
  // Keeps the capacity.
  void clear() {
    points.clear();
    triangles.clear();
  }
};

// Appends a fan from fan_point to the arc of the circle from angle a1 to a2.
void FillArc(const znVector2& centre, const znVector2& fan_point, float radius, float a1, float a2,
             geTriangulation& out);

// Triangles covering the closed ring of `count` corners, each rounded by its radius. nodes holds
// count + 1 entries, the last repeating the first. Corner fans come first, then the outline's
// triangles, each with three points of its own. An outline that crosses itself or cannot be
// triangulated gives the empty result.
geTriangulation DecomposePolyline(const gePolylineNode* nodes, int count);

}  // namespace Zarnith
