#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

// A triangle of a cavity's triangulation: its corners as places on the cavity's polygon,
// counter-clockwise, and across[i] the triangle beyond the side opposite corner i, or
// kCavitySide where that side is one of the polygon's.
struct CavityTriangle {
  uint32_t corner[3];
  uint32_t across[3];
};
constexpr uint32_t kCavitySide = UINT32_MAX;

// The constrained Delaunay triangulation of a cavity: what is left on one side of a new outline
// edge once the triangles it crosses are gone. `polygon` lists the cavity's corners (indices
// into points) counter-clockwise, the new edge closing it from the last corner to the first.
// Every corner sees the new edge from strictly one side of it, and one point may be several
// corners where the cavity touches itself (around an old edge with crossed triangles on both
// sides). The result has polygon.size() - 2 triangles. The scratch vectors are kept for their
// capacity.
class CavityTriangulator {
 public:
  // Chew's way: the corners come off the polygon in a fixed random order and go back in the
  // reverse order, each with the triangle it makes with its two neighbours, flipping edges from
  // itself until they are Delaunay again; expected time linear in the corners. A corner that
  // lies short of the side between its neighbours makes a turned triangle, which is flipped
  // away whatever the circles say. Corners at a point the polygon passes more than once never
  // come off; the recursion triangulates the polygon of those few first. The result is checked: false when a triangle is flat or
  // turned or an edge is not Delaunay, or when the flips run far past their expected count.
  bool Randomized(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                  std::vector<CavityTriangle>& out);
  // From the new edge inward: each side's third corner is the one whose circle with that side
  // holds no other corner. Time quadratic in the corners at worst; the reference, and where the
  // randomized way gives up. False only for a polygon that is not a cavity.
  bool ByRecursion(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                   std::vector<CavityTriangle>& out);

 private:
  struct Removal {
    uint32_t corner, before, after;
  };
  bool Legalize(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
                std::vector<CavityTriangle>& tris, uint32_t corner, size_t& flips_left);
  void Flip(std::vector<CavityTriangle>& tris, uint32_t t, int i);
  // The recursion over the polygon of the given corners, in order.
  bool Recurse(const std::vector<znVector2>& points, const std::vector<uint32_t>& polygon,
               const std::vector<uint32_t>& corners, std::vector<CavityTriangle>& out);

  std::vector<uint32_t> before_, after_, order_, owner_, stack_, kept_;
  std::vector<uint8_t> seen_, stays_;
  std::vector<uint32_t> touched_;
  std::vector<std::pair<uint32_t, int>> edges_;
  std::vector<Removal> removals_;
  struct Range {
    uint32_t first, last, parent, side;
  };
  std::vector<Range> ranges_;
};

}  // namespace Zarnith
