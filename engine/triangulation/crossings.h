#pragma once
#include <vector>

#include "engine/math/vector.h"

namespace Zarnith {

// Whether two edges of the closed outline cross, or share more than a point. Edges meeting at
// a point that ends one of them do not count, nor do edges of length zero. The points must be
// finite. O(n log n): one sweep across the edges.
bool OutlineCrossesItself(const std::vector<znVector2>& outline);

}  // namespace Zarnith
