/*
 * Distance, containment, crossing and reflection for 2D points, segments and triangles, computed
 * from the arguments alone. EPS is compared with squared lengths, areas and products here, so it
 * doesn't stand for one fixed distance.
 */
#include "engine/math/geometry.h"

#include <algorithm>
#include <cmath>

namespace Zarnith {

znScalar zngDistSegPoint(const znVector2& a, const znVector2& b, const znVector2& p) {
  const znVector2 ab = b - a;
  if (ab.LengthSq() < EPS) return (p - a).Length();
  // These two tests catch p lying before a or beyond b. Otherwise the cross product over the
  // length is the distance: for a (0,0), b (4,0), p (1,3) it is 12 / 4 = 3.
  if (ab.Dot(p - a) < 0) return (p - a).Length();
  if ((a - b).Dot(p - b) < 0) return (p - b).Length();
  return std::fabs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / ab.Length();
}

bool zngInsideTriangle(const znVector2& a, const znVector2& b, const znVector2& c, const znVector2& p) {
  const znScalar t = std::fabs((b - a).Cross(c - a));
  if (t <= EPS) return false;
  // The doubled areas of the triangles p makes with the edges add up to t only when p is inside.
  // For (0,0), (1,0), (0,1), t is 1, but p (1,1) gives 3.
  const znScalar s = std::fabs((a - p).Cross(b - p)) + std::fabs((b - p).Cross(c - p)) +
                     std::fabs((a - p).Cross(c - p));
  return s - t <= t * EPS;
}

znScalar zngDistTrianglePoint(const znVector2& a, const znVector2& b, const znVector2& c,
                              const znVector2& p, znScalar inside_value) {
  znScalar d = std::min({zngDistSegPoint(b, c, p), zngDistSegPoint(a, c, p), zngDistSegPoint(a, b, p)});
  if (zngInsideTriangle(a, b, c, p)) d = std::min(d, inside_value);
  return d;
}

bool zngISectStrictSegSeg(const znVector2& a, const znVector2& b, const znVector2& c,
                          const znVector2& d, znVector2& out) {
  const znVector2 nab(a.y - b.y, b.x - a.x);
  const znScalar kab = nab.Dot(a);
  // The factors are signed offsets of c and d from line ab; a clearly negative product means
  // opposite sides.
  if ((nab.Dot(c) - kab) * (nab.Dot(d) - kab) >= -EPS) return false;
  const znVector2 ncd(c.y - d.y, d.x - c.x);
  const znScalar kcd = ncd.Dot(c);
  if ((ncd.Dot(a) - kcd) * (ncd.Dot(b) - kcd) >= -EPS) return false;
  const znScalar det = nab.x * ncd.y - nab.y * ncd.x;
  if (std::fabs(det) < EPS) return false;
  // Cramer's rule for the point on both lines, nab·out = kab and ncd·out = kcd.
  out.x = (nab.y * (-kcd) - ncd.y * (-kab)) / det;
  out.y = (ncd.x * (-kab) - nab.x * (-kcd)) / det;
  return true;
}

bool zngLiesOnSegmentStrict(const znVector2& a, const znVector2& b, const znVector2& p,
                            znVector2& out, znScalar max_dist, znScalar min_end_dist) {
  const znVector2 n(a.y - b.y, b.x - a.x);
  // A point-sized segment has no line; measure to its point instead of dividing by zero.
  const znScalar line_dist = n.LengthSq() > 0 ? std::fabs(n.Dot(p) - n.Dot(a)) / n.Length() : (p - a).Length();
  if (line_dist > max_dist) return false;
  if ((b - a).Dot(p - a) < 0 || (a - b).Dot(p - b) < 0) return false;
  if ((p - a).Length() < min_end_dist || (p - b).Length() < min_end_dist) return false;
  const znVector2 ab = b - a;
  if (ab.LengthSq() < EPS) return true;
  out = a + ab * (ab.Dot(p - a) / ab.LengthSq());
  return true;
}

znVector2 zngReflect(const znVector2& v, const znVector2& n) { return v - n * (2 * v.Dot(n)); }

}  // namespace Zarnith
