/*
 * Tests pairs of shapes for contact and describes each contact by a normal and a rest distance.
 * CheckCollision looks up the test for the two shape types in a table, puts the arguments in the
 * order that test expects and runs it. The tests work in world coordinates, but the record is
 * relative to the two bodies, so its depth can be read again after they move. A test that returns
 * false leaves the record untouched.
 */
#include "engine/collision/shapes.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/math/aabb.h"
#include "engine/math/geometry.h"

namespace Zarnith {

namespace {

float Cross(const znVector2& u, const znVector2& v) { return u.Cross(v); }

// Whether direction d lies in the arc's sector; past half a turn either bound suffices.
bool InSector(const CSArc& arc, const znVector2& d) {
  const znVector2& s = arc.GetStartDir();
  const znVector2& e = arc.GetEndDir();
  // For an arc from (1, 0) to (0, 1), d = (1, 1) gives 1 and 1 and is inside; d = (-1, 0) gives 0
  // and -1 and is outside.
  bool after_start = Cross(s, d) >= 0;
  bool before_end = Cross(d, e) >= 0;
  return Cross(s, e) >= 0 ? (after_start && before_end) : (after_start || before_end);
}

// Fills the record so that Depth() equals `gap` at the bodies' current positions.
void SetContact(Collision& c, CollisionShape* a, CollisionShape* b, const znVector2& normal,
                float gap) {
  c.a = a;
  c.b = b;
  c.normal = normal;
  // Depth() subtracts rest from the distance along the normal: bodies 10 apart with a gap of -0.5
  // get a rest of 10.5, and so a depth of -0.5.
  c.rest = normal.Dot(b->body->pos - a->body->pos) - gap;
}

AABB2 QuadBox(const CSQuad& q) {
  AABB2 box = AABB2::Empty();
  for (int i = 0; i < 4; ++i) box.Add(q.GetCorner(i));
  return box;
}

AABB2 CircleBox(const znVector2& centre, float reach) {
  AABB2 box(centre, centre);
  box.Expand(reach);
  return box;
}

// Outward unit normal of the edge from corner i to corner i + 1 (corners counter-clockwise).
znVector2 EdgeNormal(const CSQuad& q, int i) {
  // The clockwise turn points outward only for counter-clockwise corners; the other order would
  // flip every normal and the sign of every edge distance.
  return (q.GetCorner(i + 1) - q.GetCorner(i)).PerpCW().Normalized();
}

// Positive outside the edge's line, negative on the quad's side of it.
float EdgeDistance(const CSQuad& q, int i, const znVector2& p) {
  return EdgeNormal(q, i).Dot(p - q.GetCorner(i));
}

// The quad against a circle: the contact normal (from the quad outward) and the gap between
// circle and quad, before any reach test.
struct QuadCircleHit {
  znVector2 normal;
  float gap;
  bool at_corner;
  // A corner touches up to the margin itself; an edge only short of it.
  bool Within(float margin) const { return at_corner ? gap <= margin : gap < margin; }
};

// Looks first for a corner whose wedge holds the centre, and falls back to the edges when there is
// none. For a unit square from (0, 0), a circle at (4, 5) with radius 4 lies off corner (1, 1):
// the offset (3, 4) has length 5, so the normal is (0.6, 0.8) and the gap 1.
QuadCircleHit QuadCircle(const CSQuad& q, const znVector2& centre, float radius) {
  static const int kCornerOrder[4] = {1, 2, 3, 0};
  for (int i : kCornerOrder) {
    znVector2 qi = q.GetCorner(i);
    // Both vectors point away from the quad, along its two edges prolonged past the corner; the
    // wedge is the angle between them.
    znVector2 to_next = qi - q.GetCorner(i + 1);
    znVector2 to_prev = qi - q.GetCorner(i + 3);
    float o = Cross(to_next, to_prev);
    float t1 = Cross(to_next, centre - qi);
    float t2 = Cross(centre - qi, to_prev);
    bool in_wedge = o >= 0 ? (t1 >= 0 && t2 >= 0) : (t1 >= 0 || t2 >= 0);
    if (!in_wedge) continue;
    znVector2 d = centre - qi;
    float len = d.Length();
    // A centre right on the corner leaves along the corner's bisector.
    znVector2 n = len > 0 ? d / len : (to_next.Normalized() + to_prev.Normalized()).Normalized();
    return {n, len - radius, true};
  }
  // The edge with the largest signed distance is the one the centre is farthest outside of or, for
  // a centre inside the quad, the nearest way out. On a tie the lower index stays.
  int best = 0;
  float best_s = EdgeDistance(q, 0, centre);
  for (int i = 1; i < 4; ++i) {
    float s = EdgeDistance(q, i, centre);
    if (s > best_s) best = i, best_s = s;
  }
  return {EdgeNormal(q, best), best_s - radius, false};
}

// Largest signed distance of p to the quad's edge lines, and the edge that gives it.
float Penetration(const CSQuad& q, const znVector2& p, int& edge) {
  // In a convex quad the result is negative only when p is inside all four edges, and its size is
  // then the distance to the nearest one.
  edge = 0;
  float worst = EdgeDistance(q, 0, p);
  for (int i = 1; i < 4; ++i) {
    float s = EdgeDistance(q, i, p);
    if (s > worst) worst = s, edge = i;
  }
  return worst;
}

}  // namespace

bool CheckCollisionSphereSphere(CollisionShape* a, CollisionShape* b, Collision& c) {
  const auto& sa = static_cast<const CSSphere&>(*a);
  const auto& sb = static_cast<const CSSphere&>(*b);
  znVector2 d = b->body->pos - a->body->pos;
  float len = d.Length();
  float reach = sa.radius + sb.radius;
  // A contact inside the margins has a positive depth: radii 1 and 2 with margins of 0.5 each
  // accept a distance of 3.5, at depth 0.5.
  if (len > reach + a->margin + b->margin) return false;
  c.a = a;
  c.b = b;
  // Coincident centres have no direction of their own, so a fixed unit vector stands in and avoids
  // a division by zero.
  c.normal = len > 0 ? d / len : znVector2(1, 0);
  c.rest = reach;
  return true;
}

bool CheckCollisionSegmentSphere(CollisionShape* segment, CollisionShape* sphere, Collision& c) {
  const auto& seg = static_cast<const CSSegment&>(*segment);
  float r = static_cast<const CSSphere&>(*sphere).radius;
  znVector2 p1 = seg.GetP1(), p2 = seg.GetP2(), centre = sphere->body->pos;
  // End regions never collide: polylines cover their joints with arcs.
  if ((p2 - p1).Dot(centre - p1) <= 0 || (p1 - p2).Dot(centre - p2) <= 0) return false;
  // A zero-length segment has already been turned away, as both dot products above are zero for
  // it.
  znVector2 n = seg.GetNormal();
  float s = n.Dot(centre) - n.Dot(p1);
  // The segment is one-sided: a centre more than r behind the line counts as past it, not as a
  // deep contact.
  if (s < -r || s > r + segment->margin + sphere->margin) return false;
  c.a = segment;
  c.b = sphere;
  c.normal = n;
  // The endpoint is taken relative to the body, which makes the depth s - r: with s = 0.8 and r =
  // 1 it is -0.2.
  c.rest = n.Dot(seg.a) + r;
  return true;
}

bool CheckCollisionArcSphere(CollisionShape* arc_shape, CollisionShape* sphere, Collision& c) {
  const auto& arc = static_cast<const CSArc&>(*arc_shape);
  float r = static_cast<const CSSphere&>(*sphere).radius;
  float big_r = arc.radius;
  float m = arc_shape->margin + sphere->margin;
  // Measured from the arc's centre, which may be offset from its body; the rest values below add
  // that offset along the normal.
  znVector2 d = sphere->body->pos - arc.GetCenter();
  if (!InSector(arc, d)) return false;
  float len = d.Length();
  znVector2 n;
  if (arc.outer) {
    if (len > big_r + r + m || len < big_r - r) return false;
    n = len > 0 ? d / len : znVector2();
    c.rest = big_r + r + n.Dot(arc.center);
  } else {
    // A circle as large as the arc's cannot rest against its inside. Otherwise contact starts near
    // len = big_r - r, as the sphere moves outward.
    if (r >= big_r || len < big_r - r - m || len > big_r + r) return false;
    n = len > 0 ? -(d / len) : znVector2(-0.0f, -0.0f);
    // The normal points back to the centre, so the depth is big_r - r - len: radii 10 and 2 with
    // len = 8.5 give -0.5.
    c.rest = r - big_r + n.Dot(arc.center);
  }
  c.a = arc_shape;
  c.b = sphere;
  c.normal = n;
  return true;
}

bool CheckCollisionQuadSphere(CollisionShape* quad, CollisionShape* sphere, Collision& c) {
  const auto& q = static_cast<const CSQuad&>(*quad);
  float r = static_cast<const CSSphere&>(*sphere).radius;
  znVector2 centre = sphere->body->pos;
  // A cheap rejection before the corner and edge work; only the sphere's margin enters this test.
  if (!QuadBox(q).Intersects(CircleBox(centre, r + sphere->margin))) return false;
  QuadCircleHit hit = QuadCircle(q, centre, r);
  if (!hit.Within(sphere->margin)) return false;
  SetContact(c, quad, sphere, hit.normal, hit.gap);
  return true;
}

bool CheckCollisionSegmentQuad(CollisionShape* segment, CollisionShape* quad, Collision& c) {
  const auto& seg = static_cast<const CSSegment&>(*segment);
  const auto& q = static_cast<const CSQuad&>(*quad);
  znVector2 p1 = seg.GetP1(), p2 = seg.GetP2();
  if (!QuadBox(q).Intersects(AABB2::From2Points(p1, p2))) return false;
  znVector2 n = seg.GetNormal();
  float s[4];
  for (int i = 0; i < 4; ++i) s[i] = n.Dot(q.GetCorner(i)) - n.Dot(p1);
  // The corner deepest on the solid side, whose distance becomes the gap.
  int k = int(std::min_element(s, s + 4) - s);
  // The quad must reach past the line on both sides by more than EPS, so a contact here is always
  // an overlap and margins play no part.
  if (!(s[k] < -EPS && *std::max_element(s, s + 4) > EPS)) return false;
  // One of the two edges meeting at the deepest corner must cross the segment itself; crossing its
  // line beyond an end is not enough. GetCorner wraps the index, so k + 3 is the corner before k.
  znVector2 qk = q.GetCorner(k), at;
  if (!zngISectStrictSegSeg(p1, p2, qk, q.GetCorner(k + 1), at) &&
      !zngISectStrictSegSeg(p1, p2, qk, q.GetCorner(k + 3), at))
    return false;
  SetContact(c, segment, quad, n, s[k]);
  return true;
}

bool CheckCollisionArcQuad(CollisionShape* arc_shape, CollisionShape* quad, Collision& c) {
  const auto& arc = static_cast<const CSArc&>(*arc_shape);
  const auto& q = static_cast<const CSQuad&>(*quad);
  // Only the convex side of an arc meets quads.
  if (!arc.outer) return false;
  znVector2 centre = arc.GetCenter();
  if (!QuadBox(q).Intersects(CircleBox(centre, arc.radius + arc_shape->margin))) return false;
  // The arc is treated as a full circle first, and the sector is checked afterwards on the point
  // that touches.
  QuadCircleHit hit = QuadCircle(q, centre, arc.radius);
  // The touching point of the circle lies against the normal, seen from the centre.
  if (!hit.Within(arc_shape->margin) || !InSector(arc, -hit.normal)) return false;
  SetContact(c, quad, arc_shape, hit.normal, hit.gap);
  return true;
}

bool CheckCollisionQuadQuad(CollisionShape* a, CollisionShape* b, Collision& c) {
  const auto& qa = static_cast<const CSQuad&>(*a);
  const auto& qb = static_cast<const CSQuad&>(*b);
  if (!QuadBox(qa).Intersects(QuadBox(qb))) return false;
  // Starting from 0 with a strict comparison admits only corners strictly inside the other quad;
  // the most negative value is the deepest one. With corners at -0.1 and -0.3, the second wins.
  float best = 0;
  const CSQuad* owner_of_edge = nullptr;
  int best_edge = 0;
  auto scan = [&](const CSQuad& corners, const CSQuad& edges) {
    for (int i = 0; i < 4; ++i) {
      int edge;
      float v = Penetration(edges, corners.GetCorner(i), edge);
      if (v < best) best = v, best_edge = edge, owner_of_edge = &edges;
    }
  };
  scan(qb, qa);
  scan(qa, qb);
  if (!owner_of_edge) return false;
  // The normal points out of the quad that owns the edge, so that quad must be the record's a,
  // whichever argument it was.
  CollisionShape* edge_shape = owner_of_edge == &qa ? a : b;
  CollisionShape* corner_shape = edge_shape == a ? b : a;
  SetContact(c, edge_shape, corner_shape, EdgeNormal(*owner_of_edge, best_edge), best);
  return true;
}

// Indexed by ShapeType in both places, so the rows and columns must follow the order of that enum.
// Both orders of a pair name the same test.
const CCFunction pCCFunctions[4][4] = {
    {nullptr, CheckCollisionSegmentSphere, nullptr, CheckCollisionSegmentQuad},
    {CheckCollisionSegmentSphere, CheckCollisionSphereSphere, CheckCollisionArcSphere,
     CheckCollisionQuadSphere},
    {nullptr, CheckCollisionArcSphere, nullptr, CheckCollisionArcQuad},
    {CheckCollisionSegmentQuad, CheckCollisionQuadSphere, CheckCollisionArcQuad,
     CheckCollisionQuadQuad},
};

// True where the types come in the reverse of the test's parameters: sphere then segment is
// swapped, quad then sphere is not. The tests cast without checking, so a wrong flag would read
// one shape as another.
const bool bSwapCCArgs[4][4] = {
    {false, false, false, false},
    {true, false, true, true},
    {false, false, false, false},
    {true, false, true, false},
};

bool CheckCollision(CollisionShape* s1, CollisionShape* s2, Collision& c) {
  int t1 = s1->GetType(), t2 = s2->GetType();
  // The range tests come first, so the table is not read with an index outside it.
  ZN_CHECK_MSG(t1 >= 0 && t1 < 4 && t2 >= 0 && t2 < 4 && pCCFunctions[t1][t2],
               "pCCFunctions[t1][t2]");
  // After a swap the record's a may be s2, so callers should take the shapes from the record
  // rather than from their own order.
  CCFunction test = pCCFunctions[t1][t2];
  return bSwapCCArgs[t1][t2] ? test(s2, s1, c) : test(s1, s2, c);
}

}  // namespace Zarnith
