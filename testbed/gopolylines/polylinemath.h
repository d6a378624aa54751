#pragma once
#include <cmath>
#include <cstdint>

#include "engine/math/vector.h"

namespace Zarnith {
namespace polylinemath {

// Lengths and radii below this count as zero.
constexpr float kEps = 1e-6f;
// Straight pieces of an arc drawn as an outline.
constexpr uint32_t kOutlineArcPieces = 32;

inline bool Finite(const znVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace polylinemath
}  // namespace Zarnith
