#pragma once
#include <cstdint>

namespace Zarnith {

// Pieces for drawing or filling the arc from angle a1 to a2: two per unit of arc length, at
// most 64 of those, yet never fewer than one per eighth of a turn.
uint32_t GetArcSegmentsCount(float radius, float a1, float a2);

}  // namespace Zarnith
