/*
 * Lets an editor read and move an object's nodes, snap a point to nearby ones, and build, measure
 * and export band-shaped graphics elements. SetObjNodes checks an edited list against a fresh
 * GetObjNodes, then moves the object through Translate. SnapProcessor keeps the nearest candidate
 * over successive Point calls. The Segment and Arc functions fill a GraphicsElement, starting with
 * Begin, and its kind then tells GetLength, GetAABB and ExportObj which members to read.
 */
#include "engine/object/editing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/check.h"
#include "engine/object/gameobject.h"
#include "engine/render/obj_writer.h"

namespace Zarnith {

// ---- object nodes --------------------------------------------------------------------------

std::vector<ObjNode> GameObject::GetObjNodes() {
  std::vector<ObjNode> nodes;
  for (const FieldDescr& f : Fields()) {
    // Node order follows Fields(); SetObjNodes depends on it, as it pairs old and new nodes by
    // index.
    if (f.dynamic || f.type != kFieldVector2 || !(f.flags & kFieldTranslatable)) continue;
    Json::Value p = GetField(&f);
    nodes.push_back({p["x"].asFloat(), p["y"].asFloat(), 0});
  }
  return nodes;
}

// Node lists come from an editing host: lists that do not match the object change nothing.
uint32_t GameObject::SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection,
                                 NodeOperation op) {
  std::vector<ObjNode> old = GetObjNodes();
  if (selection.size() != old.size()) return kNodesUnchanged;
  switch (op) {
    case kNodeMove:
      if (nodes.empty() || nodes.size() != old.size()) return kNodesUnchanged;
      // Only the first node sets the offset, and the object moves as a whole: from (1, 2) to (4,
      // 2) shifts it by (3, 0), wherever the other nodes in the list are.
      Translate({nodes[0].x - old[0].x, nodes[0].y - old[0].y});
      return kNodesMoved;
    case kNodeDelete:
      // Nothing is deleted here; the result tells the caller to do it. An object without nodes and
      // an empty selection also count as fully selected.
      return std::all_of(selection.begin(), selection.end(), [](bool s) { return s; })
                 ? kNodesDeleteObject
                 : kNodesUnchanged;
    default:
      return kNodesUnchanged;
  }
}

// Goes by each field's translate function, not by the flags GetObjNodes reads. Reload runs once
// after the last field, and not at all if nothing moved.
void GameObject::Translate(const znVector2& offset) {
  bool moved = false;
  for (const FieldDescr& f : Fields()) {
    if (!f.translate) continue;
    f.translate(this, offset);
    moved = true;
  }
  if (moved) Reload();
}

// ---- snapping ------------------------------------------------------------------------------

void SnapProcessor::Point(GameObject* owner, uint32_t mask, znVector2 p) {
  if (!(mask & mask_)) return;
  float d = (p - base_point_).Length();
  // Both limits are strict: a point exactly at the radius doesn't snap, and of two equally near
  // points the first one stays.
  if (d >= radius_ || d >= best_distance_) return;
  best_distance_ = d;
  owner_ = owner;
  snap_point_ = p;
  snapped_ = true;
}

void SnapProcessor::Segment(GameObject*, uint32_t, znVector2, const znVector2&) {
  ZN_FAIL("!\"Not Implemented\"");
}

// ---- graphics elements ---------------------------------------------------------------------

void GraphicsElement::Begin(Kind k, VIColor c) {
  // Clears start and reverse so a reused element keeps neither. Members of the other kind keep old
  // values and aren't read.
  kind = k;
  color = c;
  start = 0;
  reverse = 0;
}

void GraphicsElement::Segment(const znVector2& q1, const znVector2& q2, const znVector2& q3,
                              const znVector2& q4, VIColor c) {
  Begin(kSegment, c);
  p1 = q1;
  p2 = q2;
  p3 = q3;
  p4 = q4;
}

void GraphicsElement::Segment(const znVector2& a, const znVector2& b, float s1, float s2, float w,
                              VIColor c) {
  // n points to the right of a→b. With a (0,0), b (10,0), s1 = 1, s2 = -1 and w = 2, the second
  // edge runs from (1,-2) to (9,-2).
  znVector2 u = (b - a).Normalized();
  znVector2 n(u.y, -u.x);
  Segment(a, b, a + u * s1 + n * w, b + u * s2 + n * w, c);
}

