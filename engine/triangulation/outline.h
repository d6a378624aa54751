#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

// The constrained Delaunay triangulation behind the polygon front, kept in one source file.
// Triangulates the inside of the closed outline; each triangle lists outline indices in the
// triangulator's counter-clockwise order. False when the outline crosses or overlaps itself,
// is degenerate, or holds non-finite points; tris is then empty.
bool TriangulateOutline(const std::vector<znVector2>& outline,
                        std::vector<std::array<uint32_t, 3>>& tris);

}  // namespace Zarnith
