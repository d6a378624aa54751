#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

// The constrained Delaunay triangulation behind the polygon front: triangulates the inside of
// the closed outline (odd nesting from the outside); each triangle lists outline indices,
// counter-clockwise, coinciding points taking the index of the first. Edges may meet at outline
// points, also at one inside another edge (which is split there), as where two regions touch.
// False when two edges cross elsewhere or overlap, the outline is degenerate, or it holds
// non-finite points; tris is then empty. The first triangle is one at the outline's first
// point, which it lists last.
bool TriangulateOutline(const std::vector<znVector2>& outline,
                        std::vector<std::array<uint32_t, 3>>& tris);

// The same without the sweep for crossings beforehand: each is found as its edge goes in, which
// may take long. The reference the sweep must agree with.
bool TriangulateOutlinePlain(const std::vector<znVector2>& outline,
                             std::vector<std::array<uint32_t, 3>>& tris);

// The same with each edge forced in by flipping away the edges it crosses, one pass over them
// after another, and flipping back to Delaunay around it: time quadratic in the edges an edge
// crosses, and a refusal when the flips run past their budget. The reference the cavities must
// agree with wherever no four points are cocircular; the triangles may come in another order.
bool TriangulateOutlineByFlips(const std::vector<znVector2>& outline,
                               std::vector<std::array<uint32_t, 3>>& tris);

}  // namespace Zarnith
