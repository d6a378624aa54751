#pragma once
#include <limits>

#include "engine/math/vector.h"

namespace Zarnith {

struct AABB2 {
  znVector2 min;
  znVector2 max;

  constexpr AABB2() = default;
  constexpr AABB2(const znVector2& mn, const znVector2& mx) : min(mn), max(mx) {}

  // A box that contains nothing; adding a point makes it that point.
  static constexpr AABB2 Empty() {
    constexpr znScalar inf = std::numeric_limits<znScalar>::infinity();
    return AABB2({inf, inf}, {-inf, -inf});
  }
  static AABB2 From2Points(const znVector2& a, const znVector2& b);
  // The box of the arc of `radius` around `center` from angle a1 to a2 (radians, a1 <= a2,
  // both within [-2π, 4π]).
  static AABB2 FromArc(const znVector2& center, znScalar radius, znScalar a1, znScalar a2);

  bool IsEmpty() const { return min.x > max.x || min.y > max.y; }
  void Add(const znVector2& p);
  void Add(const AABB2& other);
  static AABB2 Union(const AABB2& a, const AABB2& b) {
    AABB2 r = a;
    r.Add(b);
    return r;
  }
  // Touching boxes intersect.
  bool Intersects(const AABB2& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  bool Contains(const znVector2& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  void Expand(znScalar margin) {
    min -= znVector2(margin, margin);
    max += znVector2(margin, margin);
  }
  znVector2 Center() const { return (min + max) * 0.5f; }
  znVector2 Size() const { return max - min; }
  bool operator==(const AABB2& o) const { return min == o.min && max == o.max; }
};

}  // namespace Zarnith