void GraphicsElement::Arc(const znVector2& q1, const znVector2& q2, float rad1, float rad2,
                          float from1, float to1, float from2, float to2, VIColor c) {
  Begin(kArc, c);
  c1 = q1;
  c2 = q2;
  r1 = rad1;
  r2 = rad2;
  a1 = from1;
  b1 = to1;
  a2 = from2;
  b2 = to2;
}

void GraphicsElement::Arc(const znVector2& q1, const znVector2& q2, float rad1, float rad2,
                          const znVector2& dir1, const znVector2& dir2, VIColor c) {
  float from = std::atan2(dir1.y, dir1.x);
  float to = std::atan2(dir2.y, dir2.x);
  // Makes the arc run counterclockwise from dir1 to dir2: 3π/4 to -3π/4 becomes 3π/4 to 5π/4, a
  // quarter turn. Equal directions give an empty arc, not a full circle.
  if (to < from) to += 2 * kPi;
  Arc(q1, q2, rad1, rad2, from, to, from, to, c);
}

float GraphicsElement::GetLength() const {
  switch (kind) {
    case kSegment: return (p2 - p1).Length();
    // Measured on the second arc, whereas a segment is measured on its first edge.
    case kArc: return (b2 - a2) * r2;
  }
  ZN_FAIL("unknown GraphicsElement kind");
}

AABB2 GraphicsElement::GetAABB() const {
  switch (kind) {
    case kSegment: {
      AABB2 box = AABB2::From2Points(p1, p2);
      box.Add(p3);
      box.Add(p4);
      return box;
    }
    case kArc:
      // The straight ends of the band join points of the two arcs, so the union covers them too.
      return AABB2::Union(AABB2::FromArc(c1, r1, a1, b1), AABB2::FromArc(c2, r2, a2, b2));
  }
  ZN_FAIL("unknown GraphicsElement kind");
}

namespace {

constexpr float kArcEps = 1e-6f;
constexpr int kMaxArcPieces = 64;

znVector3 At0(const znVector2& p) { return {p.x, p.y, 0}; }

znVector2 OnCircle(const znVector2& c, float r, float angle) {
  return c + znVector2(std::cos(angle), std::sin(angle)) * r;
}

}  // namespace

void GraphicsElement::ExportObj(ObjWriter* writer) const {
  if (kind == kSegment) {
    // The two triangles share the edge p2-p3 and run through it in opposite directions, which
    // gives both the same winding.
    writer->AddTriangle(At0(p3), At0(p2), At0(p1), color);
    writer->AddTriangle(At0(p2), At0(p3), At0(p4), color);
    return;
  }
  ZN_CHECK(kind == kArc);
  if (r2 < kArcEps) return;
  ZN_CHECK_MSG(r1 <= r2, "r1 <= r2");
  ZN_CHECK_MSG(b1 - a1 > -kArcEps && b1 - a1 < 2 * kPi + kArcEps,
               "b1 - a1 > -EPS && b1 - a1 < 2 * (znScalar)3.1415926535897932384626433832795 + EPS");
  ZN_CHECK_MSG(b2 - a2 > -kArcEps && b2 - a2 < 2 * kPi + kArcEps,
               "b2 - a2 > -EPS && b2 - a2 < 2 * (znScalar)3.1415926535897932384626433832795 + EPS");
  float span = b2 - a2;
  // About two pieces per unit of outer arc length and at least 8, but capped at one per π/32 and
  // 64 in total, with the cap winning. A quarter arc gets 8 pieces at r2 = 1 and 16 at r2 = 10; a
  // zero span gets none.
  int n = std::min(std::max(static_cast<int>(std::ceil(2 * r2 * span)), 8),
                   std::min(static_cast<int>(std::ceil(span * 32 / kPi)), kMaxArcPieces));
  // n pieces need n + 1 points, hence the extra element.
  std::array<znVector3, kMaxArcPieces + 1> inner, outer;
  for (int i = 0; i <= n; ++i) {
    // Each arc is divided over its own angles, so equal indices face each other even when the
    // spans differ.
    inner[i] = At0(OnCircle(c1, r1, a1 + i * (b1 - a1) / n));
    outer[i] = At0(OnCircle(c2, r2, a2 + i * span / n));
  }
  for (int i = 1; i <= n; ++i) {
    writer->AddTriangle(inner[i - 1], outer[i - 1], outer[i], color);
    // With an inner radius near zero the inner points coincide, so this triangle would have no
    // area and the band becomes a fan.
    if (r1 >= kArcEps) writer->AddTriangle(inner[i - 1], outer[i], inner[i], color);
  }
}

}  // namespace Zarnith
