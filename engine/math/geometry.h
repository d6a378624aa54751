#pragma once
#include "engine/math/vector.h"

namespace Zarnith {

// Distance from p to the segment ab (to a when the segment is shorter than 1e-3).
znScalar zngDistSegPoint(const znVector2& a, const znVector2& b, const znVector2& p);
// p inside or on the triangle abc; a degenerate triangle contains nothing.
bool zngInsideTriangle(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& p);
// Smallest edge distance; for a point inside, inside_value takes part in the minimum.
znScalar zngDistTrianglePoint(const znVector2& a, const znVector2& b, const znVector2& c,
                              const znVector2& p, znScalar inside_value);
// Proper crossing of ab and cd: touching ends and collinear overlap do not count.
bool zngISectStrictSegSeg(const znVector2& a, const znVector2& b, const znVector2& c,
                          const znVector2& d, znVector2& out);
// p within max_dist of the line ab, projecting inside [a, b], and at least min_end_dist
// from both ends; out is the foot of the perpendicular (unchanged for a tiny segment).
bool zngLiesOnSegmentStrict(const znVector2& a, const znVector2& b, const znVector2& p,
                            znVector2& out, znScalar max_dist, znScalar min_end_dist);
// v reflected about the line whose unit normal is n.
znVector2 zngReflect(const znVector2& v, const znVector2& n);

}  // namespace Zarnith
