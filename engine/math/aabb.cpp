/*
 * Builds boxes around two points or a circular arc and grows them by points or other boxes.
 */
#include "engine/math/aabb.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"

namespace Zarnith {

AABB2 AABB2::From2Points(const znVector2& a, const znVector2& b) {
  return AABB2({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

void AABB2::Add(const znVector2& p) {
  min.x = std::min(min.x, p.x);
  min.y = std::min(min.y, p.y);
  max.x = std::max(max.x, p.x);
  max.y = std::max(max.y, p.y);
}

// Adding an Empty() box changes nothing, as its infinities lose each comparison.
void AABB2::Add(const AABB2& o) {
  min.x = std::min(min.x, o.min.x);
  min.y = std::min(min.y, o.min.y);
  max.x = std::max(max.x, o.max.x);
  max.y = std::max(max.y, o.max.y);
}

AABB2 AABB2::FromArc(const znVector2& c, znScalar r, znScalar a1, znScalar a2) {
  ZN_CHECK_MSG(a1 > -2 * kPi - EPS && a2 < 4 * kPi + EPS,
               "a1 > -2*(znScalar)3.1415926535897932384626433832795-EPS && "
               "a2 < 4*(znScalar)3.1415926535897932384626433832795+EPS");
  // The ends alone miss the bulge: a unit arc from π/4 to 3π/4 has both ends at y = 0.707, and the
  // π/2 test below raises max.y to 1.
  AABB2 box = From2Points(c + znVector2(std::cos(a1), std::sin(a1)) * r,
                          c + znVector2(std::cos(a2), std::sin(a2)) * r);
  auto inside = [&](znScalar a) { return a > a1 && a < a2; };
  // Turns starting at -2π, 0 and 2π cover the allowed angle range.
  for (int k = -2; k <= 2; k += 2) {
    const znScalar base = k * kPi;
    if (inside(base)) box.max.x = c.x + r;
    if (inside(base + kPi / 2)) box.max.y = c.y + r;
    if (inside(base + kPi)) box.min.x = c.x - r;
    if (inside(base + 3 * kPi / 2)) box.min.y = c.y - r;
  }
  return box;
}

}  // namespace Zarnith
