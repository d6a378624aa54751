#include "engine/triangulation/arcs.h"

#include <algorithm>
#include <cmath>

namespace Zarnith {

namespace {
// Keeps absurd spans (or NaN) from turning into an undefined conversion or a huge fan.
constexpr float kMaxPieces = 4096;

uint32_t ToCount(float pieces) {
  if (!(pieces > 0)) return 0;
  return uint32_t(std::min(pieces, kMaxPieces));
}
}  // namespace

uint32_t GetArcSegmentsCount(float radius, float a1, float a2) {
  float span = a2 - a1;
  uint32_t by_length = std::min(ToCount(std::ceil(2 * radius * span)), 64u);
  uint32_t by_angle = ToCount(std::ceil(span * 1.2732395f));
  return std::max(by_length, by_angle);
}

}  // namespace Zarnith
